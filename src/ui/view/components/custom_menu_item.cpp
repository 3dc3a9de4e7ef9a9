#include "ui/view/components/custom_menu_item.h"

#include "ui/view/theme_notifier.h"

#include <QMouseEvent>
#include <QPainter>

#include <algorithm>

namespace {
constexpr double kReadable = 4.5;

// A light title's colour on `background`: itself where it reads, else the nearest lighter shade that
// does; where none does, itself (it then takes an outline).
QColor lightGlyphOn(const QColor& glyph, const QColor& background)
{
    if (contrastRatio(glyph, background) >= kReadable)
        return glyph;
    const QColor hsl = glyph.toHsl();
    for (int step = 1; step <= 100; ++step) {
        const float l = std::clamp(hsl.lightnessF() + 0.01f * float(step), 0.f, 1.f);
        const QColor shade = QColor::fromHslF(hsl.hslHueF(), hsl.hslSaturationF(), l, glyph.alphaF());
        if (contrastRatio(shade, background) >= kReadable)
            return shade.toRgb();
        if (l == 1.f)
            break;
    }
    return glyph;
}
} // namespace

CustomMenuItem::CustomMenuItem(const QString& title, bool selected, std::function<void()> onTap, int width,
                               QWidget* parent)
    : QWidget(parent), _title(title), _selected(selected), _onTap(std::move(onTap))
{
    setFixedWidth(width);
    setCursor(Qt::PointingHandCursor);
    setAttribute(Qt::WA_Hover);
    watchTheme(this, [this](const AppTheme& t) {
        setFont(t.font(12, QFont::Bold));
        update();
    });
}

void CustomMenuItem::setTitle(const QString& title)
{
    _title = title;
    update();
}

void CustomMenuItem::setSelected(bool selected)
{
    _selected = selected;
    _hovered = false; // a rebuild starts with the pointer flag cleared
    update();
}

QColor CustomMenuItem::fillColor() const
{
    const AppTheme& t = currentTheme();
    if (_selected)
        return t.surface;
    if (_hovered) {
        QColor c = t.surface;
        c.setAlphaF(0.2f);
        return c;
    }
    return t.primary;
}

QColor CustomMenuItem::textColor() const
{
    const AppTheme& t = currentTheme();
    // A selected tab's title stands on the surface in a readable shade of the primary colour; the others
    // are in the on-primary colour (white where the light grey falls short), outlined where the bar is
    // too light for it alone (outline()).
    if (_selected)
        return readableOn(t.primary, t.surface);
    return lightGlyphOn(t.onPrimary, paintedOver(t.primary, fillColor()));
}

std::optional<QColor> CustomMenuItem::outline() const
{
    if (_selected)
        return std::nullopt;
    // The hover fill is translucent: the title stands on it as seen over the bar's primary colour.
    const AppTheme& t = currentTheme();
    const QColor under = paintedOver(t.primary, fillColor());
    return outlineFor(lightGlyphOn(t.onPrimary, under), under);
}

QSize CustomMenuItem::sizeHint() const
{
    return QSize(width(), fontMetrics().height() + 3 + 10);
}

void CustomMenuItem::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), currentTheme().primary); // the bar behind a translucent hover fill
    p.fillRect(rect(), fillColor());
    p.setFont(font());
    const QRect textRect = rect().adjusted(2, 3, -2, 0);
    const QString shown = fontMetrics().elidedText(_title, Qt::ElideRight, textRect.width() - 2);
    paintOutlined(&p, textColor(), outline(), [&](QPainter* on, const QColor& colour) {
        on->setPen(colour);
        on->drawText(textRect, Qt::AlignCenter | Qt::TextSingleLine, shown);
    });
}

void CustomMenuItem::enterEvent(QEnterEvent*)
{
    _hovered = true;
    update();
}

void CustomMenuItem::leaveEvent(QEvent*)
{
    _hovered = false;
    update();
}

void CustomMenuItem::mousePressEvent(QMouseEvent* event)
{
    event->accept();
}

void CustomMenuItem::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton || !rect().contains(event->position().toPoint()))
        return;
    if (_onTap)
        _onTap();
    Q_EMIT tapped();
}
