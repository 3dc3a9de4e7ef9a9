#pragma once

#include "ui/view/settings/settings_section.h"

class QPushButton;

// Brings every setting back to its default at once, without asking.
class RestoreAllSettings : public SettingsSection {
    Q_OBJECT
public:
    explicit RestoreAllSettings(QWidget* parent = nullptr);
    QPushButton* restoreButton() const { return _restore; }

protected:
    void refresh() override;

private:
    QPushButton* _restore;
};
