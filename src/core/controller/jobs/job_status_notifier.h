#pragma once

#include "core/controller/provider/state_holder.h"
#include "core/model/job_group_info.h"

#include <QCoroTask>
#include <QHash>
#include <QList>
#include <QStringList>

#include <chrono>
#include <concepts>
#include <deque>
#include <functional>
#include <memory>

struct TransferredItem;
class CoreStatJobManager;
class CoreTransferredNotifier;
class JobGroupRegistry;
class JobFailureNotice;
class JobStallNotice;
class JobStatsByJobIdNotifier;
class QTimer;

// How a tracked job ended, as its starter is told.
struct JobEnd {
    enum class State {
        success, // rclone reports the job finished with success
        failed,  // rclone reports the job finished without success; `error` is rclone's text
        unknown, // the job's rclone went away (restarted, killed, another connection selected)
    };
    State state = State::success;
    QString error;
    // The job's run time by rclone's start and end times; 0 when rclone gave none.
    double seconds = 0.0;

    bool succeeded() const { return state == State::success; }
};

// The starter's callback: the job's group entry (none when the registry has none) and its end. A
// callable that takes the entry alone is accepted too.
class JobFinishedCallback {
public:
    using Function = std::function<QCoro::Task<>(JobGroupInfoPtr, JobEnd)>;

    JobFinishedCallback() = default;
    template <typename F>
    requires std::invocable<F&, JobGroupInfoPtr, JobEnd> JobFinishedCallback(F f)
        : _f(std::move(f)) // NOLINT: converts like std::function
    {
    }
    template <typename F>
    requires(!std::invocable<F&, JobGroupInfoPtr, JobEnd> && std::invocable<F&, JobGroupInfoPtr>)
        JobFinishedCallback(F f) // NOLINT: converts like std::function
    {
        if constexpr (std::is_constructible_v<bool, const F&>) {
            if (!f)
                return;
        }
        _f = [f = std::move(f)](JobGroupInfoPtr info, JobEnd) mutable { return f(std::move(info)); };
    }

    explicit operator bool() const { return bool(_f); }
    QCoro::Task<> operator()(JobGroupInfoPtr info, JobEnd end) const { return _f(std::move(info), std::move(end)); }

private:
    Function _f;
};

// What a registration with the job tracker may add beyond the job, its folders, its kind and its two
// remotes.
struct JobStatusFetchOptions {
    QString srcPath;
    QString dstPath;
    bool jobGroupVisible = true; // whether the Transferring and Completed tables show the job
    // Called once when the job has ended.
    JobFinishedCallback onJobFinished;
};

// The job tracker: follows every asynchronous rclone job the program starts until rclone reports it
// finished, then calls the starter back and publishes the job's folders to refresh. Its value is the
// list of published location texts ("remote:path", never parsed here) that no view has taken up yet;
// a location may be listed more than once.
//
// Each job has a due time; one timer polls the jobs that are due, each about once per poll interval,
// and a job whose status request is still out is not asked again until it answers. Tracking belongs to
// one rclone instance: rclone numbers its jobs from 1 again after a restart, so a job is ended as
// "unknown" when another connection is selected, when its id turns out to name another job or another
// rclone answers that it knows no such job, or when the rclone this program started has ended; its
// callback never hears of a job of a later instance. An rclone that merely does not answer (stopped,
// swamped, out of reach) ends nothing: its jobs are shown waiting for it and take their real outcome
// once it answers again.
class JobStatusNotifier : public StateHolder<QStringList> {
public:
    using OnJobFinished = JobFinishedCallback;
    using JobOptions = JobStatusFetchOptions;

    static constexpr std::chrono::milliseconds kPollInterval{1000};
    static constexpr std::chrono::milliseconds kRemovePathDelay{100};
    // Status requests in a row that rclone refused (a restarted rclone on the address answers "job not
    // found") before the job is taken as ended, outcome unknown. Requests that got no reply at all do
    // not count: a stopped rclone answers nothing and goes on with its jobs once it is continued.
    static constexpr int kMaxUnansweredPolls = 3;
    // A status request out this long, or one that got no reply, shows the job as waiting for rclone.
    static constexpr std::chrono::milliseconds kWaitingAfter{2500};
    // Status requests out at once. Handing the client thousands at once (a drop of many files starts
    // that many jobs) would queue everything else behind them; a round of up to this many jobs goes out
    // whole, a few requests to a connection in one write, which costs much less than a steady stream
    // (the rest of a bigger round goes out as replies come back).
    static constexpr int kMaxStatusRequests = 128;
    // A running job's finished transfers are asked for again when its counters moved, and after this
    // many polls without a change.
    static constexpr int kTransferredRecheckPolls = 10;
    // A job that has moved nothing for this long is told to the person, once, with what rclone last
    // said. VANTYX_NO_PROGRESS_NOTICE_MS shortens it (the tests do).
    static constexpr std::chrono::milliseconds kNoProgressNotice{60000};
    static std::chrono::milliseconds noProgressNoticeAfter();
    // rclone says nothing of a transfer it retries at a low level (a server that refuses connections)
    // until it gives up, minutes later: once a job has moved nothing for a few seconds, rclone is asked
    // whether it reaches the job's storage, and the notice gives its answer. The notice waits this much
    // longer for the answer (rclone's own retries of the question take some 40 s); a storage that has
    // not answered by then (a server that went quiet, its connections left open) is told as such.
    static constexpr std::chrono::milliseconds kReachWait{60000};

