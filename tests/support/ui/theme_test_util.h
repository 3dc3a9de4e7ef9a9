#pragma once

#include "ui/view/app_theme.h"
#include "ui/view/theme_notifier.h"

#include <QApplication>
#include <QLocale>

namespace vantyx::test {

// Puts the theme of that brightness and theme colour (blue unless given) in place, as the root object
// does: the theme holder and the application palette.
inline void useTheme(Global::Brightness brightness, QRgb themeColour = 0xFF2196F3)
{
    const AppTheme theme = createTheme(themeColour, brightness, QLocale());
    ThemeNotifier::instance().set(theme);
    QApplication::setPalette(theme.palette());
}

// The screenshot name for a brightness: the base followed by "-light" or "-dark".
inline QString themedName(const QString& base, Global::Brightness brightness)
{
    return base + (brightness == Global::Brightness::dark ? QStringLiteral("-dark") : QStringLiteral("-light"));
}

} // namespace vantyx::test
