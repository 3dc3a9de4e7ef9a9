#pragma once

#include "ui/view/settings/settings_section.h"

class QPushButton;

// Proxy settings (not offered yet) and the rclone connection manager.
class Network : public SettingsSection {
    Q_OBJECT
public:
    explicit Network(QWidget* parent = nullptr);
    QPushButton* proxyButton() const { return _proxy; }
    QPushButton* connectionManagerButton() const { return _manager; }

protected:
    void refresh() override;

private:
    QPushButton* _proxy;
    QPushButton* _manager;
};
