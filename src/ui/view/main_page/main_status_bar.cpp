#include "ui/view/main_page/main_status_bar.h"

#include "core/base/global.h"
#include "core/controller/connections/connection_controller.h"
#include "core/controller/connections/connection_health.h"
#include "core/controller/engine/embedded_rclone_manager.h"
#include "core/l10n/app_localizations.h"
#include "core/l10n/locale_notifier.h"
#include "ui/util/mnemonic.h"
#include "ui/view/components/dialogs/alert_dlg.h"
#include "ui/view/components/plain_label.h"
#include "ui/view/main_page/no_connection_dialog.h"
#include "ui/view/settings/rclone_restart_text.h"
#include "ui/view/theme_notifier.h"

#include <QHBoxLayout>
#include <QPointer>
#include <QPushButton>

#include <exception>

MainStatusBar::MainStatusBar(QWidget* parent)
    : QWidget(parent), _version(new PlainLabel(QString(), this)), _status(new PlainLabel(QString(), this)),
      _offer(new QPushButton(this))
{
    setObjectName(QStringLiteral("statusBar"));
    _version->setObjectName(QStringLiteral("versionLabel"));
    _status->setObjectName(QStringLiteral("statusLine"));
    _offer->setObjectName(QStringLiteral("connectionOffer"));
    _offer->setFlat(true);
    _offer->setCursor(Qt::PointingHandCursor);
    _offer->setFocusPolicy(Qt::TabFocus);
    _offer->hide();
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(10, 3, 10, 3);
    row->setSpacing(0);
    row->addWidget(_version);
    row->addStretch(1);
    row->addWidget(_status);
    row->addSpacing(8);
    row->addWidget(_offer);

    watchTheme(this, [this](const AppTheme& t) {
        _version->setLook(t.onSecondary, t.textTheme.bodySmall);
        _status->setLook(t.onSecondary, t.textTheme.bodySmall);
        QFont f = _offer->font();
        f.setFamily(t.fontFamily);
        f.setPixelSize(t.textTheme.bodySmall);
        f.setUnderline(true);
        _offer->setFont(f);
        _offer->setStyleSheet(QStringLiteral("QPushButton{color:%1;border:none;padding:0 2px;background:transparent;}"
                                             "QPushButton:disabled{color:%2;}")
                                  .arg(t.primary.name(), t.onSecondary.name()));
    });
    connect(_offer, &QPushButton::clicked, this, &MainStatusBar::takeOffer);
    connect(&ConnectionController::instance(), &StateHolderBase::changed, this, &MainStatusBar::refresh);
    connect(&ConnectionHealth::instance(), &StateHolderBase::changed, this, &MainStatusBar::refresh);
    connect(&LocaleNotifier::instance(), &LocaleNotifier::localeChanged, this, &MainStatusBar::refresh);
    refresh();
}

void MainStatusBar::setOffers(Offers offers)
{
    _offers = std::move(offers);
}

QString MainStatusBar::statusText(const std::optional<ConnectionInfo>& selected, bool lost)
{
    if (!selected)
        return {};
    if (lost)
        return AppLocalizations::of().notConnectedToRclone(selected->remoteAddress);
    return AppLocalizations::of().connectedTo() + QStringLiteral(" rclone ") + selected->rcloneVersion +
           QStringLiteral(" (") + selected->remoteAddress + QStringLiteral(", ") + selected->os() + QLatin1Char(')');
}

void MainStatusBar::refresh()
{
    const auto& l10n = AppLocalizations::of();
    const std::optional<ConnectionInfo>& selected = ConnectionController::instance().selectedConnection();
    const bool lost = selected && ConnectionHealth::instance().isLost();
    _version->setText(QStringLiteral("Vantyx v") + Global::appVersion);
    _status->setText(statusText(selected, lost));
    if (lost) {
        _offer->setText(asWritten(selected->isInternal ? l10n.startRcloneAgain() : l10n.connectionManager()));
        _offer->setEnabled(!_restarting);
    }
    // A start that found no rclone leaves no connection to lose: the way to choose one stays at hand
    // after its dialog was closed.
    const bool missing = !lost && rcloneMissing();
    if (missing) {
        _offer->setText(asWritten(l10n.chooseRclone()));
        _offer->setEnabled(true);
    }
    _offer->setVisible(lost || missing);
}

bool MainStatusBar::rcloneMissing()
{
    const EmbeddedRcloneManager& manager = EmbeddedRcloneManager::instance();
    const std::optional<ConnectionInfo>& selected = ConnectionController::instance().selectedConnection();
    return manager.rcloneNotFound() && manager.port() == -1 && (!selected || selected->isInternal);
}

void MainStatusBar::takeOffer()
{
    if (rcloneMissing() &&
        !(ConnectionController::instance().selectedConnection() && ConnectionHealth::instance().isLost())) {
        showNoConnectionDialog(window(), _offers.showConnectionManager);
        return;
    }
    const std::optional<ConnectionInfo>& selected = ConnectionController::instance().selectedConnection();
    if (!selected || !ConnectionHealth::instance().isLost())
        return;
    if (!selected->isInternal) {
        if (_offers.showConnectionManager)
            _offers.showConnectionManager(this);
        return;
    }
    if (!_restarting && _offers.restartEmbeddedRclone)
        restart();
}

QCoro::Task<> MainStatusBar::restart()
{
    QPointer<MainStatusBar> self(this);
    _restarting = true;
    _offer->setEnabled(false);
    // Taken by value: the bar may go while rclone starts.
    const auto start = _offers.restartEmbeddedRclone;
    bool ok = false;
    try {
        ok = co_await start();
    } catch (const std::exception&) {
        ok = false;
    }
    if (!self)
        co_return;
    _restarting = false;
    // Success shows by itself: the restart selects the new instance, which refreshes the line.
    if (!ok) {
        const auto& l10n = AppLocalizations::of();
        showAlertDialog(this, l10n.error(), withRcloneReason(l10n.failedToRestartRclone()), l10n.ok());
    }
    refresh();
    Q_EMIT restartFinished(ok);
}
