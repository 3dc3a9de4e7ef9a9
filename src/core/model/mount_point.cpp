#include "core/model/mount_point.h"

#include "core/json/json_fields.h"

MountPoint MountPoint::fromJson(const QJsonObject& json)
{
    const QLatin1StringView record("MountPoint");
    return {JsonFields::requireString(json, QLatin1StringView("Fs"), record),
            JsonFields::requireString(json, QLatin1StringView("MountPoint"), record)};
}
