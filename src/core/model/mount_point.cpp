#include "model/mount_point.h"

#include "util/json_fields.h"

MountPoint MountPoint::fromJson(const QJsonObject& json)
{
    const QLatin1StringView record("MountPoint");
    return {JsonFields::requireString(json, QLatin1StringView("Fs"), record),
            JsonFields::requireString(json, QLatin1StringView("MountPoint"), record)};
}
