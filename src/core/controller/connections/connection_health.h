#pragma once

#include "core/controller/provider/state_holder.h"

#include <QByteArray>
#include <QCoroTask>
#include <QString>

#include <chrono>

class QTimer;

// Whether the rclone of the selected connection still answers. The remote-control client reports here
// how each request to the selected connection went. A request that got no answer at all (refused,
// unknown host, time-out, connection dropped) starts one check: core/version within getVersion's
// time-out. When that gets no answer either, the connection is lost until a request to it is answered
// again. An HTTP error is an answer: a live rclone that refuses one request is not lost. Failures while
// a check runs start no further checks, and a new selection starts afresh. Notifies (changed()) when
// the connection is lost and when it answers again.
//
// While it watches (startWatching), a connection nobody sends requests to is checked too: each probe
// interval in which nothing was answered, one core/version goes out, so an rclone that went away while
// the window sat idle shows as lost within a few seconds, and one that comes back as answering. The end
// of the rclone this program started is known at once (RcPeerCheck::ended); nothing is sent there.
class ConnectionHealth : public StateHolderBase {
    Q_OBJECT
public:
    static ConnectionHealth& instance();
    explicit ConnectionHealth(QObject* parent = nullptr);

    bool isLost() const { return _lost; }
    bool isChecking() const { return _checking; }
    // The address that was found lost; empty while the connection answers.
    const QString& lostAddress() const { return _lostAddress; }

    // From the client, for requests to the selected connection only.
    void noteAnswered();
    void noteNoAnswer();
    // The selection changed (or was made again): nothing is known about the new one yet.
    void reset();

    static constexpr std::chrono::milliseconds kProbeInterval{3000};
    static constexpr std::chrono::milliseconds kProbeTimeout{4000};
    // Probes the selected connection while nothing else is answered; the program's main window and
    // further windows watch, tests that count requests do not.
    void startWatching(std::chrono::milliseconds interval = kProbeInterval,
                       std::chrono::milliseconds timeout = kProbeTimeout);
    void stopWatching();
    bool isWatching() const;
    quint64 probesSent() const { return _probes; }

Q_SIGNALS:
    // Once on each passage from answering to lost.
    void connectionLost();

private:
    QCoro::Task<> check(QString base, QByteArray authorization, std::chrono::milliseconds timeout, bool probe = false);
    void setLost(bool lost, const QString& address);
    void probe();
    void onEmbeddedEnded(int port);

    bool _lost = false;
    bool _checking = false;
    QString _lostAddress;
    quint64 _selection = 0; // counted up by reset(), so a check that outlived its selection is dropped
    quint64 _answers = 0;   // answered requests, so a check knows whether one came in while it waited
    quint64 _answersAtLastProbe = 0;
    quint64 _probes = 0;
    QTimer* _probeTimer = nullptr;
    std::chrono::milliseconds _probeTimeout = kProbeTimeout;
};

inline ConnectionHealth& connectionHealthProvider()
{
    return ConnectionHealth::instance();
}
