#pragma once

#include "core/model/job_group_info.h"
#include "core/model/transferred_item.h"

#include <QList>

// One job's finished transfers as the Completed table lists them, with the job group entry they
// belong to (shared, so the entry's figures stay current). Replaced, never changed in place.
struct TransferredJob {
    qint64 jobId = 0;
    QList<TransferredItem> items;
    JobGroupInfoPtr jobGroupInfo;
    bool expanded = false;

    TransferredJob withExpandedToggled() const { return {jobId, items, jobGroupInfo, !expanded}; }

    bool operator==(const TransferredJob&) const = default;
};
