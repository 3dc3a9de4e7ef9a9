#pragma once

#include "core/model/mount_option.h"
#include "core/model/vfs_option.h"

#include <QJsonObject>
#include <QStringList>

// rclone's default mount and file-cache options and the mount types it offers, as the mount dialog
// starts from them; the dialog edits a copy.
struct MountOptions {
    MountOption mount;
    VFSOption vfs;
    QStringList mountTypes;
    QStringList cacheModeNames = defaultCacheModeNames();
    QString selectedMountType;
    QString selectedCacheMode;

    // "off", "minimal", "writes", "full".
    static QStringList defaultCacheModeNames();

    // Reads the map of API::fetchMountOptions: the "options/get" reply with "mountTypes" added.
    // "mount" and "vfs" must be objects and "mountTypes" a list of strings; throws JsonTypeError
    // otherwise.
    static MountOptions fromJson(const QJsonObject& json);

    // An independent copy with fresh edit texts and both selections empty.
    MountOptions copy() const;

    bool operator==(const MountOptions&) const = default;
};
