#include "ui/view/explorer/explorer_list_delegate.h"

#include "ui/view/explorer/explorer_list_model.h"
#include "ui/view/theme_notifier.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QIcon>
#include <QPainter>

ExplorerListDelegate::ExplorerListDelegate(std::function<int()> hoveredRow, QObject* parent)
    : QStyledItemDelegate(parent), _hoveredRow(std::move(hoveredRow))
{
}

QRect ExplorerListDelegate::checkBoxRect(const QRect& cell)
{
    return QRect(cell.left() + kCheckBoxMargin, cell.top() + (cell.height() - kCheckBoxSize) / 2, kCheckBoxSize,
                 kCheckBoxSize);
}

QRect ExplorerListDelegate::dragRect(const QRect& cell)
{
    const int left = checkBoxRect(cell).right() + 1 + kCheckBoxMargin;
    return QRect(left, cell.top(), std::max(0, cell.right() + 1 - left), cell.height());
}

namespace {

QFont cellFont()
{
    const AppTheme& theme = currentTheme();
    return theme.font(theme.textTheme.bodyMedium);
}

// A check box a person finds on the list in either theme: its frame and mark in `ink`, a shade of the
// theme's colour that stands out from what the box stands on (`under`); ticked, the box is filled with
// it and the mark is drawn in `under`.
void paintCheckBox(QPainter* painter, const QRect& box, Qt::CheckState state, const QColor& ink, const QColor& under)
{
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    const QRectF frame = QRectF(box).adjusted(1.5, 1.5, -1.5, -1.5);
    if (state == Qt::Unchecked) {
        painter->setPen(QPen(ink, 2));
        painter->setBrush(Qt::NoBrush);
        painter->drawRoundedRect(frame, 2, 2);
    } else {
        painter->setPen(QPen(ink, 2));
        painter->setBrush(ink);
        painter->drawRoundedRect(frame, 2, 2);
        QPen mark(under, 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
        painter->setPen(mark);
        const qreal w = frame.width(), h = frame.height();
        const QPointF o = frame.topLeft();
        if (state == Qt::Checked) {
            const QPointF tick[] = {o + QPointF(w * 0.22, h * 0.52), o + QPointF(w * 0.42, h * 0.72),
                                    o + QPointF(w * 0.78, h * 0.30)};
            painter->drawPolyline(tick, 3);
        } else {
            painter->drawLine(o + QPointF(w * 0.25, h * 0.5), o + QPointF(w * 0.75, h * 0.5));
        }
    }
    painter->restore();
}

} // namespace

QString ExplorerListDelegate::shownName(const QRect& cell, const QString& name)
{
    return QFontMetrics(cellFont()).elidedText(name, Qt::ElideRight, std::max(0, cell.width() - kNameChrome));
}

QString ExplorerListDelegate::shownText(const QRect& cell, const QString& text)
{
    return QFontMetrics(cellFont()).elidedText(text, Qt::ElideRight, std::max(0, cell.width() - 2 * kTextInset));
}

void ExplorerListDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    const AppTheme& theme = currentTheme();
    const QColor text = theme.palette().color(QPalette::WindowText);
    painter->save();
    if (_hoveredRow && _hoveredRow() == index.row())
        painter->fillRect(option.rect, theme.isDark() ? QColor(0x42, 0x42, 0x42) : QColor(0xEE, 0xEE, 0xEE));
    const QFont font = cellFont();
    painter->setFont(font);
    painter->setPen(text);
    const QString label = index.data(Qt::DisplayRole).toString();

    if (index.column() != ExplorerListModel::NameColumn) {
        const QRect box = option.rect.adjusted(kTextInset, 0, -kTextInset, 0);
        const auto align = Qt::Alignment(index.data(Qt::TextAlignmentRole).toInt());
        painter->drawText(box, int(align) | Qt::TextSingleLine, shownText(option.rect, label));
        painter->restore();
        return;
    }

    const bool pseudo = index.data(ExplorerListModel::PseudoRowRole).toBool();
    const QVariant selected = index.data(ExplorerListModel::SelectedRole);
    Qt::CheckState state = Qt::Unchecked;
    if (pseudo)
        state = Qt::CheckState(selected.toInt());
    else if (selected.toBool())
        state = Qt::Checked;
    // What the box stands on: the row's hover fill, or the list's own background.
    QColor under = theme.isDark() ? QColor(0x42, 0x42, 0x42) : QColor(0xEE, 0xEE, 0xEE);
    if (!_hoveredRow || _hoveredRow() != index.row()) {
        const auto* view = qobject_cast<const QAbstractItemView*>(option.widget);
        const QWidget* viewport = view ? view->viewport() : option.widget;
        under = viewport ? viewport->palette().color(viewport->backgroundRole()) : theme.surface;
    }
    paintCheckBox(painter, checkBoxRect(option.rect), state, readableOn(theme.primary, under), under);
    const QRect area = dragRect(option.rect);
    const QRect icon(area.left(), area.top() + (area.height() - kIconSize) / 2, kIconSize, kIconSize);
    index.data(Qt::DecorationRole).value<QIcon>().paint(painter, icon);
    const QFontMetrics metrics(font);
    const int textLeft = icon.right() + 1 + kIconGap;
    const int room = std::max(0, option.rect.right() + 1 - kNameMargin - textLeft);
    const QString shown = shownName(option.rect, label);
    const QRect textBox(textLeft, option.rect.top() + 6,
                        std::min(room, metrics.horizontalAdvance(shown) + 2 * kNamePadding), option.rect.height() - 12);
    if (!pseudo && selected.toBool()) {
        painter->setRenderHint(QPainter::Antialiasing);
        painter->setPen(Qt::NoPen);
        painter->setBrush(theme.secondary);
        painter->drawRoundedRect(textBox, 4, 4);
        painter->setPen(theme.onSecondary);
    }
    painter->drawText(textBox.adjusted(kNamePadding, 0, -kNamePadding, 0),
                      Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, shown);
    painter->restore();
}
