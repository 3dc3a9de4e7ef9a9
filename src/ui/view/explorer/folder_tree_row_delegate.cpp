#include "ui/view/explorer/folder_tree_row_delegate.h"

#include "ui/util/icons.h"
#include "ui/view/explorer/folder_tree_model.h"
#include "ui/view/theme_notifier.h"

#include <QFontMetrics>
#include <QPainter>
#include <QTreeView>

#include <algorithm>

namespace {
const QColor kAmber(0xFF, 0xC1, 0x07);
constexpr int kSpinnerDiameter = 18;
constexpr qreal kSpinnerStroke = 2;
} // namespace

FolderTreeRowDelegate::FolderTreeRowDelegate(QTreeView* view, int nameWidth, int rowHeight)
    : QStyledItemDelegate(view), _view(view), _nameWidth(nameWidth), _rowHeight(rowHeight)
{
}

QRect FolderTreeRowDelegate::expanderRect(const QRect& item) const
{
    return QRect(item.left(), item.top() + (item.height() - kExpanderSize) / 2, kExpanderSize, kExpanderSize);
}

QRect FolderTreeRowDelegate::tapRect(const QRect& item) const
{
    const int nameWidth =
        _nameWidth > 0 ? _nameWidth : std::max(0, item.width() - kExpanderSize - kIconSize - kIconGap);
    return QRect(item.left() + kExpanderSize, item.top(), kIconSize + kIconGap + nameWidth, item.height());
}

QSize FolderTreeRowDelegate::sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const
{
    return QSize(kExpanderSize + kIconSize + kIconGap + std::max(0, _nameWidth), _rowHeight);
}

namespace {
QFont nameFont()
{
    const AppTheme& theme = currentTheme();
    return theme.font(theme.textTheme.bodyMedium);
}
} // namespace

QString FolderTreeRowDelegate::shownName(const QString& name, int width)
{
    return QFontMetrics(nameFont()).elidedText(name, Qt::ElideRight, std::max(0, width - 2 * kTextPadding));
}

int FolderTreeRowDelegate::nameWidthFor(const QString& name)
{
    return QFontMetrics(nameFont()).horizontalAdvance(name) + 2 * kTextPadding + 1;
}

void FolderTreeRowDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    const AppTheme& theme = currentTheme();
    const QColor text = _textColor.isValid() ? _textColor : theme.bodyPalette().color(QPalette::WindowText);
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);

    const QRect expander = expanderRect(option.rect);
    const auto kind = FolderTreeModel::Expander(index.data(FolderTreeModel::ExpanderRole).toInt());
    const qreal dpr = painter->device()->devicePixelRatioF();
    switch (kind) {
    case FolderTreeModel::Expander::loading: {
        const QRectF box = QRectF(expander).adjusted(
            (kExpanderSize - kSpinnerDiameter) / 2.0, (kExpanderSize - kSpinnerDiameter) / 2.0,
            -(kExpanderSize - kSpinnerDiameter) / 2.0, -(kExpanderSize - kSpinnerDiameter) / 2.0);
        painter->setPen(QPen(theme.primary, kSpinnerStroke, Qt::SolidLine, Qt::RoundCap));
        painter->drawArc(box, -_angle * 16, 270 * 16);
        break;
    }
    case FolderTreeModel::Expander::unlisted:
        painter->drawPixmap(expander, materialPixmap(MaterialIcon::chevronRight, kExpanderSize, text, dpr));
        break;
    case FolderTreeModel::Expander::children:
        painter->drawPixmap(
            expander, materialPixmap(_view->isExpanded(index) ? MaterialIcon::expandMore : MaterialIcon::chevronRight,
                                     kExpanderSize, text, dpr));
        break;
    case FolderTreeModel::Expander::failed:
        painter->drawPixmap(expander.adjusted(3, 3, -3, -3),
                            materialPixmap(MaterialIcon::error, kExpanderSize - 6, theme.error, dpr));
        break;
    case FolderTreeModel::Expander::empty:
        break;
    }

    const QRect tap = tapRect(option.rect);
    const QRect icon(tap.left(), tap.top() + (tap.height() - kIconSize) / 2, kIconSize, kIconSize);
    painter->drawPixmap(icon, materialPixmap(MaterialIcon::folder, kIconSize, kAmber, dpr));
    const QString label = index.data(Qt::DisplayRole).toString();
    const int room = tap.right() + 1 - (icon.right() + 1 + kIconGap);
    // A box of fixed width in the pickers; in a row that takes the rest of the line, as wide as the name.
    const int boxWidth = _nameWidth > 0 ? _nameWidth : std::min(room, nameWidthFor(label));
    const QRect name(icon.right() + 1 + kIconGap, tap.top(), std::max(0, boxWidth), tap.height());
    if (index.data(FolderTreeModel::SelectedRole).toBool()) {
        painter->setPen(Qt::NoPen);
        painter->setBrush(theme.secondary);
        painter->drawRoundedRect(name, 4, 4);
    }
    painter->setFont(nameFont());
    painter->setPen(text);
    const QRect textBox = name.adjusted(kTextPadding, 0, -kTextPadding, 0);
    painter->drawText(textBox, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, shownName(label, name.width()));
    painter->restore();
}
