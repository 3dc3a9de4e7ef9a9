#include "view/explorer/folder_tree_model.h"

FolderTreeModel::FolderTreeModel(QObject* parent) : QAbstractItemModel(parent) {}

void FolderTreeModel::setRoot(const FileItem& root)
{
    beginResetModel();
    _root = root;
    _childrenCache.clear();
    _loadingPaths.clear();
    _places.clear();
    _nodeByPath.clear();
    _places.insert(root.identity(), Place{root, nullptr, 0});
    _nodeByPath.insert(root.path(), root.identity());
    _selectedPath = root.path();
    endResetModel();
}

std::optional<QList<FileItem>> FolderTreeModel::childrenProvider(const FileItem& node) const
{
    const auto it = _childrenCache.constFind(node.path());
    if (it == _childrenCache.cend())
        return std::nullopt;
    return *it;
}

void FolderTreeModel::setChildren(const FileItem& node, const QList<FileItem>& children)
{
    if (_childrenCache.contains(node.path()))
        return;
    const QModelIndex parent = indexOf(node);
    if (!parent.isValid()) {
        // Not shown (anymore): keep the listing so that nothing asks for it again.
        _childrenCache.insert(node.path(), children);
        return;
    }
    if (!children.isEmpty())
        beginInsertRows(parent, 0, int(children.size()) - 1);
    _childrenCache.insert(node.path(), children);
    for (int row = 0; row < children.size(); ++row) {
        const FileItem& child = children[row];
        _places.insert(child.identity(), Place{child, node.identity(), row});
        _nodeByPath.insert(child.path(), child.identity());
    }
    if (!children.isEmpty())
        endInsertRows();
    changed(node.path());
}

void FolderTreeModel::setLoading(const QString& path, bool loading)
{
    if (loading == _loadingPaths.contains(path))
        return;
    if (loading)
        _loadingPaths.insert(path);
    else
        _loadingPaths.remove(path);
    changed(path);
}

void FolderTreeModel::setSelectedPath(const QString& path)
{
    if (path == _selectedPath)
        return;
    const QString before = std::exchange(_selectedPath, path);
    changed(before);
    changed(path);
}

void FolderTreeModel::changed(const QString& path)
{
    const auto node = _nodeByPath.constFind(path);
    if (node == _nodeByPath.cend())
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
    if (_loadingPaths.contains(node.path()))
        return Expander::loading;
    const auto it = _childrenCache.constFind(node.path());
    if (it == _childrenCache.cend())
        return Expander::unlisted;
    return it->isEmpty() ? Expander::empty : Expander::children;
}

QModelIndex FolderTreeModel::index(int row, int column, const QModelIndex& parent) const
{
    if (column != 0 || row < 0)
        return QModelIndex();
    if (!parent.isValid())
        return row == 0 && _places.contains(_root.identity()) ? indexOf(_root) : QModelIndex();
    const Place* place = placeOf(parent);
    if (!place)
        return QModelIndex();
    const auto it = _childrenCache.constFind(place->item.path());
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
        return _places.contains(_root.identity()) ? 1 : 0;
    if (parent.column() != 0)
        return 0;
    const Place* place = placeOf(parent);
    if (!place)
        return 0;
    const auto it = _childrenCache.constFind(place->item.path());
    return it == _childrenCache.cend() ? 0 : int(it->size());
}

int FolderTreeModel::columnCount(const QModelIndex&) const { return 1; }

QVariant FolderTreeModel::data(const QModelIndex& index, int role) const
{
    const Place* place = placeOf(index);
    if (!place)
        return QVariant();
    const FileItem& item = place->item;
    switch (role) {
    case Qt::DisplayRole:
    case Qt::ToolTipRole:
        return item.name();
    case PathRole:
        return item.path();
    case ExpanderRole:
        return int(expanderOf(item));
    case SelectedRole:
        return item.path() == _selectedPath;
    case FileItemRole:
        return QVariant::fromValue(item);
    default:
        return QVariant();
    }
}
