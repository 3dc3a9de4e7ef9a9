#pragma once

#include "core/json/json_body.h"
#include "core/model/mount_options.h"
#include "core/model/mount_point.h"

#include <QCoroTask>
#include <QList>
#include <QString>

#include <functional>
#include <optional>

// What the mount dialog asks to be mounted.
struct MountRequest {
    QString fs;
    // On a Windows rclone a drive letter ("K:") or a folder of a local drive; elsewhere an absolute path.
    QString point;
    bool windows = false;
    // This user's home folder when rclone runs on this machine, otherwise empty (it cannot be known).
    QString home;
    QString mountType;
    JsonBody mountOpt;
    JsonBody vfsOpt;
};

// How a mount ended. `refused`: nothing was asked of rclone's mount, `message` says why; `failed`:
// rclone refused or did not list the mount, `message` is rclone's reason or empty; `abandoned`: the
// asker went away before rclone was asked to mount.
struct MountOutcome {
    enum class Result { mounted, refused, failed, abandoned };
    Result result = Result::failed;
    QString point; // as rclone was given it
    QString message;
};

// The process's holder of rclone's default mount and cache options for the selected connection, and the
// mounts of the connected rclone: made, listed and taken down. A refresh that fails keeps the options
// held before, those of an earlier connection included.
class MountController {
public:
    static MountController& instance();

    QCoro::Task<> init();
    // True when the held options were replaced.
    QCoro::Task<bool> fetchMountOptions();

    // Nothing until a refresh has succeeded (for example while the connection has been unreachable since
    // start-up). The mount dialog works on a copy.
    const std::optional<MountOptions>& mountOptions() const { return _mountOptions; }

    // Why rclone must not mount there (empty when it may): the file system's or a drive's root, a home
    // folder (`home`: this user's, empty when the rclone machine is another), or a system folder.
    // rclone mounts over a non-empty folder (AllowNonEmpty), hiding what it holds.
    static QString mountPointRefusal(const QString& point, bool windows, const QString& home);

    // Mounts after the checks of the mount point (outside Windows also what stands there, a missing
    // folder being made first); only a mount that rclone then lists counts. A mounted point becomes one
    // of the local roots. `stillWanted` is asked before each further request up to the mount itself.
    QCoro::Task<MountOutcome> mount(MountRequest request, std::function<bool()> stillWanted = {});
    // rclone's active mounts; none when it cannot be read.
    QCoro::Task<QList<MountPoint>> fetchMountList();
    // Whether rclone took the mount down; its mount point is then no local root any more.
    QCoro::Task<bool> unmount(MountPoint mount);
    // The same for every mount; `mounted` are the ones known before, whose points leave the local roots.
    QCoro::Task<bool> unmountAll(QList<MountPoint> mounted);

private:
    std::optional<MountOptions> _mountOptions;
    quint64 _fetches = 0; // only the fetch started last publishes
};
