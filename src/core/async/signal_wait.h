#pragma once

#include <QCoroSignal>
#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <QTimer>

#include <chrono>

class QProcess;

// One wait of a coroutine for one signal, ended exactly once: by the signal, by the time-out or by the
// sender's destruction. QCoro's own signal await with a time-out (0.8.0, Debian 12's) leaves a queued
// call that points at its awaiter: when the signal is emitted twice, or once just as the time-out ends
// the wait, that call runs after the awaiter is gone and the program crashes (reported upstream as
// qcoro/qcoro issue 167, "QCoroSignal crashes"). Here the sender only reaches this object, which lives
// as long as the wait and ignores whatever comes after the end.
class SignalWait : public QObject {
    Q_OBJECT
public:
    // A negative time-out waits without a bound.
    explicit SignalWait(std::chrono::milliseconds timeout, QObject* parent = nullptr);

    void end(bool emitted);
    bool isEnded() const { return _ended; }
    bool wasEmitted() const { return _emitted; }

Q_SIGNALS:
    void ended();

private:
    QTimer _timer;
    bool _ended = false;
    bool _emitted = false;
};

// Waits on the event loop until `sender` emits `signal`, at most `timeout`; true when it was emitted,
// false on the time-out or when the sender is destroyed meanwhile.
template <typename T, typename Signal>
QCoro::Task<bool> waitForSignal(T* sender, Signal signal, std::chrono::milliseconds timeout)
{
    QPointer<T> watched(sender);
    if (!watched)
        co_return false;
    SignalWait wait(timeout);
    QObject::connect(watched.data(), signal, &wait, [w = &wait] { w->end(true); });
    QObject::connect(watched.data(), &QObject::destroyed, &wait, [w = &wait] { w->end(false); });
    if (!wait.isEnded())
        co_await qCoro(&wait, &SignalWait::ended);
    co_return wait.wasEmitted();
}

// Waits until the process has left its starting state, at most `timeout`; true when it started (it may
// have ended again since), false when it failed to start or is still starting.
QCoro::Task<bool> waitForProcessStarted(QProcess* process, std::chrono::milliseconds timeout);

// Waits until the process is no longer running, at most `timeout`; true when it has ended (or was
// never running, or is gone).
QCoro::Task<bool> waitForProcessEnded(QProcess* process, std::chrono::milliseconds timeout);
