#include "ui/view/components/custom_filled_button.h"

#include "ui/view/theme_notifier.h"

#include <QPainter>
#include <QStyleOptionButton>

CustomFilledButton::CustomFilledButton(const QString& text, std::function<void()> onPressed, QWidget* parent)
    : QPushButton(text, parent)
{
    setAttribute(Qt::WA_Hover);
    setCursor(Qt::PointingHandCursor);
    setOnPressed(std::move(onPressed));
    connect(this, &QPushButton::clicked, this, [this] {
        if (_onPressed)
            _onPressed();
    });
    watchTheme(this, [this](const AppTheme& t) {
        setFont(t.font(t.textTheme.bodyMedium, QFont::Medium));
        updateGeometry();
        update();
    });
}

void CustomFilledButton::setOnPressed(std::function<void()> onPressed)
{
    _onPressed = std::move(onPressed);
    setEnabled(static_cast<bool>(_onPressed));
}

void CustomFilledButton::setButtonStyle(std::optional<Style> style)
{
    _style = std::move(style);
    update();
}

CustomFilledButton::Style CustomFilledButton::effectiveStyle() const
{
    if (_style)
        return *_style;
    const AppTheme& t = currentTheme();
    QColor border = t.onSurface;
    border.setAlphaF(0.5f);
    return Style{t.onPrimary, t.primary, t.onSurface, t.surface, border, 10};
}

QSize CustomFilledButton::sizeHint() const
{
    const QFontMetrics fm(font());
    return QSize(qMax(64, fm.horizontalAdvance(text()) + 48), qMax(40, fm.height() + 16));
}

void CustomFilledButton::paintEvent(QPaintEvent*)
{
    const Style s = effectiveStyle();
    const bool hot = isEnabled() && (underMouse() || isDown());
    QColor fill = hot ? s.hoverFill : s.fill;
    QColor text = hot ? s.hoverText : s.text;
    if (!isEnabled()) {
        fill = currentTheme().onSurface;
        fill.setAlphaF(0.12f);
        text.setAlphaF(0.38f);
    }
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(s.border, 1));
    p.setBrush(fill);
    p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), s.radius, s.radius);
    if (hasFocus() && isEnabled()) {
        QColor ring = currentTheme().primary;
        p.setPen(QPen(ring, 2));
        p.setBrush(Qt::NoBrush);
        p.drawRoundedRect(QRectF(rect()).adjusted(1.5, 1.5, -1.5, -1.5), s.radius, s.radius);
    }
    p.setPen(text);
    p.setFont(font());
    p.drawText(rect().adjusted(12, 0, -12, 0), Qt::AlignCenter | Qt::TextSingleLine,
               fontMetrics().elidedText(this->text(), Qt::ElideRight, width() - 24));
}
