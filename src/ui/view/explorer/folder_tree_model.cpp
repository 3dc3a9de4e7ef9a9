#include "ui/view/explorer/folder_tree_model.h"

namespace {
// B lies beneath A when A is a root (every path of its remote) or B's path continues A's after a "/".
bool beneath(const QString& folderPath, const QString& path)
{
    return folderPath.isEmpty() ? !path.isEmpty() : path.startsWith(folderPath + u'/');
}
} // namespace

FolderTreeModel::FolderTreeModel(QObject* parent) : QAbstractItemModel(parent) {}

void FolderTreeModel::setRoot(const FileItem& root)
{
    setRoots({root});
}

void FolderTreeModel::setRoots(const QList<FileItem>& roots)
{
    beginResetModel();
    _roots = roots;
    _childrenCache.clear();
    _loading.clear();
    _errors.clear();
    _places.clear();
    _nodeByKey.clear();
    for (int row = 0; row < roots.size(); ++row) {
        _places.insert(roots[row].identity(), Place{roots[row], nullptr, row});
        _nodeByKey.insert(keyOf(roots[row]), roots[row].identity());
    }
    _selectedKey = roots.isEmpty() ? QString() : keyOf(roots.first());
    _selectedPath = roots.isEmpty() ? QString() : roots.first().path();
    endResetModel();
}

std::optional<QList<FileItem>> FolderTreeModel::childrenProvider(const FileItem& node) const
{
    const auto it = _childrenCache.constFind(keyOf(node));
    if (it == _childrenCache.cend())
        return std::nullopt;
    return *it;
}

void FolderTreeModel::place(const FileItem& parent, const QList<FileItem>& children)
{
    for (int row = 0; row < children.size(); ++row) {
        const FileItem& child = children[row];
        _places.insert(child.identity(), Place{child, parent.identity(), row});
        _nodeByKey.insert(keyOf(child), child.identity());
    }
}

void FolderTreeModel::setChildren(const FileItem& node, const QList<FileItem>& children)
{
    const QString key = keyOf(node);
    if (_childrenCache.contains(key))
        return;
    _errors.remove(key);
    const QModelIndex parent = indexOf(node);
    if (!parent.isValid()) {
        // Not shown (anymore): keep the listing so that nothing asks for it again.
        _childrenCache.insert(key, children);
        return;
    }
    if (!children.isEmpty())
        beginInsertRows(parent, 0, int(children.size()) - 1);
    _childrenCache.insert(key, children);
    place(node, children);
    if (!children.isEmpty())
        endInsertRows();
    changed(key);
}

void FolderTreeModel::forgetNode(const FileItem& node)
{
    forgetBeneath(node);
    const QString key = keyOf(node);
    _childrenCache.remove(key);
    _errors.remove(key);
    _places.remove(node.identity());
    if (_nodeByKey.value(key) == node.identity())
        _nodeByKey.remove(key);
}

void FolderTreeModel::forgetBeneath(const FileItem& node)
{
    const auto it = _childrenCache.constFind(keyOf(node));
    if (it != _childrenCache.cend()) {
        const QList<FileItem> children = *it;
        for (const FileItem& child : children)
            forgetNode(child);
    }
    // Entries of folders beneath it that were listed outside the shown tree go too.
    const QString remote = node.remote().value_or(QString());
    for (auto entry = _childrenCache.begin(); entry != _childrenCache.end();) {
        const qsizetype zero = entry.key().indexOf(QChar(0));
        if (entry.key().left(zero) == remote && beneath(node.path(), entry.key().mid(zero + 1)))
            entry = _childrenCache.erase(entry);
        else
            ++entry;
    }
}

QList<FileItem> FolderTreeModel::replaceChildren(const FileItem& node, const QList<FileItem>& listed)
{
    const QString key = keyOf(node);
    _errors.remove(key);
    if (!_childrenCache.contains(key)) {
        setChildren(node, listed);
        return {};
    }
    const QModelIndex parent = indexOf(node);
    QList<FileItem> old = _childrenCache.value(key);
    QHash<QString, FileItem> oldByPath;
    for (const FileItem& child : old)
        oldByPath.insert(child.path(), child);
    QSet<QString> newPaths;
    for (const FileItem& child : listed)
        newPaths.insert(child.path());

    // Remove the vanished ones, last first, each with what lay below it.
    QList<FileItem> vanished;
    for (int row = int(old.size()) - 1; row >= 0; --row) {
        if (newPaths.contains(old[row].path()))
            continue;
        vanished.prepend(old[row]);
        if (parent.isValid())
            beginRemoveRows(parent, row, row);
        const FileItem gone = old.takeAt(row);
        _childrenCache.insert(key, old);
        forgetNode(gone);
        place(node, old);
        if (parent.isValid())
            endRemoveRows();
    }
    // Insert the new ones where the listing puts them; kept nodes stay the same handles.
    QList<FileItem> next;
    next.reserve(listed.size());
    for (const FileItem& child : listed)
        next.append(oldByPath.value(child.path(), child));
    QList<FileItem> keptInNewOrder;
    for (const FileItem& child : next) {
        if (oldByPath.contains(child.path()))
            keptInNewOrder.append(child);
    }
    const bool sameOrder = keptInNewOrder == old;
    if (!sameOrder) {
        // A listing in another order: shown anew (what lay below is kept in the cache).
        beginResetModel();
        _childrenCache.insert(key, next);
        place(node, next);
        endResetModel();
        changed(key);
        return vanished;
    }
    QList<FileItem> current = old;
    for (int row = 0; row < next.size(); ++row) {
        if (row < current.size() && current[row] == next[row])
            continue;
        if (parent.isValid())
            beginInsertRows(parent, row, row);
        current.insert(row, next[row]);
        _childrenCache.insert(key, current);
        place(node, current);
        if (parent.isValid())
            endInsertRows();
    }
    _childrenCache.insert(key, next);
    place(node, next);
    changed(key);
    return vanished;
}

