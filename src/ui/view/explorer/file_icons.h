#pragma once

#include "core/model/file_item.h"
#include "ui/util/icons.h"

#include <QColor>
#include <QIcon>

// The Material colours of the explorer's row icons.
inline const QColor kFolderIconColor{0xFB, 0xC0, 0x2D}; // yellow 700
inline const QColor kFileIconColor{0x9E, 0x9E, 0x9E};   // grey 500
inline constexpr int kDisplayIconSize = 24;             // the default icon size

// The glyph of a list row: arrows for the ".." and "." rows, a folder, or a glyph by the file's
// extension (compared exactly as written: "JPG" is not "jpg").
MaterialIcon getDisplayIconData(const FileItem& item);

// That glyph coloured: yellow for folders other than "." and "..", grey for everything else.
QIcon getDisplayIcon(const FileItem& item);
