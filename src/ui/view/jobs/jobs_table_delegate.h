#pragma once

#include <QPersistentModelIndex>
#include <QStyledItemDelegate>

struct AppTheme;

// Draws the cells of the jobs tables (rows shaded by position, icon buttons, progress bars, the type icon
// before its label, text cut with an ellipsis) and turns a click on a cell's icon button into
// buttonClicked().
class JobsTableDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    static constexpr int kTypeIconSize = 16;
    static constexpr int kTypeIconGap = 4;
    static constexpr int kCellPadding = 8;

    using QStyledItemDelegate::QStyledItemDelegate;

    // Even positions shade 50 and odd ones shade 100 of the grey scale; 900 and 800 in the dark theme.
    static QColor rowColor(int position, bool dark);
    // Where the icon button of a cell sits.
    static QRect buttonRect(const QRect& cell, int size);
    // The text a cell shows: cut to its room, a location in the middle and any other text at its end.
    static QString shownText(const QModelIndex& index, const QRect& cell, const QFont& font);
    // The width of the whole cell a one-line text needs, read as the cells lay it out (fractions of a
    // pixel count as one).
    static int cellWidthFor(const QString& text, const QFont& font);
    // A whole-row text (JobsTableRole::wholeRowText) in a row `rowWidth` wide of which `visibleWidth`
    // is on the page: wrapped to the visible part, after its indent, so that no line runs off the page.
    static int wholeRowTextWidth(int rowWidth, int visibleWidth, int indent);
    // Its lines at that width, each whole, and the height of the row that holds them all.
    static QStringList wrappedLines(const QString& text, const QFont& font, int width);
    static int wholeRowHeight(const QString& text, const QFont& font, int width);

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

Q_SIGNALS:
    void buttonClicked(const QModelIndex& index);

protected:
    bool editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                     const QModelIndex& index) override;

private:
    QPersistentModelIndex _pressed;
};
