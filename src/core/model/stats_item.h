#pragma once

#include "core/model/transferring_item.h"

#include <QByteArrayView>
#include <QJsonObject>
#include <QList>
#include <QString>

#include <optional>

// The reply of core/stats for one job group. Every field may be absent: a StatsItem with none set is
// valid and is what a failed statistics query gives.
struct StatsItem {
    std::optional<qint64> bytes;
    std::optional<qint64> checks;
    std::optional<qint64> deletedDirs;
    std::optional<qint64> deletes;
    std::optional<double> elapsedTime; // seconds
    std::optional<qint64> errors;
    std::optional<qint64> eta; // seconds left; rclone sends null when it has no estimate
    std::optional<bool> fatalError;
    std::optional<QString> lastError; // the latest error rclone counted for the group
    std::optional<qint64> renames;
    std::optional<bool> retryError;
    std::optional<qint64> serverSideCopies;
    std::optional<qint64> serverSideCopyBytes;
    std::optional<qint64> serverSideMoveBytes;
    std::optional<qint64> serverSideMoves;
    std::optional<double> speed; // bytes per second
    std::optional<qint64> totalBytes;
    std::optional<qint64> totalChecks;
    std::optional<qint64> totalTransfers;
    std::optional<double> transferTime;                  // seconds
    std::optional<QList<TransferringItem>> transferring; // in reply order
    std::optional<qint64> transfers;

    // Throws JsonTypeError on a value of another type, a transferring element included.
    static StatsItem fromJson(const QJsonObject& json);
    // The reply's text read directly (core/json/json_scanner.h), the same record as fromJson of its decoded
    // object; nothing when the text is anything but plain, which the general decoder then decides.
    static std::optional<StatsItem> scan(QByteArrayView text);
    QJsonObject toJson() const;
    QString toString() const;

    bool operator==(const StatsItem&) const = default;
};

size_t qHash(const StatsItem& stats, size_t seed = 0);
