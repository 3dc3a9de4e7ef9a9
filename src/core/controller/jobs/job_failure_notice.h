#pragma once

#include "core/controller/jobs/job_status_notifier.h"

#include <QObject>
#include <QString>
#include <QStringList>

#include <chrono>

class AlertNotifier;
class QTimer;

// Tells the person, in one alert, of the copies, moves, renames, uploads and downloads that did not
// succeed: otherwise only the Completed and Log tabs would say so. Ends that come close together (the
// items of one drop) are gathered into one message, so a failing server does not raise an alert per
// file. A job the person cancelled is not told, nor one whose outcome is unknown. Sync runs tell their
// own failures.
class JobFailureNotice : public QObject {
public:
    explicit JobFailureNotice(AlertNotifier& alerts, QObject* parent = nullptr);

    // Failures listed one by one in a message; the others are counted.
    static constexpr int kListed = 5;
    // How long after a failure the message waits for others, and the most it waits from the first.
    static constexpr std::chrono::milliseconds kGather{1500};
    static constexpr std::chrono::milliseconds kLongestGather{5000};

    void jobEnded(const JobGroupInfo& info, const JobEnd& end);
    // The line of one failed job, in the catalogue's words; empty for a kind that is not told.
    static QString failureLine(const JobGroupInfo& info, const QString& reason);

private:
    void flush();

    AlertNotifier& _alerts;
    QTimer* _timer;
    QStringList _lines;
    int _more = 0;
    std::chrono::steady_clock::time_point _first;
};

// The process's notice, on the process's alert slot.
JobFailureNotice& jobFailureNotice();
