#include "ui/view/explorer/explorer_list_delegate.h"

#include "ui/view/explorer/explorer_list_model.h"
#include "ui/view/theme_notifier.h"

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

    // The check box, drawn by the style so it looks like the platform's.
    QStyleOptionButton check;
    check.rect = checkBoxRect(option.rect);
    check.palette = theme.palette();
    check.state = QStyle::State_Enabled;
    const bool pseudo = index.data(ExplorerListModel::PseudoRowRole).toBool();
    const QVariant selected = index.data(ExplorerListModel::SelectedRole);
    if (pseudo) {
        const auto state = Qt::CheckState(selected.toInt());
        check.state |= state == Qt::Checked            ? QStyle::State_On
                       : state == Qt::PartiallyChecked ? QStyle::State_NoChange
                                                       : QStyle::State_Off;
    } else {
        check.state |= selected.toBool() ? QStyle::State_On : QStyle::State_Off;
    }
    const QWidget* widget = option.widget;
    QStyle* style = widget ? widget->style() : QApplication::style();
    style->drawPrimitive(QStyle::PE_IndicatorCheckBox, &check, painter, widget);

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
