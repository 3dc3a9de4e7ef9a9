#pragma once

#include <QCoroTask>
#include <QIcon>
#include <QMenu>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QSystemTrayIcon>

#include <optional>

class QWidget;

// The main process's system tray icon and its menu ("Show Window", a separator, "Exit"). It is set up the
// first time the main window is hidden and stays until the process ends.
class TrayMenu : public QObject {
    Q_OBJECT
public:
    static constexpr auto kShowWindow = "show_window";
    static constexpr auto kExitApp = "exit_app";
    static constexpr int kIconSize = 18;

    static TrayMenu& instance();

    // Whether the desktop has a system tray; a test may decide instead.
    static bool isAvailable();
    static void setAvailableForTesting(std::optional<bool> available);

    // The first call sets the icon and then the menu, with the labels of the interface language at that
    // moment; later calls do nothing.
    QCoro::Task<> setTrayMenu(QWidget* context);
    bool isSet() const { return _icon != nullptr; }

    QSystemTrayIcon* icon() const { return _icon; }
    QMenu* menu() const { return _menu; }
    // The program's icon: the application's own when it has one, else a drawn one.
    static QIcon appIcon();

    // Clicks reach the listener only while one is attached (the main page attaches itself after start).
    void setListening(bool listening) { _listening = listening; }
    bool isListening() const { return _listening; }

Q_SIGNALS:
    // A menu item was chosen: its key (kShowWindow, kExitApp).
    void menuItemClicked(const QString& key);

private:
    TrayMenu() = default;
    void buildMenu();
    void onActivated(int reason);

    QPointer<QSystemTrayIcon> _icon;
    QPointer<QMenu> _menu;
    bool _listening = false;
    bool _settingUp = false;
};

// The tray of this process (the main window's).
QCoro::Task<> setTrayMenu(QWidget* context);
