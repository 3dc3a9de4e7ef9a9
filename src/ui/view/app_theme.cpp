#include "ui/view/app_theme.h"

#include "ui/util/font_util.h"
#include "ui/view/theme_color_scheme.h"

#include <QPainter>

#include <algorithm>
#include <cmath>

namespace {
constexpr QRgb kRedAccent = 0xFFFF5252;
constexpr QRgb kDivider = 0xFFBDBDBD;
constexpr double kReadableContrast = 4.5;
// An outline is thin and its edge antialiased: it aims a little beyond what text needs.
constexpr double kOutlineContrast = 5.0;

double luminance(const QColor& c)
{
    const auto channel = [](double v) { return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
    return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) + 0.0722 * channel(c.blueF());
}
} // namespace

double contrastRatio(const QColor& a, const QColor& b)
{
    const double la = luminance(a), lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

QColor readableOn(const QColor& text, const QColor& background)
{
    if (contrastRatio(text, background) >= kReadableContrast)
        return text;
    // Away from the background first: a light text gets lighter, a dark one darker; where that end is
    // reached before the contrast is, the other way.
    const bool lighterFirst = luminance(text) > luminance(background);
    for (const bool lighter : {lighterFirst, !lighterFirst}) {
        const QColor hsl = text.toHsl();
        for (int step = 1; step <= 100; ++step) {
            const float l = std::clamp(hsl.lightnessF() + (lighter ? 0.01f : -0.01f) * float(step), 0.f, 1.f);
            const QColor shade = QColor::fromHslF(hsl.hslHueF(), hsl.hslSaturationF(), l, text.alphaF());
            if (contrastRatio(shade, background) >= kReadableContrast)
                return shade.toRgb();
            if (l == 0.f || l == 1.f)
                break;
        }
    }
    return contrastRatio(Qt::black, background) >= contrastRatio(Qt::white, background) ? QColor(Qt::black)
                                                                                        : QColor(Qt::white);
}

std::optional<QColor> outlineFor(const QColor& glyph, const QColor& background)
{
    if (contrastRatio(glyph, background) >= kReadableContrast)
        return std::nullopt;
    const bool darker = luminance(glyph) >= luminance(background);
    const QColor hsl = background.toHsl();
    for (int step = 1; step <= 100; ++step) {
        const float l = std::clamp(hsl.lightnessF() + (darker ? -0.01f : 0.01f) * float(step), 0.f, 1.f);
        const QColor shade = QColor::fromHslF(hsl.hslHueF(), hsl.hslSaturationF(), l);
        if (contrastRatio(shade, background) >= kOutlineContrast)
            return shade.toRgb();
        if (l == 0.f || l == 1.f)
            break;
    }
    return darker ? QColor(Qt::black) : QColor(Qt::white);
}

void paintOutlined(QPainter* painter, const QColor& colour, const std::optional<QColor>& outline,
                   const std::function<void(QPainter*, const QColor&)>& draw)
{
    if (outline) {
        static constexpr QPoint kAround[] = {{-1, -1}, {0, -1}, {1, -1}, {-1, 0}, {1, 0}, {-1, 1}, {0, 1}, {1, 1}};
        for (const QPoint& by : kAround) {
            painter->save();
            painter->translate(by);
            draw(painter, *outline);
            painter->restore();
        }
    }
    draw(painter, colour);
}

QColor paintedOver(const QColor& under, const QColor& over)
{
    const float a = over.alphaF();
    return QColor::fromRgbF(under.redF() * (1 - a) + over.redF() * a, under.greenF() * (1 - a) + over.greenF() * a,
                            under.blueF() * (1 - a) + over.blueF() * a);
}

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
