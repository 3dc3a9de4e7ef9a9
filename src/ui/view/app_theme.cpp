#include "view/app_theme.h"

#include "model/theme_color_scheme.h"
#include "util/font_util.h"

namespace {
constexpr QRgb kRedAccent = 0xFFFF5252;
constexpr QRgb kDivider = 0xFFBDBDBD;
} // namespace

QFont AppTheme::font(qreal pointSize, int weight) const
{
    QFont f(fontFamily);
    f.setPixelSize(qMax(1, qRound(pointSize)));
    f.setWeight(static_cast<QFont::Weight>(weight));
    return f;
}

QPalette AppTheme::palette() const
{
    QPalette p;
    for (const auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        const bool disabled = group == QPalette::Disabled;
        auto faded = [&](QColor c) {
            if (disabled)
                c.setAlphaF(0.45f);
            return c;
        };
        p.setColor(group, QPalette::Window, surface);
        p.setColor(group, QPalette::WindowText, faded(onSecondary));
        p.setColor(group, QPalette::Base, background);
        p.setColor(group, QPalette::AlternateBase, surface);
        p.setColor(group, QPalette::Text, faded(onBackground));
        p.setColor(group, QPalette::PlaceholderText, faded(onSecondaryFixed));
        p.setColor(group, QPalette::Button, onPrimary);
        p.setColor(group, QPalette::ButtonText, faded(onSurface));
        p.setColor(group, QPalette::BrightText, error);
        p.setColor(group, QPalette::Highlight, primary);
        p.setColor(group, QPalette::HighlightedText, QColor(0xFFFFFFFF));
        p.setColor(group, QPalette::ToolTipBase, onSurface);
        p.setColor(group, QPalette::ToolTipText, QColor(0xFFFFFFFF));
        p.setColor(group, QPalette::Link, primary);
        p.setColor(group, QPalette::Light, onPrimary);
        p.setColor(group, QPalette::Midlight, onSecondaryFixed);
        p.setColor(group, QPalette::Mid, divider);
        p.setColor(group, QPalette::Dark, onSurface);
        p.setColor(group, QPalette::Shadow, QColor(0xFF000000));
    }
    return p;
}

QPalette AppTheme::bodyPalette() const
{
    QPalette p = palette();
    for (const auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        QColor text = onSurface;
        if (group == QPalette::Disabled)
            text.setAlphaF(0.45f);
        p.setColor(group, QPalette::Window, onPrimary);
        p.setColor(group, QPalette::WindowText, text);
        p.setColor(group, QPalette::Base, QColor(0xFFFFFFFF));
        p.setColor(group, QPalette::Text, group == QPalette::Disabled ? text : QColor(0xFF000000));
        p.setColor(group, QPalette::Button, onPrimary);
        p.setColor(group, QPalette::ButtonText, text);
    }
    return p;
}

AppTheme createTheme(QRgb themeColor, Global::Brightness brightness, const QLocale& locale)
{
    const ThemeColorScheme& s = themeColorSchemeFor(themeColor);
    AppTheme t;
    t.brightness = brightness;
    t.error = t.onError = QColor::fromRgba(kRedAccent);
    t.divider = QColor::fromRgba(kDivider);
    if (brightness == Global::Brightness::light) {
        t.primary = QColor::fromRgba(s.lightPrimary);
        t.onPrimary = QColor::fromRgba(s.lightOnPrimary);
        t.secondary = QColor::fromRgba(s.lightSecondary);
        t.onSecondary = QColor::fromRgba(s.lightOnSecondary);
        t.surface = QColor::fromRgba(s.lightSurface);
        t.onSurface = QColor::fromRgba(s.lightOnSurface);
        t.onSecondaryFixed = QColor::fromRgba(s.lightAccent);
        t.background = QColor::fromRgba(0xFFFFFFFF);
        t.onBackground = QColor::fromRgba(0xFF000000);
        t.badgeText = QColor::fromRgba(0xFFFFFFFF);
    } else {
        t.primary = QColor::fromRgba(s.darkPrimary);
        t.onPrimary = QColor::fromRgba(s.darkOnPrimary);
        t.secondary = QColor::fromRgba(s.darkSecondary);
        t.onSecondary = QColor::fromRgba(s.darkOnSecondary);
        t.surface = QColor::fromRgba(s.darkSurface);
        t.onSurface = QColor::fromRgba(s.darkOnSurface);
        t.onSecondaryFixed = QColor::fromRgba(s.darkAccent);
        t.background = QColor::fromRgba(0xFF121212);
        t.onBackground = QColor::fromRgba(0xFFFFFFFF);
        t.badgeText = QColor::fromRgba(0xFFECECEC);
    }
    t.badgeBackground = t.primary;
    t.fontFamily = getFontFamilyForLocale(locale);
    t.textTheme = getTextThemeForLocale(locale);
    return t;
}
