#include "ui/util/icons.h"

#include "ui/util/font_util.h"

#include <QGuiApplication>
#include <QIconEngine>
#include <QPainter>
#include <QPalette>

namespace {

void paintGlyph(QPainter* painter, const QRect& rect, MaterialIcon glyph, const QColor& color)
{
    const int side = qMin(rect.width(), rect.height());
    if (side <= 0)
        return;
    painter->save();
    painter->setRenderHint(QPainter::TextAntialiasing);
    painter->setFont(materialIconFont(side));
    painter->setPen(color);
    painter->drawText(rect, Qt::AlignCenter, QString(QChar(static_cast<char16_t>(glyph))));
    painter->restore();
}

class GlyphIconEngine : public QIconEngine {
public:
    GlyphIconEngine(MaterialIcon glyph, QColor color) : _glyph(glyph), _color(color) {}

    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State) override
    {
        QColor c = _color.isValid() ? _color : QGuiApplication::palette().color(QPalette::ButtonText);
        if (mode == QIcon::Disabled)
            c.setAlphaF(c.alphaF() * 0.38f);
        paintGlyph(painter, rect, _glyph, c);
    }

    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override
    {
        return scaledPixmap(size, mode, state, 1.0);
    }

    QPixmap scaledPixmap(const QSize& size, QIcon::Mode mode, QIcon::State state, qreal scale) override
    {
        QPixmap pm(size * scale);
        pm.setDevicePixelRatio(scale);
        pm.fill(Qt::transparent);
        QPainter p(&pm);
        paint(&p, QRect(QPoint(0, 0), size), mode, state);
        return pm;
    }

    QSize actualSize(const QSize& size, QIcon::Mode, QIcon::State) override { return size; }
    QIconEngine* clone() const override { return new GlyphIconEngine(_glyph, _color); }
    QString key() const override { return QStringLiteral("vantyx-material-glyph"); }

private:
    MaterialIcon _glyph;
    QColor _color;
};

} // namespace

QFont materialIconFont(int pixelSize)
{
    QFont f(materialIconsFamily());
    f.setPixelSize(qMax(1, pixelSize));
    f.setStyleStrategy(QFont::NoFontMerging);
    return f;
}

QIcon materialIcon(MaterialIcon glyph, const QColor& color)
{
    return QIcon(new GlyphIconEngine(glyph, color));
}

QPixmap materialPixmap(MaterialIcon glyph, int size, const QColor& color, qreal devicePixelRatio)
{
    QPixmap pm(QSize(size, size) * devicePixelRatio);
    pm.setDevicePixelRatio(devicePixelRatio);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    paintGlyph(&p, QRect(0, 0, size, size), glyph, color);
    return pm;
}
