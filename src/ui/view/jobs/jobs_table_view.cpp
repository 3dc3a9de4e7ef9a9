/*
 * Sets up a table view over a model of job rows and keeps its column widths, row heights and spans
 * in step with titles, theme, page size and rows. fitColumns() works out the widths, and
 * fitWholeRows() then spans and wraps the rows that are one text, since their height depends on
 * those widths. Model, header and resize signals lead back to these two, so neither keeps a result
 * of its own between calls. Mouse events feed a single-shot timer and a persistent index, which
 * together decide when a tooltip shows and for which cell.
 */
#include "ui/view/jobs/jobs_table_view.h"

#include "ui/view/jobs/jobs_table_delegate.h"
#include "ui/view/theme_notifier.h"

#include <QApplication>
#include <QClipboard>
#include <QFontMetrics>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QSignalBlocker>
#include <QToolTip>

#include <algorithm>

JobsTableView::JobsTableView(QAbstractItemModel* model, const QList<JobsTableColumn>& columns, QWidget* parent)
    : QTableView(parent), _delegate(new JobsTableDelegate(this)), _columns(columns)
{
    // The model goes in before the header is set up, because the header has no sections to resize
    // without one. It also makes the view's own handlers run ahead of those connected below, so
    // rows already have their sections when fitWholeRows() sets heights.
    setModel(model);
    setItemDelegate(_delegate);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setShowGrid(false);
    setWordWrap(false);
    setTextElideMode(Qt::ElideRight);
    setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setFrameShape(QFrame::NoFrame);
    // Without tracking, moves arrive only while a button is held, and neither the tooltip wait nor
    // the hand cursor would work.
    setMouseTracking(true);

    QHeaderView* rowsHeader = verticalHeader();
    rowsHeader->hide();
    rowsHeader->setSectionResizeMode(QHeaderView::Fixed);
    rowsHeader->setMinimumSectionSize(kRowHeight);
    rowsHeader->setDefaultSectionSize(kRowHeight);

    QHeaderView* header = horizontalHeader();
    header->setHighlightSections(false);
    header->setDefaultSectionSize(kDefaultColumnWidth);
    header->setMinimumSectionSize(20);
    header->setFixedHeight(kRowHeight);
    // Fixed stops dragging by the user, but resizeSection() still works, so fitColumns() alone
    // decides the widths.
    header->setSectionResizeMode(QHeaderView::Fixed);
    header->setSectionsClickable(false);
    for (int c = 0; c < _columns.size(); ++c) {
        const JobsTableColumn& column = _columns.at(c);
        if (column.width > 0)
            header->resizeSection(c, column.width);
        else if (column.width == JobsTableColumn::kStretch && c == _columns.size() - 1)
            header->setStretchLastSection(true);
        if (column.sortable) {
            header->setSectionsClickable(true);
            header->setSortIndicatorShown(true);
            // With several sortable columns the last one starts with the indicator.
            // sortIndicatorChanged is not connected yet, so marking it here does not sort the
            // model.
            _sortSection = c;
            header->setSortIndicator(c, _sortOrder);
        }
    }
    // The header turns the indicator round on every click; only sortable columns keep it and sort.
    connect(header, &QHeaderView::sortIndicatorChanged, this, [this, header](int section, Qt::SortOrder order) {
        if (section >= 0 && section < _columns.size() && _columns.at(section).sortable) {
            _sortSection = section;
            _sortOrder = order;
            this->model()->sort(section, order);
            return;
        }
        // Putting the indicator back emits the same signal; unblocked, it would re-enter this
        // handler and sort the model again by the column that was kept.
        const QSignalBlocker blocker(header);
        header->setSortIndicator(_sortSection, _sortOrder);
    });

    // Titles follow the interface language, and their columns follow the titles.
    connect(model, &QAbstractItemModel::headerDataChanged, this, &JobsTableView::fitColumns);

    connect(model, &QAbstractItemModel::rowsInserted, this,
            [this](const QModelIndex&, int first, int last) { fitWholeRows(first, last); });
    connect(model, &QAbstractItemModel::dataChanged, this,
            [this](const QModelIndex& topLeft, const QModelIndex& bottomRight) {
                // The whole-row text and its indent are read from column 0, so changes in other
                // columns cannot alter a span or height.
                if (topLeft.column() == 0)
                    fitWholeRows(topLeft.row(), bottomRight.row());
            });
    connect(model, &QAbstractItemModel::modelReset, this, [this] { fitWholeRows(); });
    // Spans and heights belong to positions, not to the rows that moved, so after a sort each row
    // is fitted anew.
    connect(model, &QAbstractItemModel::layoutChanged, this, [this] { fitWholeRows(); });
    connect(header, &QHeaderView::sectionResized, this, [this] { fitWholeRows(); });

    connect(_delegate, &JobsTableDelegate::buttonClicked, this, &JobsTableView::buttonClicked);
    connect(this, &QAbstractItemView::doubleClicked, this, &JobsTableView::rowDoubleClicked);

    _toolTipTimer.setSingleShot(true);
    _toolTipTimer.setInterval(kToolTipDelayMs);
    connect(&_toolTipTimer, &QTimer::timeout, this, &JobsTableView::showPendingToolTip);

    watchTheme(this, [this](const AppTheme&) { applyTheme(); });
}

