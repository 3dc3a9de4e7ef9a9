#include "ui/view/explorer/explorer_list_view.h"

#include "core/controller/files/fetch_child_file_items.h"
#include "core/controller/provider/copy_cut_paste_state_notifier.h"
#include "core/l10n/app_localizations.h"
#include "core/l10n/locale_notifier.h"
#include "core/log/program_log.h"
#include "core/model/cut_copy_paste.h"
#include "core/settings/settings_registry.h"
#include "core/settings/settings_store.h"
#include "core/text/file_size_formatter.h"
#include "ui/util/icons.h"
#include "ui/util/mnemonic.h"
#include "ui/view/components/progress_circle.h"
#include "ui/view/components/transient_notification.h"
#include "ui/view/explorer/explorer_list_delegate.h"
#include "ui/view/explorer/explorer_list_drag_drop.h"
#include "ui/view/explorer/explorer_list_menus.h"
#include "ui/view/explorer/key_down_notifier.h"
#include "ui/view/explorer/local_file_transfer.h"
#include "ui/view/explorer/shortcut_sweep.h"
#include "ui/view/theme_notifier.h"

#include <QApplication>
#include <QCoroFuture>
#include <QHash>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QProxyStyle>
#include <QPushButton>
#include <QScopedValueRollback>
#include <QStackedWidget>
#include <QStyleOptionHeader>
#include <QTableView>
#include <QTimer>
#include <QVBoxLayout>
#include <QtConcurrent>

using namespace Qt::StringLiterals;

namespace {

constexpr int kRowHeight = 40;
constexpr int kSummaryHeight = 40;
// The name's room before any other column's, and the date's usual width.
constexpr int kNameWidth = 450;
constexpr int kDateWidth = 150;
constexpr int kMinColumnWidth = 48;
constexpr int kMaxChosenWidth = 4000;
// A type wider than this is cut with "…" rather than widening the list.
constexpr int kMaxTypeWidth = 160;
// The delegate's and the header's room on each side of a text.
constexpr int kCellPadding = 9;
constexpr int kHeaderPadding = 10;
// The rows whose texts size the columns (a huge folder is not measured whole).
constexpr qsizetype kMeasuredRows = 500;
// Folders this big are counted and sorted off the interface thread.
constexpr qsizetype kPrepareInBackgroundFrom = 5000;

// The model's rows are handed over whole (shared, not copied) and the "."/".." row is dropped here: the
// copy that makes touches every entry, which is a worker's job.
PreparedListing prepareRows(QList<FileItem> rows, bool withPseudoRow, std::optional<ListSort> sort)
{
    if (withPseudoRow && !rows.isEmpty())
        rows.removeFirst();
    return PreparedListing::prepare(std::move(rows), sort);
}

// A column narrowed below its title, as in a pane of three, cuts the title with "…" as its cells cut
// their texts; the header by itself would draw the centred title clipped at both ends.
class ElidingHeaderStyle : public QProxyStyle {
public:
    explicit ElidingHeaderStyle(QObject* owner) { setParent(owner); }

    void drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                     const QWidget* widget) const override
    {
        if (const auto* header = qstyleoption_cast<const QStyleOptionHeader*>(option);
            element == CE_HeaderLabel && header) {
            QStyleOptionHeader cut(*header);
            cut.text = header->fontMetrics.elidedText(header->text, Qt::ElideRight, header->rect.width());
            QProxyStyle::drawControl(element, &cut, painter, widget);
            return;
        }
        QProxyStyle::drawControl(element, option, painter, widget);
    }
};

const QColor kAcceptColor(0x43, 0xA0, 0x47);
const QColor kRefuseColor(0xE5, 0x39, 0x35);

