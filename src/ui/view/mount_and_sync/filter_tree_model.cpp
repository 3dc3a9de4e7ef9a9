#include "ui/view/mount_and_sync/filter_tree_model.h"

#include "ui/util/icons.h"

namespace {

// Roots carry the internal id 0; a pattern carries its group's row plus one.
constexpr quintptr kRootId = 0;

// Only the ticks differ: the rows stay, so the views keep their expansion and widgets.
bool sameRows(const FilterTree& a, const FilterTree& b)
{
    if (a.roots().size() != b.roots().size())
        return false;
    for (qsizetype i = 0; i < a.roots().size(); ++i) {
        const FilterTreeNode& x = a.roots()[i];
        const FilterTreeNode& y = b.roots()[i];
        if (x.name != y.name || x.removable != y.removable || x.children.size() != y.children.size())
            return false;
        for (qsizetype j = 0; j < x.children.size(); ++j)
            if (x.children[j].name != y.children[j].name || x.children[j].removable != y.children[j].removable)
                return false;
    }
    return true;
}

} // namespace

FilterTreeModel::FilterTreeModel(SyncJobSettingsHolder& settings, QObject* parent)
    : QAbstractItemModel(parent), _settings(settings), _tree(settings.value().filterTree)
{
    connect(&_settings, &StateHolderBase::changed, this, &FilterTreeModel::follow);
}

void FilterTreeModel::follow()
{
    const FilterTree& next = _settings.value().filterTree;
    if (next == _tree)
        return;
    if (!sameRows(_tree, next)) {
        beginResetModel();
        _tree = next;
        endResetModel();
        return;
    }
    _tree = next;
    const int roots = int(_tree.roots().size());
    Q_EMIT dataChanged(index(0, nameColumn), index(roots - 1, nameColumn), {Qt::CheckStateRole});
    for (int r = 0; r < roots; ++r) {
        const int n = int(_tree.roots()[r].children.size());
        if (n > 0)
            Q_EMIT dataChanged(index(0, nameColumn, index(r, 0)), index(n - 1, nameColumn, index(r, 0)),
                               {Qt::CheckStateRole});
    }
}

QModelIndex FilterTreeModel::index(int row, int column, const QModelIndex& parent) const
{
    if (!hasIndex(row, column, parent))
        return {};
    if (!parent.isValid())
        return createIndex(row, column, kRootId);
    return createIndex(row, column, quintptr(parent.row()) + 1);
}

QModelIndex FilterTreeModel::parent(const QModelIndex& child) const
{
    if (!child.isValid() || child.internalId() == kRootId)
        return {};
    return createIndex(int(child.internalId() - 1), nameColumn, kRootId);
}

int FilterTreeModel::rowCount(const QModelIndex& parent) const
{
    if (!parent.isValid())
        return int(_tree.roots().size());
    if (parent.column() != nameColumn || parent.internalId() != kRootId)
        return 0;
    return int(_tree.roots()[parent.row()].children.size());
}

int FilterTreeModel::columnCount(const QModelIndex&) const
{
    return columnCount_;
}

FilterTree::Path FilterTreeModel::pathOf(const QModelIndex& index) const
{
    if (!index.isValid())
        return {};
    if (index.internalId() == kRootId)
        return {index.row()};
    return {int(index.internalId() - 1), index.row()};
}

QModelIndex FilterTreeModel::indexOf(const FilterTree::Path& path, int column) const
{
    if (path.isEmpty() || !_tree.node(path))
        return {};
    const QModelIndex root = index(path[0], path.size() == 1 ? column : nameColumn);
    return path.size() == 1 ? root : index(path[1], column, root);
}

const FilterTreeNode* FilterTreeModel::nodeOf(const QModelIndex& index) const
{
    return _tree.node(pathOf(index));
}

QVariant FilterTreeModel::data(const QModelIndex& index, int role) const
{
    const FilterTreeNode* n = nodeOf(index);
    if (!n)
        return {};
    if (role == RemovableRole)
        return n->removable;
    if (index.column() != nameColumn)
        return {};
    switch (role) {
    case Qt::DisplayRole:
    case Qt::ToolTipRole:
        return n->name;
    case Qt::CheckStateRole:
        return n->partial ? Qt::PartiallyChecked : n->checked ? Qt::Checked : Qt::Unchecked;
    case Qt::DecorationRole:
        return materialIcon(MaterialIcon::filterList, QColor(0x1E, 0x88, 0xE5));
    default:
        return {};
    }
}

bool FilterTreeModel::setData(const QModelIndex& index, const QVariant&, int role)
{
    if (role != Qt::CheckStateRole || index.column() != nameColumn || !nodeOf(index))
        return false;
    // Whatever state the view proposes, a click inverts the tick (a partial group becomes ticked).
    tick(index);
    return true;
}

Qt::ItemFlags FilterTreeModel::flags(const QModelIndex& index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    if (index.column() != nameColumn)
        return Qt::ItemIsEnabled;
    return Qt::ItemIsEnabled | Qt::ItemIsUserCheckable;
}

void FilterTreeModel::tick(const QModelIndex& index)
{
    const FilterTree::Path path = pathOf(index);
    editSyncJobSettings(_settings, [&](SyncJobSettings& s) { s.filterTree.tick(path); });
}

void FilterTreeModel::removeRule(const QModelIndex& index)
{
    const FilterTree::Path path = pathOf(index);
    editSyncJobSettings(_settings, [&](SyncJobSettings& s) { s.filterTree.removeRule(path); });
}