void JobsTableView::applyTheme()
{
    const AppTheme& t = currentTheme();
    setFont(t.font(13));
    horizontalHeader()->setFont(t.font(13, QFont::Bold));
    setStyleSheet(QStringLiteral("QTableView { background: %1; border: none; }"
                                 "QHeaderView { background: %1; border: none; }"
                                 "QHeaderView::section { background: %1; color: %2; border: none;"
                                 " border-bottom: 1px solid %3; padding: 0 %4px; }")
                      .arg(t.surface.name(), t.onSecondary.name(), t.divider.name(QColor::HexArgb))
                      .arg(kTitlePadding));
    // Comes after the fonts are set, since the widths and the wrapped heights are measured with
    // them.
    fitColumns();
    fitWholeRows();
    viewport()->update();
}

// An untitled column asks for nothing and keeps its declared width. A title 60 wide in a sortable
// column needs 60 + 2 * 8 + 20 = 96.
int JobsTableView::titleWidth(int column) const
{
    const QString title = model()->headerData(column, Qt::Horizontal).toString();
    if (title.isEmpty())
        return 0;
    const int sortRoom = _columns.at(column).sortable ? kSortIndicatorRoom : 0;
    return QFontMetrics(horizontalHeader()->font()).horizontalAdvance(title) + 2 * kTitlePadding + sortRoom;
}

int JobsTableView::neededWidth(int column) const
{
    int needed = titleWidth(column);
    for (const QString& word : model()->headerData(column, Qt::Horizontal, JobsTableRole::wholeWords).toStringList())
        needed = std::max(needed, JobsTableDelegate::cellWidthFor(word, font()));
    return needed;
}

// Starts from the declared widths each time, not from the current ones, so columns that gave way
// grow back when the page widens.
void JobsTableView::fitColumns()
{
    QHeaderView* header = horizontalHeader();
    const qsizetype count = _columns.size();
    QList<int> widths(count);
    QList<int> floors(count);
    int total = 0;
    for (int c = 0; c < count; ++c) {
        const JobsTableColumn& column = _columns.at(c);
        const int title = neededWidth(c);
        if (column.width == JobsTableColumn::kStretch) {
            // Takes what is left, which is at least its title when the others give way.
            widths[c] = floors[c] = title;
        } else {
            widths[c] = std::max(column.width > 0 ? column.width : kDefaultColumnWidth, title);
            // A column without a narrowest width has its floor at its full width and so never
            // gives way.
            floors[c] = column.narrowest > 0 ? std::max(column.narrowest, title) : widths[c];
        }
        total += widths[c];
    }
    // The columns that may give way share what the titles need beyond the page, evenly, each down to
    // its narrowest; past that the table scrolls sideways.
    int excess = total - viewport()->width();
    // Example: 50 too many and two columns with 10 and 100 to spare. The share is 25, so they give
    // 10 and 25; the remaining 15 comes from the second column in the next round.
    while (excess > 0) {
        int yielding = 0;
        for (int c = 0; c < count; ++c)
            yielding += widths.at(c) > floors.at(c) ? 1 : 0;
        if (yielding == 0)
            break;
        // At least 1, or an excess smaller than the number of yielding columns would divide to 0
        // and the loop would never end.
        const int share = std::max(1, excess / yielding);
        for (int c = 0; c < count && excess > 0; ++c) {
            const int take = std::min({share, widths.at(c) - floors.at(c), excess});
            widths[c] -= take;
            excess -= take;
        }
    }
    for (int c = 0; c < count; ++c)
        if (_columns.at(c).width != JobsTableColumn::kStretch && header->sectionSize(c) != widths.at(c))
            header->resizeSection(c, widths.at(c));
}

