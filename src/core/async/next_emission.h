#pragma once

#include <QCoreApplication>
#include <QObject>
#include <QTimer>

#include <chrono>
#include <coroutine>
#include <memory>
#include <optional>

// co_await NextEmission(sender, &Sender::signal, bound): true once the signal is emitted, false when the
// bound runs out or the sender is destroyed first. It always resumes from the event loop.
//
// Unlike qCoro(sender, signal, bound) it takes none of the signal's arguments, so it suits signals with
// a private tag (QProcess::stateChanged), whose null tag qCoro would bind to a reference; a queued
// emission that arrives after the bound finds nothing freed (qCoro's awaiter is gone by then); a sender
// destroyed meanwhile ends the wait instead of leaving it for good; and it waits in the awaiting frame
// itself, so a frame dropped while it waits (a sequence given up) leaves nothing behind.
template <typename Sender, typename Signal> class NextEmission {
public:
    NextEmission(Sender* sender, Signal signal, std::optional<std::chrono::milliseconds> bound = std::nullopt)
        : _sender(sender), _signal(signal), _bound(bound)
    {
    }
    // Moved only before it waits (a co_awaited temporary is moved into the frame).
    NextEmission(NextEmission&&) = default;
    NextEmission& operator=(NextEmission&&) = delete;
    ~NextEmission() { disconnect(); }

    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<> waiting)
    {
        // Queued, as qCoro does: the waiting frame goes on from the event loop, not inside the emission.
        // The awaiter may be gone, or done, by the time a queued call or the bound comes: the token tells.
        const std::weak_ptr<bool> token = _waiting;
        _emitted = QObject::connect(
            _sender, _signal, _sender,
            [this, waiting, token] {
                if (const auto w = token.lock(); w && *w)
                    finish(true, waiting);
            },
            Qt::QueuedConnection);
        if (_bound) {
            QTimer::singleShot(*_bound, _sender, [this, waiting, token] {
                if (const auto w = token.lock(); w && *w)
                    finish(false, waiting);
            });
        }
        _gone = QObject::connect(
            _sender, &QObject::destroyed, QCoreApplication::instance(),
            [this, waiting, token] {
                if (const auto w = token.lock(); w && *w)
                    finish(false, waiting);
            },
            Qt::QueuedConnection);
    }
    bool await_resume() const noexcept { return _came; }

private:
    void disconnect()
    {
        if (_waiting) // null once moved from
            *_waiting = false;
        QObject::disconnect(_emitted);
        QObject::disconnect(_gone);
    }
    void finish(bool came, std::coroutine_handle<> waiting)
    {
        disconnect();
        _came = came;
        waiting.resume();
    }

    Sender* _sender;
    Signal _signal;
    std::optional<std::chrono::milliseconds> _bound;
    std::shared_ptr<bool> _waiting = std::make_shared<bool>(true);
    QMetaObject::Connection _emitted;
    QMetaObject::Connection _gone;
    bool _came = false;
};
