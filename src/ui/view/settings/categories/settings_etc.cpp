#include "ui/view/settings/categories/settings_etc.h"

#include "core/l10n/app_localizations.h"
#include "ui/util/mnemonic.h"
#include "ui/view/components/dialogs/log_dlg.h"

#include <QPushButton>
#include <QVBoxLayout>

Etc::Etc(QWidget* parent) : SettingsSection(parent)
{
    _log = new QPushButton(this);
    _log->setFlat(true);
    connect(_log, &QPushButton::clicked, this, [this] { openLogView(this); });
    rows()->addWidget(_log, 0, Qt::AlignLeft);
    watch();
}

void Etc::refresh()
{
    // The section's title is the same word in every language.
    setTitle(QStringLiteral("Etc"));
    _log->setText(asWritten(AppLocalizations::of().applicationLog()));
}
