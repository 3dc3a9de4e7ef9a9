#pragma once

#include "core/controller/provider/state_holder.h"
#include "core/model/job_state_log.h"

// The log of the process, newest line first, without a length limit.
class JobStateLogNotifier : public StateHolder<JobStateLog> {
public:
    using StateHolder::StateHolder;

    // Puts the line in front of all earlier ones and notifies. O(1).
    void addLog(const JobStateLogItem& item);
    // What the jobs area's clear action does.
    void clear() { set({}); }
};

// The one log of the process, made on first use. It takes the rc client's lines from then on, after
// those the client wrote before.
JobStateLogNotifier& jobStateLogProvider();

// Stamps a line (JobStateLogItem::stamped) and adds it to the process's log.
void addJobStateLog(const QString& eventType, const QString& jobType, OperationStatus operationStatus,
                    const QString& details);
