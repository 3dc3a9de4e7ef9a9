#include "controller/provider/job_stats_by_job_id_notifier.h"

#include "controller/jobs/job_group_registry.h"
#include "model/stats_item.h"
#include "rc/api.h"
#include "util/dprint.h"

#include <QPointer>

#include <exception>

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
    const auto at = _rowOf.constFind(jobId);
    if (at != _rowOf.cend()) {
        if (!failed) {
            const qsizetype position = *at;
            modify([&](QList<JobStatsItemJobId>& rows) {
                rows[position] = JobStatsItemJobId(jobId, stats, rows.at(position).expanded());
            });
        }
    } else if (!final) {
        // A new job's row starts expanded, at the end.
        modify([&](QList<JobStatsItemJobId>& rows) {
            _rowOf.insert(jobId, rows.size());
            rows.append(JobStatsItemJobId(jobId, stats, true));
        });
    }

    const JobGroupInfoPtr info = _registry.getJobGroupInfo(API::jobGroup(jobId));
    if (!info)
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
    if (stats.errors)
        info->errors = *stats.errors;
    else
        appLogDebug(QStringLiteral("Error fetching job status for job ") + QString::number(jobId) +
                    QStringLiteral(": the statistics carry no error count"));
}

QCoro::Task<> JobStatsByJobIdNotifier::removeFetchJobStatusById(int jobId)
{
    _guarded->activeJobIds.remove(jobId);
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
