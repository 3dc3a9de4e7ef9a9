#pragma once

#include "core/json/json_type_error.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>

#include <optional>

// Typed reads of rc reply fields under one rule set: an absent key and JSON null are alike (absent);
// a value of another JSON type, or a missing required key, throws JsonTypeError naming record and key.
namespace JsonFields {

// Any JSON number as a 64-bit integer, the fraction dropped toward zero (12.7 gives 12). Integers that
// Qt keeps exactly (all that fit 64 bits, beyond 2^53 too) stay exact; larger ones saturate.
qint64 truncateToInteger(const QJsonValue& number);

// Integer from any number (fraction dropped).
std::optional<qint64> optInt(const QJsonObject& json, QLatin1StringView key, QLatin1StringView record);
qint64 requireInt(const QJsonObject& json, QLatin1StringView key, QLatin1StringView record);
// A number that must be whole (1.5 fails).
std::optional<qint64> optWholeInt(const QJsonObject& json, QLatin1StringView key, QLatin1StringView record);
qint64 wholeInt(const QJsonValue& value, const QString& what);

std::optional<double> optReal(const QJsonObject& json, QLatin1StringView key, QLatin1StringView record);

std::optional<QString> optString(const QJsonObject& json, QLatin1StringView key, QLatin1StringView record);
QString requireString(const QJsonObject& json, QLatin1StringView key, QLatin1StringView record);

std::optional<bool> optBool(const QJsonObject& json, QLatin1StringView key, QLatin1StringView record);
bool requireBool(const QJsonObject& json, QLatin1StringView key, QLatin1StringView record);

std::optional<QJsonObject> optObject(const QJsonObject& json, QLatin1StringView key, QLatin1StringView record);
QJsonObject requireObject(const QJsonObject& json, QLatin1StringView key, QLatin1StringView record);
std::optional<QJsonArray> optArray(const QJsonObject& json, QLatin1StringView key, QLatin1StringView record);

// The JSON type's name as error messages give it.
QString typeName(const QJsonValue& value);

// An absent value written as JSON null.
template <typename T> QJsonValue orNull(const std::optional<T>& value)
{
    return value ? QJsonValue(*value) : QJsonValue(QJsonValue::Null);
}

} // namespace JsonFields
