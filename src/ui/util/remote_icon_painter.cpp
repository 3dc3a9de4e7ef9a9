#include "ui/util/remote_icon_painter.h"

#include "core/model/remote_item.h"

#include <QGuiApplication>
#include <QHash>
#include <QMutex>
#include <QPainter>

#include <utility>

using namespace Qt::StringLiterals;

namespace {

// A stable colour per icon (qHash is seeded per process).
QColor tileColour(const QString& base)
{
    quint32 h = 2166136261u;
    for (const QChar c : base)
        h = (h ^ c.unicode()) * 16777619u;
    return QColor::fromHsv(int(h % 360), 150, 190);
}

// "GoogleDrive" gives "GD", "S3" "S3", "1Fichier" "1F", "pCloud" "pC", "sugar" "Su".
QString initials(const QString& base)
{
    QString marks;
    for (const QChar c : base) {
        if (c.isUpper() || c.isDigit())
            marks += c;
    }
    if (marks.size() >= 2)
        return marks.left(2);
    const QString letters = QString(base).remove(u'_');
    return letters.left(1).toUpper() + letters.mid(1, 1);
}

QImage draw(const QString& fileName, int size)
{
    const qreal ratio = qGuiApp ? qGuiApp->devicePixelRatio() : 1.0;
    QImage image(QSize(size, size) * ratio, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(ratio);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    const QString base = QString(fileName).remove(u".png"_s);
    const QRectF tile(0.5, 0.5, size - 1.0, size - 1.0);
    if (fileName == u"local.png"_s) {
        // A drive: a body with a slot and a light.
        const QRectF body(size * 0.08, size * 0.28, size * 0.84, size * 0.44);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0x60, 0x7D, 0x8B));
        p.drawRoundedRect(body, size * 0.08, size * 0.08);
        p.setBrush(QColor(0xCF, 0xD8, 0xDC));
        p.drawRoundedRect(QRectF(body.left() + size * 0.1, body.center().y() - size * 0.03, size * 0.4, size * 0.06),
                          size * 0.03, size * 0.03);
        p.setBrush(QColor(0x8B, 0xC3, 0x4A));
        p.drawEllipse(QPointF(body.right() - size * 0.14, body.center().y()), size * 0.05, size * 0.05);
        return image;
    }
    p.setPen(Qt::NoPen);
    p.setBrush(tileColour(base));
    p.drawRoundedRect(tile, size * 0.2, size * 0.2);
    // Text needs the font database, which only a GUI application has.
    if (qGuiApp) {
        QFont font = p.font();
        font.setBold(true);
        font.setPixelSize(qMax(1, int(size * 0.42)));
        p.setFont(font);
        p.setPen(Qt::white);
        p.drawText(tile, Qt::AlignCenter, initials(base));
    }
    return image;
}

} // namespace

QImage RemoteIconPainter::image(const QString& fileName, int size)
{
    static QMutex mutex;
    static QHash<std::pair<QString, int>, QImage> made;
    const QMutexLocker lock(&mutex);
    const auto key = std::pair(fileName, size);
    if (const auto it = made.constFind(key); it != made.cend())
        return *it;
    return *made.insert(key, draw(fileName, size));
}

std::optional<QImage> getIconImage(const RemoteItem& item, int size)
{
    const auto file = item.iconFileName();
    if (!file)
        return std::nullopt;
    return RemoteIconPainter::image(*file, size);
}
