#include "ui/view/components/path_label.h"

#include <QPainter>

PathLabel::PathLabel(const QString& text, Qt::TextElideMode mode, QWidget* parent)
    : PlainLabel(text, parent), _mode(mode)
{
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    setToolTip(text);
}

void PathLabel::setFullText(const QString& text)
{
    setText(text);
    setToolTip(text);
}

QString PathLabel::shownText() const
{
    return fontMetrics().elidedText(text(), _mode, contentsRect().width());
}

QSize PathLabel::minimumSizeHint() const
{
    return QSize(fontMetrics().horizontalAdvance(QStringLiteral("…")) * 4, PlainLabel::minimumSizeHint().height());
}

void PathLabel::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setPen(palette().color(foregroundRole()));
    p.setFont(font());
    p.drawText(contentsRect(), int(alignment()) | Qt::TextSingleLine, shownText());
}
