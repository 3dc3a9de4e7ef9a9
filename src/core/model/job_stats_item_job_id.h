#pragma once

#include "core/model/stats_item.h"

#include <utility>

// The statistics of one running job as the jobs area lists them. A listed record is never changed:
// flipping `expanded` makes a new one.
class JobStatsItemJobId {
public:
    // What the figures cannot tell by themselves: no byte has moved for a few seconds while rclone still
    // checks, deletes or renames (there is no speed to give), nothing at all has moved for a few seconds
    // (rclone waits for the server), rclone started a transfer over after an error and nothing has moved
    // since, or rclone does not answer (stopped, busy or out of reach) and the figures are the last it
    // gave.
    enum class Condition { moving, noBytesMoving, waitingForServer, retrying, waitingForRclone };

    JobStatsItemJobId(qint64 jobId, StatsItem stats, bool expanded, Condition condition = Condition::moving)
        : _jobId(jobId), _stats(std::move(stats)), _expanded(expanded), _condition(condition)
    {
    }

    qint64 jobId() const { return _jobId; }
    const StatsItem& stats() const { return _stats; }
    bool expanded() const { return _expanded; }
    Condition condition() const { return _condition; }

    JobStatsItemJobId withExpandedToggled() const { return JobStatsItemJobId(_jobId, _stats, !_expanded, _condition); }
    JobStatsItemJobId withCondition(Condition condition) const
    {
        return JobStatsItemJobId(_jobId, _stats, _expanded, condition);
    }

    bool operator==(const JobStatsItemJobId&) const = default;

private:
    qint64 _jobId;
    StatsItem _stats;
    bool _expanded;
    Condition _condition;
};
