#include "core/controller/jobs/job_status_notifier.h"

#include "core/base/local_clock.h"
#include "core/controller/connections/connection_controller.h"
#include "core/controller/jobs/core_stat_job_manager.h"
#include "core/controller/jobs/core_transferred_notifier.h"
#include "core/controller/jobs/job_failure_notice.h"
#include "core/controller/jobs/job_group_registry.h"
#include "core/controller/jobs/job_stall_notice.h"
#include "core/controller/jobs/job_stats_by_job_id_notifier.h"
#include "core/controller/provider/job_state_log_notifier.h"
#include "core/l10n/app_localizations.h"
#include "core/log/program_log.h"
#include "core/model/job_status.h"
#include "core/model/stats_item.h"
#include "core/model/transferred_item.h"
#include "core/paths/rclone_path.h"
#include "core/rc/api.h"
#include "core/rc/rc_peer_check.h"
#include "core/text/ansi_parser.h"

#include <QCoroTimer>
#include <QDateTime>
#include <QHostAddress>
#include <QPointer>
#include <QTimer>
#include <QUrl>

#include <algorithm>
#include <array>
#include <exception>
#include <utility>

using Clock = std::chrono::steady_clock;

namespace {
JobGroupInfo::Outcome outcomeOf(const JobEnd& end)
{
    switch (end.state) {
    case JobEnd::State::success:
        return JobGroupInfo::Outcome::success;
    case JobEnd::State::failed:
        return JobGroupInfo::Outcome::failed;
    case JobEnd::State::unknown:
        break;
    }
    return JobGroupInfo::Outcome::unknown;
}

// A failed job's error as the user reads it. A purge of a folder that is not there ends with
// "directory not found" on rclone 1.60, later with the system's "stat <path>: no such file or
// directory" behind "failed to remove directories": that one is said plainly.
QString failureText(const QString& error, const JobGroupInfoPtr& info)
{
    const QString text = AnsiParser::plainText(error);
    if (info && info->type == JobGroupType::delete_ &&
        !text.contains(QStringLiteral("not found"), Qt::CaseInsensitive) &&
        text.contains(QStringLiteral("no such file or directory"), Qt::CaseInsensitive))
        return AppLocalizations::of().folderNotFound(text);
    return text;
}

// Seconds from rclone's start of a finished job to its end, to the millisecond; 0 without both times.
double runSeconds(const JobStatus& status)
{
    if (!status.startTime || !status.endTime)
        return 0.0;
    const QDateTime start = QDateTime::fromString(*status.startTime, Qt::ISODateWithMs);
    const QDateTime end = QDateTime::fromString(*status.endTime, Qt::ISODateWithMs);
    if (!start.isValid() || !end.isValid() || end < start)
        return 0.0;
    return double(start.msecsTo(end)) / 1000.0;
}
} // namespace

void settleFinalFigures(JobGroupInfo& info, const QList<TransferredItem>& items)
{
    qint64 arrived = 0;
    qint64 failed = 0;
    qint64 size = 0;
    for (const TransferredItem& item : items) {
        if (!item.error.value_or(QString()).isEmpty()) {
            ++failed;
            continue;
        }
        if (item.checked.value_or(false))
            continue;
        ++arrived;
        size += item.size.value_or(0);
    }
    if (arrived == info.transfers) {
        info.transferredSize = size;
        // rclone before 1.61 takes a failed transfer out of its total and its error count once the job
        // has ended (a copy of which all 5 files failed ends with 0 errors of 0); the list still has it.
        info.errors = std::max(info.errors, failed);
        info.totalTransfers = std::max(info.totalTransfers, arrived + failed);
    }
    if (info.type != JobGroupType::move && info.type != JobGroupType::rename)
        return;
    // Moved on the server (counted as renames by every rclone; later ones count them as transfers too)
    // or copied and then deleted from the source; a copy whose source was not deleted is not moved.
    // rclone 1.60.1 and 1.75.2 count a file moved by copy and delete as a rename as well, so the two
    // ways are not added up: 8 files moved between remotes are 8 renames and 8 deletes.
    const qint64 copies = std::max<qint64>(0, info.transfers - info.serverSideMoves);
    const qint64 deleted = std::min(copies, info.deletes);
    info.moved = std::max(info.renames, deleted);
    info.copiedNotRemoved = copies - deleted;
}

