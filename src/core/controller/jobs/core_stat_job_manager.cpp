/*
 * Keeps the folder lists of tracked jobs in one map, where an addition or a removal first waits
 * for the same async lock.
 */
#include "core/controller/jobs/core_stat_job_manager.h"

#include "core/log/program_log.h"

CoreStatJobManager& CoreStatJobManager::instance()
{
    static CoreStatJobManager manager;
    return manager;
}

QCoro::Task<> CoreStatJobManager::addCoreStatJob(int jobId, QStringList paths)
{
    auto guard = co_await _lock.lock();
    appLogDebug(QStringLiteral("Adding job: ") + QString::number(jobId) + QStringLiteral(" for path: [") +
                paths.join(QStringLiteral(", ")) + QStringLiteral("]"));
    // Paths the list already holds are appended again, not merged.
    _jobs[jobId].append(paths);
}

QCoro::Task<> CoreStatJobManager::removeJob(int jobId)
{
    auto guard = co_await _lock.lock();
    _jobs.remove(jobId);
}
