#include "ui/view/components/menu_colors.h"

#include "ui/view/theme_notifier.h"

#include <QMenu>

using namespace Qt::StringLiterals;

MenuColors menuColors()
{
    // The application palette's roles do not do here: in the dark theme its button text (which icons
    // and some styles take) is the dark on-surface grey, next to unreadable on a dark menu.
    if (currentTheme().isDark())
        return {QColor(0x2B, 0x2B, 0x2B), QColor(0xEC, 0xEC, 0xEC), QColor(0xA0, 0xA0, 0xA0), QColor(0x42, 0x42, 0x42),
                QColor(0xFF, 0xFF, 0xFF)};
    return {QColor(0xFF, 0xFF, 0xFF), QColor(0x21, 0x21, 0x21), QColor(0x6E, 0x6E, 0x6E), QColor(0xE0, 0xE0, 0xE0),
            QColor(0x21, 0x21, 0x21)};
}

void applyMenuLook(QMenu* menu, const QString& itemPadding)
{
    const MenuColors c = menuColors();
    const QString padding = itemPadding.isEmpty() ? QString() : u"padding: %1;"_s.arg(itemPadding);
    menu->setStyleSheet(u"QMenu { background-color: %1; color: %2; border: 1px solid %3; }"
                        "QMenu::item { background-color: transparent; color: %2; %4 }"
                        "QMenu::item:selected { background-color: %5; color: %6; }"
                        "QMenu::item:disabled { color: %7; }"
                        "QMenu::separator { height: 1px; background: %3; margin: 4px 0; }"_s.arg(
                            c.background.name(), c.text.name(), c.hoverBackground.name(), padding,
                            c.hoverBackground.name(), c.hoverText.name(), c.disabledText.name()));
}
