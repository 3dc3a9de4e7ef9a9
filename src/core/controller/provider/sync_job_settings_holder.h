#pragma once

#include "core/controller/provider/state_holder.h"
#include "core/model/sync_job_settings.h"

// The job editor's settings, shared by its pages: each page reads them on changed() and writes a
// changed copy back.
using SyncJobSettingsHolder = StateHolder<SyncJobSettings>;

// Applies `change` to a copy of the settings and stores it when it differs (notifying the pages).
template <typename Change> void editSyncJobSettings(SyncJobSettingsHolder& holder, Change&& change)
{
    SyncJobSettings s = holder.value();
    change(s);
    holder.setIfChanged(std::move(s));
}
