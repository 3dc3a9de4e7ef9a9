#include "ui/view/components/progress_circle.h"

#include "ui/view/theme_notifier.h"

#include <QPainter>

ProgressCircle::ProgressCircle(int diameter, QWidget* parent) : QWidget(parent), _diameter(diameter)
{
    setObjectName(QStringLiteral("progressCircle"));
    setFixedSize(diameter, diameter);
    _timer.setInterval(16);
    connect(&_timer, &QTimer::timeout, this, [this] {
        _angle = (_angle + 6) % 360;
        update();
    });
}

void ProgressCircle::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const qreal pen = std::max(3.0, _diameter / 9.0);
    p.setPen(QPen(currentTheme().primary, pen, Qt::SolidLine, Qt::RoundCap));
    const QRectF box = QRectF(rect()).adjusted(pen / 2, pen / 2, -pen / 2, -pen / 2);
    p.drawArc(box, -_angle * 16, 270 * 16);
}

void ProgressCircle::showEvent(QShowEvent*)
{
    _timer.start();
}

void ProgressCircle::hideEvent(QHideEvent*)
{
    _timer.stop();
}
