#include "controller/provider/job_status_provider.h"

#include "controller/api.h"
#include "controller/core_stat_job_manager.h"
#include "controller/job_group_registry.h"
#include "controller/provider/core_transferred_notifier.h"
#include "controller/provider/job_stats_by_job_id_notifier.h"
#include "model/job_status.h"
#include "util/dprint.h"

#include <QCoroTimer>
#include <QDateTime>
#include <QPointer>
#include <QTimer>

#include <exception>
#include <utility>

JobStatusNotifier::TrackedJob* JobStatusNotifier::Guarded::find(int jobId)
{
    for (TrackedJob& job : jobPathsMap) {
        if (job.jobId == jobId)
            return &job;
    }
    return nullptr;
}

JobStatusNotifier::JobStatusNotifier(Dependencies dependencies, std::chrono::milliseconds pollInterval,
                                     std::chrono::milliseconds pauseAfterJob, QObject* parent)
    : StateHolder(QStringList{}, parent), _deps(dependencies), _pollInterval(pollInterval),
      _pauseAfterJob(pauseAfterJob)
{
}

QList<int> JobStatusNotifier::trackedJobIds() const
{
    QList<int> ids;
    for (const TrackedJob& job : _guarded->jobPathsMap)
        ids.append(job.jobId);
    return ids;
}

QCoro::Task<> JobStatusNotifier::addJobStatusFetch(int jobId, QStringList paths, QString dstRemote, JobGroupType type,
                                                   QString srcRemote, JobStatusFetchOptions options)
{
    const QString group = API::jobGroup(jobId);
    // Not awaited: the registry stores the entry before it first waits, so it exists from here on.
    _deps.registry.addJobGroupInfo(group, type, srcRemote, options.srcPath, dstRemote, options.dstPath,
                                   QDateTime::currentDateTime(), options.jobGroupVisible);

    const auto guarded = _guarded;
    QPointer<JobStatusNotifier> self(this);
    {
        auto guard = co_await guarded->jobMapLock.lock();
        if (TrackedJob* tracked = guarded->find(jobId)) {
            for (const QString& path : paths) {
                if (!tracked->paths.contains(path))
                    tracked->paths.append(path);
            }
        } else {
            QStringList own;
            for (const QString& path : paths) {
                if (!own.contains(path))
                    own.append(path);
            }
            // The newest registration takes a location over; the older job stays tracked.
            for (TrackedJob& other : guarded->jobPathsMap) {
                for (const QString& path : own)
                    other.paths.removeAll(path);
            }
            guarded->jobPathsMap.append({jobId, own});
            if (options.onJobFinished)
                guarded->onJobFinishedMap.insert(jobId, std::move(options.onJobFinished));
        }
    }
    if (!self)
        co_return;
    _deps.stats.addActiveJobId(jobId);
    co_await _deps.coreStatJobs.addCoreStatJob(jobId, paths);
    if (!self)
        co_return;
    co_await startFetchJobStatus();
}

void JobStatusNotifier::removePath(const QString& location)
{
    QStringList next = value();
    next.removeAll(location);
    set(std::move(next));
}

void JobStatusNotifier::removePathAfterDelay(const QString& location)
{
    QTimer::singleShot(kRemovePathDelay, this, [this, location] { removePath(location); });
}

QCoro::Task<> JobStatusNotifier::startFetchJobStatus()
{
    const auto guarded = _guarded;
    QPointer<JobStatusNotifier> self(this);
    auto guard = co_await guarded->timerLock.lock();
    if (!self || _timer)
        co_return;
    auto* timer = new QTimer(this);
    timer->setInterval(_pollInterval);
    // Cycles are not waited for: each tick starts one, whether or not earlier ones have ended.
    connect(timer, &QTimer::timeout, this, [this] { fetchJobStatus(); });
    timer->start();
    _timer = timer;
}

QCoro::Task<> JobStatusNotifier::stopFetchJobStatus()
{
    const auto guarded = _guarded;
    QPointer<JobStatusNotifier> self(this);
    auto guard = co_await guarded->timerLock.lock();
    if (!self || !_timer)
        co_return;
    delete std::exchange(_timer, nullptr);
}

void JobStatusNotifier::dispose()
{
    stopFetchJobStatus();
}

