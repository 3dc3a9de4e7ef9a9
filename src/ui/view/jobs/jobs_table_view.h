#pragma once

#include "ui/view/jobs/jobs_table_column.h"

#include <QList>
#include <QPoint>
#include <QTableView>
#include <QTimer>

class JobsTableDelegate;

// One table of the jobs area: fixed columns that scroll sideways when wider than the page, cells 32 high,
// bold titles, rows shaded by position. A column is at least as wide as its title in the interface
// language; where the titles then need more than the page, the location columns give way first. Text is plain and
// selectable: Ctrl+C copies the current cell, and cells with a tooltip show it after the pointer has rested on them for
// a second.
class JobsTableView : public QTableView {
    Q_OBJECT
public:
    static constexpr int kRowHeight = 32;
    static constexpr int kDefaultColumnWidth = 100;
    static constexpr int kToolTipDelayMs = 1000;
    static constexpr int kTitlePadding = 8;       // on either side of a column title
    static constexpr int kSortIndicatorRoom = 20; // beside a sortable column's title

    // The width a column needs for its title to read whole.
    int titleWidth(int column) const;
    // The width a column needs for its title and the words its cells must show whole
    // (JobsTableRole::wholeWords).
    int neededWidth(int column) const;

    JobsTableView(QAbstractItemModel* model, const QList<JobsTableColumn>& columns, QWidget* parent = nullptr);

    JobsTableDelegate* jobsDelegate() const { return _delegate; }
    // What a pending tooltip will show, for tests; empty when none is pending.
    QString pendingToolTip() const;

Q_SIGNALS:
    // A click on a cell's icon button.
    void buttonClicked(const QModelIndex& index);
    // A double click on a row, outside its buttons.
    void rowDoubleClicked(const QModelIndex& index);

protected:
    bool viewportEvent(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void applyTheme();
    void fitColumns();
    void showPendingToolTip();
    // Rows that are one text across the table span it and grow to hold their wrapped lines; rows of
    // others are one cell per column again, 32 high. -1: every row.
    void fitWholeRows(int first = 0, int last = -1);

    JobsTableDelegate* _delegate;
    QList<JobsTableColumn> _columns;
    int _sortSection = -1;
    Qt::SortOrder _sortOrder = Qt::DescendingOrder; // a sortable column starts newest first
    QTimer _toolTipTimer;
    QPersistentModelIndex _toolTipIndex;
    QPoint _toolTipPos;
};
