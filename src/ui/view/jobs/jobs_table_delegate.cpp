#include "ui/view/jobs/jobs_table_delegate.h"

#include "ui/util/icons.h"
#include "ui/view/jobs/jobs_table_column.h"
#include "ui/view/theme_notifier.h"

#include <QAbstractScrollArea>
#include <QIcon>
#include <QMouseEvent>
#include <QPainter>
#include <QTextLayout>
#include <QtMath>

#include <algorithm>
#include <cmath>
#include <limits>

namespace {
constexpr int kProgressHeight = 4;

QColor selectionTint(const AppTheme& t)
{
    QColor c = t.primary;
    c.setAlpha(0x48);
    return c;
}

Qt::Alignment alignmentOf(const QModelIndex& index)
{
    const QVariant v = index.data(Qt::TextAlignmentRole);
    return v.isValid() ? Qt::Alignment(v.toInt()) : (Qt::AlignLeft | Qt::AlignVCenter);
}

// A path keeps its start (the remote) and its end (the name); other texts their start.
Qt::TextElideMode elideModeOf(const QModelIndex& index)
{
    return index.data(JobsTableRole::elideMiddle).toBool() ? Qt::ElideMiddle : Qt::ElideRight;
}

// A cell's text on one line, as drawText() makes of a text with line breaks, cut to its room as
// elidedText() cuts it. It is laid out once to be measured and drawn: laying a text out is most of a
// cell's painting, and most cells' texts fit; only a cut text is laid out again.
class CellText {
public:
    CellText(const QModelIndex& index, int room, const QFont& font) : _layout(QString(), font)
    {
        QString text = index.data(Qt::DisplayRole).toString();
        text.replace(QLatin1Char('\n'), QLatin1Char(' ')).replace(QLatin1Char('\r'), QLatin1Char(' '));
        QTextOption single;
        single.setWrapMode(QTextOption::ManualWrap);
        _layout.setTextOption(single);
        layOut(text);
        if (_line.horizontalAdvance() > room)
            layOut(QFontMetrics(font).elidedText(text, elideModeOf(index), room));
    }

    QString text() const { return _layout.text(); }
    int width() const { return qRound(_line.horizontalAdvance()); }
    // Drawn from `left`, centred in the height of `area` as drawText() centres it.
    void draw(QPainter* painter, int left, const QRect& area) const
    {
        _line.draw(painter, QPointF(left, area.top() + (area.height() - _line.ascent() - _line.descent()) / 2));
    }

private:
    void layOut(const QString& text)
    {
        _layout.setText(text);
        _layout.beginLayout();
        _line = _layout.createLine();
        _line.setLineWidth(std::numeric_limits<int>::max() / 256);
        _layout.endLayout();
    }

    QTextLayout _layout;
    QTextLine _line;
};

constexpr int kWrappedPadding = 7; // above and below a wrapped text

// A text wrapped at word boundaries (anywhere within a word longer than the width), its line breaks kept.
void layOutWrapped(QTextLayout& layout, const QString& text, int width)
{
    QString shown = text;
    shown.replace(QStringLiteral("\r\n"), QString(QChar::LineSeparator))
        .replace(QLatin1Char('\n'), QChar::LineSeparator)
        .replace(QLatin1Char('\r'), QChar::LineSeparator);
    layout.setText(shown);
    QTextOption wrap;
    wrap.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(wrap);
    layout.beginLayout();
    qreal y = 0;
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(std::max(1, width));
        line.setPosition(QPointF(0, y));
        y += line.height();
    }
    layout.endLayout();
}

// Left edge of content `width` wide placed in `area` by the horizontal part of `alignment`.
int placedLeft(const QRect& area, int width, Qt::Alignment alignment)
{
    if (alignment & Qt::AlignHCenter)
        return area.left() + (area.width() - width) / 2;
    if (alignment & Qt::AlignRight)
        return area.right() + 1 - width;
    return area.left();
}
} // namespace

QColor JobsTableDelegate::rowColor(int position, bool dark)
{
    if (dark)
        return QColor::fromRgb(position % 2 == 0 ? 0x212121 : 0x424242);
    return QColor::fromRgb(position % 2 == 0 ? 0xFAFAFA : 0xF5F5F5);
}

QRect JobsTableDelegate::buttonRect(const QRect& cell, int size)
{
    return QRect(cell.left() + (cell.width() - size) / 2, cell.top() + (cell.height() - size) / 2, size, size);
}

int JobsTableDelegate::wholeRowTextWidth(int rowWidth, int visibleWidth, int indent)
{
    return std::max(1, std::min(rowWidth, visibleWidth) - indent - 2 * kCellPadding);
}

QStringList JobsTableDelegate::wrappedLines(const QString& text, const QFont& font, int width)
{
    QTextLayout layout(QString(), font);
    layOutWrapped(layout, text, width);
    const QString shown = layout.text();
    QStringList lines;
    for (int i = 0; i < layout.lineCount(); ++i) {
        const QTextLine line = layout.lineAt(i);
        lines.append(shown.mid(line.textStart(), line.textLength()));
    }
    return lines;
}

int JobsTableDelegate::wholeRowHeight(const QString& text, const QFont& font, int width)
{
    QTextLayout layout(QString(), font);
    layOutWrapped(layout, text, width);
    const int lines = qCeil(layout.boundingRect().height());
    return std::max(32, lines + 2 * kWrappedPadding);
}

