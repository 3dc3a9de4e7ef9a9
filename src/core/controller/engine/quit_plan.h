#pragma once

#include "core/controller/engine/embedded_rclone_manager.h"
#include "core/model/mount_point.h"

#include <QList>
#include <QString>

// What quitting does to the embedded rclone, and what the person is asked before it happens.
struct QuitPlan {
    bool endsRclone = false; // the quit ends the embedded rclone
    // ... although the setting asks to keep it: it was started to end with the program.
    bool endsAnyway = false;
    bool jobsRunning = false; // in this window or another
    QList<MountPoint> mounts; // the embedded rclone's mounts, which go with it

    // The mounts that the quit unmounts (none when rclone keeps running).
    QList<MountPoint> mountsToUnmount() const { return endsRclone ? mounts : QList<MountPoint>(); }
    // The confirmation to ask; empty when the quit goes ahead unasked.
    QString question() const;
};

// One line per mount, as the mount manager shows them.
QString mountLines(const QList<MountPoint>& mounts);
// Why the quit (or a restart) stopped short: the mounts that stayed, with rclone's reasons.
QString unmountFailuresText(const QList<EmbeddedRcloneManager::UnmountFailure>& failures);
// The offer made when the person asks to keep rclone after quitting while the running one was started to
// end with the program.
QString restartToKeepRcloneQuestion(const QList<MountPoint>& mounts, bool jobsRunning);