struct JobStatusNotifier::TrackedJob {
    int jobId = 0;
    quint64 order = 0;    // registration order
    quint64 instance = 0; // the connection it was registered on
    QStringList paths;    // a set in insertion order
    JobFinishedCallback onJobFinished;
    JobGroupInfoPtr info; // its own entry, even when a later job of the same id replaced it in the registry
    std::optional<QString> rcloneStartTime; // what rclone said when it first answered for the id
    int unanswered = 0;                     // status requests in a row that rclone refused
    Clock::time_point registeredAt;
    bool stallTold = false;
    std::shared_ptr<Reach> reach; // rclone's answer whether it reaches the job's storage, once asked
    bool reachAsked = false;
    Clock::time_point pollStarted; // of the status request out
    bool waiting = false;          // rclone has not answered for it lately
    // The statistics' counters when its finished transfers were last asked for, and the polls since.
    std::optional<std::array<qint64, 7>> transferredCounters;
    int pollsSinceTransferred = 0;
    bool polling = false; // a status request is out
    bool running = false; // rclone last reported it running
    bool ending = false;  // its end is being handled
};

JobStatusNotifier::JobStatusNotifier(Dependencies dependencies, std::chrono::milliseconds pollInterval, QObject* parent)
    : StateHolder(QStringList{}, parent), _deps(dependencies), _pollInterval(pollInterval),
      _noProgressNotice(noProgressNoticeAfter()), _timer(new QTimer(this))
{
    _timer->setSingleShot(true);
    _timer->setTimerType(Qt::CoarseTimer);
    connect(_timer, &QTimer::timeout, this, &JobStatusNotifier::pollDue);
}

JobStatusNotifier::~JobStatusNotifier() = default;

std::chrono::milliseconds JobStatusNotifier::noProgressNoticeAfter()
{
    bool ok = false;
    const int ms = qEnvironmentVariableIntValue("VANTYX_NO_PROGRESS_NOTICE_MS", &ok);
    return ok && ms > 0 ? std::chrono::milliseconds(ms) : kNoProgressNotice;
}

void JobStatusNotifier::checkStall(TrackedJob& job, Clock::time_point now)
{
    if (job.stallTold || !_deps.stalls)
        return;
    const Clock::time_point since = _deps.stats.lastProgressAt(job.jobId).value_or(job.registeredAt);
    const Clock::duration still = now - since;
    if (still < std::min<Clock::duration>(JobStatsByJobIdNotifier::kStillAfter, _noProgressNotice))
        return;
    // What rclone last said of the job: the error it counted, else what its figures show.
    const StatsItem* stats = _deps.stats.statsOf(job.jobId);
    QString said = stats && stats->lastError ? AnsiParser::plainText(*stats->lastError).trimmed() : QString();
    if (said.isEmpty() && !job.reachAsked && job.info) {
        job.reachAsked = true;
        const auto it = _jobs.constFind(job.jobId);
        if (it != _jobs.cend())
            askReach(*it);
    }
    if (still < _noProgressNotice)
        return;
    // rclone's answer is waited for a while; without one the notice says what the figures show.
    if (said.isEmpty() && !job.waiting && job.reach && !job.reach->answered && still < _noProgressNotice + kReachWait)
        return;
    job.stallTold = true;
    const AppLocalizations& l10n = AppLocalizations::of();
    if (said.isEmpty() && job.reach && job.reach->answered && !job.reach->error.isEmpty())
        said = l10n.jobStalledUnreachable(job.reach->location, job.reach->error);
    if (said.isEmpty()) {
        if (job.waiting)
            said = l10n.jobWaitingForRcloneTip();
        else if (const JobStatsItemJobId* row = _deps.stats.rowOf(job.jobId);
                 row && row->condition() == JobStatsItemJobId::Condition::retrying)
            said = l10n.jobRetryingTip();
        else
            said = l10n.jobStalledNothingSaid();
    }
    const JobGroupInfoPtr& info = job.info;
    const QString kind = info ? jobGroupTypeLabel(info->type) : QString();
    const QString src = info ? JobGroupRegistry::remotePathText(info->srcRemote, info->srcPath) : QString();
    const QString dst = info ? JobGroupRegistry::remotePathText(info->dstRemote, info->dstPath) : QString();
    const auto shown = [](const QString& path) { return path.startsWith(u':') ? path.mid(1) : path; };
    const int seconds = int(std::chrono::duration_cast<std::chrono::seconds>(now - since).count());
    appLogWarning(QStringLiteral("Job %1 has moved nothing for %2 s").arg(job.jobId).arg(seconds));
    _deps.stalls->add({job.jobId, l10n.jobStalledNotice(kind, QString::number(job.jobId), shown(src), shown(dst),
                                                        QString::number(seconds), said)});
}

