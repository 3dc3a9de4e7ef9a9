#pragma once

#include "ui/view/jobs/job_stats_item_content.h"
#include "ui/view/jobs/jobs_table_model.h"

// The Transferring table: running jobs and, under an expanded job, its files in transfer.
class JobTransferringModel : public JobsTableModel<JobStatsItemContent> {
public:
    enum Column {
        expander,
        job,
        source,
        destination,
        receivedSize,
        speed,
        progress,
        percentage,
        timeLeft,
        jobId,
        cancel
    };
    static constexpr int kButtonSize = 18;

    static const QList<JobsTableColumn>& columnSpecs();

    explicit JobTransferringModel(QObject* parent = nullptr);

    void setRows(const QList<JobStatsItemContent>& rows) { replaceRows(rows); }

protected:
    QString columnTitle(int column) const override;
    QStringList columnWords(int column) const override;
    QVariant cellData(const JobStatsItemContent& row, int column, int role) const override;
    quint64 columnsMayDiffer(const JobStatsItemContent& before, const JobStatsItemContent& after) const override;
};
