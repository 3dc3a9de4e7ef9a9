#pragma once

#include <QCoroTask>
#include <QPoint>
#include <QStringList>

class SettingsStore;

// What every process sets on its application object before anything is built: its names (which place
// the settings) and the rules of input that hold in every window.
void prepareApplication();

// The start-up sequence of every process; returns the code to exit with when the process must end
// before the event loop runs, or nothing when the application is running.
QCoro::Task<std::optional<int>> runStartup(QStringList args);

// Placed and shown: centred on the screen, or beside the window that opened it (a further window).
void positionMainWindow(class QWidget* window, SettingsStore& store, std::optional<QPoint> openedAt = std::nullopt);
