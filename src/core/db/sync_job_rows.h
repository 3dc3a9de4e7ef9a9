#pragma once

#include "core/db/job.h"

#include <QList>

// The rows of one sync job: the main row (main destination) and one child row per extra destination,
// in destination order.
struct SyncJobRows {
    Job main;
    QList<Job> children;
};
