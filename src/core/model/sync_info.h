#pragma once

#include <QString>

// One explorer location: a remote name or local root (C:/, /) and a path inside it.
struct SyncInfo {
    QString remote;
    QString path;

    bool operator==(const SyncInfo&) const = default;
};
