#pragma once

#include "core/paths/windows_drive.h"

#include <QCoroTask>
#include <QList>

// The drive letters of the machine that runs the connected rclone.
class WindowsDriveProbe {
public:
    // The drives of that machine, in the order found. `local`: that is the embedded rclone on this
    // machine, which is asked directly; otherwise rclone is asked letter by letter.
    // Throws std::runtime_error when the local query tool cannot be run.
    static QCoro::Task<QList<WindowsDrive>> getDrives(bool local);

    // Asks the selected connection's rclone for the disk usage of A: to Z:, one after the other.
    static QCoro::Task<QList<WindowsDrive>> probeRemoteDrives();
};
