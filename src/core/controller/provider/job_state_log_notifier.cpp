#include "core/controller/provider/job_state_log_notifier.h"

#include "core/rc/api.h"

void JobStateLogNotifier::addLog(const JobStateLogItem& item)
{
    set(value().withLine(item));
}

JobStateLogNotifier& jobStateLogProvider()
{
    static JobStateLogNotifier& notifier = []() -> JobStateLogNotifier& {
        static JobStateLogNotifier n;
        // The Log tab reads this holder alone: the rc client's lines, those written before this moment
        // included, must end up here.
        API::setJobStateSink([](const JobStateLogItem& item) { n.addLog(item); });
        return n;
    }();
    return notifier;
}

void addJobStateLog(const QString& eventType, const QString& jobType, OperationStatus operationStatus,
                    const QString& details)
{
    jobStateLogProvider().addLog(JobStateLogItem::stamped(eventType, jobType, operationStatus, details));
}
