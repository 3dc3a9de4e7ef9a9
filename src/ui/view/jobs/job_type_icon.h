#pragma once

#include "ui/util/icons.h"

#include <QColor>
#include <QIcon>
#include <QString>

// Glyphs of the icon font that only the jobs area draws (the font's names in the comments).
namespace JobsGlyph {
inline constexpr MaterialIcon addCircleOutline = MaterialIcon(0xe148);       // add_circle_outline
inline constexpr MaterialIcon removeCircleOutline = MaterialIcon(0xe15d);    // remove_circle_outline
inline constexpr MaterialIcon driveFileMove = MaterialIcon(0xe675);          // drive_file_move
inline constexpr MaterialIcon driveFileRenameOutline = MaterialIcon(0xe9a2); // drive_file_rename_outline
} // namespace JobsGlyph

// The picture of a job's kind in the jobs tables, chosen by the kind's label ("Copy", "Move", "Download",
// "Delete", "Sync", "Upload", "Rename"); any other label gets the copy picture. Each kind has a glyph of
// the icon font and a colour of its own that reads on light and dark rows alike.
MaterialIcon jobTypeGlyph(const QString& jobTypeName);
QColor jobTypeColor(const QString& jobTypeName);
QIcon getImageForJobType(const QString& jobTypeName);
