#include "core/controller/connections/connection_health.h"

#include "core/controller/connections/connection_controller.h"
#include "core/log/program_log.h"
#include "core/rc/api.h"
#include "core/rc/rc_peer_check.h"

#include <QHostAddress>
#include <QPointer>
#include <QTimer>
#include <QUrl>

#include <optional>

namespace {

// The loopback port of an address on this machine; none for other hosts.
std::optional<int> loopbackPort(const QString& address)
{
    const QUrl url(address);
    const QHostAddress host(url.host());
    if (url.host().compare(u"localhost", Qt::CaseInsensitive) != 0 && !(!host.isNull() && host.isLoopback()))
        return std::nullopt;
    return url.port(80);
}

} // namespace

ConnectionHealth& ConnectionHealth::instance()
{
    static ConnectionHealth* health = [] {
        auto* h = new ConnectionHealth; // kept for the process's life
        QObject::connect(&ConnectionController::instance(), &StateHolderBase::changed, h, &ConnectionHealth::reset);
        QObject::connect(&RcPeerCheck::instance(), &RcPeerCheck::ended, h, &ConnectionHealth::onEmbeddedEnded);
        return h;
    }();
    return *health;
}

ConnectionHealth::ConnectionHealth(QObject* parent) : StateHolderBase(parent) {}

void ConnectionHealth::noteAnswered()
{
    ++_answers;
    if (_lost) {
        appLogInfo(QStringLiteral("The rclone at %1 answers again").arg(_lostAddress));
        setLost(false, QString());
    }
}

void ConnectionHealth::noteNoAnswer()
{
    // One check at a time, and none while the loss is known: the next answer ends it.
    if (_checking || _lost)
        return;
    const API::Endpoint target = API::endpoint();
    if (target.base.isEmpty())
        return;
    check(target.base, target.authorization, API::versionTimeout());
}

void ConnectionHealth::startWatching(std::chrono::milliseconds interval, std::chrono::milliseconds timeout)
{
    if (!_probeTimer) {
        _probeTimer = new QTimer(this);
        // Coarse: a probe a little late costs nothing, and coarse timers wake the process less.
        _probeTimer->setTimerType(Qt::CoarseTimer);
        connect(_probeTimer, &QTimer::timeout, this, &ConnectionHealth::probe);
    }
    _probeTimeout = timeout;
    _answersAtLastProbe = _answers;
    _probeTimer->start(interval);
}

void ConnectionHealth::stopWatching()
{
    if (_probeTimer)
        _probeTimer->stop();
}

bool ConnectionHealth::isWatching() const
{
    return _probeTimer && _probeTimer->isActive();
}

void ConnectionHealth::probe()
{
    // Something was answered since the last probe: the connection is known to work.
    const bool answered = _answers != _answersAtLastProbe;
    _answersAtLastProbe = _answers;
    if ((answered && !_lost) || _checking)
        return;
    const API::Endpoint target = API::endpoint();
    if (target.base.isEmpty())
        return;
    // The program's rclone there has ended: nothing more goes to that port.
    if (const auto port = loopbackPort(target.base); port && RcPeerCheck::hasEnded(*port))
        return;
    ++_probes;
    check(target.base, target.authorization, _probeTimeout, true);
}

void ConnectionHealth::onEmbeddedEnded(int port)
{
    const API::Endpoint target = API::endpoint();
    if (target.base.isEmpty() || loopbackPort(target.base) != port)
        return;
    // A check still out was about the rclone that is gone.
    ++_selection;
    _checking = false;
    if (_lost)
        return;
    appLogWarning(QStringLiteral("The rclone at %1 has ended; the connection is lost").arg(target.base));
    setLost(true, target.base);
}

void ConnectionHealth::reset()
{
    ++_selection;
    _checking = false;
    // Selected again after the program's rclone there ended: it is still gone.
    const API::Endpoint target = API::endpoint();
    if (const auto port = loopbackPort(target.base); port && RcPeerCheck::hasEnded(*port)) {
        if (!_lost || _lostAddress != target.base)
            setLost(true, target.base);
        return;
    }
    if (_lost)
        setLost(false, QString());
}

QCoro::Task<> ConnectionHealth::check(QString base, QByteArray authorization, std::chrono::milliseconds timeout,
                                      bool probe)
{
    QPointer<ConnectionHealth> self(this);
    _checking = true;
    const quint64 selection = _selection;
    const quint64 answers = _answers;
    const API::RcResponse r = co_await API::send(API::joinUrl(base, QStringLiteral("core/version")), authorization,
                                                 QByteArrayLiteral("{}"), timeout);
    // A new selection meanwhile: this check was about a connection no longer in use.
    if (!self || selection != _selection)
        co_return;
    _checking = false;
    // The probe's own answer is no sign that anyone else is talking to rclone: the next interval probes again.
    if (probe)
        _answersAtLastProbe = _answers;
    if (r.status != 0 || answers != _answers || _lost)
        co_return;
    appLogWarning(QStringLiteral("The rclone at %1 does not answer (%2); the connection is lost").arg(base, r.error));
    setLost(true, base);
}

void ConnectionHealth::setLost(bool lost, const QString& address)
{
    _lost = lost;
    _lostAddress = address;
    Q_EMIT changed();
    if (lost)
        Q_EMIT connectionLost();
}
