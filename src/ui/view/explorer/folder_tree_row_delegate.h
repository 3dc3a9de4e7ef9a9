#pragma once

#include <QStyledItemDelegate>

class QTreeView;

// One row of a folder picker's tree: the expander (a spinner while the folder is listed, a chevron to
// list or open it, nothing for a folder without subfolders), an amber folder icon, 6 px, and the name on
// one line in a box of fixed width, on the secondary colour when it is the selected folder. A name width
// of 0 gives the name the rest of the row instead, cut at its end when the row is too narrow.
class FolderTreeRowDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    static constexpr int kExpanderSize = 24;
    static constexpr int kIconSize = 20;
    static constexpr int kIconGap = 6;
    // Room beside the name's text inside its box.
    static constexpr int kTextPadding = 4;

    FolderTreeRowDelegate(QTreeView* view, int nameWidth, int rowHeight);

    // Within a row's item rectangle: where the expander and the tappable icon-and-name area lie.
    QRect expanderRect(const QRect& item) const;
    QRect tapRect(const QRect& item) const;

    void setSpinnerAngle(int degrees) { _angle = degrees; }
    // Text and chevrons in this colour instead of the dialog body's (the explorer's tree sits on the window).
    void setTextColor(const QColor& color) { _textColor = color; }

    // The text of a row as drawn in a box of `width` for its name: whole, or cut at its end.
    static QString shownName(const QString& name, int width);
    // The width a name needs to be read whole, its box's padding included.
    static int nameWidthFor(const QString& name);

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

private:
    QTreeView* _view;
    int _nameWidth;
    int _rowHeight;
    int _angle = 0;
    QColor _textColor;
};
