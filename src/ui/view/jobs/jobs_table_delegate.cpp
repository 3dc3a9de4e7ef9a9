#include "view/jobs/jobs_table_delegate.h"

#include "util/icons.h"
#include "view/jobs/jobs_table_column.h"
#include "view/theme_notifier.h"

#include <QIcon>
#include <QMouseEvent>
#include <QPainter>

#include <algorithm>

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

struct FittedText {
    QString text;
    int width = 0;
};

// The text cut to `room`, with its width. It is measured once and cut only when it does not fit, as
// elidedText() would: laying a text out is most of a cell's painting, and most cells' texts fit.
FittedText fitted(const QString& text, Qt::TextElideMode mode, int room, const QFont& font)
{
    const qreal width = QFontMetricsF(font).horizontalAdvance(text);
    if (width <= room)
        return {text, qRound(width)};
    const QFontMetrics fm(font);
    QString cut = fm.elidedText(text, mode, room);
    const int cutWidth = fm.horizontalAdvance(cut);
    return {std::move(cut), cutWidth};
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
        const FittedText shown = fitted(index.data(Qt::DisplayRole).toString(), elideModeOf(index),
                                        qMax(0, area.width() - iconPart), option.font);
        const int left = placedLeft(area, iconPart + shown.width, alignment);
        if (!icon.isNull())
            icon.paint(painter, QRect(left, area.center().y() - kTypeIconSize / 2 + 1, kTypeIconSize, kTypeIconSize));
        painter->setFont(option.font);
        painter->setPen(text);
        painter->setClipRect(area);
        painter->drawText(QRect(left + iconPart, area.top(), area.right() + 1 - left - iconPart, area.height()),
                          Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, shown.text);
    }
    painter->restore();
}

QString JobsTableDelegate::shownText(const QModelIndex& index, const QRect& cell, const QFont& font)
{
    const QRect area = cell.adjusted(kCellPadding, 0, -kCellPadding, 0);
    const int iconPart = index.data(Qt::DecorationRole).value<QIcon>().isNull() ? 0 : kTypeIconSize + kTypeIconGap;
    return fitted(index.data(Qt::DisplayRole).toString(), elideModeOf(index), qMax(0, area.width() - iconPart), font)
        .text;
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
