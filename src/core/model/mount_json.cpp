#include "model/mount_json.h"

#include <QJsonValue>

#include <cmath>
#include <limits>
#include <stdexcept>

namespace mountjson {
namespace {
[[noreturn]] void fail(const QString& key, const char* type)
{
    throw std::invalid_argument(QStringLiteral("\"%1\" must be %2").arg(key, QLatin1String(type)).toStdString());
}

QJsonValue present(const QJsonObject& json, const QString& key, const char* type)
{
    const QJsonValue v = json.value(key);
    if (v.isUndefined())
        fail(key, type);
    return v;
}
} // namespace

bool requireBool(const QJsonObject& json, const QString& key)
{
    const QJsonValue v = present(json, key, "a boolean");
    if (!v.isBool())
        fail(key, "a boolean");
    return v.toBool();
}

std::optional<bool> optionalBool(const QJsonObject& json, const QString& key)
{
    const QJsonValue v = json.value(key);
    if (v.isUndefined() || v.isNull())
        return std::nullopt;
    if (!v.isBool())
        fail(key, "a boolean");
    return v.toBool();
}

QString requireString(const QJsonObject& json, const QString& key)
{
    const QJsonValue v = present(json, key, "a string");
    if (!v.isString())
        fail(key, "a string");
    return v.toString();
}

qint64 requireInteger(const QJsonObject& json, const QString& key)
{
    const QJsonValue v = present(json, key, "a number");
    if (!v.isDouble())
        fail(key, "a number");
    // Integers that Qt kept exact (nanosecond durations exceed 2^53) come back whole; others are truncated.
    constexpr qint64 sentinel = std::numeric_limits<qint64>::min();
    const qint64 exact = v.toInteger(sentinel);
    if (exact != sentinel)
        return exact;
    const double d = std::trunc(v.toDouble());
    if (!(d >= -9.2233720368547758e18 && d < 9.2233720368547758e18))
        fail(key, "a number in range");
    return qint64(d);
}

QJsonObject requireObject(const QJsonObject& json, const QString& key)
{
    const QJsonValue v = present(json, key, "an object");
    if (!v.isObject())
        fail(key, "an object");
    return v.toObject();
}
} // namespace mountjson