QSize JobsTableDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    return QSize(QStyledItemDelegate::sizeHint(option, index).width(), 32);
}

void JobsTableDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    const AppTheme& t = currentTheme();
    const QColor text = t.onSecondary;
    painter->save();
    painter->fillRect(option.rect, rowColor(index.row(), t.isDark()));
    if (option.state & QStyle::State_Selected)
        painter->fillRect(option.rect, selectionTint(t));

    const QVariant glyph = index.data(JobsTableRole::buttonGlyph);
    const QVariant progress = index.data(JobsTableRole::progress);
    if (glyph.isValid()) {
        const int size = index.data(JobsTableRole::buttonSize).toInt();
        const QPixmap pm =
            materialPixmap(MaterialIcon(char16_t(glyph.toInt())), size, text, painter->device()->devicePixelRatioF());
        painter->drawPixmap(buttonRect(option.rect, size), pm);
    } else if (const QVariant indent = index.data(JobsTableRole::wholeRowText); indent.isValid()) {
        const auto* view = qobject_cast<const QAbstractScrollArea*>(option.widget);
        const int visible = view ? view->viewport()->width() : option.rect.width();
        const int width = wholeRowTextWidth(option.rect.width(), visible, indent.toInt());
        QTextLayout layout(QString(), option.font);
        layOutWrapped(layout, index.data(Qt::DisplayRole).toString(), width);
        painter->setPen(text);
        painter->setClipRect(option.rect);
        layout.draw(painter,
                    QPointF(option.rect.left() + indent.toInt() + kCellPadding, option.rect.top() + kWrappedPadding));
    } else if (progress.isValid()) {
        const QRect track(option.rect.left() + kCellPadding, option.rect.center().y() - kProgressHeight / 2 + 1,
                          option.rect.width() - 2 * kCellPadding, kProgressHeight);
        QColor trackColour = t.primary;
        trackColour.setAlpha(0x40);
        painter->fillRect(track, trackColour);
        const double done = std::clamp(progress.toDouble(), 0.0, 1.0);
        painter->fillRect(QRectF(track.left(), track.top(), track.width() * done, track.height()), t.primary);
    } else {
        const QIcon icon = index.data(Qt::DecorationRole).value<QIcon>();
        const Qt::Alignment alignment = alignmentOf(index);
        const QRect area = option.rect.adjusted(kCellPadding, 0, -kCellPadding, 0);
        const int iconPart = icon.isNull() ? 0 : kTypeIconSize + kTypeIconGap;
        const CellText shown(index, qMax(0, area.width() - iconPart), option.font);
        const int left = placedLeft(area, iconPart + shown.width(), alignment);
        if (!icon.isNull())
            icon.paint(painter, QRect(left, area.center().y() - kTypeIconSize / 2 + 1, kTypeIconSize, kTypeIconSize));
        painter->setPen(text);
        painter->setClipRect(area);
        shown.draw(painter, left + iconPart, area);
    }
    painter->restore();
}

int JobsTableDelegate::cellWidthFor(const QString& text, const QFont& font)
{
    QTextLayout layout(text, font);
    QTextOption single;
    single.setWrapMode(QTextOption::ManualWrap);
    layout.setTextOption(single);
    layout.beginLayout();
    QTextLine line = layout.createLine();
    line.setLineWidth(std::numeric_limits<int>::max() / 256);
    layout.endLayout();
    return int(std::ceil(line.horizontalAdvance())) + 2 * kCellPadding;
}

QString JobsTableDelegate::shownText(const QModelIndex& index, const QRect& cell, const QFont& font)
{
    const QRect area = cell.adjusted(kCellPadding, 0, -kCellPadding, 0);
    const int iconPart = index.data(Qt::DecorationRole).value<QIcon>().isNull() ? 0 : kTypeIconSize + kTypeIconGap;
    return CellText(index, qMax(0, area.width() - iconPart), font).text();
}

bool JobsTableDelegate::editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                                    const QModelIndex& index)
{
    const QEvent::Type type = event->type();
    if (type != QEvent::MouseButtonPress && type != QEvent::MouseButtonDblClick && type != QEvent::MouseButtonRelease)
        return QStyledItemDelegate::editorEvent(event, model, option, index);
    auto* mouse = static_cast<QMouseEvent*>(event);
    const QVariant glyph = index.data(JobsTableRole::buttonGlyph);
    const bool onButton =
        glyph.isValid() && mouse->button() == Qt::LeftButton &&
        buttonRect(option.rect, index.data(JobsTableRole::buttonSize).toInt()).contains(mouse->position().toPoint());
    if (type == QEvent::MouseButtonRelease) {
        const bool wasPressed = _pressed.isValid() && _pressed == index;
        _pressed = QPersistentModelIndex();
        if (wasPressed && onButton) {
            Q_EMIT buttonClicked(index);
            return true;
        }
        return wasPressed || QStyledItemDelegate::editorEvent(event, model, option, index);
    }
    if (onButton) {
        // A press on a button neither selects the row nor starts a double click on it.
        _pressed = index;
        return true;
    }
    return QStyledItemDelegate::editorEvent(event, model, option, index);
}
