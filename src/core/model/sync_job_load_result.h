#pragma once

#include "core/model/sync_job_settings.h"

#include <QString>
#include <QStringList>

// What loading a stored job into the editor gave.
struct SyncJobLoadResult {
    // The stored job was taken over; the editor redraws with `settings`.
    bool loaded = false;
    SyncJobSettings settings;
    // Why the job could not be loaded (no job, or a configuration that cannot be read). The editor shows
    // it: saving over such a job would replace its options and filters with the editor's defaults.
    QString error;
    // What of a loaded job could not be taken over (an extra destination whose row is gone, a list of
    // destinations that cannot be read). Saving drops it for good, so the editor shows these too.
    QStringList problems;
};
