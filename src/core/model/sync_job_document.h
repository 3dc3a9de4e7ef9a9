#pragma once

#include "core/model/sync_options.h"

#include <QString>
#include <QStringList>

#include <optional>
#include <stdexcept>

// A stored configuration that cannot be read (not a JSON object, a key of the wrong type) or settings
// that cannot be written into one (a number field that does not hold a whole number).
class SyncJobConfigError : public std::runtime_error {
public:
    explicit SyncJobConfigError(const QString& message) : std::runtime_error(message.toStdString()) {}
    QString message() const { return QString::fromStdString(what()); }
};

// Whose defaults fill the keys a stored document lacks: a run's and a dry run's differ from the
// editor's (and from each other) for createEmptyDir, multiThreadStreams and retries.
enum class SyncOptionsDefaults { run, dryRun };

// The configuration document of a sync job (the `configJson` column of its rows): every option of the
// job. Each key is absent until it is set or read; the editor always writes all 21.
struct SyncJobDocument {
    std::optional<QString> source;
    std::optional<QString> sourcePath;
    std::optional<QString> target;
    std::optional<QString> targetPath;
    std::optional<int> syncDirection; // 0 one-way sync, 1 bidirectional; only restores the editor's choice
    std::optional<bool> createEmptyDir;
    std::optional<int> transfers;
    std::optional<int> multiThreadStreams;
    std::optional<int> numEqualityCheckers;
    std::optional<bool> resyncEnabled;
    std::optional<bool> checkSumEnabled;
    std::optional<bool> forceSync;
    std::optional<int> retries;
    std::optional<QString> maxSize; // megabytes, as typed
    std::optional<bool> maxSizeEnabled;
    std::optional<QString> maxAge; // rclone's duration form, "2y30d12h30m45s"
    std::optional<bool> maxAgeEnabled;
    std::optional<QString> maxDepth; // digits
    std::optional<bool> maxDepthEnabled;
    std::optional<QStringList> excludeRules;        // the user rules, ticked or not; filters nothing
    std::optional<QStringList> excludeRulesEnabled; // the ticked patterns: what a run excludes

    // Reads a stored document. Absent keys and JSON null stay absent; unknown keys are ignored. Throws
    // SyncJobConfigError for a text that is not a JSON object and for a key of another type (a number
    // that is not a whole int, a list holding something other than texts, a direction other than 0/1):
    // guessing a value there could change what a sync deletes.
    static SyncJobDocument parse(const QString& configJson);
    // Whether rclone 1.60 and later take the age field's text ("30d", "12h", "1h30m", "100") and the
    // size field's (a number of megabytes). An empty text is neither; it limits nothing.
    static bool isValidMaxAge(const QString& text);
    static bool isValidMaxSize(const QString& text);

    // Compact JSON of the keys that are set, in the fixed order of the document.
    QString toJson() const;

    // What a run or dry run passes to rclone. Each key the document lacks takes the given defaults; a
    // size, age or depth limit counts only when its switch is on and its value is there. The exclude
    // rules are the ticked patterns, verbatim.
    SyncOptions toSyncOptions(SyncOptionsDefaults defaults) const;
    // The same straight from a stored text; throws as parse() does.
    static SyncOptions syncOptionsOf(const QString& configJson, SyncOptionsDefaults defaults);

    bool operator==(const SyncJobDocument&) const = default;
};
