#pragma once

#include "core/model/connection_info.h"
#include "core/model/extra_destination.h"
#include "core/model/filter_tree.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

enum class SyncDirection { oneWay = 0, bidirectional = 1 };

// What the job editor edits: a sync job's locations, options and filters, with the values a new editor
// starts from. The four numbers are the texts of their fields, read as numbers only when the
// configuration document is built. A value type; the editor keeps it in a StateHolder that its pages
// share.
struct SyncJobSettings {
    static constexpr int kJobNameMaxLength = 80;

    QString jobName;
    QString sourceRemote; // a remote's name without ":", or a local root
    QString sourcePath;   // begins with "/"
    QString targetRemote;
    QString targetPath;
    QList<ExtraDestination> extraDestinations;
    SyncDirection syncDirection = SyncDirection::oneWay;
    bool createEmptyDir = true;

    QString transfers = QStringLiteral("4");
    QString multiThreadStreams = QStringLiteral("4");
    QString numEqualityCheckers = QStringLiteral("8");
    QString retries = QStringLiteral("3");
    bool resync = false; // bidirectional only, kept while one-way is chosen
    bool checkSum = false;
    bool force = false; // bidirectional only, kept while one-way is chosen

    QString maxSize; // megabytes
    bool maxSizeEnabled = false;
    QString maxAge; // "2y30d12h30m45s"
    bool maxAgeEnabled = false;
    QString maxDepth; // digits
    bool maxDepthEnabled = false;

    // The two lists of the document: refreshed from the tree when the document is built, filled from
    // the document when one is loaded (the tree is then brought in line by the loading of a job).
    QStringList customRules;
    QStringList tickedPatterns;
    FilterTree filterTree = FilterTree::initial();

    // The selected connection when the editor opened; its displayName goes into the job rows.
    std::optional<ConnectionInfo> currentConnection;

    bool isBidirectional() const { return syncDirection == SyncDirection::bidirectional; }
    // The job row's type: 7 one-way sync, 8 bidirectional sync.
    qint64 jobType() const;

    // The configuration document of these settings: the four number texts read as decimal integers, the
    // two lists refreshed from the tree, all 21 keys. Throws SyncJobConfigError, naming the field, when a
    // number text is not a whole number; nothing is changed then.
    QString buildConfigJson();
    // Takes over a stored document (absent: false, nothing changed). Keys it lacks take the values of a
    // new editor. Throws SyncJobConfigError for a document that cannot be read, changing nothing.
    bool loadConfigJson(const std::optional<QString>& configJson);

    // The advanced page's Restore Default: the four numbers 4, 4, 8, 3 and no checksum.
    void restoreAdvancedDefaults();

    // "Job_" and the local time, "Job_2024-05-01_09-30-00".
    static QString defaultJobName(const QDateTime& localTime);
    // The name as its field keeps it: letters a-z and A-Z, digits, "_", "-", ".", white space and
    // parentheses (the hint under the field names the dot); every other character dropped; at most 80
    // characters.
    static QString filterJobName(const QString& text);

    // Whether two locations on one remote (or local root) lie inside one another, or are the same.
    static bool locationsOverlap(const QString& remote1, const QString& path1, const QString& remote2,
                                 const QString& path2);
    // The first destination (the main one, then the extra ones) that overlaps the source, as
    // "remote:path"; none when all lie apart. A sync into its own source's folder deletes or copies the
    // source into itself.
    std::optional<QString> overlappingDestination() const;

    bool operator==(const SyncJobSettings&) const = default;
};