// The frame around the table whose 1-px margin shows drops and shortcut copies. It paints the border
// itself: a style sheet on it would restyle the table inside, which then keeps the palette it had when
// first styled and no longer follows a theme switch.
class BorderFrame : public QFrame {
public:
    using QFrame::QFrame;
    void setBorderColor(const QColor& color)
    {
        if (color == _color)
            return;
        _color = color;
        update();
    }

protected:
    void paintEvent(QPaintEvent* event) override
    {
        QFrame::paintEvent(event);
        if (_color.alpha() == 0)
            return;
        QPainter p(this);
        p.setPen(QPen(_color, 1));
        p.drawRect(rect().adjusted(0, 0, -1, -1));
    }

private:
    QColor _color = Qt::transparent;
};

} // namespace

ExplorerListView::ExplorerListView(int panelIndex, int tabIndex, ExplorerViewHandlers handlers, QWidget* parent)
    : QWidget(parent), _panelIndex(panelIndex), _tabIndex(tabIndex), _handlers(std::move(handlers))
{
    installShortcutSweep();
    _source = [](FileItem folder) { return fetchChildFileItems(std::move(folder), false); };

    // A click in the list gives it the keyboard (the table itself takes none), so that Ctrl+A reaches
    // the list that was clicked, not another pane's.
    setFocusPolicy(Qt::ClickFocus);
    _pages = new QStackedWidget(this);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(_pages);

    // Loading.
    auto* loadingPage = new QWidget;
    auto* loadingLayout = new QVBoxLayout(loadingPage);
    _spinner = new ProgressCircle(36, loadingPage);
    loadingLayout->addWidget(_spinner, 0, Qt::AlignCenter);
    _pages->addWidget(loadingPage);

    // The table with its summary, in a frame whose border shows drops and shortcut copies.
    _pane = new BorderFrame;
    _pane->setObjectName(u"explorerListPane"_s);
    auto* paneLayout = new QVBoxLayout(_pane);
    paneLayout->setContentsMargins(1, 1, 1, 1);
    paneLayout->setSpacing(0);
    _model = new ExplorerListModel(this);
    _selection = std::make_unique<ExplorerListSelection>(_model);
    _dragDrop = new ExplorerListDragDrop(this, _selection.get());
    connect(_dragDrop, &ExplorerListDragDrop::dragStateChanged, this, &ExplorerListView::updateBorder);
    _menus = new ExplorerListMenus(this, _selection.get());
    _table = new QTableView(_pane);
    _table->setModel(_model);
    _delegate = new ExplorerListDelegate([this] { return _hoveredRow; }, _table);
    _table->setItemDelegate(_delegate);
    _table->setSelectionMode(QAbstractItemView::NoSelection);
    _table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    _table->setFocusPolicy(Qt::NoFocus);
    _table->setShowGrid(false);
    _table->setWordWrap(false);
    _table->setMouseTracking(true);
    _table->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    _table->verticalHeader()->hide();
    _table->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    _table->verticalHeader()->setDefaultSectionSize(kRowHeight);
    // A person may drag a column's border; layoutColumns gives the widths otherwise.
    _table->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    _table->horizontalHeader()->setSectionsClickable(true);
    _table->horizontalHeader()->setHighlightSections(false);
    _table->horizontalHeader()->setSortIndicatorShown(false);
    _table->horizontalHeader()->setStretchLastSection(false);
    _table->horizontalHeader()->setMinimumSectionSize(kMinColumnWidth);
    _table->horizontalHeader()->setStyle(new ElidingHeaderStyle(_table->horizontalHeader()));
    _table->viewport()->setAcceptDrops(true);
    _table->viewport()->installEventFilter(this);
    connect(_table->horizontalHeader(), &QHeaderView::sectionClicked, this, &ExplorerListView::onHeaderClicked);
    connect(_table->horizontalHeader(), &QHeaderView::sectionResized, this, &ExplorerListView::onSectionResized);
    _table->horizontalHeader()->viewport()->installEventFilter(this);
    paneLayout->addWidget(_table, 1);
    auto* line = new QFrame(_pane);
    line->setObjectName(u"explorerListSummaryLine"_s);
    line->setFixedHeight(1);
    paneLayout->addWidget(line);
    _summaryLabel = new QLabel(_pane);
    _summaryLabel->setObjectName(u"explorerListSummary"_s);
    _summaryLabel->setTextFormat(Qt::PlainText);
    _summaryLabel->setFixedHeight(kSummaryHeight - 1);
    _summaryLabel->setContentsMargins(12, 0, 12, 0);
    paneLayout->addWidget(_summaryLabel);
    _pages->addWidget(_pane);

    // No entries.
    _emptyPage = new QWidget;
    _emptyPage->setObjectName(u"explorerListEmpty"_s);
    _emptyPage->setAutoFillBackground(true);
    auto* emptyLayout = new QVBoxLayout(_emptyPage);
    _emptyLabel = new QLabel(_emptyPage);
    _emptyLabel->setTextFormat(Qt::PlainText);
    emptyLayout->addWidget(_emptyLabel, 0, Qt::AlignCenter);
    _emptyPage->installEventFilter(this);
    _pages->addWidget(_emptyPage);

    // A listing that failed: its error and a way to try again, never an empty folder.
    _errorPage = new QWidget;
    auto* errorLayout = new QVBoxLayout(_errorPage);
    errorLayout->addStretch();
    _errorLabel = new QLabel(_errorPage);
    _errorLabel->setObjectName(u"explorerListError"_s);
    _errorLabel->setTextFormat(Qt::PlainText);
    _errorLabel->setWordWrap(true);
    _errorLabel->setAlignment(Qt::AlignCenter);
    errorLayout->addWidget(_errorLabel);
    _retry = new QPushButton(_errorPage);
    _retry->setObjectName(u"explorerListRetry"_s);
    _retry->setIcon(materialIcon(MaterialIcon::refresh));
    connect(_retry, &QPushButton::clicked, this, [this] { loadListChildren(); });
    errorLayout->addWidget(_retry, 0, Qt::AlignCenter);
    errorLayout->addStretch();
    _pages->addWidget(_errorPage);

    connect(&copyCutPasteStateProvider(), &StateHolderBase::changed, this, [this] {
        const CopyCutPasteState& s = copyCutPasteStateProvider().value();
        if (s.isCopyPressed || s.isCutPressed || s.isPastePressed)
            QMetaObject::invokeMethod(this, &ExplorerListView::actOnShortcut, Qt::QueuedConnection);
        updateBorder();
    });
    connect(&LocaleNotifier::instance(), &LocaleNotifier::localeChanged, this, &ExplorerListView::retranslate);
    watchTheme(this, [this](const AppTheme& theme) {
        const QColor grey = theme.isDark() ? QColor(0xBD, 0xBD, 0xBD) : QColor(0x75, 0x75, 0x75);
        _summaryLabel->setStyleSheet(u"color: %1;"_s.arg(grey.name()));
        _summaryLabel->setFont(theme.font(theme.textTheme.bodyMedium));
        findChild<QFrame*>(u"explorerListSummaryLine"_s)
            ->setStyleSheet(u"background: %1;"_s.arg(theme.isDark() ? u"#616161"_s : u"#E0E0E0"_s));
        QPalette emptyPalette = _emptyPage->palette();
        emptyPalette.setColor(QPalette::Window, theme.isDark() ? QColor(0x30, 0x30, 0x30) : QColor(0xF5, 0xF5, 0xF5));
        _emptyPage->setPalette(emptyPalette);
        _emptyLabel->setStyleSheet(u"color: %1;"_s.arg(grey.name()));
        _errorLabel->setStyleSheet(u"color: %1;"_s.arg(theme.error.name()));
        _table->setPalette(theme.palette());
        _table->viewport()->update();
    });
    retranslate();
    showPage(Page::loading);
    updateBorder();
}

