#pragma once

#include "core/base/global.h"
#include "ui/util/text_theme.h"

#include <QColor>
#include <QFont>
#include <QLocale>
#include <QPalette>
#include <QString>

#include <functional>
#include <optional>

class QPainter;

// One of the two themes of a window: the colour roles every view of the program paints with.
struct AppTheme {
    Global::Brightness brightness = Global::Brightness::light;
    QColor primary;
    QColor onPrimary;
    QColor secondary;
    QColor onSecondary;
    QColor error;
    QColor onError;
    QColor surface;
    QColor onSurface;
    QColor onSecondaryFixed;
    QColor background;
    QColor onBackground;
    QColor badgeBackground;
    QColor badgeText;
    QColor divider;
    QString fontFamily;
    TextTheme textTheme;

    bool isDark() const { return brightness == Global::Brightness::dark; }
    // A font of the theme's family at a size in logical pixels (the sizes the views are specified in).
    QFont font(qreal pointSize, int weight = QFont::Normal) const;
    // The palette standard widgets take on the window's surface: text that sits on the surface in the
    // on-secondary colour, fields on the background colour, selection in the primary colour.
    QPalette palette() const;
    // The palette inside a dialog body box (on-primary fill): dark text in both brightnesses.
    QPalette bodyPalette() const;

    bool operator==(const AppTheme&) const = default;
};

// WCAG's contrast ratio of two opaque colours: 1 for the same colour, 21 for black on white.
double contrastRatio(const QColor& a, const QColor& b);

// `text` as it is drawn on `background`: itself where it stands out at least as far as readable text must
// (4.5:1), otherwise the nearest shade of it (same hue, lighter or darker) that does. Some colour roles
// (a light primary with on-primary white, a primary or red text on a white box) fall short of that.
QColor readableOn(const QColor& text, const QColor& background);

// The outline a glyph (text or icon) drawn in `glyph` on `background` takes so that a person finds it:
// none where the glyph stands out as far as readable text must (4.5:1) by itself; otherwise a shade of
// the background's own hue, away from the glyph, that stands out that far from the background. White on
// a light primary keeps its colour and reads by its edge.
std::optional<QColor> outlineFor(const QColor& glyph, const QColor& background);

// Paints what `draw` paints in a colour, first in `outline` one pixel around (when there is one), then
// in `colour` on top.
void paintOutlined(QPainter* painter, const QColor& colour, const std::optional<QColor>& outline,
                   const std::function<void(QPainter*, const QColor&)>& draw);

// What the translucent `over` shows as, painted on the opaque `under`: the colour a text or icon really
// stands on where a hover or press fill lies under it.
QColor paintedOver(const QColor& under, const QColor& over);

// The theme of a theme colour (ARGB; an unknown colour gives blue's scheme), a brightness and a locale.
AppTheme createTheme(QRgb themeColor, Global::Brightness brightness, const QLocale& locale);
