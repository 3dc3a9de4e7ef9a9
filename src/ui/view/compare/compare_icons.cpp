#include "ui/view/compare/compare_icons.h"

#include "ui/util/icons.h"

#include <QHash>
#include <QPainter>

namespace compare_icons {

namespace {

QPixmap sign(const QString& text, const QColor& color)
{
    QPixmap pm(kIconSize, kIconSize);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::TextAntialiasing);
    QFont f;
    f.setPixelSize(kIconSize - 2);
    f.setBold(true);
    p.setFont(f);
    p.setPen(color);
    p.drawText(pm.rect(), Qt::AlignCenter, text);
    return pm;
}

} // namespace

QColor typeColor(FileComparisonType type)
{
    switch (type) {
    case FileComparisonType::copyToRight:
        return QColor(0x14, 0xAE, 0x5C);
    case FileComparisonType::delete_:
        return QColor(0xFE, 0x16, 0x07);
    case FileComparisonType::copyToLeft:
        return QColor(0x00, 0x92, 0xFF);
    case FileComparisonType::equal:
        return QColor(0x2D, 0x36, 0x48);
    case FileComparisonType::notEqual:
        return QColor(0xF1, 0x33, 0xF7);
    case FileComparisonType::none:
        break;
    }
    return QColor(Qt::black);
}

QPixmap glyph(char16_t codePoint, const QColor& color, int size)
{
    return materialPixmap(static_cast<MaterialIcon>(codePoint), size, color);
}

QPixmap typeIcon(FileComparisonType type, bool active)
{
    static QHash<int, QPixmap> cache;
    const int key = int(type) * 2 + int(active);
    if (const auto it = cache.constFind(key); it != cache.cend())
        return *it;
    const QColor color = active ? typeColor(type) : kInactive;
    QPixmap pm;
    switch (type) {
    case FileComparisonType::copyToRight:
        pm = glyph(char16_t(MaterialIcon::arrowForward), color);
        break;
    case FileComparisonType::delete_:
        pm = glyph(char16_t(MaterialIcon::delete_), color);
        break;
    case FileComparisonType::copyToLeft:
        pm = glyph(char16_t(MaterialIcon::arrowBack), color);
        break;
    case FileComparisonType::equal:
        pm = sign(QStringLiteral("="), color);
        break;
    case FileComparisonType::notEqual:
        pm = sign(QStringLiteral("\u2260"), color);
        break;
    case FileComparisonType::none:
        break;
    }
    cache.insert(key, pm);
    return pm;
}

} // namespace compare_icons
