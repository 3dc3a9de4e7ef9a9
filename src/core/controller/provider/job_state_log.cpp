#include "controller/provider/job_state_log.h"

QString operationStatusText(OperationStatus status)
{
    switch (status) {
    case OperationStatus::success: return QStringLiteral("OperationStatus.success");
    case OperationStatus::failed: return QStringLiteral("OperationStatus.failed");
    case OperationStatus::exception: return QStringLiteral("OperationStatus.exception");
    }
    return {};
}

void JobStateLogNotifier::addLog(const JobStateLogItem& item)
{
    QList<JobStateLogItem> next;
    next.reserve(value().size() + 1);
    next.append(item);
    next.append(value());
    set(std::move(next));
}

JobStateLogNotifier& jobStateLogProvider()
{
    static JobStateLogNotifier notifier;
    return notifier;
}

void addJobStateLog(const QString& eventType, const QString& jobType, OperationStatus operationStatus,
                    const QString& details)
{
    jobStateLogProvider().addLog({QDateTime::currentDateTime(), eventType, jobType, operationStatus, details});
}
