#pragma once

#include <QCoroTask>
#include <QList>

#include <functional>

class MainPage;
class QWidget;

// What the main page starts and opens of other parts of the program. Each entry may be empty (that part
// is not there); the program's entries are filled in once, in main_page_services.cpp, and tests make
// their own.
struct MainPageServices {
    // Started together and awaited once the selected connection has answered at start: the remote list,
    // the provider descriptions and the mount options of that connection.
    QList<std::function<QCoro::Task<>()>> controllerInits;
    // In the main window, after the controllers have started: the start-up usage report (not awaited).
    std::function<void()> queueUsageReport;
    // In the main window, after the page's first frame: the monthly update check and tray listener timers.
    std::function<void()> startDelayedActions;
    // When the page goes: the main window stops listening to the tray.
    std::function<void()> stopTrayListener;
    // Opens the connection manager over a context.
    std::function<void(QWidget*)> showConnectionManager;
    // Starts the embedded rclone again with the stored settings, once it no longer answers; true when
    // it runs again.
    std::function<QCoro::Task<bool>()> restartEmbeddedRclone;
    // The ribbon menu bar of the page; it reads the page's pane count and calls toggleViewCount() and
    // updateExplorerLayout().
    std::function<QWidget*(MainPage&)> buildMenuBar;

    // The program's own, made on first use; another part may fill in its entry before the page is made.
    static MainPageServices& program();
};
