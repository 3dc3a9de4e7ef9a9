#pragma once

#include "controller/provider/state_holder.h"

#include <QDateTime>
#include <QList>
#include <QString>

// Outcome of one logged rc call: 200, another status, or no usable reply.
enum class OperationStatus { success, failed, exception };

// "OperationStatus.success" and so on.
QString operationStatusText(OperationStatus status);

// One line of the job state log; immutable once made.
struct JobStateLogItem {
    QDateTime timestamp;
    QString eventType;   // "INFO" or "ERROR"
    QString jobType;
    OperationStatus operationStatus = OperationStatus::success;
    QString details;

    bool operator==(const JobStateLogItem&) const = default;
};

// The log of the process, newest line first, without a length limit.
class JobStateLogNotifier : public StateHolder<QList<JobStateLogItem>> {
public:
    using StateHolder::StateHolder;

    // Puts the line in front of all earlier ones and notifies.
    void addLog(const JobStateLogItem& item);
    // What the jobs area's clear action does.
    void clear() { set({}); }
};

// The one log of the process, made on first use.
JobStateLogNotifier& jobStateLogProvider();

// Stamps a line with the current local time and adds it to the process's log.
void addJobStateLog(const QString& eventType, const QString& jobType, OperationStatus operationStatus,
                    const QString& details);
