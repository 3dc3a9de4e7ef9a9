#pragma once

#include "core/db/job.h"

#include <QCoroTask>
#include <QList>
#include <QString>

#include <optional>

struct SyncJobSettings;

// Where a job's location really points. One folder can go by several names: a local folder, a
// local-type remote (whose paths without a leading slash are below rclone's working folder), an alias
// of either, an alias of an alias. A sync between two names of nested folders copies a folder into
// itself or deletes what it copies, so the overlap checks compare what the names resolve to in the
// remotes' configuration of the selected rclone, besides the names themselves.
class LocationResolver {
public:
    // A resolved location: `storage` is empty for the file system of rclone's machine and otherwise the
    // remote that holds the files after every alias; `path` is absolute on that storage, with a leading
    // slash and no trailing one ("/" for its root).
    struct Resolved {
        QString storage;
        QString path;
        bool operator==(const Resolved&) const = default;
    };

    // The location of a job's remote and path (a local root or a configured remote); none when rclone's
    // configuration of a remote on the way could not be read.
    static QCoro::Task<std::optional<Resolved>> resolve(QString remote, QString path);

    // Whether the two locations lie inside one another or are the same, by their names or by where they
    // resolve to.
    static QCoro::Task<bool> overlap(QString remote1, QString path1, QString remote2, QString path2);
    static bool overlap(const Resolved& a, const Resolved& b, bool caseInsensitive);

    // The first destination of the editor's job (its target, then its extra destinations) that overlaps
    // its source, as "remote:path"; none when all lie apart.
    static QCoro::Task<std::optional<QString>> overlappingDestination(SyncJobSettings settings);
    // The same for stored rows: the job's own destination, then each child's.
    static QCoro::Task<std::optional<QString>> overlappingDestination(std::optional<Job> job, QList<Job> children);
};
