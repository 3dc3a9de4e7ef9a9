#include "ui/view/main_page/jobs_area_handle.h"

#include "ui/util/icons.h"

#include <QMouseEvent>
#include <QPainter>

JobsAreaHandle::JobsAreaHandle(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("jobsAreaHandle"));
    setFixedHeight(kHeight);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setCursor(Qt::SizeVerCursor);
}

void JobsAreaHandle::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    const QRect mark((width() - kMarkSize) / 2, (height() - kMarkSize) / 2, kMarkSize, kMarkSize);
    materialIcon(MaterialIcon::dragHandle, Qt::black).paint(&p, mark);
}

void JobsAreaHandle::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        QWidget::mousePressEvent(event);
        return;
    }
    _dragging = true;
    _lastY = event->globalPosition().y();
    event->accept();
}

void JobsAreaHandle::mouseMoveEvent(QMouseEvent* event)
{
    if (!_dragging)
        return;
    const qreal y = event->globalPosition().y();
    const qreal dy = y - _lastY;
    _lastY = y;
    if (dy != 0)
        Q_EMIT dragged(dy);
}

void JobsAreaHandle::mouseReleaseEvent(QMouseEvent* event)
{
    _dragging = false;
    QWidget::mouseReleaseEvent(event);
}
