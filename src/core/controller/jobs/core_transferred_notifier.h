#pragma once

#include "core/controller/jobs/transferred_job.h"
#include "core/controller/provider/state_holder.h"

#include <QCoroTask>
#include <QHash>
#include <QList>
#include <QSet>

#include <memory>

class JobGroupRegistry;

// The finished transfers and checks of each tracked job, newest job first. An entry stays after its
// job has ended, until the user deletes it or clears the list. An entry belongs to one job group entry:
// when rclone has been restarted and reuses a job id, the new job gets an entry of its own.
class CoreTransferredNotifier : public StateHolder<QList<TransferredJob>> {
public:
    explicit CoreTransferredNotifier(JobGroupRegistry& registry, QObject* parent = nullptr);

    // One core/transferred request; a non-empty answer replaces the job's entry or puts a new one in
    // front. The requests may overlap; their answers are applied in the order they arrive. Never fails.
    QCoro::Task<> fetchTransferredByJob(int jobId);
    // The same for the job of this group entry. Unless `final`, skipped while a request for the job is
    // out; an answer equal to the entry changes nothing.
    QCoro::Task<> fetchTransferredByJob(int jobId, JobGroupInfoPtr info, bool final = false);
    // The job's final list, asked for once rclone said the job ended; replaces whatever a request of
    // the running job brings later.
    void applyFinal(int jobId, JobGroupInfoPtr info, QList<TransferredItem> items);
    // The job of this group entry has ended: its row shows how. A job that ended without success is
    // listed even when rclone reports no transfer for it.
    void addEndedJob(int jobId, JobGroupInfoPtr info, bool succeeded = false);
    // The delete button of a Completed row: the entry of the job with that group entry (after a restart
    // an id may name two jobs, each with an entry).
    void removeTransferredItem(int jobId, const JobGroupInfo* group);
    // Items whose error text is present and not empty; 0 for a job without entry.
    int countErrorsForJob(int jobId) const;
    void toggleExpand(int jobId, const JobGroupInfo* group);
    void clear();

private:
    using Key = std::pair<qint64, const JobGroupInfo*>;
    void applyTransferred(const TransferredJob& entry);
    // The entry's position in the list, or -1.
    qsizetype positionOf(const Key& key) const;
    void reindex();

    JobGroupRegistry& _registry;
    // Positions counted from the end of the list, which new entries do not shift.
    QHash<Key, qsizetype> _fromEnd;
    // Shared with the requests in flight, which may outlive this holder.
    std::shared_ptr<QSet<Key>> _pending = std::make_shared<QSet<Key>>();
};

// The one list of the process, made on first use.
CoreTransferredNotifier& coreTransferredJobProvider();
