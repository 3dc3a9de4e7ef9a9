#include "view/settings/settings_section.h"

#include "controller/program/settings_controller.h"
#include "l10n/locale_notifier.h"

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
    QFont f = _title->font();
    f.setPointSizeF(f.pointSizeF() * 1.6);
    f.setUnderline(true);
    f.setWeight(QFont::Medium);
    _title->setFont(f);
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