ExplorerListView::~ExplorerListView() = default;

// --- listing ---

void ExplorerListView::setSelectedFolder(const FileItem& folder, bool forceRefresh)
{
    if (_hasFolder && !forceRefresh && folder.remote() == _currentFolder.remote() &&
        folder.path() == _currentFolder.path())
        return;
    _currentFolder = folder;
    _hasFolder = true;
    _selection->clear();
    loadListChildren();
}

void ExplorerListView::setLoading()
{
    _loading = true;
    showPage(Page::loading);
}

QCoro::Task<> ExplorerListView::loadListChildren(std::optional<ListSort> sort)
{
    const quint64 generation = ++_generation;
    QPointer<ExplorerListView> self(this);
    const FileItem folder = _currentFolder;
    const bool relist = !sort || _model->rows().isEmpty();
    QList<FileItem> working;
    if (relist) {
        _loading = true;
        showPage(Page::loading);
        FileItemListing listing = co_await _source(folder);
        // A listing of a folder the user has left (or that a newer listing replaced) is dropped.
        if (!self || generation != _generation)
            co_return;
        if (!listing.ok()) {
            appLogDebug(u"ExplorerListView: listing failed: "_s + listing.error);
            _error = listing.error;
            _errorLabel->setText(AppLocalizations::of().listingFailed(listing.error));
            _loading = false;
            showPage(Page::error);
            Q_EMIT listingFinished();
            co_return;
        }
        working = std::move(listing.items);
    } else {
        working = _model->rows();
    }
    PreparedListing prepared;
    if (working.size() >= kPrepareInBackgroundFrom) {
        QFuture<PreparedListing> job = QtConcurrent::run(prepareRows, std::move(working), !relist, sort);
        co_await job;
        // Taken out of the future, not copied: rows shared with its copy would be copied whole, a count
        // on every entry, by the first change (the "."/".." row put in front).
        prepared = job.takeResult();
    } else
        prepared = prepareRows(std::move(working), !relist, sort);
    if (!self || generation != _generation)
        co_return;
    _summary = prepared.summary;
    _error.clear();
    if (relist) {
        placeRowsOf(folder, generation);
        _model->setRows(folder, std::move(prepared.rows));
    } else
        _model->reorder(std::move(prepared.rows));
    _model->setCurrentSort(sort);
    QHeaderView* header = _table->horizontalHeader();
    header->setSortIndicatorShown(sort.has_value());
    if (sort)
        header->setSortIndicator(int(sort->column) - int(ColumnId::name), sort->order);
    _loading = false;
    updateSummary();
    showPage(_model->rowCount() == 0 ? Page::empty : Page::list);
    Q_EMIT listingFinished();
}

