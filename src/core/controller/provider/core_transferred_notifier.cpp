#include "controller/provider/core_transferred_notifier.h"

#include "controller/api.h"
#include "controller/job_group_registry.h"
#include "controller/provider/job_rows.h"
#include "util/dprint.h"

#include <QPointer>

#include <exception>

namespace {
qint64 idOf(const TransferredJob& entry)
{
    return entry.jobId;
}
} // namespace

CoreTransferredNotifier::CoreTransferredNotifier(JobGroupRegistry& registry, QObject* parent)
    : StateHolder(QList<TransferredJob>{}, parent), _registry(registry)
{
}

QCoro::Task<> CoreTransferredNotifier::fetchTransferredByJob(int jobId)
{
    appLogDebug(QStringLiteral("Fetching fetchTransferredByJob : jobId = ") + QString::number(jobId));
    QPointer<CoreTransferredNotifier> self(this);
    const auto lock = _transferredLock;
    QList<TransferredItem> items = co_await API::fetchTransferredJob(jobId);
    if (!self || items.isEmpty())
        co_return;
    const TransferredJob entry{jobId, std::move(items), _registry.getJobGroupInfo(API::jobGroup(jobId)), false};
    try {
        auto guard = co_await lock->lock();
        if (self)
            applyTransferred(entry);
    } catch (const std::exception& e) {
        appLogDebug(QStringLiteral("Error fetch transferred by job ") + QString::number(jobId) + QStringLiteral(": ") +
                    QString::fromUtf8(e.what()));
    }
}

void CoreTransferredNotifier::applyTransferred(const TransferredJob& entry)
{
    bool listed = false;
    QList<TransferredJob> next = replaceJobRows(
        value(), entry.jobId, idOf,
        [&](const TransferredJob& old) {
            return TransferredJob{entry.jobId, entry.items, entry.jobGroupInfo, old.expanded};
        },
        &listed);
    set(next);
    if (!listed) {
        next.prepend(entry);
        set(std::move(next));
    }
}

void CoreTransferredNotifier::removeTransferredItem(int jobId)
{
    set(withoutJobRows(value(), jobId, idOf));
}

int CoreTransferredNotifier::countErrorsForJob(int jobId) const
{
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

void CoreTransferredNotifier::toggleExpand(int jobId)
{
    set(replaceJobRows(value(), jobId, idOf, [](const TransferredJob& entry) { return entry.withExpandedToggled(); }));
}

CoreTransferredNotifier& coreTransferredJobProvider()
{
    static CoreTransferredNotifier notifier(JobGroupRegistry::instance());
    return notifier;
}
