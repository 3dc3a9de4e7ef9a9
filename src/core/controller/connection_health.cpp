#include "controller/connection_health.h"

#include "controller/api.h"
#include "controller/connection_controller.h"
#include "util/dprint.h"

#include <QPointer>

ConnectionHealth& ConnectionHealth::instance()
{
    static ConnectionHealth* health = [] {
        auto* h = new ConnectionHealth; // kept for the process's life
        QObject::connect(&ConnectionController::instance(), &StateHolderBase::changed, h, &ConnectionHealth::reset);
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
    check(target.base, target.authorization);
}

void ConnectionHealth::reset()
{
    ++_selection;
    _checking = false;
    if (_lost)
        setLost(false, QString());
}

QCoro::Task<> ConnectionHealth::check(QString base, QByteArray authorization)
{
    QPointer<ConnectionHealth> self(this);
    _checking = true;
    const quint64 selection = _selection;
    const quint64 answers = _answers;
    const API::RcResponse r = co_await API::send(API::joinUrl(base, QStringLiteral("core/version")), authorization,
                                                 QByteArrayLiteral("{}"), API::versionTimeout());
    // A new selection meanwhile: this check was about a connection no longer in use.
    if (!self || selection != _selection)
        co_return;
    _checking = false;
    if (r.status != 0 || answers != _answers)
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
