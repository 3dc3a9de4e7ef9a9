#include "view/main_page/main_status_bar.h"

#include "controller/connection_controller.h"
#include "l10n/app_localizations.h"
#include "l10n/locale_notifier.h"
#include "model/global.h"
#include "view/components/plain_label.h"
#include "view/theme_notifier.h"

#include <QHBoxLayout>

MainStatusBar::MainStatusBar(QWidget* parent)
    : QWidget(parent), _version(new PlainLabel(QString(), this)), _status(new PlainLabel(QString(), this))
{
    setObjectName(QStringLiteral("statusBar"));
    _version->setObjectName(QStringLiteral("versionLabel"));
    _status->setObjectName(QStringLiteral("statusLine"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(10, 3, 10, 3);
    row->setSpacing(0);
    row->addWidget(_version);
    row->addStretch(1);
    row->addWidget(_status);

    watchTheme(this, [this](const AppTheme& t) {
        _version->setLook(t.onSecondary, t.textTheme.bodySmall);
        _status->setLook(t.onSecondary, t.textTheme.bodySmall);
    });
    connect(&ConnectionController::instance(), &StateHolderBase::changed, this, &MainStatusBar::refresh);
    connect(&LocaleNotifier::instance(), &LocaleNotifier::localeChanged, this, &MainStatusBar::refresh);
    refresh();
}

QString MainStatusBar::statusText(const std::optional<ConnectionInfo>& selected)
{
    if (!selected)
        return {};
    return AppLocalizations::of().connectedTo() + QStringLiteral(" rclone ") + selected->rcloneVersion +
           QStringLiteral(" (") + selected->remoteAddress + QStringLiteral(", ") + selected->os() + QLatin1Char(')');
}

void MainStatusBar::refresh()
{
    _version->setText(QStringLiteral("Vantyx v") + Global::appVersion);
    _status->setText(statusText(ConnectionController::instance().selectedConnection()));
}
