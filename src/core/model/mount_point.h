#pragma once

#include <QJsonObject>
#include <QString>

// One active mount as "mount/listmounts" reports it.
struct MountPoint {
    QString fs;         // "Fs": the mounted remote and path
    QString mountPoint; // "MountPoint": the drive or folder

    // "Fs" and "MountPoint" must be strings; throws JsonTypeError otherwise.
    static MountPoint fromJson(const QJsonObject& json);

    bool operator==(const MountPoint&) const = default;
};
