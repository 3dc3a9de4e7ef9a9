#include "core/model/sync_items_info.h"

#include <stdexcept>

SyncItemsInfo& SyncItemsInfo::instance()
{
    static SyncItemsInfo info;
    return info;
}

void SyncItemsInfo::setSyncInfo(int panelIndex, const QString& remote, const QString& path)
{
    if (panelIndex < 0 || panelIndex >= kPanelCount)
        throw std::out_of_range("Index out of range");
    panels[panelIndex] = SyncInfo{remote, path};
    if (localRoots.contains(remote)) {
        localLocation.remote = remote;
        localLocation.path = path;
    }
}

int SyncItemsInfo::otherPanelIndex(int panelIndex) const
{
    const int count = viewCount > 0 ? viewCount : 1;
    int other = (panelIndex + 1) % count;
    if (count == 3 && panels[other].remote.isEmpty())
        other = (panelIndex + 2) % count;
    return other;
}
