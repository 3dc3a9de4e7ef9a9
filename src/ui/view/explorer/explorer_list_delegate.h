#pragma once

#include <QStyledItemDelegate>

#include <functional>

// The cells of the explorer's file list. The Name cell is a check box (the select-all box on the
// "."/".." row), the row's icon, a 10-pixel gap and the name, on the secondary colour while the row is
// selected; the other cells are one line of text. A hovered row is shaded. Nothing here is a widget, so a
// folder of 100,000 entries costs only the rows on screen.
class ExplorerListDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    static constexpr int kCheckBoxSize = 18;
    static constexpr int kCheckBoxMargin = 8;
    static constexpr int kIconSize = 24;
    static constexpr int kIconGap = 10;

    // `hoveredRow` answers the row under the pointer, or -1.
    explicit ExplorerListDelegate(std::function<int()> hoveredRow, QObject* parent = nullptr);

    // Within a Name cell: the check box, and the part a drag starts from (icon and name).
    static QRect checkBoxRect(const QRect& cell);
    static QRect dragRect(const QRect& cell);

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;

private:
    std::function<int()> _hoveredRow;
};
