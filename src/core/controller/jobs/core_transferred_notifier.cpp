/*
 * Turns rclone's answers about finished transfers into a list with one entry per job, the newest
 * in front. Fetched answers and final lists handed in both end in applyTransferred, which finds
 * the entry by job id and group pointer, then replaces it or puts a new one in front. The lookup
 * uses a hash of distances from the list's end, checked against the list on use and rebuilt when
 * it no longer fits.
 */
#include "core/controller/jobs/core_transferred_notifier.h"

#include "core/controller/jobs/job_group_registry.h"
#include "core/log/program_log.h"
#include "core/rc/api.h"

#include <QPointer>

#include <exception>

CoreTransferredNotifier::CoreTransferredNotifier(JobGroupRegistry& registry, QObject* parent)
    : StateHolder(QList<TransferredJob>{}, parent), _registry(registry)
{
}

QCoro::Task<> CoreTransferredNotifier::fetchTransferredByJob(int jobId)
{
    // With true the request is sent even while another is out, and its answer counts even if the
    // group entry is already final.
    return fetchTransferredByJob(jobId, _registry.getJobGroupInfo(API::jobGroup(jobId)), true);
}

QCoro::Task<> CoreTransferredNotifier::fetchTransferredByJob(int jobId, JobGroupInfoPtr info, bool final)
{
    const Key key{jobId, info.get()};
    // This copy of the shared pointer keeps the set alive over the co_await, so the key can be
    // removed even when the notifier is gone by then.
    const auto pending = _pending;
    if (!final && pending->contains(key))
        co_return;
    appLogDebug(QStringLiteral("Fetching fetchTransferredByJob : jobId = ") + QString::number(jobId));
    QPointer<CoreTransferredNotifier> self(this);
    pending->insert(key);
    QList<TransferredItem> items = co_await API::fetchTransferredJob(jobId);
    pending->remove(key);
    // A reply of the running job that comes after its end brings an older list than the final one.
    if (!self || items.isEmpty() || (!final && info && info->final))
        co_return;
    try {
        // The false is the expanded flag of a new entry; applyTransferred keeps the flag of one
        // already listed.
        applyTransferred(TransferredJob{jobId, std::move(items), std::move(info), false});
    } catch (const std::exception& e) {
        appLogDebug(QStringLiteral("Error fetch transferred by job ") + QString::number(jobId) + QStringLiteral(": ") +
                    QString::fromUtf8(e.what()));
    }
}

// The first pass tries the index as it is, the second after a rebuild. A hit counts only if the
// entry found there has the same id and group pointer.
qsizetype CoreTransferredNotifier::positionOf(const Key& key) const
{
    const QList<TransferredJob>& jobs = value();
    for (int attempt = 0; attempt < 2; ++attempt) {
        const auto it = _fromEnd.constFind(key);
        // A miss is believed at once only while index and list have the same size; otherwise the
        // list is indexed again before answering -1.
        if (it == _fromEnd.cend() && attempt == 0 && _fromEnd.size() == jobs.size())
            return -1;
        if (it != _fromEnd.cend()) {
            // With three entries, distance 0 gives 3 - 1 - 0 = 2, the oldest. After one more is
            // prepended it gives 3, still the same entry.
            const qsizetype at = jobs.size() - 1 - *it;
            if (at >= 0 && at < jobs.size() && jobs.at(at).jobId == key.first &&
                jobs.at(at).jobGroupInfo.get() == key.second)
                return at;
        }
        // The list was replaced from outside: index it again.
        const_cast<CoreTransferredNotifier*>(this)->reindex();
    }
    return -1;
}

void CoreTransferredNotifier::applyTransferred(const TransferredJob& entry)
{
    const Key key{entry.jobId, entry.jobGroupInfo.get()};
    const qsizetype at = positionOf(key);
    if (at >= 0) {
        if (value().at(at).items == entry.items)
            return; // a running job whose list did not change: nothing to show anew
        modify([&](QList<TransferredJob>& jobs) {
            jobs[at] = TransferredJob{entry.jobId, entry.items, entry.jobGroupInfo, jobs.at(at).expanded};
        });
        return;
    }
    modify([&](QList<TransferredJob>& jobs) {
        // The size is read before the prepend: with three entries 3 is stored, and afterwards 4 -
        // 1 - 3 = 0 is the front.
        _fromEnd.insert(key, jobs.size());
        jobs.prepend(entry);
    });
}

void CoreTransferredNotifier::applyFinal(int jobId, JobGroupInfoPtr info, QList<TransferredItem> items)
{
    // An empty final list leaves the entry as the running job last filled it.
    if (items.isEmpty())
        return;
    applyTransferred(TransferredJob{jobId, std::move(items), std::move(info), false});
}

void CoreTransferredNotifier::addEndedJob(int jobId, JobGroupInfoPtr info, bool succeeded)
{
    if (positionOf({jobId, info.get()}) >= 0) {
        // The entry's figures and outcome changed in place: its row is shown anew.
        set(value());
        return;
    }
    // A failed job without an entry gets one with no items. It goes straight to applyTransferred,
    // because applyFinal drops empty lists.
    if (succeeded)
        return;
    applyTransferred(TransferredJob{jobId, {}, std::move(info), false});
}

void CoreTransferredNotifier::reindex()
{
    _fromEnd.clear();
    const QList<TransferredJob>& jobs = value();
    for (qsizetype i = 0; i < jobs.size(); ++i)
        _fromEnd.insert({jobs.at(i).jobId, jobs.at(i).jobGroupInfo.get()}, jobs.size() - 1 - i);
}

void CoreTransferredNotifier::removeTransferredItem(int jobId, const JobGroupInfo* group)
{
    modify([jobId, group](QList<TransferredJob>& jobs) {
        jobs.removeIf([jobId, group](const TransferredJob& entry) {
            return entry.jobId == jobId && entry.jobGroupInfo.get() == group;
        });
    });
    // Entries in front of a removed one are now nearer the end, so their stored distances no
    // longer hold.
    reindex();
}

void CoreTransferredNotifier::clear()
{
    _fromEnd.clear();
    set({});
}

int CoreTransferredNotifier::countErrorsForJob(int jobId) const
{
    // The newest entry comes first, so when an id names two jobs only the later one is counted.
    for (const TransferredJob& entry : value()) {
        if (entry.jobId != jobId)
            continue;
        int errors = 0;
        for (const TransferredItem& item : entry.items) {
            if (item.error && !item.error->isEmpty())
                ++errors;
        }
        return errors;
    }
    return 0;
}

void CoreTransferredNotifier::toggleExpand(int jobId, const JobGroupInfo* group)
{
    modify([jobId, group](QList<TransferredJob>& jobs) {
        for (TransferredJob& entry : jobs) {
            if (entry.jobId == jobId && entry.jobGroupInfo.get() == group)
                entry = entry.withExpandedToggled();
        }
    });
}

CoreTransferredNotifier& coreTransferredJobProvider()
{
    static CoreTransferredNotifier notifier(JobGroupRegistry::instance());
    return notifier;
}
