#include "ui/view/settings/categories/settings_locations.h"

#include "core/controller/program/settings_controller.h"
#include "core/l10n/app_localizations.h"
#include "ui/util/mnemonic.h"
#include "ui/view/settings/location_row.h"
#include "ui/view/settings/settings_categories.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

Locations::Locations(QWidget* parent) : SettingsSection(parent)
{
    auto& c = SettingsController::instance();
    _rclone = new LocationRow(
        false, [&c](const QString& v) { c.updateLocalRcloneLocation(v); }, this);
    _config = new LocationRow(
        false, [&c](const QString& v) { c.updateLocalRcloneConfigLocation(v); }, this);
    _download = new LocationRow(
        true, [&c](const QString& v) { c.updateDefaultDownloadFolder(v); }, this);
    _upload = new LocationRow(
        true, [&c](const QString& v) { c.updateDefaultUploadFolder(v); }, this);
    for (LocationRow* r : {_rclone, _config, _download, _upload})
        rows()->addWidget(r);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    _restart = new QPushButton(this);
    connect(_restart, &QPushButton::clicked, this, [this] { confirmRestartDialog(this); });
    buttons->addWidget(_restart);
    rows()->addLayout(buttons);
    watch();
}

void Locations::refresh()
{
    const auto& l10n = AppLocalizations::of();
    const SettingsState& s = SettingsController::instance().value();
    setTitle(l10n.locations());
    _rclone->setLabel(l10n.localRcloneLocation());
    _config->setLabel(l10n.localRcloneConfigLocation());
    _download->setLabel(l10n.defaultDownloadFolder());
    _upload->setLabel(l10n.defaultUploadFolder());
    for (LocationRow* r : {_rclone, _config, _download, _upload})
        r->setBrowseText(l10n.browse());
    _rclone->setValue(s.localRcloneLocation);
    _config->setValue(s.localRcloneConfigLocation);
    _download->setValue(s.defaultDownloadFolder);
    _upload->setValue(s.defaultUploadFolder);
    _restart->setText(asWritten(l10n.restartRclone()));
}
