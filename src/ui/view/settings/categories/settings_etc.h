#pragma once

#include "ui/view/settings/settings_section.h"

class QPushButton;

// The program log viewer.
class Etc : public SettingsSection {
    Q_OBJECT
public:
    explicit Etc(QWidget* parent = nullptr);
    QPushButton* applicationLogButton() const { return _log; }

protected:
    void refresh() override;

private:
    QPushButton* _log;
};
