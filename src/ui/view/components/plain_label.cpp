#include "ui/view/components/plain_label.h"

#include "ui/view/theme_notifier.h"

PlainLabel::PlainLabel(const QString& text, QWidget* parent) : QLabel(parent)
{
    setTextFormat(Qt::PlainText);
    setText(text);
}

void PlainLabel::setLook(const QColor& color, qreal pointSize, int weight)
{
    QPalette p = palette();
    p.setColor(QPalette::WindowText, color);
    p.setColor(QPalette::Text, color);
    setPalette(p);
    QFont f = font();
    f.setFamily(currentTheme().fontFamily);
    if (pointSize > 0)
        f.setPixelSize(qRound(pointSize));
    f.setWeight(static_cast<QFont::Weight>(weight));
    setFont(f);
}
