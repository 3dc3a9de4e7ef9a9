#pragma once

#include <QObject>

class QSocketNotifier;

// SIGTERM and SIGHUP (a logout, `kill`, a closed terminal) reach the event loop as a signal of this
// object instead of ending the process on the spot, so that the program can end the way its own quit
// does: further windows told to end, its files in the runtime folder and its temporary folder removed.
class TerminationSignal : public QObject {
    Q_OBJECT
public:
    // Catches both signals from now on; false when that could not be set up (they then end the process
    // as before).
    static bool install();
    static TerminationSignal& instance();

Q_SIGNALS:
    // Emitted on the event loop, once per signal received.
    void received(int signalNumber);

private:
    TerminationSignal() = default;
    void readPending();

    QSocketNotifier* _notifier = nullptr;
};
