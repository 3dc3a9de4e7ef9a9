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
    // The name's highlight keeps this much from the cell's right edge, and the name this much from
    // each side of the highlight.
    static constexpr int kNameMargin = 4;
    static constexpr int kNamePadding = 4;
    // What a Name cell takes before and after its text: the check box with its margins, the icon,
    // the gap and the highlight's margin and padding.
    static constexpr int kNameChrome =
        2 * kCheckBoxMargin + kCheckBoxSize + kIconSize + kIconGap + kNameMargin + 2 * kNamePadding;
    // The other cells' text keeps this much from each side.
    static constexpr int kTextInset = 8;

    // `hoveredRow` answers the row under the pointer, or -1.
    explicit ExplorerListDelegate(std::function<int()> hoveredRow, QObject* parent = nullptr);

    // Within a Name cell: the check box, and the part a drag starts from (icon and name).
    static QRect checkBoxRect(const QRect& cell);
    static QRect dragRect(const QRect& cell);
    // The texts as the cells paint them, cut with "…" to the room they have: the name of a Name
    // cell, and the text of any other cell.
    static QString shownName(const QRect& cell, const QString& name);
    static QString shownText(const QRect& cell, const QString& text);

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;

private:
    std::function<int()> _hoveredRow;
};
