#include "model/mount_option.h"

#include "model/mount_json.h"

MountOption MountOption::fromJson(const QJsonObject& json)
{
    MountOption o;
    o.AllowOther = mountjson::requireBool(json, QStringLiteral("AllowOther"));
    o.VolumeName = mountjson::requireString(json, QStringLiteral("VolumeName"));
    o.NetworkMode = mountjson::optionalBool(json, QStringLiteral("NetworkMode")).value_or(false);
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
