#pragma once

#include "core/model/sync_info.h"

#include <QStringList>

#include <array>

// Where the explorer panels currently stand, for the dialogs that prefill their locations from them
// (job editor, comparison, mount dialog, remote folder picker) and for makeFsString's local roots.
class SyncItemsInfo {
public:
    static constexpr int kPanelCount = 3;

    // The one record of the process, made on first use.
    static SyncItemsInfo& instance();

    // Replaces the panel's slot, and the local location too when `remote` is a local root. Throws
    // std::out_of_range("Index out of range") for a panel outside 0..2, changing nothing.
    void setSyncInfo(int panelIndex, const QString& remote, const QString& path);

    int viewCount = 2;                        // the number of explorer panes shown
    std::array<SyncInfo, kPanelCount> panels; // the location last selected in each panel
    QStringList localRoots;                   // "/" here; drive roots and mount points elsewhere
    SyncInfo localLocation;                   // the last location that lay on a local root

    // The panel the dialogs take as the other side of `panelIndex`: the next one in turn, skipping an
    // empty third slot when three panes are shown.
    int otherPanelIndex(int panelIndex) const;

    // A fresh record, for tests and for code that must not touch the process's one.
    SyncItemsInfo() = default;
};
