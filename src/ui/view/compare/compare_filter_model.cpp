#include "ui/view/compare/compare_filter_model.h"

#include "ui/view/compare/sync_folder_compare_dlg_state.h"

CompareFilterModel::CompareFilterModel(const SyncFolderCompareDlgState* state, QObject* parent)
    : QSortFilterProxyModel(parent), _state(state)
{
}

bool CompareFilterModel::filterAcceptsRow(int sourceRow, const QModelIndex& sourceParent) const
{
    if (sourceParent.isValid() || sourceRow < 0 || sourceRow >= _state->allItems().size())
        return false;
    const CompareItem& row = _state->allItems().at(sourceRow);
    return row.type == FileComparisonType::none || row.visible;
}

int CompareFilterModel::positionOf(int row) const
{
    return mapToSource(index(row, 0)).row();
}

int CompareFilterModel::rowAtOrBefore(int position) const
{
    // Visible rows keep the order of their positions: the first one past `position`, less one.
    int lo = 0;
    int hi = rowCount();
    while (lo < hi) {
        const int mid = lo + (hi - lo) / 2;
        if (positionOf(mid) <= position)
            lo = mid + 1;
        else
            hi = mid;
    }
    return lo - 1;
}