void JobsTableView::fitWholeRows(int first, int last)
{
    QAbstractItemModel* m = model();
    const int columns = m->columnCount();
    const int rows = m->rowCount();
    // In an empty model this makes last -1, and the loop does not run.
    if (last < 0 || last >= rows)
        last = rows - 1;
    const int rowWidth = horizontalHeader()->length();
    const int visible = viewport()->width();
    for (int r = std::max(0, first); r <= last; ++r) {
        const QModelIndex at = m->index(r, 0);
        // A valid value marks a row that is one text across the table; the number in it is the
        // text's indent.
        const QVariant indent = at.data(JobsTableRole::wholeRowText);
        if (indent.isValid()) {
            if (columnSpan(r, 0) != columns)
                setSpan(r, 0, 1, columns);
            const int width = JobsTableDelegate::wholeRowTextWidth(rowWidth, visible, indent.toInt());
            const int height = JobsTableDelegate::wholeRowHeight(at.data().toString(), font(), width);
            if (rowHeight(r) != height)
                setRowHeight(r, height);
        } else {
            // Heights and spans stay with a position when its row changes kind, so both are put
            // back. Only a cell that has a span is reset, as Qt warns about a 1 by 1 span where
            // there is none.
            if (columnSpan(r, 0) > 1)
                setSpan(r, 0, 1, 1);
            if (rowHeight(r) != kRowHeight)
                setRowHeight(r, kRowHeight);
        }
    }
}

QString JobsTableView::pendingToolTip() const
{
    return _toolTipTimer.isActive() ? _toolTipIndex.data(Qt::ToolTipRole).toString() : QString();
}

// The text is read when the wait ends, so it is the cell's current one. If the row was removed
// meanwhile, the persistent index is invalid, the text is empty and nothing shows.
void JobsTableView::showPendingToolTip()
{
    const QString text = _toolTipIndex.data(Qt::ToolTipRole).toString();
    if (text.isEmpty())
        return;
    QToolTip::showText(viewport()->mapToGlobal(_toolTipPos), text, viewport(), visualRect(_toolTipIndex));
}

bool JobsTableView::viewportEvent(QEvent* event)
{
    switch (event->type()) {
    case QEvent::Resize:
        fitColumns();
        // Needed even when no column changed its width: the visible width is also part of how the
        // whole-row texts wrap.
        fitWholeRows();
        break;
    case QEvent::ToolTip:
        // Tooltips wait for their own, longer delay.
        return true;
    case QEvent::MouseMove: {
        const QPoint pos = static_cast<QMouseEvent*>(event)->position().toPoint();
        const QModelIndex index = indexAt(pos);
        // Entering another cell hides the old tip and starts the wait over; moving within the same
        // cell does neither and only updates where the tip will appear.
        if (index != _toolTipIndex) {
            QToolTip::hideText();
            _toolTipIndex = index;
            _toolTipTimer.stop();
        }
        _toolTipPos = pos;
        if (!index.data(Qt::ToolTipRole).toString().isEmpty() && !_toolTipTimer.isActive() && !QToolTip::isVisible())
            _toolTipTimer.start();
        const QVariant glyph = index.data(JobsTableRole::buttonGlyph);
        const bool onButton = glyph.isValid() && JobsTableDelegate::buttonRect(
                                                     visualRect(index), index.data(JobsTableRole::buttonSize).toInt())
                                                     .contains(pos);
        viewport()->setCursor(onButton ? Qt::PointingHandCursor : Qt::ArrowCursor);
        break;
    }
    case QEvent::Leave:
        _toolTipTimer.stop();
        // Forgetting the cell makes a return to it count as entering it anew.
        _toolTipIndex = QPersistentModelIndex();
        break;
    default:
        break;
    }
    return QTableView::viewportEvent(event);
}

void JobsTableView::keyPressEvent(QKeyEvent* event)
{
    if (event->matches(QKeySequence::Copy)) {
        const QString text = currentIndex().data(Qt::DisplayRole).toString();
        if (!text.isEmpty())
            QApplication::clipboard()->setText(text);
        // Accepted even when the cell is empty, which leaves the clipboard as it was; the base
        // class does not handle the copy as well.
        event->accept();
        return;
    }
    QTableView::keyPressEvent(event);
}