namespace {
// Enough to go back up a deep path and down again; older folders open at their top.
constexpr qsizetype kRememberedFolders = 64;

QString folderKey(const FileItem& folder)
{
    return folder.remote().value_or(QString()) + u'\n' + folder.path();
}
} // namespace

void ExplorerListView::placeRowsOf(const FileItem& folder, quint64 generation)
{
    const QString key = folderKey(folder);
    if (key == _rowsOf)
        return;
    if (!_rowsOf.isEmpty() && _model->rowCount() > 0) {
        if (_topRowOf.size() >= kRememberedFolders && !_topRowOf.contains(_rowsOf))
            _topRowOf.clear();
        _topRowOf.insert(_rowsOf, std::max(0, _table->rowAt(0)));
    }
    _rowsOf = key;
    // The table keeps its offset across a reset of its rows: without this a folder would open at the
    // place the one before was scrolled to.
    _table->scrollToTop();
    const int top = _topRowOf.take(key);
    if (top <= 0)
        return;
    // The table knows the new rows' heights once it has laid them out.
    QPointer<ExplorerListView> self(this);
    QTimer::singleShot(0, this, [self, generation, top] {
        if (!self || generation != self->_generation || top >= self->_model->rowCount())
            return;
        self->_table->scrollTo(self->_model->index(top, 0), QAbstractItemView::PositionAtTop);
    });
}

