#pragma once

#include "core/db/job.h"
#include "ui/view/mount_and_sync/highlighted_rows_model.h"

#include <QList>

// The job manager's table: one row per job of the list it is given (main rows, each followed by its
// child rows while expanded), seven columns, the selected job's row highlighted. The name, expander and
// history cells are widgets of the view; the model gives their tooltips and the texts of the others.
class JobListModel : public HighlightedRowsModel<Job> {
    Q_OBJECT
public:
    enum Column { expander, jobName, src, dst, lastExecution, created, history, columnCount_ };
    // The column's identifier ("jobName", "src", ...; none for the expander and history) under this role.
    static constexpr int kIdentifierRole = Qt::UserRole + 1;

    explicit JobListModel(QObject* parent = nullptr);

    void setSelectedId(qint64 id);

    // The width of each column.
    static int columnWidth(int column);
    // What a text cell shows ("remote:path" for the locations; empty for the widget cells).
    static QString cellText(const Job& job, int column);

    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
    qint64 _selectedId = -1;
};
