#pragma once

#include <QCoroTask>

class SettingsStore;

// Start-up's step for the embedded rclone, in every role: load the stored connections, start or reuse
// the embedded rclone from the stored settings and record it as the internal connection.
QCoro::Task<> initEmbeddedRclone(SettingsStore& store);