void ExplorerListView::onHeaderClicked(int section)
{
    if (_loading || _model->rows().isEmpty())
        return;
    const auto column = ColumnId(int(ColumnId::name) + section);
    ListSort sort{column, Qt::AscendingOrder};
    // Once sorted the list stays sorted: a second click on the same column only turns the direction.
    if (const std::optional<ListSort> current = _model->currentSort(); current && current->column == column)
        sort.order = current->order == Qt::AscendingOrder ? Qt::DescendingOrder : Qt::AscendingOrder;
    loadListChildren(sort);
}

ExplorerListView::Page ExplorerListView::page() const
{
    return Page(_pages->currentIndex());
}

void ExplorerListView::showPage(Page page)
{
    _pages->setCurrentIndex(int(page));
    if (page == Page::list) {
        // Measured once per listing, not on every resize.
        const AppTheme& theme = currentTheme();
        const QFontMetrics cell(theme.font(theme.textTheme.bodyMedium));
        const QList<FileItem>& rows = _model->rows();
        _textWidths = {};
        for (qsizetype i = 0; i < std::min(rows.size(), kMeasuredRows); ++i) {
            const FileItem& row = rows[i];
            _textWidths.date = std::max(_textWidths.date, cell.horizontalAdvance(ExplorerListModel::dateText(row)));
            _textWidths.type = std::max(_textWidths.type, cell.horizontalAdvance(ExplorerListModel::typeText(row)));
            _textWidths.size = std::max(_textWidths.size, cell.horizontalAdvance(ExplorerListModel::sizeText(row)));
        }
        layoutColumns();
    }
}

QString ExplorerListView::summaryText() const
{
    return _summaryLabel->text();
}

QString ExplorerListView::errorText() const
{
    return page() == Page::error ? _errorLabel->text() : QString();
}

void ExplorerListView::updateSummary()
{
    const AppLocalizations& l10n = AppLocalizations::of();
    _summaryLabel->setText(
        l10n.listPair(l10n.listPair(l10n.nFiles(_summary.files), l10n.nFolders(_summary.folders)),
                      l10n.labelValue(l10n.totalFileSize(), FileSizeFormatter::readableFileSize(_summary.totalSize))));
}

void ExplorerListView::retranslate()
{
    const AppLocalizations& l10n = AppLocalizations::of();
    _model->retranslate();
    _emptyLabel->setText(l10n.noFilesFound());
    _retry->setText(asWritten(l10n.retry()));
    if (!_error.isEmpty())
        _errorLabel->setText(l10n.listingFailed(_error));
    updateSummary();
}

void ExplorerListView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    layoutColumns();
}

void ExplorerListView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Another tab of the pane may have had its columns dragged meanwhile.
    layoutColumns();
}

