#include "model/mount_point.h"

#include "model/mount_json.h"

MountPoint MountPoint::fromJson(const QJsonObject& json)
{
    return {mountjson::requireString(json, QStringLiteral("Fs")),
            mountjson::requireString(json, QStringLiteral("MountPoint"))};
}
