#pragma once

#include <QColor>

#include <array>
#include <map>

// The fourteen colours of one theme colour: seven for the light theme, seven for the dark one.
struct ThemeColorScheme {
    QRgb lightPrimary;
    QRgb lightOnPrimary;
    QRgb lightSecondary;
    QRgb lightOnSecondary;
    QRgb lightSurface;
    QRgb lightOnSurface;
    QRgb lightAccent;
    QRgb darkPrimary;
    QRgb darkOnPrimary;
    QRgb darkSecondary;
    QRgb darkOnSecondary;
    QRgb darkSurface;
    QRgb darkOnSurface;
    QRgb darkAccent;

    bool operator==(const ThemeColorScheme&) const = default;
};

inline constexpr QRgb kBlueThemeColor = 0xFF2196F3;

// The seven theme colours the user can choose, by their ARGB value, in the order the settings offer them.
const std::map<QRgb, ThemeColorScheme>& themeColorSchemes();
// The theme colours in offering order (orange, blue, red, purple, cyan, green, yellow).
const std::array<QRgb, 7>& themeColorOrder();

// The scheme of a theme colour; any colour that is not one of the seven (a hand-edited store) gives blue's.
const ThemeColorScheme& themeColorSchemeFor(QRgb themeColor);
