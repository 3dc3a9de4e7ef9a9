#pragma once

#include "ui/view/mount_and_sync/setting_row.h"

class QCheckBox;

// One switch of the advanced page: its title, a check box at the right end of the row, and a grey
// subtitle under them.
class CheckSettingRow : public SettingRow {
    Q_OBJECT
public:
    explicit CheckSettingRow(const QString& name, QWidget* parent = nullptr);

    // Shows the value without reporting it as the user's change.
    void setChecked(bool checked);
    bool isChecked() const;
    QCheckBox* checkBox() const { return _box; }

Q_SIGNALS:
    void toggled(bool checked);

private:
    QCheckBox* _box;
};