QCoro::Task<> JobStatusNotifier::fetchJobStatus()
{
    const auto guarded = _guarded;
    QPointer<JobStatusNotifier> self(this);
    QList<int> ids;
    {
        auto guard = co_await guarded->jobMapLock.lock();
        if (!self)
            co_return;
        ids = trackedJobIds();
    }
    const std::chrono::milliseconds pause = _pauseAfterJob;
    for (const int jobId : ids) {
        try {
            const JobStatus status = co_await API::getJobStatus(jobId);
            if (!self)
                co_return;
            QCoro::Task<> statsUpdate = _deps.stats.fetchJobStatusById(jobId);
            _deps.transferred.fetchTransferredByJob(jobId);
            // A failed status request counts as not finished: the job is asked again next time, up to
            // a limit (a running job's status always carries an empty error text; a failed request's
            // carries the failure).
            const bool finished = status.finished.value_or(false);
            bool lost = false;
            if (!finished && !status.error.value_or(QString()).isEmpty()) {
                lost = ++guarded->unansweredPolls[jobId] >= kMaxUnansweredPolls;
            } else {
                guarded->unansweredPolls.remove(jobId);
            }
            if (lost) {
                appLogWarning(QStringLiteral("Job %1 no longer answers; it is taken as ended with an error").arg(jobId));
                co_await std::move(statsUpdate);
                if (!self)
                    co_return;
                if (const JobGroupInfoPtr info = _deps.registry.getJobGroupInfo(API::jobGroup(jobId)))
                    info->errors = std::max<qint64>(info->errors, 1);
                guarded->unansweredPolls.remove(jobId);
                co_await handleJobEnd(jobId);
            } else if (finished) {
                // The callback reads the job's final figures from its job group entry; this poll's
                // statistics, asked after rclone reported the end, must have landed there first.
                co_await std::move(statsUpdate);
                if (!self)
                    co_return;
                co_await handleJobEnd(jobId);
            }
        } catch (const std::exception& e) {
            appLogDebug(QStringLiteral("Error fetching job status for job ") + QString::number(jobId) +
                        QStringLiteral(": ") + QString::fromUtf8(e.what()));
        }
        if (!self)
            co_return;
        co_await QCoro::sleepFor(pause);
        if (!self)
            co_return;
    }
    if (guarded->jobPathsMap.isEmpty())
        co_await stopFetchJobStatus();
}

QCoro::Task<> JobStatusNotifier::handleJobEnd(int jobId)
{
    const auto guarded = _guarded;
    QPointer<JobStatusNotifier> self(this);
    {
        auto guard = co_await guarded->jobMapLock.lock();
        if (!self)
            co_return;
        // Taken out before the call, so that the end is reported once even when the callback fails;
        // the lock stays held until the callback has completed.
        if (OnJobFinished callback = guarded->onJobFinishedMap.take(jobId)) {
            const JobGroupInfoPtr info = _deps.registry.getJobGroupInfo(API::jobGroup(jobId));
            co_await callback(info);
            if (!self)
                co_return;
        }
    }
    {
        auto guard = co_await guarded->jobMapLock.lock();
        if (!self)
            co_return;
        if (const TrackedJob* job = guarded->find(jobId)) {
            const QStringList paths = job->paths;
            for (const QString& path : paths) {
                QStringList next = value();
                next.append(path);
                set(std::move(next));
            }
        }
    }
    co_await removeJobStatusFetch(jobId);
    if (!self)
        co_return;
    _deps.stats.removeFetchJobStatusById(jobId);
    // The job's final list of finished transfers.
    _deps.transferred.fetchTransferredByJob(jobId);
}

QCoro::Task<> JobStatusNotifier::removeJobStatusFetch(int jobId)
{
    const auto guarded = _guarded;
    QPointer<JobStatusNotifier> self(this);
    {
        auto guard = co_await guarded->jobMapLock.lock();
        guarded->jobPathsMap.removeIf([jobId](const TrackedJob& job) { return job.jobId == jobId; });
        guarded->onJobFinishedMap.remove(jobId);
    }
    if (!self)
        co_return;
    co_await _deps.coreStatJobs.removeJob(jobId);
}

JobStatusNotifier& jobStatusProvider()
{
    static JobStatusNotifier notifier({jobStatsByJobIdProvider(), coreTransferredJobProvider(),
                                       JobGroupRegistry::instance(), CoreStatJobManager::instance()});
    return notifier;
}
