#include "core/json/json_fields.h"

#include <cmath>
#include <limits>

namespace JsonFields {
namespace {

constexpr qint64 kNotInteger = std::numeric_limits<qint64>::min();

QJsonValue present(const QJsonObject& json, QLatin1StringView key)
{
    const QJsonValue v = json.value(key);
    return v.isNull() ? QJsonValue(QJsonValue::Undefined) : v;
}

[[noreturn]] void wrongType(const QJsonValue& value, QLatin1StringView key, QLatin1StringView record,
                            const char* expected)
{
    throw JsonTypeError(
        QStringLiteral("%1.%2: expected %3, got %4").arg(record, key, QLatin1StringView(expected), typeName(value)));
}

[[noreturn]] void missing(QLatin1StringView key, QLatin1StringView record)
{
    throw JsonTypeError(QStringLiteral("%1.%2: required key is missing").arg(record, key));
}

} // namespace

QString typeName(const QJsonValue& value)
{
    switch (value.type()) {
    case QJsonValue::Null:
        return QStringLiteral("null");
    case QJsonValue::Bool:
        return QStringLiteral("a boolean");
    case QJsonValue::Double:
        return QStringLiteral("a number");
    case QJsonValue::String:
        return QStringLiteral("a text");
    case QJsonValue::Array:
        return QStringLiteral("a list");
    case QJsonValue::Object:
        return QStringLiteral("an object");
    case QJsonValue::Undefined:
        break;
    }
    return QStringLiteral("nothing");
}

qint64 truncateToInteger(const QJsonValue& number)
{
    // Qt stores every JSON integer that fits 64 bits exactly; toInteger() answers only for those.
    const qint64 exact = number.toInteger(kNotInteger);
    if (exact != kNotInteger)
        return exact;
    const double d = std::trunc(number.toDouble());
    if (d >= 9223372036854775807.0)
        return std::numeric_limits<qint64>::max();
    if (d <= -9223372036854775808.0)
        return std::numeric_limits<qint64>::min();
    return static_cast<qint64>(d);
}

namespace {

// What a read of one type takes: the JSON type, its name in errors, and how the value is made.
template <typename T> struct Kind {
    bool (QJsonValue::*is)() const;
    const char* expected;
    T (*convert)(const QJsonValue&);
};
constexpr Kind<qint64> kInt{&QJsonValue::isDouble, "a number", truncateToInteger};
constexpr Kind<double> kReal{&QJsonValue::isDouble, "a number", [](const QJsonValue& v) { return v.toDouble(); }};
constexpr Kind<QString> kString{&QJsonValue::isString, "a text", [](const QJsonValue& v) { return v.toString(); }};
constexpr Kind<bool> kBool{&QJsonValue::isBool, "a boolean", [](const QJsonValue& v) { return v.toBool(); }};
constexpr Kind<QJsonObject> kObject{&QJsonValue::isObject, "an object",
                                    [](const QJsonValue& v) { return v.toObject(); }};
constexpr Kind<QJsonArray> kArray{&QJsonValue::isArray, "a list", [](const QJsonValue& v) { return v.toArray(); }};

// The one rule of every optional read: absent or null is absent, another type throws.
template <typename T>
std::optional<T> optional(const QJsonObject& json, QLatin1StringView key, QLatin1StringView record, const Kind<T>& kind)
{
    const QJsonValue v = present(json, key);
    if (v.isUndefined())
        return std::nullopt;
    if (!(v.*kind.is)())
        wrongType(v, key, record, kind.expected);
    return kind.convert(v);
}

// And of every required one: absent or null throws too.
template <typename T>
T required(const QJsonObject& json, QLatin1StringView key, QLatin1StringView record, const Kind<T>& kind)
{
    std::optional<T> value = optional(json, key, record, kind);
    if (!value)
        missing(key, record);
    return *std::move(value);
}

} // namespace

std::optional<qint64> optInt(const QJsonObject& json, QLatin1StringView key, QLatin1StringView record)
{
    return optional(json, key, record, kInt);
}

qint64 requireInt(const QJsonObject& json, QLatin1StringView key, QLatin1StringView record)
{
    return required(json, key, record, kInt);
}

qint64 wholeInt(const QJsonValue& value, const QString& what)
{
    const qint64 exact = value.isDouble() ? value.toInteger(kNotInteger) : kNotInteger;
    if (exact == kNotInteger && !(value.isDouble() && value.toDouble() == -9223372036854775808.0))
        throw JsonTypeError(QStringLiteral("%1: expected an integer, got %2")
                                .arg(what, value.isDouble() ? QString::number(value.toDouble()) : typeName(value)));
    return exact;
}

std::optional<qint64> optWholeInt(const QJsonObject& json, QLatin1StringView key, QLatin1StringView record)
{
    const QJsonValue v = present(json, key);
    if (v.isUndefined())
        return std::nullopt;
    return wholeInt(v, QStringLiteral("%1.%2").arg(record, key));
}

std::optional<double> optReal(const QJsonObject& json, QLatin1StringView key, QLatin1StringView record)
{
    return optional(json, key, record, kReal);
}

std::optional<QString> optString(const QJsonObject& json, QLatin1StringView key, QLatin1StringView record)
{
    return optional(json, key, record, kString);
}

QString requireString(const QJsonObject& json, QLatin1StringView key, QLatin1StringView record)
{
    return required(json, key, record, kString);
}

std::optional<bool> optBool(const QJsonObject& json, QLatin1StringView key, QLatin1StringView record)
{
    return optional(json, key, record, kBool);
}

bool requireBool(const QJsonObject& json, QLatin1StringView key, QLatin1StringView record)
{
    return required(json, key, record, kBool);
}

std::optional<QJsonObject> optObject(const QJsonObject& json, QLatin1StringView key, QLatin1StringView record)
{
    return optional(json, key, record, kObject);
}

QJsonObject requireObject(const QJsonObject& json, QLatin1StringView key, QLatin1StringView record)
{
    return required(json, key, record, kObject);
}

std::optional<QJsonArray> optArray(const QJsonObject& json, QLatin1StringView key, QLatin1StringView record)
{
    return optional(json, key, record, kArray);
}

} // namespace JsonFields
