#include "ui/view/components/log_entry_delegate.h"

#include "core/text/ansi_parser.h"
#include "ui/util/ansi_format.h"
#include "ui/view/components/log_list_model.h"

#include <QAbstractItemView>
#include <QPainter>
#include <QTextLayout>
#include <QtMath>

namespace {
constexpr int kMargin = 4;
constexpr int kPad = 8;
const QColor kCard(0x31, 0x31, 0x31);
const QColor kText(0xFF, 0xFF, 0xFF);

int availableWidth(const QStyleOptionViewItem& option)
{
    int w = option.rect.width();
    if (const auto* view = qobject_cast<const QAbstractItemView*>(option.widget))
        w = view->viewport()->width();
    return qMax(100, w);
}
} // namespace

QColor LogEntryDelegate::levelColor(LogLevel level)
{
    switch (level) {
    case LogLevel::debug:
        return QColor(0xB0, 0xBE, 0xC5);
    case LogLevel::info:
        return QColor(0x64, 0xB5, 0xF6);
    case LogLevel::warning:
        return QColor(0xFF, 0xB7, 0x4D);
    case LogLevel::error:
        return QColor(0xEF, 0x53, 0x50);
    case LogLevel::critical:
        return QColor(0xFF, 0x52, 0x52);
    case LogLevel::verbose:
        return QColor(0xFF, 0xEB, 0x3B);
    }
    return kText;
}

void LogEntryDelegate::layOut(QTextLayout& layout, const QString& message, const QFont& font, int width) const
{
    // The log screen is dark whatever the theme.
    AnsiParser parser(true);
    parser.parse(message);
    QString text;
    QList<QTextLayout::FormatRange> formats;
    for (const AnsiSpan& span : parser.spans()) {
        const QString part = AnsiParser::plainText(span.text); // sequences other than colours
        if (span.foreground || span.background)
            formats.append({int(text.size()), int(part.size()), ansiSpanFormat(span)});
        text += part;
    }
    const QFontMetrics fm(font);
    if (_expanded) {
        text.replace(QLatin1Char('\n'), QChar::LineSeparator);
    } else {
        text = fm.elidedText(text.replace(QLatin1Char('\n'), QLatin1Char(' ')), Qt::ElideRight, width);
        for (QTextLayout::FormatRange& f : formats)
            f.length = qBound(0, int(text.size()) - f.start, f.length);
    }
    layout.setText(text);
    layout.setFont(font);
    QTextOption option;
    option.setWrapMode(_expanded ? QTextOption::WrapAtWordBoundaryOrAnywhere : QTextOption::NoWrap);
    layout.setTextOption(option);
    layout.setFormats(formats);
    layout.beginLayout();
    qreal y = 0;
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(width);
        line.setPosition(QPointF(0, y));
        y += line.height();
    }
    layout.endLayout();
}

QRect LogEntryDelegate::messageRect(const QRect& card, const QFontMetrics& fm, qreal height) const
{
    const QRect inner = card.adjusted(kPad, kPad + fm.height() + 2, -kPad, -kPad);
    if (!_expanded)
        return QRect(inner.topLeft(), QSize(inner.width(), fm.height()));
    return QRect(inner.topLeft(), QSize(inner.width(), qMax(fm.height(), qCeil(height))));
}

QSize LogEntryDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    const QFontMetrics fm(option.font);
    const int width = availableWidth(option);
    const QRect card(kMargin, 0, width - 2 * kMargin, 0);
    QTextLayout layout;
    layOut(layout, index.data(LogListModel::MessageRole).toString(), option.font, card.width() - 2 * kPad);
    const QRect msg = messageRect(card, fm, layout.boundingRect().height());
    return QSize(width, kPad + fm.height() + 2 + msg.height() + kPad + kMargin);
}

void LogEntryDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    const auto level = static_cast<LogLevel>(index.data(LogListModel::LevelRole).toInt());
    const QString message = index.data(LogListModel::MessageRole).toString();
    const QString time = index.data(LogListModel::TimeRole).toDateTime().toString(QStringLiteral("HH:mm:ss"));
    const QFontMetrics fm(option.font);
    const QRect card = option.rect.adjusted(kMargin, 0, -kMargin, -kMargin);
    const QColor accent = levelColor(level);

    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setPen(Qt::NoPen);
    painter->setBrush(kCard);
    painter->drawRoundedRect(card, 6, 6);
    painter->fillRect(QRect(card.left(), card.top() + 4, 3, card.height() - 8), accent);
    if (option.state & QStyle::State_Selected) {
        painter->setPen(QPen(accent, 1));
        painter->setBrush(Qt::NoBrush);
        painter->drawRoundedRect(QRectF(card).adjusted(0.5, 0.5, -0.5, -0.5), 6, 6);
    }

    QFont bold = option.font;
    bold.setBold(true);
    painter->setFont(bold);
    painter->setPen(accent);
    const QRect header(card.left() + kPad, card.top() + kPad, card.width() - 2 * kPad, fm.height());
    painter->drawText(header, Qt::AlignLeft | Qt::AlignVCenter, logLevelName(level).toUpper());
    painter->drawText(header, Qt::AlignRight | Qt::AlignVCenter, time);

    painter->setFont(option.font);
    painter->setPen(level == LogLevel::verbose ? accent : kText);
    QTextLayout layout;
    layOut(layout, message, option.font, card.width() - 2 * kPad);
    const QRect msg = messageRect(card, fm, layout.boundingRect().height());
    painter->setClipRect(msg, Qt::IntersectClip);
    layout.draw(painter, msg.topLeft());
    painter->restore();
}
