#include "core/controller/jobs/job_stats_by_job_id_notifier.h"

#include "core/controller/jobs/job_group_registry.h"
#include "core/log/program_log.h"
#include "core/model/stats_item.h"
#include "core/rc/api.h"

#include <QPointer>

#include <algorithm>
#include <exception>

namespace {
// Whether rclone started a transfer over between the two reports: a file's bytes went back, or the
// total grew by what was already sent without a new transfer joining. rclone does so after an error
// it retries (a server that went away, a dropped connection), and says nothing else of it while the
// job runs: its error count and last error stay as they were until the retries are spent.
bool startedOver(const StatsItem& before, const StatsItem& now)
{
    if (before == StatsItem())
        return false; // listed before it had figures
    // The total is judged from what the report's own transfers need at least: a file just taken up is
    // listed with its size before rclone counts that size in the total, which then grows by it with
    // no retry behind it.
    qint64 total = before.totalBytes.value_or(0);
    if (before.transferring) {
        qint64 needed = before.bytes.value_or(0);
        for (const TransferringItem& file : *before.transferring)
            needed += std::max<qint64>(0, file.size - file.bytes.value_or(0));
        total = std::max(total, needed);
    }
    if (now.totalBytes.value_or(0) > total && now.totalTransfers.value_or(0) == before.totalTransfers.value_or(0))
        return true;
    if (!before.transferring || !now.transferring)
        return false;
    for (const TransferringItem& file : *now.transferring) {
        for (const TransferringItem& earlier : *before.transferring) {
            if (earlier.name == file.name && file.bytes.value_or(0) < earlier.bytes.value_or(0))
                return true;
        }
    }
    return false;
}

// Everything that moves while rclone gets on with a job; the byte count first.
std::array<qint64, 9> progressCounters(const StatsItem& s)
{
    return {s.bytes.value_or(0),
            s.transfers.value_or(0),
            s.checks.value_or(0),
            s.deletes.value_or(0),
            s.deletedDirs.value_or(0),
            s.renames.value_or(0),
            s.serverSideCopies.value_or(0),
            s.serverSideMoves.value_or(0),
            s.errors.value_or(0)};
}
} // namespace

JobStatsByJobIdNotifier::JobStatsByJobIdNotifier(JobGroupRegistry& registry, QObject* parent)
    : StateHolder(QList<JobStatsItemJobId>{}, parent), _registry(registry)
{
}

void JobStatsByJobIdNotifier::addActiveJobId(int jobId)
{
    _guarded->activeJobIds.insert(jobId);
}

QCoro::Task<> JobStatsByJobIdNotifier::fetchJobStatusById(int jobId)
{
    return fetch(jobId, false);
}

QCoro::Task<> JobStatsByJobIdNotifier::fetchFinalJobStatusById(int jobId)
{
    return fetch(jobId, true);
}

QCoro::Task<> JobStatsByJobIdNotifier::fetch(int jobId, bool final)
{
    const auto guarded = _guarded;
    QPointer<JobStatsByJobIdNotifier> self(this);
    if (!guarded->activeJobIds.contains(jobId))
        co_return;
    std::shared_ptr<AsyncMutex>& slot = guarded->jobLocks[jobId];
    if (!slot)
        slot = std::make_shared<AsyncMutex>();
    const std::shared_ptr<AsyncMutex> lock = slot;
    if (lock->isLocked() && !final)
        co_return;
    try {
        auto guard = co_await lock->lock();
        if (!self || !guarded->activeJobIds.contains(jobId))
            co_return;
        const StatsItem stats = co_await API::coreStatsJob(jobId);
        if (!self || !guarded->activeJobIds.contains(jobId))
            co_return;
        applyStats(jobId, stats, final);
    } catch (const std::exception& e) {
        appLogDebug(QStringLiteral("Error fetching job status for job ") + QString::number(jobId) +
                    QStringLiteral(": ") + QString::fromUtf8(e.what()));
    }
    // The last one out takes the job's lock away.
    const auto it = guarded->jobLocks.constFind(jobId);
    if (it != guarded->jobLocks.cend() && *it == lock && lock.use_count() == 2 && !lock->isLocked())
        guarded->jobLocks.remove(jobId);
}

