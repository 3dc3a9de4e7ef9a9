#pragma once

#include <QString>
#include <QStringList>

#include <optional>

// The options of a one-way or bidirectional sync run, each named after the rc or command-line option
// it fills.
struct SyncOptions {
    int Transfers = 4;
    int Checkers = 8;
    int MultiThreadStreams = 4;
    int Retries = 3;
    bool CheckSum = false;
    std::optional<QString> MaxDepth; // a whole number as text; sent to rclone as a JSON integer
    std::optional<QString> MaxAge;   // rclone's duration text, sent unchanged ("1d")
    std::optional<QString> MaxSize;  // megabytes; "M" is appended
    QStringList ExcludeRule;
    bool createEmptySrcDirs = false;
    // Bidirectional sync only.
    bool resync = false;
    bool force = false;
    // The most a run may delete on either side, in percent of that side's files, before rclone stops it
    // ("Safety abort: too many deletes"); force lifts the limit. rclone's own command-line default.
    int maxDelete = kDefaultMaxDelete;
    static constexpr int kDefaultMaxDelete = 50;

    bool operator==(const SyncOptions&) const = default;
};