QCoro::Task<> JobStatusNotifier::askReach(JobPtr job)
{
    QPointer<JobStatusNotifier> self(this);
    const JobGroupInfoPtr info = job->info;
    // The destination first: it is where a copy, move or sync writes.
    const std::array<std::pair<QString, QString>, 2> sides{std::pair{info->dstRemote, info->dstPath},
                                                           std::pair{info->srcRemote, info->srcPath}};
    for (const auto& [remote, path] : sides) {
        if (remote.isEmpty() || isLocalFs(remote))
            continue;
        const QString fs = remote + QLatin1Char(':');
        std::shared_ptr<Reach>& known = _reach[fs];
        const Clock::time_point asked = Clock::now();
        if (!known || (known->answered && asked - known->at > _noProgressNotice)) {
            known = std::make_shared<Reach>();
            known->location = JobGroupRegistry::remotePathText(remote, path);
            known->at = asked;
            const std::shared_ptr<Reach> reach = known;
            job->reach = reach;
            const std::chrono::milliseconds bound = kReachWait;
            QCoro::Task<API::ReachReply> asking = API::reachError(fs, bound);
            const API::ReachReply reply = co_await std::move(asking);
            reach->answered = true;
            reach->at = Clock::now();
            if (reply.outcome == API::ReachReply::Outcome::refused)
                reach->error = reply.error;
            else if (reply.outcome == API::ReachReply::Outcome::timedOut)
                reach->error = AppLocalizations::of().jobReachNoAnswer(
                    QString::number(std::chrono::duration_cast<std::chrono::seconds>(bound).count()));
            if (!reach->error.isEmpty())
                appLogWarning(QStringLiteral("Job %1 stalled; rclone does not reach %2: %3")
                                  .arg(job->jobId)
                                  .arg(reach->location, reach->error));
        } else {
            const std::shared_ptr<Reach> reach = known;
            job->reach = reach;
            // Asked for another job: its answer comes to both.
            while (!reach->answered) {
                const std::chrono::milliseconds pause = _pollInterval;
                QCoro::Task<> waiting = QCoro::sleepFor(pause);
                co_await std::move(waiting);
                if (!self || !isTracked(job))
                    co_return;
            }
        }
        if (!self || !isTracked(job))
            co_return;
        if (!job->reach->error.isEmpty())
            co_return; // the first that cannot be reached is the one told
    }
}

bool JobStatusNotifier::isPolling() const
{
    return !_jobs.isEmpty() && !_disposed;
}

QList<int> JobStatusNotifier::trackedJobIds() const
{
    QList<JobPtr> jobs = _jobs.values();
    std::sort(jobs.begin(), jobs.end(), [](const JobPtr& a, const JobPtr& b) { return a->order < b->order; });
    QList<int> ids;
    ids.reserve(jobs.size());
    for (const JobPtr& job : jobs)
        ids.append(job->jobId);
    return ids;
}

QCoro::Task<JobStatusNotifier::StopRequest> JobStatusNotifier::stopJob(int jobId)
{
    if (!_jobs.contains(jobId))
        co_return StopRequest::notTracked;
    const bool stopped = co_await API::cancelJob(jobId);
    co_return stopped ? StopRequest::sent : StopRequest::refused;
}

bool JobStatusNotifier::isTracked(const JobPtr& job) const
{
    const auto it = _jobs.constFind(job->jobId);
    return it != _jobs.cend() && *it == job;
}

