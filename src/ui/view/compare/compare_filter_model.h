#pragma once

#include <QSortFilterProxyModel>

class SyncFolderCompareDlgState;

// The rows of a comparison that the dialog's filters show, in the order they arrived: what the list
// shows, a visible row's index being its row here. Each row carries whether the filters show it (set
// by a filter's toggle, and as it arrives); folder rows always show.
class CompareFilterModel : public QSortFilterProxyModel {
    Q_OBJECT
public:
    explicit CompareFilterModel(const SyncFolderCompareDlgState* state, QObject* parent = nullptr);

    // The position among all rows of visible row `row`.
    int positionOf(int row) const;
    // The visible row at `position` or, when that row is hidden, the last visible one before it; -1 for
    // none.
    int rowAtOrBefore(int position) const;

protected:
    bool filterAcceptsRow(int sourceRow, const QModelIndex& sourceParent) const override;

private:
    const SyncFolderCompareDlgState* _state;
};
