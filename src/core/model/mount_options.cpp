#include "model/mount_options.h"

#include "model/mount_json.h"

#include <QJsonArray>

#include <stdexcept>

QStringList MountOptions::defaultCacheModeNames()
{
    return {QStringLiteral("off"), QStringLiteral("minimal"), QStringLiteral("writes"), QStringLiteral("full")};
}

MountOptions MountOptions::fromJson(const QJsonObject& json)
{
    MountOptions o;
    o.mount = MountOption::fromJson(mountjson::requireObject(json, QStringLiteral("mount")));
    o.vfs = VFSOption::fromJson(mountjson::requireObject(json, QStringLiteral("vfs")));
    const QJsonValue types = json.value(QStringLiteral("mountTypes"));
    if (!types.isArray())
        throw std::invalid_argument("\"mountTypes\" must be a list");
    for (const QJsonValue& t : types.toArray()) {
        if (!t.isString())
            throw std::invalid_argument("\"mountTypes\" must hold strings");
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
