#include "ui/view/settings/categories/settings_general.h"

#include "core/controller/program/settings_controller.h"
#include "core/l10n/app_localizations.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

General::General(QWidget* parent) : SettingsSection(parent)
{
    auto* row = new QHBoxLayout;
    _label = new QLabel(this);
    _language = new QComboBox(this);
    for (const auto& lang : uiLanguages())
        _language->addItem(QString::fromLatin1(lang.title));
    row->addWidget(_label, 2);
    row->addWidget(_language, 3);
    row->addStretch(1);
    rows()->addLayout(row);
    connect(_language, &QComboBox::activated, this, [this](int) {
        const QString chosen = _language->currentText();
        for (const auto& lang : uiLanguages()) {
            if (QString::fromLatin1(lang.title) == chosen) {
                SettingsController::instance().updateUILanguage(lang.value);
                break;
            }
        }
    });
    watch();
}

void General::refresh()
{
    const auto& l10n = AppLocalizations::of();
    setTitle(l10n.general());
    _label->setText(l10n.language());
    const QSignalBlocker block(_language);
    _language->setCurrentText(uiLanguageTitle(SettingsController::instance().value().uiLanguage));
}