void JobStatsByJobIdNotifier::applyPolledStats(int jobId, const StatsItem& stats)
{
    if (!_guarded->activeJobIds.contains(jobId))
        return;
    const auto lock = _guarded->jobLocks.constFind(jobId);
    if (lock != _guarded->jobLocks.cend() && (*lock)->isLocked())
        return;
    applyStats(jobId, stats, false);
}

void JobStatsByJobIdNotifier::applyStats(int jobId, const StatsItem& stats, bool final)
{
    // A failed request answers a record with nothing in it: the last good figures stay, in the row and
    // in the job group entry (a job that moved data must not end with 0 bytes).
    const bool failed = stats == StatsItem();
    if (!failed) {
        const Clock::time_point now = Clock::now();
        const std::array<qint64, 9> counters = progressCounters(stats);
        const auto known = _progress.find(jobId);
        if (known == _progress.end()) {
            _progress.insert(jobId, Progress{counters, now, now});
        } else {
            if (counters.front() != known->counters.front())
                known->bytesAt = now;
            if (counters != known->counters)
                known->anyAt = now;
            known->counters = counters;
        }
    }
    const auto at = _rowOf.constFind(jobId);
    if (at != _rowOf.cend()) {
        if (!failed) {
            const qsizetype position = *at;
            const StatsItem& before = value().at(position).stats();
            // Retrying until something moves again.
            if (startedOver(before, stats))
                _retrying.insert(jobId);
            else if (stats.bytes.value_or(0) > before.bytes.value_or(0) || final)
                _retrying.remove(jobId);
            const JobStatsItemJobId::Condition condition = conditionOf(jobId);
            modify([&](QList<JobStatsItemJobId>& rows) {
                rows[position] = JobStatsItemJobId(jobId, stats, rows.at(position).expanded(), condition);
            });
        }
    } else if (!final) {
        // A new job's row starts expanded, at the end.
        const JobStatsItemJobId::Condition condition = conditionOf(jobId);
        modify([&](QList<JobStatsItemJobId>& rows) {
            _rowOf.insert(jobId, rows.size());
            rows.append(JobStatsItemJobId(jobId, stats, true, condition));
        });
    }

    const JobGroupInfoPtr info = _registry.getJobGroupInfo(API::jobGroup(jobId));
    if (!info || info->final)
        return;
    if (failed) {
        appLogDebug(QStringLiteral("Error fetching job status for job ") + QString::number(jobId) +
                    QStringLiteral(": no statistics; the last figures stay"));
        return;
    }
    info->transferTime = stats.transferTime.value_or(0.0);
    info->totalBytes = stats.totalBytes.value_or(0);
    info->bytes = stats.bytes.value_or(0);
    info->transfers = stats.transfers.value_or(0);
    info->totalTransfers = stats.totalTransfers.value_or(0);
    info->deletes = stats.deletes.value_or(0);
    info->renames = stats.renames.value_or(0);
    info->serverSideMoves = stats.serverSideMoves.value_or(0);
    if (stats.errors)
        info->errors = *stats.errors;
    else
        appLogDebug(QStringLiteral("Error fetching job status for job ") + QString::number(jobId) +
                    QStringLiteral(": the statistics carry no error count"));
}

