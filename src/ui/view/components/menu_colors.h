#pragma once

#include <QColor>
#include <QString>

class QMenu;

// The look of the program's pop-up menus in the current theme, set when a menu is built: the theme's
// own background behind the entries, and text (also of disabled and hovered entries) and icons that
// stand out from it at least 4.5:1, in the dark theme as in the light one. `itemPadding` is the
// entries' padding in style sheet form ("14px 24px 14px 12px"); empty keeps the style's own.
void applyMenuLook(QMenu* menu, const QString& itemPadding = QString());

// The colours of the menu's texts; icons of menu entries are drawn in the text colour.
struct MenuColors {
    QColor background;
    QColor text;
    QColor disabledText;
    QColor hoverBackground;
    QColor hoverText;
};
MenuColors menuColors();
