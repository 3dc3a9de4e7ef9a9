#pragma once

#include "controller/provider/state_holder.h"
#include "model/job_stats_item_job_id.h"
#include "util/async_mutex.h"

#include <QCoroTask>
#include <QList>
#include <QSet>

#include <memory>

class JobGroupRegistry;

// The latest rclone statistics of every tracked job, one row per job in the order in which the jobs got
// their first statistics. The list is not empty exactly while jobs of this process are running.
class JobStatsByJobIdNotifier : public StateHolder<QList<JobStatsItemJobId>> {
public:
    explicit JobStatsByJobIdNotifier(JobGroupRegistry& registry, QObject* parent = nullptr);

    // Statistics are fetched only for ids added here, so that a late poll of a job that has ended
    // brings no row back.
    void addActiveJobId(int jobId);
    // One core/stats request for the job and its row in the list; copies the job's totals into its
    // job group entry. Updates and removals run one at a time in the order they were started, each with
    // its request inside. Never fails.
    QCoro::Task<> fetchJobStatusById(int jobId);
    QCoro::Task<> removeFetchJobStatusById(int jobId);
    // The Transferring table's expander: the row again with `expanded` flipped.
    void toggleExpand(int jobId);

    bool hasRunningJobs() const { return !value().isEmpty(); }

private:
    void applyStats(int jobId, const StatsItem& stats);

    JobGroupRegistry& _registry;
    // Shared with the updates in flight, which may outlive this holder.
    struct Guarded {
        AsyncMutex statsLock;
        QSet<int> activeJobIds;
    };
    std::shared_ptr<Guarded> _guarded = std::make_shared<Guarded>();
};

// The one list of the process, made on first use.
JobStatsByJobIdNotifier& jobStatsByJobIdProvider();

// Whether this process has jobs running: what the quit and the other windows are told.
bool jobsAreRunning();
