#include "core/async/signal_wait.h"

#include <QProcess>

SignalWait::SignalWait(std::chrono::milliseconds timeout, QObject* parent) : QObject(parent)
{
    if (timeout < std::chrono::milliseconds::zero())
        return;
    _timer.setSingleShot(true);
    connect(&_timer, &QTimer::timeout, this, [this] { end(false); });
    _timer.start(timeout);
}

void SignalWait::end(bool emitted)
{
    if (_ended)
        return;
    _ended = true;
    _emitted = emitted;
    _timer.stop();
    Q_EMIT ended();
}

namespace {
std::chrono::milliseconds timeLeft(std::chrono::steady_clock::time_point deadline)
{
    // Rounded up: a wait of under a millisecond left still waits, so that the event loop runs.
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    return std::max(left, std::chrono::milliseconds::zero());
}
} // namespace

QCoro::Task<bool> waitForProcessStarted(QProcess* process, std::chrono::milliseconds timeout)
{
    QPointer<QProcess> p(process);
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (p && p->state() == QProcess::Starting && timeLeft(deadline) > std::chrono::milliseconds::zero())
        co_await waitForSignal(p.data(), &QProcess::stateChanged, timeLeft(deadline));
    co_return p && p->state() != QProcess::Starting && p->error() != QProcess::FailedToStart;
}

QCoro::Task<bool> waitForProcessEnded(QProcess* process, std::chrono::milliseconds timeout)
{
    QPointer<QProcess> p(process);
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (p && p->state() != QProcess::NotRunning && timeLeft(deadline) > std::chrono::milliseconds::zero())
        co_await waitForSignal(p.data(), &QProcess::stateChanged, timeLeft(deadline));
    co_return !p || p->state() == QProcess::NotRunning;
}