void ExplorerListView::layoutColumns()
{
    // A person picks what to move or delete by its name, so the name gets its room first and the list
    // scrolls sideways where the pane is narrower than that. The date takes its usual width; type and
    // size share what is left. Where the room runs short they give way before the name: type and size
    // first, then the date, each down to what its texts and title need (only a very long type is cut,
    // with "…"; the list scrolls to the rest, so nothing else needs cutting). A width a person dragged
    // holds as given.
    QHeaderView* header = _table->horizontalHeader();
    const QFontMetrics head(header->font());
    const auto fitting = [&](int column, int content) {
        const int title = head.horizontalAdvance(_model->headerData(column, Qt::Horizontal).toString());
        return std::max({kMinColumnWidth, title + 2 * kHeaderPadding, content + 2 * kCellPadding});
    };
    const int dateFloor = fitting(ExplorerListModel::DateModifiedColumn, _textWidths.date);
    const int typeFloor = fitting(ExplorerListModel::TypeColumn, std::min(_textWidths.type, kMaxTypeWidth));
    const int sizeFloor = fitting(ExplorerListModel::SizeColumn, _textWidths.size);
    const QList<int> chosen = chosenColumnWidths();
    const auto chosenWidth = [&](int column) { return chosen.value(column, 0); };

    const int name =
        chosenWidth(ExplorerListModel::NameColumn) > 0 ? chosenWidth(ExplorerListModel::NameColumn) : kNameWidth;
    int date = chosenWidth(ExplorerListModel::DateModifiedColumn);
    int type = chosenWidth(ExplorerListModel::TypeColumn);
    int size = chosenWidth(ExplorerListModel::SizeColumn);
    const int room = _table->viewport()->width();
    if (date <= 0) {
        const int others = (type > 0 ? type : typeFloor) + (size > 0 ? size : sizeFloor);
        date = std::max(dateFloor, std::min(std::max(kDateWidth, dateFloor), room - name - others));
    }
    const int left = room - name - date;
    if (type <= 0 && size <= 0) {
        // Half each, but neither below its floor.
        type = std::max(typeFloor, left / 2);
        size = std::max(sizeFloor, left - type);
        if (size == sizeFloor)
            type = std::max(typeFloor, left - size);
    } else if (type <= 0) {
        type = std::max(typeFloor, left - size);
    } else if (size <= 0) {
        size = std::max(sizeFloor, left - type);
    }
    const QScopedValueRollback<bool> laying(_layingOutColumns, true);
    header->resizeSection(ExplorerListModel::NameColumn, name);
    header->resizeSection(ExplorerListModel::DateModifiedColumn, date);
    header->resizeSection(ExplorerListModel::TypeColumn, type);
    header->resizeSection(ExplorerListModel::SizeColumn, size);
}

namespace {

// The widths a person is dragging, per pane, until the drag ends and they are stored.
QHash<int, QList<int>>& draggingWidths()
{
    static QHash<int, QList<int>> widths;
    return widths;
}

} // namespace

QList<int> ExplorerListView::chosenColumnWidths() const
{
    if (const auto dragging = draggingWidths().constFind(_panelIndex); dragging != draggingWidths().cend())
        return *dragging;
    QList<int> widths(ExplorerListModel::ColumnCount, 0);
    const QStringList stored = AppSettings::listColumnWidths.of(_panelIndex).read(SettingsStore::instance());
    for (qsizetype c = 0; c < std::min(stored.size(), widths.size()); ++c) {
        bool ok = false;
        const int width = stored[c].toInt(&ok);
        // A width no person could have dragged (a damaged file) is no choice.
        if (ok && width >= kMinColumnWidth && width <= kMaxChosenWidth)
            widths[c] = width;
    }
    return widths;
}

void ExplorerListView::onSectionResized(int column, int, int width)
{
    if (_layingOutColumns || column < 0 || column >= ExplorerListModel::ColumnCount)
        return;
    // A person drags the border: the width holds for every list of the pane, and the other columns
    // make room for it at once. It is stored when the drag ends, not at every step of it.
    QList<int> widths = chosenColumnWidths();
    widths[column] = std::clamp(width, kMinColumnWidth, kMaxChosenWidth);
    draggingWidths().insert(_panelIndex, widths);
    layoutColumns();
}

void ExplorerListView::storeDraggedWidths()
{
    const auto dragging = draggingWidths().constFind(_panelIndex);
    if (dragging == draggingWidths().cend())
        return;
    QStringList stored;
    for (int w : *dragging)
        stored.append(QString::number(w));
    draggingWidths().remove(_panelIndex);
    AppSettings::listColumnWidths.of(_panelIndex).write(SettingsStore::instance(), stored);
}

// --- border, pointer, tab ---

QColor ExplorerListView::borderColor() const
{
    if (_dragDrop->isDragHover())
        return _dragDrop->isDropAccepted() ? kAcceptColor : kRefuseColor;
    if (copyCutPasteStateProvider().value().isCopyWaiting && _pointerInside)
        return kAcceptColor;
    return Qt::transparent;
}

