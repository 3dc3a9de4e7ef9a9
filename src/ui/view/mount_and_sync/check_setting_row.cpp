#include "ui/view/mount_and_sync/check_setting_row.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QSignalBlocker>

CheckSettingRow::CheckSettingRow(const QString& name, QWidget* parent) : SettingRow(name, parent)
{
    _box = new QCheckBox(this);
    _box->setObjectName(name);
    controls()->addWidget(_box);
    connect(_box, &QCheckBox::toggled, this, &CheckSettingRow::toggled);
}

void CheckSettingRow::setChecked(bool checked)
{
    const QSignalBlocker block(_box);
    _box->setChecked(checked);
}

bool CheckSettingRow::isChecked() const
{
    return _box->isChecked();
}
