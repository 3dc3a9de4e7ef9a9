#include "ui/view/main_page/title_bar_button.h"

#include "ui/view/app_theme.h"

#include <QPainter>
#include <QVariantAnimation>

TitleBarButton::TitleBarButton(MaterialIcon glyph, QWidget* parent)
    : QAbstractButton(parent), _glyph(glyph), _animation(new QVariantAnimation(this))
{
    setFixedSize(kWidth, kHeight);
    setFocusPolicy(Qt::NoFocus);
    setCursor(Qt::ArrowCursor);
    _animation->setDuration(kHighlightMs);
    connect(_animation, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
        _highlight = v.toReal();
        update();
    });
}

void TitleBarButton::setGlyph(MaterialIcon glyph)
{
    if (_glyph == glyph)
        return;
    _glyph = glyph;
    update();
}

void TitleBarButton::setForeground(const QColor& colour)
{
    if (_foreground == colour)
        return;
    _foreground = colour;
    update();
}

void TitleBarButton::setOutline(const std::optional<QColor>& outline)
{
    if (_outline == outline)
        return;
    _outline = outline;
    update();
}

void TitleBarButton::animateTo(qreal target)
{
    _animation->stop();
    _animation->setStartValue(_highlight);
    _animation->setEndValue(target);
    _animation->start();
}

void TitleBarButton::enterEvent(QEnterEvent* event)
{
    QAbstractButton::enterEvent(event);
    animateTo(1.0);
}

void TitleBarButton::leaveEvent(QEvent* event)
{
    QAbstractButton::leaveEvent(event);
    animateTo(0.0);
}

void TitleBarButton::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    if (_highlight > 0) {
        // The highlight moves the bar's colour away from what draws the glyph's edge, so that the glyph
        // stands out more under the pointer, not less: a white wash under a dark edge, a dark one under
        // a white glyph.
        const QColor edge = _outline.value_or(_foreground);
        QColor wash =
            contrastRatio(edge, Qt::white) > contrastRatio(edge, Qt::black) ? QColor(Qt::white) : QColor(Qt::black);
        wash.setAlphaF(0.22 * _highlight + (isDown() ? 0.1 : 0.0));
        p.fillRect(rect(), wash);
    }
    const QRect glyphRect((width() - kIconSize) / 2, (height() - kIconSize) / 2, kIconSize, kIconSize);
    paintOutlined(&p, _foreground, _outline,
                  [&](QPainter* on, const QColor& colour) { materialIcon(_glyph, colour).paint(on, glyphRect); });
}
