#pragma once

#include "core/model/mount_options.h"

#include <QCoroTask>

#include <optional>

// The process's holder of rclone's default mount and cache options for the selected connection. A
// refresh that fails keeps the options held before, those of an earlier connection included.
class MountController {
public:
    static MountController& instance();

    QCoro::Task<> init();
    // True when the held options were replaced.
    QCoro::Task<bool> fetchMountOptions();

    // Nothing until a refresh has succeeded (for example while the connection has been unreachable since
    // start-up). The mount dialog works on a copy.
    const std::optional<MountOptions>& mountOptions() const { return _mountOptions; }

private:
    std::optional<MountOptions> _mountOptions;
    quint64 _fetches = 0; // only the fetch started last publishes
};
