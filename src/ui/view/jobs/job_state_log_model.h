#pragma once

#include "core/model/job_state_log.h"
#include "ui/view/jobs/jobs_table_column.h"

#include <QAbstractTableModel>
#include <QList>

#include <vector>

// The Log table: the job state log in the order of its Time column, newest line first unless sorted the
// other way. It follows the log incrementally: a log that grew by some lines inserts just those rows,
// so appending stays cheap however long the log is; a cleared or replaced log resets the model.
class JobStateLogModel : public QAbstractTableModel {
public:
    enum Column { time, eventType, jobType, message, details };

    static const QList<JobsTableColumn>& columnSpecs();

    explicit JobStateLogModel(QObject* parent = nullptr);

    const QList<JobsTableColumn>& columns() const { return columnSpecs(); }
    // Shows this value of the log.
    void setRows(const JobStateLog& log);
    const JobStateLog& log() const { return _log; }
    // The line shown in `row`.
    const JobStateLogItem& rowAt(int row) const;
    // The column titles and the Message sentences follow the interface language.
    void retranslate();

    // "yyyy-MM-dd HH:mm:ss.zzz" in local time.
    static QString formatTimestamp(const QDateTime& timestamp);
    // The sentence of the Message column for a line's status and job type.
    static QString messageFor(const JobStateLogItem& item);

    Qt::SortOrder sortOrder() const { return _order; }

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    // Only the Time column sorts; other columns leave the order as it is.
    void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override;

private:
    // Where the line with this ordinal goes in `_byTime`.
    std::size_t timePosition(qsizetype ordinal) const;
    int rowOfPosition(std::size_t position) const;
    void addLine(qsizetype ordinal);

    JobStateLog _log;
    // Ordinals (0 = oldest line) by time and, within one moment, in the order they were written. Lines
    // come in time order unless the clock was set back, so a new line almost always goes at the end.
    std::vector<qsizetype> _byTime;
    Qt::SortOrder _order = Qt::DescendingOrder;
};
