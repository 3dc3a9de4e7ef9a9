#include "ui/view/connection/connection_card.h"

#include "ui/util/mnemonic.h"
#include "ui/view/components/plain_label.h"
#include "ui/view/theme_notifier.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
constexpr qreal kSelectedOpacity = 0.38;
constexpr qreal kOtherOpacity = 0.70;
} // namespace

ConnectionCard::ConnectionCard(bool selected, QWidget* parent) : QWidget(parent), _selected(selected)
{
    setProperty("selected", selected);
    _column = new QVBoxLayout(this);
    _column->setContentsMargins(14, 10, 14, 8);
    _column->setSpacing(2);
}

PlainLabel* ConnectionCard::addLine(const QString& text, bool bold, Qt::Alignment alignment)
{
    auto* line = new PlainLabel(text, this);
    line->setWordWrap(true);
    line->setAlignment(alignment);
    watchTheme(line, [line, bold](const AppTheme& t) {
        line->setLook(t.bodyPalette().color(QPalette::WindowText), t.textTheme.bodyMedium,
                      bold ? QFont::Bold : QFont::Normal);
    });
    _column->addWidget(line);
    return line;
}

void ConnectionCard::addSpace(int height)
{
    _column->addSpacing(height);
}

QHBoxLayout* ConnectionCard::row()
{
    if (!_row) {
        _row = new QHBoxLayout;
        _row->setSpacing(0);
        _row->addStretch(1);
        _column->addLayout(_row);
    }
    return _row;
}

QPushButton* ConnectionCard::addButton(const QString& text, const QString& objectName)
{
    auto* button = new QPushButton(asWritten(text), this);
    button->setObjectName(objectName);
    button->setFlat(true);
    button->setCursor(Qt::PointingHandCursor);
    row()->addWidget(button);
    row()->addStretch(1);
    return button;
}

void ConnectionCard::setRowWidget(QWidget* widget)
{
    widget->setParent(this);
    row()->addWidget(widget, 0, Qt::AlignCenter);
    row()->addStretch(1);
}

void ConnectionCard::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QColor fill(Qt::white);
    fill.setAlphaF(_selected ? kSelectedOpacity : kOtherOpacity);
    // On a light body the two fills are hard to tell apart; the border marks the selected one too.
    p.setPen(_selected ? QPen(currentTheme().primary, 2) : QPen(QColor(0, 0, 0, 30), 1));
    p.setBrush(fill);
    p.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), 10, 10);
}
