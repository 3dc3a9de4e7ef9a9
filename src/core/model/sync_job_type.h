#pragma once

#include <QtGlobal>

// The type of a saved sync job as the job table stores it (Job::type): the numbers are on disk, so they
// never change. Here rather than in db/ because a sync job's settings tell their own type.
namespace SyncJobType {
inline constexpr qint64 kSync = 7;
inline constexpr qint64 kBisync = 8;
} // namespace SyncJobType