QCoro::Task<> JobStatusNotifier::addJobStatusFetch(int jobId, QStringList paths, QString dstRemote, JobGroupType type,
                                                   QString srcRemote, JobStatusFetchOptions options)
{
    if (_jobs.isEmpty()) {
        _address = API::serverURL();
        _roundsFrom = Clock::now();
    }
    const QString group = API::jobGroup(jobId);
    // Not awaited: the registry stores the entry before it first waits, so it exists from here on.
    _deps.registry.addJobGroupInfo(group, type, srcRemote, options.srcPath, dstRemote, options.dstPath,
                                   currentLocalDateTime(), options.jobGroupVisible);

    JobPtr job = _jobs.value(jobId);
    if (job && job->instance != _instance) {
        // rclone restarted and numbers its jobs afresh: this id now names a job of the new instance.
        endForNewInstance(job);
        job.reset();
    }
    if (job) {
        job->info = _deps.registry.getJobGroupInfo(group);
        for (const QString& path : paths) {
            if (job->paths.contains(path))
                continue;
            job->paths.append(path);
            _locationHolders[path].append(jobId);
        }
    } else {
        job = std::make_shared<TrackedJob>();
        job->jobId = jobId;
        job->order = ++_registrations;
        job->instance = _instance;
        job->registeredAt = Clock::now();
        job->info = _deps.registry.getJobGroupInfo(group);
        job->onJobFinished = std::move(options.onJobFinished);
        for (const QString& path : paths) {
            if (job->paths.contains(path))
                continue;
            job->paths.append(path);
            // The newest registration takes a location over; the older job stays tracked.
            QList<int>& holders = _locationHolders[path];
            for (const int other : std::as_const(holders)) {
                if (const JobPtr holder = _jobs.value(other))
                    holder->paths.removeAll(path);
            }
            holders = {jobId};
        }
        _jobs.insert(jobId, job);
        // First asked at the next turn of the event loop.
        schedule(job, Clock::now());
    }
    _deps.stats.addActiveJobId(jobId);
    QPointer<JobStatusNotifier> self(this);
    QCoro::Task<> folders = _deps.coreStatJobs.addCoreStatJob(jobId, paths);
    co_await std::move(folders);
    if (!self)
        co_return;
}

void JobStatusNotifier::removePath(const QString& location)
{
    modify([&location](QStringList& list) { list.removeAll(location); });
}

void JobStatusNotifier::publish(const QStringList& paths)
{
    // One replacement per location, each in place: published locations pile up while no view takes
    // them, and copying the list for each would make ending many jobs quadratic.
    for (const QString& path : paths)
        modify([&path](QStringList& list) { list.append(path); });
}

void JobStatusNotifier::removePathAfterDelay(const QString& location)
{
    QTimer::singleShot(kRemovePathDelay, this, [this, location] { removePath(location); });
}

void JobStatusNotifier::connectionChanged()
{
    ++_instance;
    const QString address = API::serverURL();
    if (address == _address)
        return;
    _address = address;
    ++_addressGeneration;
    _statusRequests = 0;
    // Their rclone is out of reach now: asking the new connection about their ids would ask about
    // other jobs.
    QList<JobPtr> old;
    for (const JobPtr& job : std::as_const(_jobs)) {
        if (job->instance < _instance && !job->ending)
            old.append(job);
    }
    std::sort(old.begin(), old.end(), [](const JobPtr& a, const JobPtr& b) { return a->order < b->order; });
    const JobEnd lost{JobEnd::State::unknown, AppLocalizations::of().jobOutcomeUnknown()};
    for (const JobPtr& job : std::as_const(old))
        finish(job, lost);
}

void JobStatusNotifier::connectionLost()
{
    QList<JobPtr> lost;
    for (const JobPtr& job : std::as_const(_jobs)) {
        if (!job->ending)
            lost.append(job);
    }
    std::sort(lost.begin(), lost.end(), [](const JobPtr& a, const JobPtr& b) { return a->order < b->order; });
    const JobEnd end{JobEnd::State::unknown, AppLocalizations::of().jobOutcomeUnknown()};
    for (const JobPtr& job : std::as_const(lost))
        finish(job, end);
}

void JobStatusNotifier::rcloneEnded(int port)
{
    if (_jobs.isEmpty())
        return;
    const QUrl url(_address);
    const QHostAddress host(url.host());
    const bool loopback =
        url.host().compare(u"localhost", Qt::CaseInsensitive) == 0 || (!host.isNull() && host.isLoopback());
    if (loopback && url.port(80) == port)
        connectionLost();
}

void JobStatusNotifier::followSelection()
{
    connect(&ConnectionController::instance(), &StateHolderBase::changed, this, &JobStatusNotifier::connectionChanged);
    // Only the end of the rclone this program started is known for sure. A lost connection is not: a
    // stopped rclone answers nothing, and carries on with its jobs once it is continued.
    connect(&RcPeerCheck::instance(), &RcPeerCheck::ended, this, &JobStatusNotifier::rcloneEnded);
}

