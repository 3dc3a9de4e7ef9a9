#pragma once

#include "controller/provider/state_holder.h"
#include "model/job_group_info.h"
#include "util/async_mutex.h"

#include <QCoroTask>
#include <QHash>
#include <QList>
#include <QStringList>

#include <chrono>
#include <functional>
#include <memory>

class CoreStatJobManager;
class CoreTransferredNotifier;
class JobGroupRegistry;
class JobStatsByJobIdNotifier;
class QTimer;

// What a registration with the job tracker may add beyond the job, its folders, its kind and its two
// remotes.
struct JobStatusFetchOptions {
    QString srcPath;
    QString dstPath;
    bool jobGroupVisible = true; // whether the Transferring and Completed tables show the job
    // Called once when the job has finished, with its job group entry (none when the registry has none).
    std::function<QCoro::Task<>(JobGroupInfoPtr)> onJobFinished;
};

// The job tracker: follows every asynchronous rclone job the program starts until rclone reports it
// finished, then calls the starter back and publishes the job's folders to refresh. Its value is the
// list of published location texts ("remote:path", never parsed here) that no view has taken up yet;
// a location may be listed more than once.
class JobStatusNotifier : public StateHolder<QStringList> {
public:
    using OnJobFinished = std::function<QCoro::Task<>(JobGroupInfoPtr)>;
    using JobOptions = JobStatusFetchOptions;

    // Each tracked job is asked about once per poll interval: a tick starts a cycle over all jobs,
    // and the cycle pauses after each job.
    static constexpr std::chrono::milliseconds kPollInterval{1000};
    static constexpr std::chrono::milliseconds kPauseAfterJob{1000};
    static constexpr std::chrono::milliseconds kRemovePathDelay{100};
    // rclone forgets a job when it restarts (and a minute after the job ended): after this many status
    // requests in a row that got no status the job is taken as ended with an error, so that it does not
    // stay "running" in the jobs area, the history and the quit's question for ever.
    static constexpr int kMaxUnansweredPolls = 10;

    struct Dependencies {
        JobStatsByJobIdNotifier& stats;
        CoreTransferredNotifier& transferred;
        JobGroupRegistry& registry;
        CoreStatJobManager& coreStatJobs;
    };

    explicit JobStatusNotifier(Dependencies dependencies, std::chrono::milliseconds pollInterval = kPollInterval,
                               std::chrono::milliseconds pauseAfterJob = kPauseAfterJob, QObject* parent = nullptr);

    // Registers a job that rclone accepted (never a negative id). A repeated registration of an id adds
    // its paths and keeps the first callback; a location already held by another tracked job moves to
    // the new one. Completes once the job is registered and the poll timer runs.
    QCoro::Task<> addJobStatusFetch(int jobId, QStringList paths, QString dstRemote, JobGroupType type,
                                    QString srcRemote, JobOptions options = {});
    // The list again without any copy of the location.
    void removePath(const QString& location);
    void removePathAfterDelay(const QString& location);

    QCoro::Task<> startFetchJobStatus();
    QCoro::Task<> stopFetchJobStatus();
    // One poll cycle over the jobs tracked when it starts.
    QCoro::Task<> fetchJobStatus();
    QCoro::Task<> removeJobStatusFetch(int jobId);
    // Stops polling; the holder can then be released.
    void dispose();

    bool isPolling() const { return _timer != nullptr; }
    QList<int> trackedJobIds() const;

private:
    QCoro::Task<> handleJobEnd(int jobId);

    struct TrackedJob {
        int jobId;
        QStringList paths; // a set in insertion order
    };
    // Shared with the cycles in flight, which may outlive this holder.
    struct Guarded {
        AsyncMutex timerLock;
        AsyncMutex jobMapLock;
        QList<TrackedJob> jobPathsMap; // in registration order
        QHash<int, OnJobFinished> onJobFinishedMap;
        QHash<int, int> unansweredPolls;   // status requests in a row that got no status, by job
        TrackedJob* find(int jobId);
    };

    Dependencies _deps;
    std::chrono::milliseconds _pollInterval;
    std::chrono::milliseconds _pauseAfterJob;
    QTimer* _timer = nullptr; // a child; present exactly while polling
    std::shared_ptr<Guarded> _guarded = std::make_shared<Guarded>();
};

// The one tracker of the process, made on first use with the process's statistics, transfers,
// job group registry and folder table.
JobStatusNotifier& jobStatusProvider();
