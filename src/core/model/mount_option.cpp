#include "core/model/mount_option.h"

#include "core/json/json_fields.h"

namespace {
const QLatin1StringView kRecord("MountOption");
}

MountOption MountOption::fromJson(const QJsonObject& json)
{
    MountOption o;
    o.AllowOther = JsonFields::requireBool(json, QLatin1StringView("AllowOther"), kRecord);
    o.VolumeName = JsonFields::requireString(json, QLatin1StringView("VolumeName"), kRecord);
    o.NetworkMode = JsonFields::optBool(json, QLatin1StringView("NetworkMode"), kRecord).value_or(false);
    o.volumeNameText = o.VolumeName;
    return o;
}

MountOption MountOption::copy() const
{
    MountOption o = *this;
    o.volumeNameText = VolumeName;
    return o;
}

JsonBody MountOption::toRequest(bool windowsConnection) const
{
    JsonBody body;
    body.add(QStringLiteral("VolumeName"), volumeNameText)
        .add(QStringLiteral("NetworkMode"), NetworkMode)
        .add(QStringLiteral("AllowOther"), AllowOther);
    if (!windowsConnection)
        body.add(QStringLiteral("AllowNonEmpty"), true);
    return body;
}
