#pragma once

#include <QImage>
#include <QString>

#include <optional>

class RemoteItem;

// The pictures of the remote icons (model/remote_icon.h chooses the file): a tile in the icon's own
// colour with its initials, and a drive for local roots.
class RemoteIconPainter {
public:
    // The icon of that file at `size` logical pixels; made once per file and size.
    static QImage image(const QString& fileName, int size);
};

// The icon of the item at `size`; nothing for a type the program has no icon for, and callers show
// their own placeholder.
std::optional<QImage> getIconImage(const RemoteItem& item, int size);
