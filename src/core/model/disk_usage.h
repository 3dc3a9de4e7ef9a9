#pragma once

#include <QJsonObject>
#include <QMap>
#include <QString>

// The reply of core/du for one local directory ("Free", "Total", ... in info). rclone 1.60 has no
// core/du; the drive list asks it only of newer instances.
struct DiskUsage {
    QString dir;
    QMap<QString, qint64> info;

    // Throws JsonTypeError when "dir" or "info" is missing or an info value is not an integer.
    static DiskUsage fromJson(const QJsonObject& json);
    QJsonObject toJson() const;
    QString toString() const;

    bool operator==(const DiskUsage&) const = default;
};

size_t qHash(const DiskUsage& usage, size_t seed = 0);
