#pragma once

#include <QCoroTask>
#include <QWidget>

class General;
class Locations;
class Interface;
class EmbeddedRclone;
class Network;
class Etc;
class RestoreAllSettings;
class ModalDialog;

// The seven sections of the settings page, one below the other, 20 apart, in one scrolling page.
class SettingsCategories : public QWidget {
    Q_OBJECT
public:
    explicit SettingsCategories(QWidget* parent = nullptr);

    General* general() const { return _general; }
    Locations* locations() const { return _locations; }
    Interface* interfaceSection() const { return _interface; }
    EmbeddedRclone* embeddedRclone() const { return _embedded; }
    Network* network() const { return _network; }
    Etc* etc() const { return _etc; }
    RestoreAllSettings* restore() const { return _restore; }

private:
    General* _general;
    Locations* _locations;
    Interface* _interface;
    EmbeddedRclone* _embedded;
    Network* _network;
    Etc* _etc;
    RestoreAllSettings* _restore;
};

// Asks whether to restart the embedded rclone and, on Proceed, restarts it with the stored settings
// (a global-flags edit still waiting for its debounce is stored first); the outcome is told in the main
// window whether or not the settings dialog is still open. Returns at once.
void confirmRestartDialog(QWidget* context);
// The same, awaitable: true when a restart ran and succeeded.
QCoro::Task<bool> confirmAndRestartRclone(QWidget* context);
// The running rclone was started to end with the program and the person has just asked to keep rclone
// after quitting: offers the restart that makes the setting hold for it (naming the mounts that the
// restart unmounts), and restarts on yes. True when a restart ran and succeeded.
QCoro::Task<bool> offerRestartToKeepRclone(QWidget* context);
// The confirmation dialog open right now, if any (for tests and the dialog layer).
ModalDialog* openRestartConfirmation(QWidget* context);
