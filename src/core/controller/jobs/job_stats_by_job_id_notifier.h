#pragma once

#include "core/async/async_mutex.h"
#include "core/controller/provider/state_holder.h"
#include "core/model/job_stats_item_job_id.h"

#include <QCoroTask>
#include <QHash>
#include <QList>
#include <QSet>

#include <array>
#include <chrono>
#include <memory>
#include <optional>

class JobGroupRegistry;

// The latest rclone statistics of every tracked job, one row per job in the order in which the jobs got
// their first statistics. The list is not empty exactly while jobs of this process are running.
class JobStatsByJobIdNotifier : public StateHolder<QList<JobStatsItemJobId>> {
public:
    using Clock = std::chrono::steady_clock;

    // A job whose bytes have not moved this long shows no speed and no time left; one where nothing at
    // all has moved (no byte, no check, delete, rename or error) shows that it waits for the server.
    static constexpr std::chrono::milliseconds kStillAfter{5000};

    explicit JobStatsByJobIdNotifier(JobGroupRegistry& registry, QObject* parent = nullptr);

    // Statistics are fetched only for ids added here, so that a late poll of a job that has ended
    // brings no row back.
    void addActiveJobId(int jobId);
    // One core/stats request for the job and its row in the list; copies the job's totals into its
    // job group entry. Skipped while a request for the job is out, so a slow rclone is not asked again
    // and again. A failed request keeps the last good figures. Never fails.
    QCoro::Task<> fetchJobStatusById(int jobId);
    // The same, never skipped: asked after rclone reported the job's end, and applied after any request
    // for the job that is still out. Requests of different jobs run side by side.
    QCoro::Task<> fetchFinalJobStatusById(int jobId);
    // Statistics that the tracker asked along with the job's status, applied as a fetch's reply would
    // be once the status said the job runs; dropped while another request for the job is out.
    void applyPolledStats(int jobId, const StatsItem& stats);
    // Drops the job's row at once; a reply that comes later brings it no more.
    QCoro::Task<> removeFetchJobStatusById(int jobId);
    // The Transferring table's expander: the row again with `expanded` flipped.
    void toggleExpand(int jobId);
    // The tracker's word on whether rclone answers for the job: while it does not, the row says it
    // waits for rclone (a row with no figures yet is listed too, so that the job shows), and its last
    // figures stay.
    void setWaitingForRclone(int jobId, bool waiting);

    bool hasRunningJobs() const { return !value().isEmpty(); }
    // When the job's figures last moved (the first figures count as a move); none before any.
    std::optional<Clock::time_point> lastProgressAt(int jobId) const;
    // The job's row's latest statistics; null while it has no row.
    const StatsItem* statsOf(int jobId) const;
    const JobStatsItemJobId* rowOf(int jobId) const;

private:
    QCoro::Task<> fetch(int jobId, bool final);
    // A final update of a job that never had a row only copies the figures: the row would go at once.
    void applyStats(int jobId, const StatsItem& stats, bool final);
    JobStatsItemJobId::Condition conditionOf(int jobId) const;
    // The row of the job again with its condition as it is now.
    void refreshCondition(int jobId);

    JobGroupRegistry& _registry;
    // Shared with the updates in flight, which may outlive this holder.
    struct Guarded {
        QSet<int> activeJobIds;
        // One lock per job with a request out or waiting: a job's updates apply in the order asked.
        QHash<int, std::shared_ptr<AsyncMutex>> jobLocks;
    };
    std::shared_ptr<Guarded> _guarded = std::make_shared<Guarded>();
    QHash<int, qsizetype> _rowOf; // position of each job's row in the list
    QSet<int> _waiting;           // jobs rclone does not answer for
    QSet<int> _retrying;          // jobs rclone started a transfer of over, with nothing moved since
    struct Progress {
        std::array<qint64, 9> counters{};
        Clock::time_point anyAt;   // of the last change of any counter
        Clock::time_point bytesAt; // of the last change of the byte count
    };
    QHash<int, Progress> _progress;
};

// The one list of the process, made on first use.
JobStatsByJobIdNotifier& jobStatsByJobIdProvider();

// Whether this process has jobs running: what the quit and the other windows are told.
bool jobsAreRunning();