void FolderTreeModel::setLoadingKey(const QString& key, bool loading)
{
    if (loading == _loading.contains(key))
        return;
    if (loading)
        _loading.insert(key);
    else
        _loading.remove(key);
    changed(key);
}

void FolderTreeModel::setError(const FileItem& node, const QString& error)
{
    const QString key = keyOf(node);
    if (error.isEmpty())
        _errors.remove(key);
    else
        _errors.insert(key, error);
    changed(key);
}

void FolderTreeModel::setSelected(const QString& remote, const QString& path)
{
    const QString key = keyOf(remote, path);
    if (key == _selectedKey)
        return;
    const QString before = std::exchange(_selectedKey, key);
    _selectedPath = path;
    changed(before);
    changed(key);
}

void FolderTreeModel::changed(const QString& key)
{
    const auto node = _nodeByKey.constFind(key);
    if (node == _nodeByKey.cend())
        return;
    const QModelIndex at = indexOf(_places.value(*node).item);
    if (at.isValid())
        Q_EMIT dataChanged(at, at);
}

QModelIndex FolderTreeModel::indexOf(const FileItem& node) const
{
    const auto it = _places.constFind(node.identity());
    if (it == _places.cend())
        return QModelIndex();
    return createIndex(it->row, 0, const_cast<void*>(node.identity()));
}

QModelIndex FolderTreeModel::indexOf(const QString& remote, const QString& path) const
{
    const auto node = _nodeByKey.constFind(keyOf(remote, path));
    if (node == _nodeByKey.cend())
        return QModelIndex();
    const auto it = _places.constFind(*node);
    return it == _places.cend() ? QModelIndex() : indexOf(it->item);
}

const FolderTreeModel::Place* FolderTreeModel::placeOf(const QModelIndex& index) const
{
    if (!index.isValid() || index.model() != this)
        return nullptr;
    const auto it = _places.constFind(index.internalPointer());
    return it == _places.cend() ? nullptr : &*it;
}

FileItem FolderTreeModel::itemAt(const QModelIndex& index) const
{
    const Place* place = placeOf(index);
    return place ? place->item : kErrorFileItem;
}

FolderTreeModel::Expander FolderTreeModel::expanderOf(const FileItem& node) const
{
    const QString key = keyOf(node);
    if (_loading.contains(key))
        return Expander::loading;
    const auto it = _childrenCache.constFind(key);
    if (it == _childrenCache.cend())
        return _errors.contains(key) ? Expander::failed : Expander::unlisted;
    return it->isEmpty() ? Expander::empty : Expander::children;
}

QModelIndex FolderTreeModel::index(int row, int column, const QModelIndex& parent) const
{
    if (column != 0 || row < 0)
        return QModelIndex();
    if (!parent.isValid())
        return row < _roots.size() ? indexOf(_roots[row]) : QModelIndex();
    const Place* place = placeOf(parent);
    if (!place)
        return QModelIndex();
    const auto it = _childrenCache.constFind(keyOf(place->item));
    if (it == _childrenCache.cend() || row >= it->size())
        return QModelIndex();
    return indexOf(it->at(row));
}

QModelIndex FolderTreeModel::parent(const QModelIndex& child) const
{
    const Place* place = placeOf(child);
    if (!place || !place->parent)
        return QModelIndex();
    const auto parentPlace = _places.constFind(place->parent);
    if (parentPlace == _places.cend())
        return QModelIndex();
    return createIndex(parentPlace->row, 0, const_cast<void*>(place->parent));
}

int FolderTreeModel::rowCount(const QModelIndex& parent) const
{
    if (!parent.isValid())
        return int(_roots.size());
    if (parent.column() != 0)
        return 0;
    const Place* place = placeOf(parent);
    if (!place)
        return 0;
    const auto it = _childrenCache.constFind(keyOf(place->item));
    return it == _childrenCache.cend() ? 0 : int(it->size());
}

int FolderTreeModel::columnCount(const QModelIndex&) const
{
    return 1;
}

QVariant FolderTreeModel::data(const QModelIndex& index, int role) const
{
    const Place* place = placeOf(index);
    if (!place)
        return QVariant();
    const FileItem& item = place->item;
    switch (role) {
    case Qt::DisplayRole:
        return item.displayName().value_or(item.name());
    case Qt::ToolTipRole: {
        const QString error = _errors.value(keyOf(item));
        return error.isEmpty() ? item.displayName().value_or(item.name()) : error;
    }
    case PathRole:
        return item.path();
    case ExpanderRole:
        return int(expanderOf(item));
    case SelectedRole:
        return keyOf(item) == _selectedKey;
    case FileItemRole:
        return QVariant::fromValue(item);
    case ErrorRole:
        return _errors.value(keyOf(item));
    default:
        return QVariant();
    }
}
