#pragma once

#include "controller/provider/job_state_log.h"
#include "view/jobs/jobs_table_model.h"

// The Log table: the job state log, newest line first unless sorted by time the other way.
class JobStateLogModel : public JobsTableModel<JobStateLogItem> {
public:
    enum Column { time, eventType, jobType, message, details };

    static const QList<JobsTableColumn>& columnSpecs();

    explicit JobStateLogModel(QObject* parent = nullptr);

    // The log as it is (newest first); shown in the order of the Time column.
    void setRows(const QList<JobStateLogItem>& log);
    void retranslate() override;

    // "yyyy-MM-dd HH:mm:ss.zzz" in local time.
    static QString formatTimestamp(const QDateTime& timestamp);
    // The sentence of the Message column for a line's status and job type.
    static QString messageFor(const JobStateLogItem& item);

    Qt::SortOrder sortOrder() const { return _order; }

    // Only the Time column sorts; other columns leave the order as it is.
    void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override;

protected:
    QString rowKey(const JobStateLogItem& row) const override;
    QString columnTitle(int column) const override;
    QVariant cellData(const JobStateLogItem& item, int column, int role) const override;

private:
    QList<JobStateLogItem> ordered(const QList<JobStateLogItem>& log) const;

    QList<JobStateLogItem> _log;
    Qt::SortOrder _order = Qt::DescendingOrder;
};
