#pragma once

#include <QJsonObject>
#include <QString>

#include <optional>

// Typed reads of rclone's option blocks for the mount records; a missing key or a value of another
// type throws std::invalid_argument naming the key.
namespace mountjson {
bool requireBool(const QJsonObject& json, const QString& key);
std::optional<bool> optionalBool(const QJsonObject& json, const QString& key);
QString requireString(const QJsonObject& json, const QString& key);
// Any JSON number, its fraction dropped toward zero.
qint64 requireInteger(const QJsonObject& json, const QString& key);
QJsonObject requireObject(const QJsonObject& json, const QString& key);
} // namespace mountjson
