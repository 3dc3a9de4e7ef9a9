#pragma once

#include "model/stats_item.h"

#include <utility>

// The statistics of one running job as the jobs area lists them. A listed record is never changed:
// flipping `expanded` makes a new one.
class JobStatsItemJobId {
public:
    JobStatsItemJobId(qint64 jobId, StatsItem stats, bool expanded)
        : _jobId(jobId), _stats(std::move(stats)), _expanded(expanded)
    {
    }

    qint64 jobId() const { return _jobId; }
    const StatsItem& stats() const { return _stats; }
    bool expanded() const { return _expanded; }

    JobStatsItemJobId withExpandedToggled() const { return JobStatsItemJobId(_jobId, _stats, !_expanded); }

    bool operator==(const JobStatsItemJobId&) const = default;

private:
    qint64 _jobId;
    StatsItem _stats;
    bool _expanded;
};
