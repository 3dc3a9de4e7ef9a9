#include "ui/view/settings/categories/settings_network.h"

#include "core/l10n/app_localizations.h"
#include "ui/util/mnemonic.h"
#include "ui/view/components/dialogs/alert_dlg.h"
#include "ui/view/connection/connection_manager_dialog.h"

#include <QPushButton>
#include <QVBoxLayout>

Network::Network(QWidget* parent) : SettingsSection(parent)
{
    _proxy = new QPushButton(this);
    _proxy->setFlat(true);
    connect(_proxy, &QPushButton::clicked, this, [this] {
        const auto& l10n = AppLocalizations::of();
        showAlertDialog(this, l10n.featureComing(), l10n.featureComingDescription(), l10n.ok());
    });
    _manager = new QPushButton(this);
    _manager->setFlat(true);
    connect(_manager, &QPushButton::clicked, this, [this] { ConnectionManagerDialog::show(this); });
    rows()->addWidget(_proxy, 0, Qt::AlignLeft);
    rows()->addWidget(_manager, 0, Qt::AlignLeft);
    watch();
}

void Network::refresh()
{
    const auto& l10n = AppLocalizations::of();
    setTitle(l10n.network());
    _proxy->setText(asWritten(l10n.proxySettings()));
    _manager->setText(asWritten(l10n.rcloneConnectionManager()));
}
