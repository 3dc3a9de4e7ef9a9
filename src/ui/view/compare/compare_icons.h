#pragma once

#include "core/compare/compare_item.h"

#include <QColor>
#include <QPixmap>

// The comparison's own pictures, drawn from the icon font and text so that they follow no outside
// image: the row and filter icons per row kind, and the text colour of each kind.
namespace compare_icons {

constexpr int kIconSize = 20;

// The row icon of a kind, or the filter's "hidden" look (grey) when `active` is false; a null pixmap
// for folder rows.
QPixmap typeIcon(FileComparisonType type, bool active = true);
QColor typeColor(FileComparisonType type);
// A glyph of the icon font (by code point) in a colour.
QPixmap glyph(char16_t codePoint, const QColor& color, int size = kIconSize);

inline const QColor kInactive = QColor(0xBD, 0xBD, 0xBD);

} // namespace compare_icons
