#include "core/model/vfs_option.h"

#include "core/json/json_fields.h"

#include <stdexcept>

namespace {
qint64 parseField(const QString& text, const char* name)
{
    bool ok = false;
    const qint64 v = text.trimmed().toLongLong(&ok);
    if (!ok)
        throw std::invalid_argument(std::string(name) + " is not a whole number");
    return v;
}
} // namespace

QString VFSOption::cacheModeName(const QJsonValue& value)
{
    if (value.isString())
        return value.toString();
    if (value.isDouble()) {
        switch (value.toInteger(-1)) {
        case 0:
            return QStringLiteral("off");
        case 1:
            return QStringLiteral("minimal");
        case 2:
            return QStringLiteral("writes");
        case 3:
            return QStringLiteral("full");
        default:
            break;
        }
    }
    return QStringLiteral("writes");
}

VFSOption VFSOption::fromJson(const QJsonObject& json)
{
    using namespace JsonFields;
    const QLatin1StringView r("VFSOption");
    VFSOption o;
    o.ReadOnly = requireBool(json, QLatin1StringView("ReadOnly"), r);
    o.DirCacheTime = requireInt(json, QLatin1StringView("DirCacheTime"), r);
    o.CacheMode = cacheModeName(json.value(QStringLiteral("CacheMode")));
    o.CacheMaxAge = requireInt(json, QLatin1StringView("CacheMaxAge"), r);
    o.CacheMaxSize = requireInt(json, QLatin1StringView("CacheMaxSize"), r);
    o.DirPerms = requireInt(json, QLatin1StringView("DirPerms"), r);
    o.FilePerms = requireInt(json, QLatin1StringView("FilePerms"), r);
    o.resetTexts();
    return o;
}

VFSOption VFSOption::copy() const
{
    VFSOption o = *this;
    o.resetTexts();
    return o;
}

void VFSOption::resetTexts()
{
    cacheMaxAgeText = QString::number(CacheMaxAge);
    cacheMaxSizeText = QString::number(CacheMaxSize);
    dirCacheTimeText = QString::number(DirCacheTime);
    dirPermsText = QString::number(DirPerms);
    filePermsText = QString::number(FilePerms);
}

JsonBody VFSOption::toRequest(const QString& cacheMode, bool windowsConnection) const
{
    JsonBody body;
    body.add(QStringLiteral("CacheMode"), cacheMode)
        .add(QStringLiteral("CacheMaxSize"), parseField(cacheMaxSizeText, "CacheMaxSize"))
        .add(QStringLiteral("CacheMaxAge"), parseField(cacheMaxAgeText, "CacheMaxAge"))
        .add(QStringLiteral("DirCacheTime"), parseField(dirCacheTimeText, "DirCacheTime"))
        .add(QStringLiteral("ReadOnly"), ReadOnly);
    if (!windowsConnection) {
        body.add(QStringLiteral("FilePerms"), parseField(filePermsText, "FilePerms"))
            .add(QStringLiteral("DirPerms"), parseField(dirPermsText, "DirPerms"));
    }
    return body;
}
