#include "ui/view/connection/connection_form.h"

#include "core/controller/connections/connection_controller.h"
#include "core/log/program_log.h"
#include "core/rc/rc_peer_check.h"

#include <QHostAddress>
#include <QUrl>

#include <algorithm>

ConnectionForm::ConnectionForm(std::optional<ConnectionInfo> toEdit)
    : _working(toEdit ? ConnectionInfo::copy(*toEdit) : ConnectionInfo()), _toEdit(std::move(toEdit))
{
}

QString* ConnectionForm::textOf(Field field)
{
    switch (field) {
    case Field::displayName:
        return &_working.displayNameText;
    case Field::remoteAddress:
        return &_working.remoteAddressText;
    case Field::userName:
        return &_working.userNameText;
    case Field::password:
        return &_working.passwordText;
    }
    return nullptr;
}

QString ConnectionForm::text(Field field) const
{
    const QString* t = const_cast<ConnectionForm*>(this)->textOf(field);
    return t ? *t : QString();
}

void ConnectionForm::setText(Field field, const QString& text)
{
    QString* target = textOf(field);
    if (!target || *target == text)
        return;
    *target = text;
    _tested = false;
}

ConnectionForm::SaveRefusal ConnectionForm::saveRefusal(const QList<ConnectionInfo>& externals) const
{
    if (!_tested)
        return SaveRefusal::notTested;
    const QString& name = _working.displayNameText;
    if (name.isEmpty())
        return SaveRefusal::emptyDisplayName;
    // Checked even when an edit keeps its name: the controller would refuse to store it.
    if (ConnectionController::isReservedName(name))
        return SaveRefusal::reservedDisplayName;
    const bool renamed = !_toEdit || name != _toEdit->displayName;
    if (renamed && isDuplicateDisplayName(name, externals))
        return SaveRefusal::duplicateDisplayName;
    return SaveRefusal::none;
}

ConnectionInfo ConnectionForm::committed() const
{
    ConnectionInfo info = _working;
    info.commitTexts();
    return info;
}

bool ConnectionForm::isDuplicateDisplayName(const QString& displayName, const QList<ConnectionInfo>& externals)
{
    for (const ConnectionInfo& connectionInfo : externals) {
        appLogDebug(QStringLiteral("isDuplicateDisplayName displayName = ") + displayName);
        appLogDebug(QStringLiteral("isDuplicateDisplayName connectionInfo.displayName = ") +
                    connectionInfo.displayName);
        if (connectionInfo.displayName == displayName)
            return true;
    }
    return false;
}

bool ConnectionForm::isLocalHost(const QString& host)
{
    if (host.compare(QStringLiteral("localhost"), Qt::CaseInsensitive) == 0 ||
        host.endsWith(QStringLiteral(".localhost"), Qt::CaseInsensitive))
        return true;
    // Loopback, the wildcard addresses (which reach this machine) and its own addresses.
    return RcPeerCheck::isThisMachine(QHostAddress(host));
}

bool ConnectionForm::sendsCredentialsInClear(const QString& address, bool useAccount,
                                             const QHash<QString, bool>& hostsHere)
{
    if (!useAccount)
        return false;
    const QUrl url(address.trimmed(), QUrl::StrictMode);
    if (!url.isValid() || url.scheme() != QStringLiteral("http") || url.host().isEmpty())
        return false;
    return !isLocalHost(url.host()) && !hostsHere.value(url.host().toLower(), false);
}

QString ConnectionForm::hostToLookUp(const QString& address)
{
    const QUrl url(address.trimmed(), QUrl::StrictMode);
    if (!url.isValid() || url.scheme() != QStringLiteral("http") || url.host().isEmpty())
        return {};
    const QString host = url.host();
    if (isLocalHost(host) || !QHostAddress(host).isNull())
        return {};
    return host.toLower();
}
