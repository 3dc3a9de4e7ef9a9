#pragma once

#include <QCoroTask>
#include <QString>

#include <chrono>

class QWidget;

// The window operations of every process, over the inter-window link: further windows are processes of
// their own; the main window hides to the tray instead of closing.

// The top-level window of this process (the root object), or null.
QWidget* appWindow();
// Brings a window to view: shown, not minimised, raised and active.
void showAppWindow(QWidget* window);

// Start-up: the main process starts its server (and publishes its port and key for a second start); a
// further window connects to the main process with its key. Both wire the link to this process's window.
QCoro::Task<> startInterWindowLink();
// A further window, before it reaches the embedded rclone: connects to the main window and waits (with
// a bound) for the rc account of the main window's rclone, which the settings file may not hold.
// startInterWindowLink then keeps this connection.
QCoro::Task<> joinMainWindow();
inline constexpr std::chrono::seconds kRcAccountWait{5};

// Opens a further window: the program's own executable with the further-window arguments; the key goes
// in its environment, never on its command line.
QCoro::Task<> createClientWindow();
// The program to start for a further window; the running executable unless a test sets another.
void setClientWindowProgram(const QString& program);

// "Start rclone again": the main window restarts its embedded rclone (and tells the further windows
// which process it is, or that it failed); a further window asks the main window to, and answers whether
// it did.
QCoro::Task<bool> restartEmbeddedRclone();

// Main window: hides it to the tray; where there is no tray, quits as the tray's Exit does (asking first
// when transfers run). Further window: announces its end, destroys its window and ends the process with
// code 0.
QCoro::Task<> closeWindow();
// Whether this window is the last one visible. A further window that gets no answer is not the last.
QCoro::Task<bool> isLastWindow();
// Tells every further window to show itself, then shows the main window.
void showAllWindow();
// A second start of the program: asks the running one to show its windows. The caller then exits 0.
QCoro::Task<> activateCurrentApp();

// Before any window closes: the one-time notice that the program goes on in the tray, when this is the
// last visible window. Always answers true.
QCoro::Task<bool> trayNotice(QWidget* context);
// The end of the program: stops the embedded rclone when `kill`, destroys the main window, exits with 0.
QCoro::Task<> closeAppAndKillRclone(bool kill);
// Removes the temporary folder (removeTempFolder) and ends the program with the code. While the event
// loop runs it is left instead, so that main() returns and everything is torn down in order: ending the
// process from here would run the static destructors while the network and database threads still work.
// The inter-window link ends the process through it too.
void exitApp(int code);

// SIGTERM and SIGHUP end this process as its own close does, without a question: the main window quits
// (further windows told to end, rclone ended as the setting says, its runtime files and temporary folder
// removed); a further window closes.
void endOnTerminationSignals();

// What every close request of a window runs: the tray notice, then the window closing.
QCoro::Task<> onWindowClose(QWidget* context);