void JobStatusNotifier::setWaiting(TrackedJob& job, bool waiting)
{
    if (job.waiting == waiting)
        return;
    job.waiting = waiting;
    if (waiting)
        appLogWarning(QStringLiteral("rclone does not answer for job %1; it is still followed").arg(job.jobId));
    else
        appLogInfo(QStringLiteral("rclone answers for job %1 again").arg(job.jobId));
    _deps.stats.setWaitingForRclone(job.jobId, waiting);
}

void JobStatusNotifier::endForNewInstance(const JobPtr& job)
{
    // The rows and entries of the id now follow the new job; only the starter hears of the old end.
    job->ending = true;
    // Its folders may have changed before it was lost.
    publish(job->paths);
    forget(job);
    _deps.coreStatJobs.removeJob(job->jobId); // ahead of the new job's folders on the manager's lock
    if (job->info) {
        job->info->errors = std::max<qint64>(job->info->errors, 1);
        job->info->outcome = JobGroupInfo::Outcome::unknown;
    }
    _deps.transferred.addEndedJob(job->jobId, job->info);
    const QString reason = AppLocalizations::of().jobOutcomeUnknown();
    addJobStateLog(QStringLiteral("ERROR"), job->info ? jobGroupTypeLabel(job->info->type) : QString(),
                   OperationStatus::exception, reason);
    if (JobFinishedCallback callback = std::exchange(job->onJobFinished, {})) {
        // Not waited for; the callback is kept alive by the task's own copy.
        [](JobFinishedCallback cb, JobGroupInfoPtr info, QString error) -> QCoro::Task<> {
            try {
                const JobEnd end{JobEnd::State::unknown, std::move(error)};
                QCoro::Task<> call = cb(std::move(info), end);
                co_await std::move(call);
            } catch (const std::exception& e) {
                appLogDebug(QStringLiteral("Job end callback failed: ") + QString::fromUtf8(e.what()));
            }
        }(std::move(callback), job->info, reason); // only named values: see poll()
    }
}

void JobStatusNotifier::dispose()
{
    _disposed = true;
    _timer->stop();
    _due.clear();
}

Clock::time_point JobStatusNotifier::nextRound(Clock::time_point polled) const
{
    const Clock::duration interval = _pollInterval;
    const Clock::duration since = polled + interval / 2 - _roundsFrom;
    const auto rounds = since.count() <= 0 ? 0 : (since.count() + interval.count() - 1) / interval.count();
    return _roundsFrom + interval * rounds;
}

void JobStatusNotifier::schedule(const JobPtr& job, Clock::time_point at)
{
    // Jobs are due at rounds, and a new job at once, so the queue nearly always stays ordered by appending.
    if (!_due.empty() && _due.back().at > at) {
        const auto it =
            std::upper_bound(_due.begin(), _due.end(), at, [](Clock::time_point t, const Due& d) { return t < d.at; });
        _due.insert(it, {at, job});
    } else {
        _due.push_back({at, job});
    }
    armTimer();
}

void JobStatusNotifier::armTimer()
{
    // At the limit, the next reply to come back arms the timer again.
    if (_disposed || _due.empty() || _statusRequests >= kMaxStatusRequests)
        return;
    const auto wait = std::chrono::ceil<std::chrono::milliseconds>(_due.front().at - Clock::now());
    const int ms = int(std::max<qint64>(0, wait.count()));
    if (_timer->isActive() && _timer->remainingTime() <= ms)
        return;
    _timer->start(ms);
}

void JobStatusNotifier::pollDue()
{
    const Clock::time_point now = Clock::now();
    // Jobs due within a few milliseconds go together, so that a round of polls wakes the loop once.
    const Clock::time_point horizon = now + std::chrono::milliseconds(20);
    while (!_due.empty() && _due.front().at <= horizon) {
        if (_statusRequests >= kMaxStatusRequests && !_due.front().job->polling && isTracked(_due.front().job) &&
            !_due.front().job->ending)
            break; // it stays due and goes first when a request comes back
        const JobPtr job = std::move(_due.front().job);
        _due.pop_front();
        if (!isTracked(job) || job->ending)
            continue;
        schedule(job, nextRound(now));
        checkStall(*job, now);
        // A job whose last status request has not come back is not asked again meanwhile.
        if (!job->polling)
            poll(job);
        else if (now - job->pollStarted >= kWaitingAfter)
            setWaiting(*job, true);
    }
    armTimer();
}

