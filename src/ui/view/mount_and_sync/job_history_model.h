#pragma once

#include "core/db/history.h"
#include "ui/view/mount_and_sync/highlighted_rows_model.h"

#include <QList>

#include <optional>

// The run history of one job row as the history dialog's table shows it: one row per `history` row in
// the order the query gave them, eight columns, the clicked row highlighted. The selection is kept as
// a value, so after a reload the highlight stays on a row whose fields are all unchanged.
class JobHistoryModel : public HighlightedRowsModel<History> {
    Q_OBJECT
public:
    enum Column { startTime, elapsedTime, status, numBytes, speed, numFiles, jobType, deleteRun, columnCount_ };
    // The column's identifier ("startTime", ...; none for the delete column) under this role.
    static constexpr int kIdentifierRole = Qt::UserRole + 1;
    // What a header click sorts by: the cell text, but the stored start time for the start column.
    static constexpr int kSortRole = Qt::UserRole + 2;
    static constexpr int kDeleteColumnWidth = 80;

    explicit JobHistoryModel(qint64 jobType, QObject* parent = nullptr);

    void setSelected(std::optional<History> selected);
    const std::optional<History>& selected() const { return _selected; }

    // What a cell shows.
    static QString cellText(const History& row, int column, qint64 type);
    // hours:minutes:seconds, each at least two digits, the hours not wrapped.
    static QString formatDuration(qint64 seconds);
    // The column's share of the width (the delete column has its own fixed width: 0).
    static int growFactor(int column);

    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
    qint64 _jobType;
    std::optional<History> _selected;
};
