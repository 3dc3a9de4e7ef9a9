#pragma once

#include <QByteArrayView>
#include <QJsonObject>
#include <QList>
#include <QString>

#include <optional>

// One finished transfer of a core/transferred reply (rclone keeps the last 100).
struct TransferredItem {
    std::optional<QString> error;
    std::optional<QString> name;
    std::optional<qint64> size;
    std::optional<qint64> bytes;
    std::optional<bool> checked;
    std::optional<QString> startedAt;   // ISO-8601 text, key "started_at"
    std::optional<QString> completedAt; // ISO-8601 text, key "completed_at"
    std::optional<QString> group;

    // Throws JsonTypeError on a value of another type.
    static TransferredItem fromJson(const QJsonObject& json);
    // The items of a core/transferred reply's text read directly (core/json/json_scanner.h), the same as
    // fromJson of each object of its "transferred" list; nothing when the text is anything but plain,
    // which the general decoder then decides.
    static std::optional<QList<TransferredItem>> scanList(QByteArrayView text);
    QJsonObject toJson() const;
    QString toString() const;

    // How long the transfer took as hours:minutes:seconds, each at least two digits, hours not wrapped
    // (61 hours give 61:00:00). Empty when either time is absent or not a date-time, or the completion
    // lies before the start.
    QString getTransferTime() const;

    bool operator==(const TransferredItem&) const = default;
};

size_t qHash(const TransferredItem& item, size_t seed = 0);

// Microseconds since the epoch of an ISO-8601 date-time; rclone writes up to nine fractional digits,
// which Qt alone would cut to milliseconds.
std::optional<qint64> isoDateTimeToMicros(const QString& text);
