#pragma once

#include <QStyledItemDelegate>

class QTreeView;

// One row of a folder picker's tree: the expander (a spinner while the folder is listed, a chevron to
// list or open it, nothing for a folder without subfolders), an amber folder icon, 6 px, and the name on
// one line in a box of fixed width, on the secondary colour when it is the selected folder.
class FolderTreeRowDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    static constexpr int kExpanderSize = 24;
    static constexpr int kIconSize = 20;
    static constexpr int kIconGap = 6;

    FolderTreeRowDelegate(QTreeView* view, int nameWidth, int rowHeight);

    // Within a row's item rectangle: where the expander and the tappable icon-and-name area lie.
    QRect expanderRect(const QRect& item) const;
    QRect tapRect(const QRect& item) const;

    void setSpinnerAngle(int degrees) { _angle = degrees; }
    // Text and chevrons in this colour instead of the dialog body's (the explorer's tree sits on the window).
    void setTextColor(const QColor& color) { _textColor = color; }

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

private:
    QTreeView* _view;
    int _nameWidth;
    int _rowHeight;
    int _angle = 0;
    QColor _textColor;
};
