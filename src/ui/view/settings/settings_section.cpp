#include "ui/view/settings/settings_section.h"

#include "core/controller/program/settings_controller.h"
#include "core/l10n/locale_notifier.h"
#include "ui/view/theme_notifier.h"

#include <QLabel>
#include <QVBoxLayout>

SettingsSection::SettingsSection(QWidget* parent) : QWidget(parent)
{
    auto* box = new QVBoxLayout(this);
    box->setContentsMargins(0, 0, 0, 0);
    box->setSpacing(10);
    _title = new QLabel(this);
    _title->setTextFormat(Qt::PlainText);
    _title->setObjectName(QStringLiteral("sectionTitle"));
    // The large title style of the theme: the label's own font has a pixel size (no point size), so
    // scaling its point size left every section title at body size.
    watchTheme(_title, [this](const AppTheme& theme) {
        QFont f = theme.font(theme.textTheme.titleLarge, QFont::Medium);
        f.setUnderline(true);
        _title->setFont(f);
    });
    box->addWidget(_title);
    _rows = new QVBoxLayout;
    _rows->setContentsMargins(20, 0, 0, 0);
    _rows->setSpacing(8);
    box->addLayout(_rows);
}

void SettingsSection::setTitle(const QString& text)
{
    _title->setText(text);
}

void SettingsSection::watch()
{
    connect(&SettingsController::instance(), &StateHolderBase::changed, this, [this] { refresh(); });
    connect(&LocaleNotifier::instance(), &LocaleNotifier::localeChanged, this, [this] { refresh(); });
    refresh();
}