    struct Dependencies {
        JobStatsByJobIdNotifier& stats;
        CoreTransferredNotifier& transferred;
        JobGroupRegistry& registry;
        CoreStatJobManager& coreStatJobs;
        // Told of every job that did not succeed; none: nobody is told beyond the lists.
        JobFailureNotice* failures = nullptr;
        // Told of every job that moves nothing for kNoProgressNotice; none: nobody is told.
        JobStallNotice* stalls = nullptr;
    };

    explicit JobStatusNotifier(Dependencies dependencies, std::chrono::milliseconds pollInterval = kPollInterval,
                               QObject* parent = nullptr);
    ~JobStatusNotifier() override;

    // Registers a job that rclone accepted (never a negative id). A repeated registration of an id adds
    // its paths and keeps the first callback; a location already held by another tracked job moves to
    // the new one. Completes once the job is registered and polling runs.
    QCoro::Task<> addJobStatusFetch(int jobId, QStringList paths, QString dstRemote, JobGroupType type,
                                    QString srcRemote, JobOptions options = {});
    // The list again without any copy of the location.
    void removePath(const QString& location);
    void removePathAfterDelay(const QString& location);

    // The selected connection changed (or was selected again): jobs of another address end at once,
    // outcome unknown; jobs on the same address stay, as that rclone may still run them.
    void connectionChanged();
    // The selected connection's rclone is gone (the embedded one ended): its jobs end at once,
    // outcome unknown.
    void connectionLost();
    // The rclone this program started on that loopback port has ended: when the jobs are its, they end.
    void rcloneEnded(int port);
    // Follows the connection controller's selection and the end of the program's own rclone.
    void followSelection();

    // Stops polling; the holder can then be released.
    void dispose();

    bool isPolling() const;
    // In registration order.
    QList<int> trackedJobIds() const;

    // Asks rclone to stop a tracked job (job/stop). It ends through polling, as every other end does.
    // A job that is no longer tracked (it ended while the person was asked) is not asked after: its id
    // may by then name another job of a restarted rclone. `refused`: rclone did not take the request.
    enum class StopRequest { sent, notTracked, refused };
    QCoro::Task<StopRequest> stopJob(int jobId);

private:
    struct TrackedJob;
    using JobPtr = std::shared_ptr<TrackedJob>;

    struct Due {
        std::chrono::steady_clock::time_point at;
        JobPtr job;
    };

    void schedule(const JobPtr& job, std::chrono::steady_clock::time_point at);
    // The first round at least half an interval after `polled`.
    std::chrono::steady_clock::time_point nextRound(std::chrono::steady_clock::time_point polled) const;
    void armTimer();
    void pollDue();
    QCoro::Task<> poll(JobPtr job);
    QCoro::Task<> finish(JobPtr job, JobEnd end);
    void forget(const JobPtr& job);
    bool transferredMayHaveChanged(TrackedJob& job);
    // Appends the locations to the published list, notifying once per location.
    void publish(const QStringList& paths);
    // The job's id is needed by a new registration of another rclone instance: its old tracking ends.
    void endForNewInstance(const JobPtr& job);
    bool isTracked(const JobPtr& job) const;
    void setWaiting(TrackedJob& job, bool waiting);
    // Tells of the job once when it has moved nothing for the bound.
    void checkStall(TrackedJob& job, std::chrono::steady_clock::time_point now);
    // Asks rclone whether it reaches the job's storage, first the destination, then the source; an
    // answer about one location serves every job that asks within the notice's bound.
    QCoro::Task<> askReach(JobPtr job);
    struct Reach {
        bool answered = false;
        QString location; // as the person reads it
        QString error;    // rclone's, empty when it reaches the location
        std::chrono::steady_clock::time_point at;
    };

    Dependencies _deps;
    std::chrono::milliseconds _pollInterval;
    std::chrono::milliseconds _noProgressNotice;
    QTimer* _timer;
    QHash<int, JobPtr> _jobs;
    QHash<QString, QList<int>> _locationHolders;   // a location and the tracked jobs whose set holds it
    std::deque<Due> _due;                          // by due time
    QHash<QString, std::shared_ptr<Reach>> _reach; // by fs asked about
    // Polls after a job's first are due at rounds one interval apart, from the first registration: the
    // jobs' requests then go out together, instead of each waking the event loop on its own.
    std::chrono::steady_clock::time_point _roundsFrom;
    int _statusRequests = 0;        // status requests out to the current address
    quint64 _addressGeneration = 0; // counts changes of address
    quint64 _registrations = 0;
    quint64 _instance = 0; // counts connection changes
    QString _address;      // of the instance the jobs belong to
    bool _disposed = false;
};

// The figures of an ended job that its counters alone do not give, from rclone's final list of its
// transfers: the size of what arrived (known when the list holds every transfer rclone counted: it
// keeps only its latest), the failed files rclone before 1.61 drops from its counts once the job has
// ended, and for a move or rename the files moved and those copied but left in the source.
void settleFinalFigures(JobGroupInfo& info, const QList<TransferredItem>& items);

// The one tracker of the process, made on first use with the process's statistics, transfers,
// job group registry and folder table; it follows the connection controller's selection.
JobStatusNotifier& jobStatusNotifier();
