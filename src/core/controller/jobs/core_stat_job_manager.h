#pragma once

#include "core/async/async_mutex.h"

#include <QCoroTask>
#include <QMap>
#include <QStringList>

// Which folders each tracked job works on, so that they can be refreshed when it ends. Additions and
// removals are serialised on the manager's own lock.
class CoreStatJobManager {
public:
    // The one manager of the process, made on first use.
    static CoreStatJobManager& instance();

    // Appends the paths to the job's list, or stores them for a job not yet known.
    QCoro::Task<> addCoreStatJob(int jobId, QStringList paths);
    QCoro::Task<> removeJob(int jobId);

    const QMap<int, QStringList>& jobs() const { return _jobs; }

private:
    QMap<int, QStringList> _jobs;
    AsyncMutex _lock;
};

inline CoreStatJobManager& coreStatJobManager()
{
    return CoreStatJobManager::instance();
}
