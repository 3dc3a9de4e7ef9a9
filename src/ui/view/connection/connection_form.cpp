#include "view/connection/connection_form.h"

#include "util/dprint.h"

#include <QHostAddress>
#include <QNetworkInterface>
#include <QUrl>

namespace {

// The name under which the embedded rclone's connection and its saved jobs are stored.
const QString kEmbeddedConnectionName = QStringLiteral("Embedded Rclone");

} // namespace

ConnectionForm::ConnectionForm(Values initial, std::optional<QString> originalDisplayName)
    : _values(std::move(initial)), _original(std::move(originalDisplayName))
{
}

QString ConnectionForm::text(Field field) const
{
    switch (field) {
    case Field::displayName:
        return _values.displayName;
    case Field::remoteAddress:
        return _values.remoteAddress;
    case Field::userName:
        return _values.userName;
    case Field::password:
        return _values.password;
    }
    return {};
}

void ConnectionForm::setText(Field field, const QString& text)
{
    QString* target = nullptr;
    switch (field) {
    case Field::displayName:
        target = &_values.displayName;
        break;
    case Field::remoteAddress:
        target = &_values.remoteAddress;
        break;
    case Field::userName:
        target = &_values.userName;
        break;
    case Field::password:
        target = &_values.password;
        break;
    }
    if (!target || *target == text)
        return;
    *target = text;
    _tested = false;
}

ConnectionForm::SaveRefusal ConnectionForm::saveRefusal(const QStringList& externalNames) const
{
    if (!_tested)
        return SaveRefusal::notTested;
    const QString& name = _values.displayName;
    if (name.isEmpty())
        return SaveRefusal::emptyDisplayName;
    const bool renamed = !isEditMode() || name != *_original;
    if (renamed && isReservedDisplayName(name))
        return SaveRefusal::reservedDisplayName;
    if (renamed && isDuplicateDisplayName(name, externalNames))
        return SaveRefusal::duplicateDisplayName;
    return SaveRefusal::none;
}

bool ConnectionForm::isDuplicateDisplayName(const QString& displayName, const QStringList& externalNames)
{
    for (const QString& existing : externalNames) {
        appLogDebug(QStringLiteral("isDuplicateDisplayName displayName = ") + displayName);
        appLogDebug(QStringLiteral("isDuplicateDisplayName connectionInfo.displayName = ") + existing);
        if (existing == displayName)
            return true;
    }
    return false;
}

bool ConnectionForm::isReservedDisplayName(const QString& displayName)
{
    return displayName.compare(kEmbeddedConnectionName, Qt::CaseInsensitive) == 0;
}

bool ConnectionForm::isLocalHost(const QString& host)
{
    if (host.compare(QStringLiteral("localhost"), Qt::CaseInsensitive) == 0
        || host.endsWith(QStringLiteral(".localhost"), Qt::CaseInsensitive))
        return true;
    const QHostAddress address(host);
    if (address.isNull())
        return false;
    if (address.isLoopback())
        return true;
    const auto own = QNetworkInterface::allAddresses();
    return std::any_of(own.begin(), own.end(), [&](const QHostAddress& a) { return a.isEqual(address); });
}

bool ConnectionForm::sendsCredentialsInClear(const QString& address, bool useAccount)
{
    if (!useAccount)
        return false;
    const QUrl url(address.trimmed(), QUrl::StrictMode);
    if (!url.isValid() || url.scheme() != QStringLiteral("http") || url.host().isEmpty())
        return false;
    return !isLocalHost(url.host());
}