QCoro::Task<> JobStatusNotifier::poll(JobPtr job)
{
    QPointer<JobStatusNotifier> self(this);
    const int jobId = job->jobId;
    job->polling = true;
    job->pollStarted = Clock::now();
    ++_statusRequests;
    const quint64 generation = _addressGeneration;
    // A job seen running has its statistics asked with its status, in the same write and the same read
    // of the round: asked only once the status had come back, every round took two trips to rclone and
    // twice the wake-ups. They are shown only once the status says the job still runs: rclone answers
    // a group it does not know with zeros, and a job that ended gets its final statistics instead.
    std::optional<QCoro::Task<StatsItem>> statsReply;
    if (job->running)
        statsReply.emplace(API::coreStatsJob(jobId));
    const JobStatusReply reply = co_await API::getJobStatusReply(jobId);
    if (!self)
        co_return;
    const JobStatus& status = reply.status;
    job->polling = false;
    // A request to an address left behind no longer counts: one that hangs must not hold up the new one.
    if (generation == _addressGeneration) {
        const bool wasFull = _statusRequests >= kMaxStatusRequests;
        --_statusRequests;
        if (wasFull)
            armTimer();
    }
    if (!isTracked(job) || job->ending)
        co_return;
    // Named, not a temporary in the co_await below: the GCC 12 rule (ARCHITECTURE.md).
    std::optional<JobEnd> end;
    // A failed request carries its failure; a job's own status always carries an error text, empty
    // while it runs.
    const bool finished = status.finished.value_or(false);
    const bool answered = finished || status.error.value_or(QString()).isEmpty();
    setWaiting(*job, reply.httpStatus == 0);
    if (reply.httpStatus == 0) {
        // Nothing came back: the job is still rclone's, whatever it is doing.
    } else if (!answered) {
        if (++job->unanswered >= kMaxUnansweredPolls) {
            appLogWarning(QStringLiteral("rclone no longer knows job %1; its outcome is unknown").arg(jobId));
            end = JobEnd{JobEnd::State::unknown, AppLocalizations::of().jobOutcomeUnknown()};
        }
    } else {
        job->unanswered = 0;
        if (status.startTime && job->rcloneStartTime && *job->rcloneStartTime != *status.startTime) {
            // The id names another job: rclone was restarted behind our back.
            appLogWarning(QStringLiteral("Job %1 now names another rclone job; its outcome is unknown").arg(jobId));
            end = JobEnd{JobEnd::State::unknown, AppLocalizations::of().jobOutcomeUnknown()};
        } else if (!finished) {
            if (status.startTime)
                job->rcloneStartTime = status.startTime;
            job->running = true;
            if (statsReply) {
                const StatsItem stats = co_await std::move(*statsReply);
                if (!self || !isTracked(job) || job->ending || generation != _addressGeneration)
                    co_return;
                _deps.stats.applyPolledStats(jobId, stats);
            } else {
                _deps.stats.fetchJobStatusById(jobId);
            }
            if (transferredMayHaveChanged(*job))
                _deps.transferred.fetchTransferredByJob(jobId, job->info);
        } else if (status.success.value_or(false)) {
            end = JobEnd{JobEnd::State::success, QString(), runSeconds(status)};
        } else {
            end = JobEnd{JobEnd::State::failed, failureText(status.error.value_or(QString()), job->info),
                         runSeconds(status)};
        }
    }
    if (!end)
        co_return;
    try {
        QCoro::Task<> ending = finish(job, std::move(*end));
        co_await std::move(ending);
    } catch (const std::exception& e) {
        appLogDebug(QStringLiteral("Error fetching job status for job ") + QString::number(jobId) +
                    QStringLiteral(": ") + QString::fromUtf8(e.what()));
    }
}