void ExplorerListView::updateBorder()
{
    static_cast<BorderFrame*>(_pane)->setBorderColor(borderColor());
}

void ExplorerListView::enterEvent(QEnterEvent* event)
{
    QWidget::enterEvent(event);
    _pointerInside = true;
    updateBorder();
}

void ExplorerListView::leaveEvent(QEvent* event)
{
    QWidget::leaveEvent(event);
    _pointerInside = false;
    updateBorder();
}

bool ExplorerListView::isTabSelected() const
{
    return _tabSelected ? _tabSelected() : isVisible();
}

// --- rows ---

QPoint ExplorerListView::checkBoxPoint(int row) const
{
    const QRect cell = _table->visualRect(_model->index(row, ExplorerListModel::NameColumn));
    return ExplorerListDelegate::checkBoxRect(cell).center();
}

QPoint ExplorerListView::namePoint(int row) const
{
    const QRect cell = _table->visualRect(_model->index(row, ExplorerListModel::NameColumn));
    const QRect area = ExplorerListDelegate::dragRect(cell);
    return QPoint(area.left() + ExplorerListDelegate::kIconSize + ExplorerListDelegate::kIconGap + 8,
                  area.center().y());
}

void ExplorerListView::onDataRowSingleTap(int row, Qt::KeyboardModifiers modifiers)
{
    FileItem item = _model->itemAt(row);
    if (_model->isPseudoRow(row)) {
        // ".." goes up whatever keys are held; "." is the folder itself.
        if (item.name() == u".."_s) {
            item.setName(item.path().section(u'/', -1));
            if (_handlers.onFolderSelected)
                _handlers.onFolderSelected(item);
        }
        return;
    }
    _selection->tap(row, modifiers);
}

void ExplorerListView::onDataRowDoubleTap(int row)
{
    const FileItem item = _model->itemAt(row);
    if (item.isDir()) {
        // The first tap of the double tap has already gone up from "..".
        if (_model->isPseudoRow(row) && item.name() != u"."_s)
            return;
        if (_handlers.onFolderSelected)
            _handlers.onFolderSelected(item);
        return;
    }
    if (!LocalFileTransfer::isAvailable()) {
        TransientNotification::show(this, AppLocalizations::of().download(),
                                    AppLocalizations::of().localFilesOnlyOnEmbeddedRclone());
        return;
    }
    LocalFileTransfer::downloadFilesLocalRclone(this, {item});
}

// --- mouse ---

bool ExplorerListView::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == _emptyPage) {
        if (event->type() == QEvent::MouseButtonPress) {
            auto* e = static_cast<QMouseEvent*>(event);
            if (e->button() == Qt::RightButton)
                _menus->handleRightClick(e->globalPosition().toPoint());
        }
        return false;
    }
    if (watched == _table->horizontalHeader()->viewport()) {
        if (event->type() == QEvent::MouseButtonRelease)
            storeDraggedWidths();
        return false;
    }
    if (watched != _table->viewport())
        return QWidget::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
        return handleMouse(static_cast<QMouseEvent*>(event));
    case QEvent::Resize:
        // A vertical scroll bar that comes or goes narrows or widens the rows without resizing the list.
        layoutColumns();
        return false;
    case QEvent::Leave:
        if (_hoveredRow >= 0) {
            _hoveredRow = -1;
            _table->viewport()->update();
        }
        return false;
    case QEvent::DragEnter:
    case QEvent::DragMove:
    case QEvent::DragLeave:
    case QEvent::Drop:
        return _dragDrop->handleDrag(event);
    default:
        return false;
    }
}

