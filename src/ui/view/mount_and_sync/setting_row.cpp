#include "ui/view/mount_and_sync/setting_row.h"

#include "ui/view/components/plain_label.h"
#include "ui/view/theme_notifier.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

SettingRow::SettingRow(const QString& name, QWidget* parent) : QWidget(parent)
{
    setObjectName(name + QStringLiteral("Setting"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(2);
    _controls = new QHBoxLayout;
    _controls->setSpacing(6);
    _title = new PlainLabel(QString(), this);
    // A long title takes a second line rather than push its controls under the page's scroll bar.
    _title->setWordWrap(true);
    _controls->addWidget(_title, 1);
    column->addLayout(_controls);
    _subtitle = new PlainLabel(QString(), this);
    _subtitle->setWordWrap(true);
    column->addWidget(_subtitle);
    watchTheme(this, [this](const AppTheme& t) {
        _title->setFont(t.font(t.textTheme.bodyMedium));
        _subtitle->setLook(Qt::gray, t.textTheme.bodySmall);
    });
}

void SettingRow::setTexts(const QString& title, const QString& subtitle)
{
    _title->setText(title);
    _subtitle->setText(subtitle);
}
