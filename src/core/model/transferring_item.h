#pragma once

#include <QJsonObject>
#include <QString>

#include <optional>

class JsonScanner;

// One file in transfer within a core/stats reply.
struct TransferringItem {
    std::optional<qint64> bytes;
    std::optional<qint64> eta;
    std::optional<QString> group;
    QString name;
    std::optional<qint64> percentage;
    qint64 size = 0;
    std::optional<double> speed;
    std::optional<double> speedAvg;
    bool isWaiting = false; // absent or null: false (rclone 1.60 never sends it)

    // Throws JsonTypeError on a missing "name" or "size" or a value of another type.
    static TransferringItem fromJson(const QJsonObject& json);
    // The object that comes next in the scanner, as fromJson reads it; nothing when the scanner gives up.
    static std::optional<TransferringItem> scan(JsonScanner& scanner);
    QJsonObject toJson() const;
    QString toString() const;

    bool operator==(const TransferringItem&) const = default;
};

size_t qHash(const TransferringItem& item, size_t seed = 0);