bool ExplorerListView::handleMouse(QMouseEvent* event)
{
    const QPoint pos = event->position().toPoint();
    const QModelIndex index = _table->indexAt(pos);
    const int row = index.isValid() ? index.row() : -1;
    const QRect cell = _table->visualRect(_model->index(std::max(row, 0), ExplorerListModel::NameColumn));
    switch (event->type()) {
    case QEvent::MouseMove:
        if (row != _hoveredRow) {
            _hoveredRow = row;
            _table->viewport()->setCursor(row >= 0 ? Qt::PointingHandCursor : Qt::ArrowCursor);
            _table->viewport()->update();
        }
        if ((event->buttons() & Qt::LeftButton) && _pressOnDragArea && !_dragDrop->isDragging() &&
            (pos - _pressPos).manhattanLength() >= QApplication::startDragDistance()) {
            // The drag swallows the release, so the press ends here; the list may be gone afterwards.
            _pressOnDragArea = false;
            _dragDrop->startDrag(std::exchange(_pressRow, -1));
        }
        return true;
    case QEvent::MouseButtonPress:
        if (event->button() == Qt::RightButton) {
            _menus->handleRightClick(event->globalPosition().toPoint());
            return true;
        }
        if (event->button() == Qt::LeftButton) {
            _pressRow = row;
            _pressPos = pos;
            _pressOnDragArea = row > 0 && index.column() == ExplorerListModel::NameColumn &&
                               ExplorerListDelegate::dragRect(cell).contains(pos);
        }
        return true;
    case QEvent::MouseButtonRelease:
        if (event->button() == Qt::RightButton) {
            if (row >= 0)
                _menus->onDataRowSecondaryTap(event->globalPosition().toPoint(), row);
            return true;
        }
        if (event->button() == Qt::LeftButton) {
            const bool tap = !_dragDrop->isDragging() && row >= 0 && row == _pressRow;
            _pressRow = -1;
            _pressOnDragArea = false;
            if (tap) {
                if (index.column() == ExplorerListModel::NameColumn &&
                    ExplorerListDelegate::checkBoxRect(cell).contains(pos))
                    _selection->tapCheckBox(row);
                else
                    onDataRowSingleTap(row, event->modifiers());
            }
        }
        return true;
    case QEvent::MouseButtonDblClick:
        if (event->button() == Qt::LeftButton && row >= 0 &&
            !(index.column() == ExplorerListModel::NameColumn &&
              ExplorerListDelegate::checkBoxRect(cell).contains(pos)))
            onDataRowDoubleTap(row);
        else if (event->button() == Qt::RightButton)
            _menus->handleRightClick(event->globalPosition().toPoint());
        return true;
    default:
        return false;
    }
}

// --- keyboard copy, cut and paste ---

void ExplorerListView::keyPressEvent(QKeyEvent* event)
{
    if (event->matches(QKeySequence::SelectAll)) {
        // The header box's select-all: one change of the model however many entries it holds.
        _model->selectAll();
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}

void ExplorerListView::actOnShortcut()
{
    if (!_pointerInside || !isVisible())
        return;
    CopyCutPasteStateNotifier& state = copyCutPasteStateProvider();
    const CopyCutPasteState s = state.value();
    if (s.isCopyPressed || s.isCutPressed) {
        if (_selection->items().isEmpty()) {
            state.resetState();
            return;
        }
        copySelectedItems(s.isCutPressed);
        state.resetState();
        state.setCopyWaiting();
    } else if (s.isPastePressed) {
        pasteItems();
        state.resetState();
    }
}

void ExplorerListView::copySelectedItems(bool cut)
{
    CutCopyPaste::clearItems();
    if (const QList<FileItem> items = _selection->items(); !items.isEmpty())
        CutCopyPaste::setItems(items, cut);
}

void ExplorerListView::pasteItems()
{
    if (!CutCopyPaste::hasItems())
        return;
    const FileItem target = _selection->pasteTarget(_currentFolder);
    if (_handlers.onDrop)
        _handlers.onDrop(this, CutCopyPaste::items(), target, ctrlHeld(QApplication::keyboardModifiers()), true,
                         CutCopyPaste::isCut);
    CutCopyPaste::clearItems();
}
