#pragma once

#include <QString>

#include <optional>

// One further destination of a sync job, stored as a child row of the job.
struct ExtraDestination {
    QString remote;              // a remote's name without ":", or a local root
    QString path;                // begins with "/"
    std::optional<qint64> jobId; // the child row it was loaded from; none for one added in the editor

    bool operator==(const ExtraDestination&) const = default;
};