JobStatsItemJobId::Condition JobStatsByJobIdNotifier::conditionOf(int jobId) const
{
    if (_waiting.contains(jobId))
        return JobStatsItemJobId::Condition::waitingForRclone;
    if (_retrying.contains(jobId))
        return JobStatsItemJobId::Condition::retrying;
    const auto progress = _progress.constFind(jobId);
    if (progress == _progress.cend())
        return JobStatsItemJobId::Condition::moving;
    const Clock::time_point now = Clock::now();
    if (now - progress->anyAt >= kStillAfter)
        return JobStatsItemJobId::Condition::waitingForServer;
    if (now - progress->bytesAt >= kStillAfter)
        return JobStatsItemJobId::Condition::noBytesMoving;
    return JobStatsItemJobId::Condition::moving;
}

std::optional<JobStatsByJobIdNotifier::Clock::time_point> JobStatsByJobIdNotifier::lastProgressAt(int jobId) const
{
    const auto progress = _progress.constFind(jobId);
    if (progress == _progress.cend())
        return std::nullopt;
    return progress->anyAt;
}

void JobStatsByJobIdNotifier::refreshCondition(int jobId)
{
    const auto at = _rowOf.constFind(jobId);
    if (at == _rowOf.cend())
        return;
    const qsizetype position = *at;
    const JobStatsItemJobId::Condition condition = conditionOf(jobId);
    if (value().at(position).condition() == condition)
        return;
    modify([&](QList<JobStatsItemJobId>& rows) { rows[position] = rows.at(position).withCondition(condition); });
}

void JobStatsByJobIdNotifier::setWaitingForRclone(int jobId, bool waiting)
{
    if (!_guarded->activeJobIds.contains(jobId))
        return;
    if (!waiting) {
        if (_waiting.remove(jobId))
            refreshCondition(jobId);
        return;
    }
    if (_waiting.contains(jobId))
        return;
    _waiting.insert(jobId);
    if (_rowOf.contains(jobId)) {
        refreshCondition(jobId);
        return;
    }
    // rclone stopped answering before it gave any figures: the job is listed all the same.
    modify([&](QList<JobStatsItemJobId>& rows) {
        _rowOf.insert(jobId, rows.size());
        rows.append(JobStatsItemJobId(jobId, StatsItem(), true, JobStatsItemJobId::Condition::waitingForRclone));
    });
}

QCoro::Task<> JobStatsByJobIdNotifier::removeFetchJobStatusById(int jobId)
{
    _guarded->activeJobIds.remove(jobId);
    _waiting.remove(jobId);
    _retrying.remove(jobId);
    _progress.remove(jobId);
    const auto at = _rowOf.constFind(jobId);
    if (at == _rowOf.cend()) {
        set(value());
        co_return;
    }
    const qsizetype position = *at;
    _rowOf.erase(at);
    modify([&](QList<JobStatsItemJobId>& rows) {
        rows.remove(position);
        for (qsizetype i = position; i < rows.size(); ++i)
            _rowOf[int(rows.at(i).jobId())] = i;
    });
}

const StatsItem* JobStatsByJobIdNotifier::statsOf(int jobId) const
{
    const auto at = _rowOf.constFind(jobId);
    return at == _rowOf.cend() ? nullptr : &value().at(*at).stats();
}

const JobStatsItemJobId* JobStatsByJobIdNotifier::rowOf(int jobId) const
{
    const auto at = _rowOf.constFind(jobId);
    return at == _rowOf.cend() ? nullptr : &value().at(*at);
}

void JobStatsByJobIdNotifier::toggleExpand(int jobId)
{
    const auto at = _rowOf.constFind(jobId);
    const qsizetype position = at == _rowOf.cend() ? -1 : *at;
    modify([&](QList<JobStatsItemJobId>& rows) {
        if (position >= 0)
            rows[position] = rows.at(position).withExpandedToggled();
    });
}

JobStatsByJobIdNotifier& jobStatsByJobIdProvider()
{
    static JobStatsByJobIdNotifier notifier(JobGroupRegistry::instance());
    return notifier;
}

bool jobsAreRunning()
{
    return jobStatsByJobIdProvider().hasRunningJobs();
}
