#include "ui/view/tray/tray_menu.h"

#include "core/l10n/app_localizations.h"
#include "core/log/program_log.h"
#include "ui/util/mnemonic.h"

#include <QApplication>
#include <QCursor>
#include <QFile>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QSystemTrayIcon>

#include <exception>

namespace {
std::optional<bool> availableOverride;

constexpr auto kIconResource = ":/assets/images/app_icon.ico";

// The program's mark, drawn: a rounded square in the default theme colour with a "V".
QIcon drawnIcon()
{
    QIcon icon;
    for (int size : {16, 18, 24, 32, 48, 64}) {
        QPixmap pixmap(size, size);
        pixmap.fill(Qt::transparent);
        QPainter p(&pixmap);
        p.setRenderHint(QPainter::Antialiasing);
        QPainterPath path;
        path.addRoundedRect(QRectF(0, 0, size, size), size * 0.22, size * 0.22);
        p.fillPath(path, QColor(0xFF2196F3));
        QFont font = QApplication::font();
        font.setBold(true);
        font.setPixelSize(int(size * 0.7));
        p.setFont(font);
        p.setPen(Qt::white);
        p.drawText(QRectF(0, 0, size, size), Qt::AlignCenter, QStringLiteral("V"));
        p.end();
        icon.addPixmap(pixmap);
    }
    return icon;
}
} // namespace

TrayMenu& TrayMenu::instance()
{
    static auto* tray = new TrayMenu;
    return *tray;
}

bool TrayMenu::isAvailable()
{
    if (availableOverride)
        return *availableOverride;
    return QSystemTrayIcon::isSystemTrayAvailable();
}

void TrayMenu::setAvailableForTesting(std::optional<bool> available)
{
    availableOverride = available;
}

QIcon TrayMenu::appIcon()
{
    if (QFile::exists(QString::fromLatin1(kIconResource)))
        return QIcon(QString::fromLatin1(kIconResource));
    if (!QApplication::windowIcon().isNull())
        return QApplication::windowIcon();
    static const QIcon drawn = drawnIcon();
    return drawn;
}

QCoro::Task<> TrayMenu::setTrayMenu(QWidget* context)
{
    Q_UNUSED(context);
    if (_icon || _settingUp)
        co_return;
    _settingUp = true;
    try {
        _icon = new QSystemTrayIcon(appIcon(), this);
        _icon->setToolTip(QStringLiteral("Vantyx"));
        _icon->show();
        buildMenu();
    } catch (const std::exception& e) {
        appLogError(QStringLiteral("Error setting tray menu: %1").arg(QString::fromUtf8(e.what())));
    }
    _settingUp = false;
}

void TrayMenu::buildMenu()
{
    const AppLocalizations& l = AppLocalizations::of();
    _menu = new QMenu;
    QAction* show = _menu->addAction(asWritten(l.showWindow()));
    show->setData(QString::fromLatin1(kShowWindow));
    _menu->addSeparator();
    QAction* exit = _menu->addAction(asWritten(l.exit()));
    exit->setData(QString::fromLatin1(kExitApp));
    connect(_menu, &QMenu::triggered, this, [this](QAction* action) {
        if (_listening)
            Q_EMIT menuItemClicked(action->data().toString());
    });
    _icon->setContextMenu(_menu);
    // A left press opens the menu too; the right press opens it through the context menu.
    connect(_icon, &QSystemTrayIcon::activated, this,
            [this](QSystemTrayIcon::ActivationReason reason) { onActivated(int(reason)); });
}

void TrayMenu::onActivated(int reason)
{
    if (!_listening || !_menu)
        return;
    // The right press opens the context menu by itself.
    if (reason == QSystemTrayIcon::Trigger)
        _menu->popup(QCursor::pos());
}

QCoro::Task<> setTrayMenu(QWidget* context)
{
    co_await TrayMenu::instance().setTrayMenu(context);
}
