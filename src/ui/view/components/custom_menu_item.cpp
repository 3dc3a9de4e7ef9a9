#include "ui/view/components/custom_menu_item.h"

#include "ui/view/theme_notifier.h"

#include <QMouseEvent>
#include <QPainter>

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
    // The hover fill is translucent: the title stands on it as seen over the bar's primary colour.
    return readableOn(_selected ? t.primary : t.onPrimary, paintedOver(t.primary, fillColor()));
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
    p.setPen(textColor());
    p.setFont(font());
    const QRect textRect = rect().adjusted(2, 3, -2, 0);
    p.drawText(textRect, Qt::AlignCenter | Qt::TextSingleLine,
               fontMetrics().elidedText(_title, Qt::ElideRight, textRect.width()));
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
