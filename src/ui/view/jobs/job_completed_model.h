#pragma once

#include "ui/view/jobs/jobs_table_model.h"
#include "ui/view/jobs/transferred_job_content.h"

// The Completed table: jobs with finished transfers and, under an expanded job, its transfers and checks.
class JobCompletedModel : public JobsTableModel<TransferredJobContent> {
public:
    enum Column {
        expander,
        job,
        source,
        destination,
        status,
        startedAt,
        timeSpent,
        files,
        size,
        speed,
        jobId,
        delete_
    };
    static constexpr int kExpanderSize = 18;
    static constexpr int kDeleteSize = 15;

    static const QList<JobsTableColumn>& columnSpecs();

    explicit JobCompletedModel(QObject* parent = nullptr);

    void setRows(const QList<TransferredJobContent>& rows) { replaceRows(rows); }

protected:
    QString columnTitle(int column) const override;
    QVariant cellData(const TransferredJobContent& row, int column, int role) const override;
};
