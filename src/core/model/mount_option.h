#pragma once

#include "core/json/json_body.h"

#include <QJsonObject>
#include <QString>

// The mount options of a mount request, under rclone's own key names.
struct MountOption {
    bool AllowOther = false;
    QString VolumeName;
    bool NetworkMode = false;

    // What the mount dialog's volume-name field edits; made from VolumeName.
    QString volumeNameText;

    // Reads rclone's "mount" option block. AllowOther and VolumeName must be present with their types;
    // a missing NetworkMode reads as false. Throws JsonTypeError on a wrong type.
    static MountOption fromJson(const QJsonObject& json);

    // The three fields, and a fresh volume-name text made from VolumeName (not from the edited text).
    MountOption copy() const;

    // The request's "mountOpt" from the edited texts: VolumeName, NetworkMode, AllowOther, and
    // AllowNonEmpty true when the connected rclone does not run on Windows.
    JsonBody toRequest(bool windowsConnection) const;

    bool operator==(const MountOption&) const = default;
};
