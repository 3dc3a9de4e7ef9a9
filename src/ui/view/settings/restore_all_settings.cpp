#include "ui/view/settings/restore_all_settings.h"

#include "core/controller/program/settings_controller.h"
#include "core/l10n/app_localizations.h"
#include "ui/util/icons.h"
#include "ui/util/mnemonic.h"

#include <QPushButton>
#include <QVBoxLayout>

RestoreAllSettings::RestoreAllSettings(QWidget* parent) : SettingsSection(parent)
{
    _restore = new QPushButton(this);
    connect(_restore, &QPushButton::clicked, this, [] { SettingsController::instance().restoreAll(); });
    rows()->addWidget(_restore, 0, Qt::AlignLeft);
    watch();
}

void RestoreAllSettings::refresh()
{
    const auto& l10n = AppLocalizations::of();
    setTitle(l10n.restoreSettings());
    _restore->setText(asWritten(l10n.restoreSettings()));
    _restore->setIcon(materialIcon(MaterialIcon::restore, palette().color(QPalette::ButtonText)));
}
