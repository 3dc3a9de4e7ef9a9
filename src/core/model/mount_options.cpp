#include "core/model/mount_options.h"

#include "core/json/json_fields.h"

#include <QJsonArray>

QStringList MountOptions::defaultCacheModeNames()
{
    return {QStringLiteral("off"), QStringLiteral("minimal"), QStringLiteral("writes"), QStringLiteral("full")};
}

MountOptions MountOptions::fromJson(const QJsonObject& json)
{
    MountOptions o;
    o.mount = MountOption::fromJson(
        JsonFields::requireObject(json, QLatin1StringView("mount"), QLatin1StringView("MountOptions")));
    o.vfs = VFSOption::fromJson(
        JsonFields::requireObject(json, QLatin1StringView("vfs"), QLatin1StringView("MountOptions")));
    const QJsonValue types = json.value(QStringLiteral("mountTypes"));
    if (!types.isArray())
        throw JsonTypeError(QStringLiteral("MountOptions.mountTypes: expected a list"));
    for (const QJsonValue& t : types.toArray()) {
        if (!t.isString())
            throw JsonTypeError(QStringLiteral("MountOptions.mountTypes: expected texts"));
        o.mountTypes.append(t.toString());
    }
    return o;
}

MountOptions MountOptions::copy() const
{
    MountOptions o;
    o.mount = mount.copy();
    o.vfs = vfs.copy();
    o.mountTypes = mountTypes;
    return o;
}