QCoro::Task<> JobStatusNotifier::finish(JobPtr job, JobEnd end)
{
    if (job->ending)
        co_return;
    job->ending = true;
    QPointer<JobStatusNotifier> self(this);
    const int jobId = job->jobId;
    const bool reachable = end.state != JobEnd::State::unknown;
    QList<TransferredItem> finalItems;
    if (job->info)
        job->info->outcome = outcomeOf(end);
    if (reachable) {
        // The callback reads the job's final figures from its job group entry: the statistics asked
        // after rclone reported the end must have landed there first.
        co_await _deps.stats.fetchFinalJobStatusById(jobId);
        if (!self)
            co_return;
        // The time the job took is rclone's run time of it: its statistics' transfer time leaves out
        // listing and waiting (and is 0 on rclone before 1.61 whatever a job moved).
        if (const JobGroupInfoPtr& info = job->info; info && end.seconds > 0.0)
            info->transferTime = end.seconds;
        // The final list of finished transfers, before the callback: the history records from it the
        // size of what arrived.
        QCoro::Task<QList<TransferredItem>> listing = API::fetchTransferredJob(jobId);
        finalItems = co_await std::move(listing);
        if (!self)
            co_return;
        if (job->info)
            settleFinalFigures(*job->info, finalItems);
    }
    // From here on the entry's figures are the job's final ones, whatever comes back late.
    if (job->info)
        job->info->final = true;
    if (!end.succeeded()) {
        if (job->info) {
            job->info->errors = std::max<qint64>(job->info->errors, 1);
            job->info->failure = end.error;
        }
        addJobStateLog(QStringLiteral("ERROR"), job->info ? jobGroupTypeLabel(job->info->type) : QString(),
                       end.state == JobEnd::State::failed ? OperationStatus::failed : OperationStatus::exception,
                       end.error);
    }
    // Taken out before the call, so that the end is reported once even when the callback fails.
    if (JobFinishedCallback callback = std::exchange(job->onJobFinished, {})) {
        try {
            const JobGroupInfoPtr info = job->info;
            QCoro::Task<> call = callback(info, end);
            co_await std::move(call);
        } catch (const std::exception& e) {
            appLogDebug(QStringLiteral("Error fetching job status for job ") + QString::number(jobId) +
                        QStringLiteral(": ") + QString::fromUtf8(e.what()));
        }
        if (!self)
            co_return;
    }
    if (!isTracked(job))
        co_return; // a registration of a new instance took the id meanwhile
    publish(job->paths);
    forget(job);
    co_await _deps.coreStatJobs.removeJob(jobId);
    if (!self)
        co_return;
    _deps.stats.removeFetchJobStatusById(jobId);
    // The job's final list of finished transfers; a failed job is listed even without any.
    if (reachable)
        _deps.transferred.applyFinal(jobId, job->info, std::move(finalItems));
    // Also when the final list equals the last one: the row's status follows the end.
    _deps.transferred.addEndedJob(jobId, job->info, end.succeeded());
    if (_deps.failures && job->info)
        _deps.failures->jobEnded(*job->info, end);
}

bool JobStatusNotifier::transferredMayHaveChanged(TrackedJob& job)
{
    // rclone's list of a job's finished transfers grows when a transfer, check, delete or rename is
    // done, and the counters of its statistics grow with it. Asking for the list only then saves a third
    // of the requests of a long transfer; the list is asked for every few polls anyway, and always at
    // the end.
    const StatsItem* stats = _deps.stats.statsOf(job.jobId);
    std::optional<std::array<qint64, 7>> counters;
    if (stats) {
        counters = std::array<qint64, 7>{stats->transfers.value_or(-1),      stats->checks.value_or(-1),
                                         stats->deletes.value_or(-1),        stats->renames.value_or(-1),
                                         stats->errors.value_or(-1),         stats->serverSideCopies.value_or(-1),
                                         stats->serverSideMoves.value_or(-1)};
    }
    if (counters && counters == job.transferredCounters && ++job.pollsSinceTransferred < kTransferredRecheckPolls)
        return false;
    job.transferredCounters = counters;
    job.pollsSinceTransferred = 0;
    return true;
}

void JobStatusNotifier::forget(const JobPtr& job)
{
    if (!isTracked(job))
        return;
    _jobs.remove(job->jobId);
    for (const QString& path : std::as_const(job->paths)) {
        auto it = _locationHolders.find(path);
        if (it == _locationHolders.end())
            continue;
        it->removeAll(job->jobId);
        if (it->isEmpty())
            _locationHolders.erase(it);
    }
    if (_jobs.isEmpty()) {
        _due.clear();
        _timer->stop();
    }
}

JobStatusNotifier& jobStatusNotifier()
{
    static JobStatusNotifier* notifier = [] {
        auto* n = new JobStatusNotifier({jobStatsByJobIdProvider(), coreTransferredJobProvider(),
                                         JobGroupRegistry::instance(), CoreStatJobManager::instance(),
                                         &jobFailureNotice(), &jobStallNotice()});
        n->followSelection();
        return n;
    }();
    return *notifier;
}
