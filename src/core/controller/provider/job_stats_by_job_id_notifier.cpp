#include "controller/provider/job_stats_by_job_id_notifier.h"

#include "controller/api.h"
#include "controller/job_group_registry.h"
#include "controller/provider/job_rows.h"
#include "model/stats_item.h"
#include "util/dprint.h"

#include <QPointer>

#include <exception>

namespace {
qint64 idOf(const JobStatsItemJobId& row)
{
    return row.jobId();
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
    const auto guarded = _guarded;
    QPointer<JobStatsByJobIdNotifier> self(this);
    try {
        auto guard = co_await guarded->statsLock.lock();
        if (!self || !guarded->activeJobIds.contains(jobId))
            co_return;
        const StatsItem stats = co_await API::coreStatsJob(jobId);
        if (!self)
            co_return;
        applyStats(jobId, stats);
    } catch (const std::exception& e) {
        appLogDebug(QStringLiteral("Error fetching job status for job ") + QString::number(jobId) +
                    QStringLiteral(": ") + QString::fromUtf8(e.what()));
    }
}

void JobStatsByJobIdNotifier::applyStats(int jobId, const StatsItem& stats)
{
    bool listed = false;
    QList<JobStatsItemJobId> next = replaceJobRows(
        value(), jobId, idOf,
        [&](const JobStatsItemJobId& row) { return JobStatsItemJobId(jobId, stats, row.expanded()); }, &listed);
    set(next);
    if (!listed) {
        // A new job's row starts expanded.
        next.append(JobStatsItemJobId(jobId, stats, true));
        set(std::move(next));
    }

    const JobGroupInfoPtr info = _registry.getJobGroupInfo(API::jobGroup(jobId));
    if (!info)
        return;
    info->transferTime = stats.transferTime.value_or(0.0);
    info->totalBytes = stats.totalBytes.value_or(0);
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
    const auto guarded = _guarded;
    QPointer<JobStatsByJobIdNotifier> self(this);
    auto guard = co_await guarded->statsLock.lock();
    guarded->activeJobIds.remove(jobId);
    if (!self)
        co_return;
    set(withoutJobRows(value(), jobId, idOf));
}

void JobStatsByJobIdNotifier::toggleExpand(int jobId)
{
    set(replaceJobRows(value(), jobId, idOf, [](const JobStatsItemJobId& row) { return row.withExpandedToggled(); }));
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
