#include "ui/util/system_color_scheme.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusVariant>
#include <QGuiApplication>

namespace {
const QString kService = QStringLiteral("org.freedesktop.portal.Desktop");
const QString kPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString kInterface = QStringLiteral("org.freedesktop.portal.Settings");
const QString kGroup = QStringLiteral("org.freedesktop.appearance");
const QString kKey = QStringLiteral("color-scheme");
constexpr int kPortalTimeoutMs = 2000;

// The portal wraps the value once (ReadOne) or twice (Read).
uint unwrap(QVariant v)
{
    while (v.canConvert<QDBusVariant>() && v.userType() == qMetaTypeId<QDBusVariant>())
        v = v.value<QDBusVariant>().variant();
    return v.toUInt();
}
} // namespace

SystemColorScheme& SystemColorScheme::instance()
{
    static SystemColorScheme scheme;
    return scheme;
}

SystemColorScheme::SystemColorScheme() : _desktopPalette(QGuiApplication::palette())
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return;
    bus.connect(kService, kPath, kInterface, QStringLiteral("SettingChanged"), this,
                SLOT(onSettingChanged(QString, QString, QDBusVariant)));
    askPortal();
}

void SystemColorScheme::askPortal()
{
    QDBusMessage call = QDBusMessage::createMethodCall(kService, kPath, kInterface, QStringLiteral("Read"));
    call << kGroup << kKey;
    auto* watcher = new QDBusPendingCallWatcher(QDBusConnection::sessionBus().asyncCall(call, kPortalTimeoutMs), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher* w) {
        w->deleteLater();
        const QDBusMessage reply = w->reply();
        if (reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty())
            setPortal(fromPortalValue(unwrap(reply.arguments().first())));
    });
}

void SystemColorScheme::onSettingChanged(const QString& group, const QString& key, const QDBusVariant& value)
{
    if (group == kGroup && key == kKey)
        setPortal(fromPortalValue(unwrap(value.variant())));
}

void SystemColorScheme::setPortal(std::optional<Global::Brightness> value)
{
    if (value == _portal)
        return;
    _portal = value;
    Q_EMIT changed();
}

std::optional<Global::Brightness> SystemColorScheme::fromPortalValue(uint value)
{
    if (value == 1)
        return Global::Brightness::dark;
    if (value == 2)
        return Global::Brightness::light;
    return std::nullopt;
}

Global::Brightness SystemColorScheme::fromPalette(const QPalette& palette)
{
    return palette.color(QPalette::Window).lightness() < 128 ? Global::Brightness::dark : Global::Brightness::light;
}

Global::Brightness SystemColorScheme::brightness() const
{
    return _portal.value_or(fromPalette(_desktopPalette));
}
