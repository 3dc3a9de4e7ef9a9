#include "ui/view/main_page/app_icon.h"

#include <QApplication>
#include <QPainter>
#include <QPainterPath>

namespace {
QPixmap drawMark(int size)
{
    QPixmap pixmap(size, size);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    const qreal rim = qMax(1.0, size / 24.0);
    const QRectF box = QRectF(0, 0, size, size).adjusted(rim / 2, rim / 2, -rim / 2, -rim / 2);
    QPainterPath path;
    path.addRoundedRect(box, size * 0.22, size * 0.22);
    p.fillPath(path, QColor::fromRgba(0xFF1976D2));
    p.setPen(QPen(Qt::white, rim));
    p.drawPath(path);
    QFont font = QApplication::font();
    font.setBold(true);
    font.setPixelSize(qMax(1, int(size * 0.62)));
    p.setFont(font);
    p.drawText(QRectF(0, 0, size, size), Qt::AlignCenter, QStringLiteral("V"));
    return pixmap;
}
} // namespace

QIcon programIcon()
{
    // Kept to the end of the process: pixmaps must not outlive the application object's clean-up.
    static const QIcon* icon = [] {
        auto* i = new QIcon;
        for (int size : {16, 24, 32, 48, 64, 128, 256})
            i->addPixmap(drawMark(size));
        return i;
    }();
    return *icon;
}
