#include "ui/view/main_page/pane_divider.h"

#include <QPainter>

PaneDivider::PaneDivider(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("paneDivider"));
    setFixedWidth(2 * kGap + 1);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);
}

void PaneDivider::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(QRect(kGap, 0, 1, height()), QColor::fromRgba(kLineColor));
}
