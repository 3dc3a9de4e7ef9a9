#pragma once

#include "controller/provider/state_holder.h"
#include "controller/provider/transferred_job.h"
#include "util/async_mutex.h"

#include <QCoroTask>
#include <QList>

#include <memory>

class JobGroupRegistry;

// The finished transfers and checks of each tracked job, newest job first. An entry stays after its
// job has ended, until the user deletes it or clears the list.
class CoreTransferredNotifier : public StateHolder<QList<TransferredJob>> {
public:
    explicit CoreTransferredNotifier(JobGroupRegistry& registry, QObject* parent = nullptr);

    // One core/transferred request; a non-empty answer replaces the job's entry or puts a new one in
    // front. The requests may overlap; their answers are applied in the order they arrive. Never fails.
    QCoro::Task<> fetchTransferredByJob(int jobId);
    // The delete button of a Completed row.
    void removeTransferredItem(int jobId);
    // Items whose error text is present and not empty; 0 for a job without entry.
    int countErrorsForJob(int jobId) const;
    void toggleExpand(int jobId);
    void clear() { set({}); }

private:
    void applyTransferred(const TransferredJob& entry);

    JobGroupRegistry& _registry;
    // Shared with the updates in flight, which may outlive this holder.
    std::shared_ptr<AsyncMutex> _transferredLock = std::make_shared<AsyncMutex>();
};

// The one list of the process, made on first use.
CoreTransferredNotifier& coreTransferredJobProvider();
