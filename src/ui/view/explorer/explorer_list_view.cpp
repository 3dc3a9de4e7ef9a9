#include "view/explorer/explorer_list_view.h"

#include "controller/connections/connection_controller.h"
#include "controller/files/drop_decision.h"
#include "controller/files/fetch_child_file_items.h"
#include "controller/provider/copy_cut_paste_state_notifier.h"
#include "controller/provider/drag_target_notifier.h"
#include "l10n/app_localizations.h"
#include "l10n/locale_notifier.h"
#include "model/cut_copy_paste.h"
#include "model/file_item_mime_data.h"
#include "model/menu_action.h"
#include "util/dprint.h"
#include "util/file_manager.h"
#include "util/file_size_formatter.h"
#include "util/icons.h"
#include "util/mnemonic.h"
#include "util/rclone_path.h"
#include "view/components/menu_look.h"
#include "view/components/progress_circle.h"
#include "view/components/transient_notification.h"
#include "view/explorer/drag_feedback.h"
#include "view/explorer/explorer_list_delegate.h"
#include "view/explorer/key_down_notifier.h"
#include "view/explorer/local_file_transfer.h"
#include "view/explorer/shortcut_sweep.h"
#include "view/main_page/main_key_handler.h"
#include "view/theme_notifier.h"

#include <QApplication>
#include <QCoroFuture>
#include <QDateTime>
#include <QDrag>
#include <QDragEnterEvent>
#include <QFileInfo>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QRegularExpression>
#include <QStackedWidget>
#include <QTableView>
#include <QUrl>
#include <QVBoxLayout>
#include <QtConcurrent>

using namespace Qt::StringLiterals;

namespace {

constexpr int kRowHeight = 40;
constexpr int kSummaryHeight = 40;
constexpr int kMinNameWidth = 120;
constexpr int kNameFloor = 80; // the check box, the icon and a few letters
constexpr int kMinColumnWidth = 48;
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

ExplorerListView::DragRunner& dragRunner()
{
    static ExplorerListView::DragRunner runner;
    return runner;
}

// A file of this computer dropped from another program, as an entry of the local root it lies on.
FileItem localFileItem(const QString& localPath)
{
    const QFileInfo info(localPath);
    QString path = QDir::fromNativeSeparators(info.absoluteFilePath());
    while (path.size() > 1 && path.endsWith(u'/'))
        path.chop(1);
    QString drive = u"/"_s;
    static const QRegularExpression driveRoot(u"^[A-Za-z]:/"_s);
    if (driveRoot.match(path).hasMatch()) {
        drive = path.left(3);
        path = path.mid(3);
    } else {
        path = path.mid(1);
    }
    const QString parentPath = getParentPath(path);
    const FileItem parent(true, QString(), QString(), QString(), parentPath, -1, {.remote = drive});
    const bool dir = info.isDir();
    const QString name = info.fileName();
    const QString itemPath = parentPath.isEmpty() ? name : parentPath + u'/' + name;
    const QString modTime = dir ? QString() : info.lastModified().toLocalTime().toString(u"yyyy-MM-dd HH:mm:ss.zzz"_s);
    return FileItem(dir, QString(), modTime, name, itemPath, dir ? 0 : info.size(),
                    {.id = itemPath, .remote = drive, .parent = parent});
}

} // namespace

void ExplorerListView::setDragRunner(DragRunner runner)
{
    dragRunner() = std::move(runner);
}

ExplorerListView::ExplorerListView(int panelIndex, int tabIndex, ExplorerViewHandlers handlers, QWidget* parent)
    : QWidget(parent), _panelIndex(panelIndex), _tabIndex(tabIndex), _handlers(std::move(handlers))
{
    installShortcutSweep();
    _source = [](FileItem folder) { return fetchChildFileItems(std::move(folder), false); };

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
    _table->horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    _table->horizontalHeader()->setSectionsClickable(true);
    _table->horizontalHeader()->setHighlightSections(false);
    _table->horizontalHeader()->setSortIndicatorShown(false);
    _table->horizontalHeader()->setStretchLastSection(false);
    _table->viewport()->setAcceptDrops(true);
    _table->viewport()->installEventFilter(this);
    connect(_table->horizontalHeader(), &QHeaderView::sectionClicked, this, &ExplorerListView::onHeaderClicked);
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

    _rightClickTimer.setSingleShot(true);
    _rightClickTimer.setInterval(kRightClickDelay);
    connect(&_rightClickTimer, &QTimer::timeout, this, [this] { showPopupMenu(_rightClickPos, std::nullopt); });

    connect(&copyCutPasteStateProvider(), &StateHolderBase::changed, this, [this] {
        const CopyCutPasteState& s = copyCutPasteStateProvider().value();
        if (s.isCopyPressed || s.isCutPressed || s.isPastePressed)
            QMetaObject::invokeMethod(this, &ExplorerListView::actOnShortcut, Qt::QueuedConnection);
        updateBorder();
    });
    connect(&DragSessions::instance(), &DragSessions::dragEnded, this, [this] { setDragState(false, false); });
    connect(&DragSessions::instance(), &DragSessions::hoverTaken, this, [this](const QObject* target) {
        if (target != this)
            setDragState(false, false);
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

ExplorerListView::~ExplorerListView()
{
    if (_menu)
        _menu->close();
}

// --- listing ---

void ExplorerListView::setSelectedFolder(const FileItem& folder, bool forceRefresh)
{
    if (_hasFolder && !forceRefresh && folder.remote() == _currentFolder.remote() &&
        folder.path() == _currentFolder.path())
        return;
    _currentFolder = folder;
    _hasFolder = true;
    _model->clearSelection();
    loadListChildren();
}

void ExplorerListView::setLoading()
{
    _loading = true;
    showPage(Page::loading);
}

QMenu* ExplorerListView::contextMenu() const
{
    return _menu.data();
}

QList<FileItem> ExplorerListView::selectedItems() const
{
    return _model->selection();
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
    if (relist)
        _model->setRows(folder, std::move(prepared.rows));
    else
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

void ExplorerListView::layoutColumns()
{
    // Date, type and size get the room their texts take in the listing shown (each at least as wide as
    // its header); the name takes what is left, so that every column is on screen in a pane of the
    // default window. Where that leaves the name too little, the type gives up room first (a long
    // type is cut); only a pane too narrow even then scrolls sideways.
    QHeaderView* header = _table->horizontalHeader();
    const QFontMetrics head(header->font());
    const auto titleWidth = [&](int column) {
        return head.horizontalAdvance(_model->headerData(column, Qt::Horizontal).toString()) + 2 * kHeaderPadding;
    };
    const auto fitting = [&](int column, int content) {
        return std::max({kMinColumnWidth, content + 2 * kCellPadding, titleWidth(column)});
    };
    const int date = fitting(ExplorerListModel::DateModifiedColumn, _textWidths.date);
    int type = fitting(ExplorerListModel::TypeColumn, std::min(_textWidths.type, kMaxTypeWidth));
    const int size = fitting(ExplorerListModel::SizeColumn, _textWidths.size);
    const int room = _table->viewport()->width();
    if (room - date - type - size < kMinNameWidth)
        type =
            std::max({kMinColumnWidth, titleWidth(ExplorerListModel::TypeColumn), room - date - size - kMinNameWidth});
    const int name = std::max(kNameFloor, room - date - type - size);
    header->resizeSection(ExplorerListModel::NameColumn, name);
    header->resizeSection(ExplorerListModel::DateModifiedColumn, date);
    header->resizeSection(ExplorerListModel::TypeColumn, type);
    header->resizeSection(ExplorerListModel::SizeColumn, size);
}

// --- border, pointer, tab ---

QColor ExplorerListView::borderColor() const
{
    if (_dragHover)
        return _dropAccepted ? kAcceptColor : kRefuseColor;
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

bool ExplorerListView::isEmbeddedConnection() const
{
    const std::optional<ConnectionInfo>& selected = ConnectionController::instance().selectedConnection();
    return selected && selected->isInternal;
}

bool ExplorerListView::ctrlHeld(Qt::KeyboardModifiers modifiers) const
{
    return ctrlKeyPressed || ctrlKeyDownProvider().value() || cmdKeyDownProvider().value() ||
           modifiers.testFlag(Qt::ControlModifier);
}

bool ExplorerListView::shiftHeld(Qt::KeyboardModifiers modifiers) const
{
    return shiftKeyPressed || shiftKeyDownProvider().value() || modifiers.testFlag(Qt::ShiftModifier);
}

// --- rows ---

int ExplorerListView::rowOf(const FileItem& item) const
{
    return int(_model->rows().indexOf(item));
}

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
    if (ctrlHeld(modifiers)) {
        _model->toggle(row);
    } else if (shiftHeld(modifiers)) {
        if (_anchor)
            _model->selectRange(*_anchor, row);
    } else {
        _model->setSelection({item});
        _anchor = row;
    }
}

void ExplorerListView::onCheckBoxTap(int row)
{
    if (_model->isPseudoRow(row)) {
        const bool tick = _model->selectAllState() == Qt::Unchecked;
        if (tick)
            _model->selectAll();
        else
            _model->clearSelection();
        appLogDebug(u"onChanged: "_s + (tick ? u"true"_s : u"false"_s));
        return;
    }
    _model->toggle(row);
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
    if (!isEmbeddedConnection()) {
        TransientNotification::show(this, AppLocalizations::of().download(),
                                    AppLocalizations::of().localFilesOnlyOnEmbeddedRclone());
        return;
    }
    LocalFileTransfer::downloadFilesLocalRclone(this, {item});
}

void ExplorerListView::handleRightClick(const QPoint& globalPos)
{
    _rightClickPos = globalPos;
    _rightClickTimer.start();
}

void ExplorerListView::onDataRowSecondaryTap(const QPoint& globalPos, int row)
{
    _rightClickTimer.stop();
    if (_model->isPseudoRow(row))
        return;
    showPopupMenu(globalPos, _model->itemAt(row));
}

void ExplorerListView::showPopupMenu(const QPoint& globalPos, std::optional<FileItem> row)
{
    if (_menu)
        _menu->close();
    // A menu opened on a row that is not selected acts on that row alone, so nothing the user did not
    // point at is ever cut, copied or deleted.
    if (row && !_model->isSelected(*row)) {
        _model->setSelection({*row});
        _anchor = rowOf(*row);
    }
    const AppLocalizations& l10n = AppLocalizations::of();
    const QList<FileItem> selection = _model->selection();
    const qsizetype n = selection.size();
    const bool local = isLocalFs(_currentFolder.remote());
    const bool embedded = isEmbeddedConnection();
    const QList<FileItem> targets = n >= 1 ? selection : (row ? QList<FileItem>{*row} : QList<FileItem>());
    const FileItem folder = _currentFolder;
    const auto counted = [&](QString (AppLocalizations::*many)(const QString&) const,
                             QString (AppLocalizations::*one)() const, qsizetype count) {
        return count >= 2 ? (l10n.*many)(QString::number(count)) : (l10n.*one)();
    };

    auto* menu = new QMenu(this);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->setToolTipsVisible(true);
    applyMenuLook(menu, u"14px 24px 14px 12px"_s);
    const QColor iconColor = menuColors().text;
    const auto add = [menu, iconColor](MenuAction action, MaterialIcon icon, const QString& label, auto&& run) {
        QAction* a = menu->addAction(materialIcon(icon, iconColor), asWritten(label));
        a->setObjectName(toString(action));
        QObject::connect(a, &QAction::triggered, menu, std::forward<decltype(run)>(run));
        return a;
    };
    QPointer<ExplorerListView> self(this);
    const auto localOnly = [&](QAction* a) {
        if (!embedded) {
            a->setEnabled(false);
            a->setToolTip(l10n.localFilesOnlyOnEmbeddedRclone());
        }
    };

    if (!targets.isEmpty() && !local)
        localOnly(add(MenuAction::download, MaterialIcon::fileDownload, l10n.download(), [self, targets] {
            if (self)
                LocalFileTransfer::downloadFilesLocalRclone(self, targets);
        }));
    if (!local)
        localOnly(add(MenuAction::upload, MaterialIcon::fileUpload, l10n.upload(), [self, folder] {
            if (self)
                LocalFileTransfer::uploadFilesLocalRclone(self, folder);
        }));
    if (!targets.isEmpty()) {
        add(MenuAction::cut, MaterialIcon::contentCut,
            counted(&AppLocalizations::cutMultipleItems, &AppLocalizations::cut, n),
            [targets] { CutCopyPaste::setItems(targets, true); });
        add(MenuAction::copy, MaterialIcon::contentCopy,
            counted(&AppLocalizations::copyMultipleItems, &AppLocalizations::copy, n),
            [targets] { CutCopyPaste::setItems(targets, false); });
    }
    if (CutCopyPaste::hasItems()) {
        const FileItem target = row && row->isDir() ? *row : folder;
        add(MenuAction::paste, MaterialIcon::contentPaste,
            counted(&AppLocalizations::pasteMultipleItems, &AppLocalizations::paste, CutCopyPaste::items().size()),
            [self, target] {
                if (!self)
                    return;
                CutCopyPaste::toStringItems();
                if (self->_handlers.onPaste)
                    self->_handlers.onPaste(self, target);
                self->_model->clearSelection();
            });
    }
    if (!targets.isEmpty())
        add(MenuAction::delete_, MaterialIcon::delete_,
            counted(&AppLocalizations::deleteMultipleItems, &AppLocalizations::delete_, n), [self, targets] {
                if (self && self->_handlers.onDelete)
                    self->_handlers.onDelete(self, targets);
            });
    if (row || n == 1) {
        const FileItem renamed = row ? *row : selection.first();
        add(MenuAction::rename, MaterialIcon::edit, l10n.rename(), [self, renamed] {
            if (self && self->_handlers.onRename)
                self->_handlers.onRename(self, renamed);
        });
    }
    add(MenuAction::newFolder, MaterialIcon::createNewFolder, l10n.newFolder(), [self, folder] {
        if (self && self->_handlers.onCreateDirectory)
            self->_handlers.onCreateDirectory(self, folder);
    });
    if (local && row) {
        const FileItem opened = *row;
        add(MenuAction::openInExplorer, MaterialIcon::openInNew, l10n.openInExplorer(),
            [opened] { openInFileManager(opened); });
    }
    add(MenuAction::reload, MaterialIcon::refresh, l10n.reload(), [self, folder] {
        if (self && self->_handlers.onReload)
            self->_handlers.onReload(self, folder);
    });
    _menu = menu;
    menu->popup(globalPos);
}

// --- mouse ---

bool ExplorerListView::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == _emptyPage) {
        if (event->type() == QEvent::MouseButtonPress) {
            auto* e = static_cast<QMouseEvent*>(event);
            if (e->button() == Qt::RightButton)
                handleRightClick(e->globalPosition().toPoint());
        }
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
        return handleDrag(event);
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
        if ((event->buttons() & Qt::LeftButton) && _pressOnDragArea && !_dragging &&
            (pos - _pressPos).manhattanLength() >= QApplication::startDragDistance())
            startDrag(_pressRow);
        return true;
    case QEvent::MouseButtonPress:
        if (event->button() == Qt::RightButton) {
            handleRightClick(event->globalPosition().toPoint());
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
                onDataRowSecondaryTap(event->globalPosition().toPoint(), row);
            return true;
        }
        if (event->button() == Qt::LeftButton) {
            const bool tap = !_dragging && row >= 0 && row == _pressRow;
            _pressRow = -1;
            _pressOnDragArea = false;
            if (tap) {
                if (index.column() == ExplorerListModel::NameColumn &&
                    ExplorerListDelegate::checkBoxRect(cell).contains(pos))
                    onCheckBoxTap(row);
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
            handleRightClick(event->globalPosition().toPoint());
        return true;
    default:
        return false;
    }
}

// --- dragging ---

void ExplorerListView::startDrag(int row)
{
    const FileItem item = _model->itemAt(row);
    // A drag that starts on a row that is not selected drags that row alone.
    if (!_model->isSelected(item)) {
        _model->setSelection({item});
        _anchor = row;
    }
    _dragging = true;
    const QList<FileItem> items = _model->selection();
    QPointer<ExplorerListView> self(this);
    dragTargetProvider().set(std::nullopt);
    auto* drag = new QDrag(this);
    drag->setMimeData(new FileItemMimeData(items));
    // The feedback window shows what a drop would do; the system's own drag image would cover it.
    QPixmap blank(1, 1);
    blank.fill(Qt::transparent);
    drag->setPixmap(blank);
    DragFeedback* feedback =
        DragFeedback::showFloating(item, _currentFolder, ctrlHeld(QApplication::keyboardModifiers()));
    if (dragRunner())
        dragRunner()(drag);
    else
        drag->exec(Qt::CopyAction | Qt::MoveAction, Qt::MoveAction);
    delete feedback;
    dragTargetProvider().set(std::nullopt);
    drag->deleteLater();
    if (!self)
        return;
    _dragging = false;
    _pressRow = -1;
    _pressOnDragArea = false;
}

std::optional<FileItem> ExplorerListView::dropTargetAt(const QPoint& pos, const QList<FileItem>& items) const
{
    if (items.isEmpty())
        return std::nullopt;
    const QModelIndex index = _table->indexAt(pos);
    // A row's Name cell takes the drop when that row accepts; otherwise the drop is the folder's.
    if (index.isValid() && index.column() == ExplorerListModel::NameColumn) {
        const FileItem rowItem = _model->itemAt(index.row());
        if (DropDecision::checkDropAcceptance(items, rowItem))
            return rowItem;
    }
    if (_hasFolder && DropDecision::checkDropAcceptance(items, _currentFolder))
        return _currentFolder;
    return std::nullopt;
}

void ExplorerListView::setDragState(bool hover, bool accepted)
{
    if (_dragHover == hover && _dropAccepted == accepted)
        return;
    _dragHover = hover;
    _dropAccepted = accepted;
    updateBorder();
}

bool ExplorerListView::handleDrag(QEvent* event)
{
    if (event->type() == QEvent::DragLeave) {
        setDragState(false, false);
        dragTargetProvider().set(std::nullopt);
        return true;
    }
    if (event->type() == QEvent::DragEnter)
        Q_EMIT DragSessions::instance().hoverTaken(this);
    auto* drop = static_cast<QDropEvent*>(event);
    const QMimeData* data = drop->mimeData();
    const QList<FileItem> items = FileItemMimeData::itemsOf(data);
    const QPoint pos = drop->position().toPoint();
    if (items.isEmpty()) {
        // Files of this computer from another program.
        const bool usable = data && data->hasUrls() && isTabSelected() && isEmbeddedConnection() && _hasFolder;
        if (event->type() == QEvent::Drop) {
            if (usable)
                handleOsDrop(drop);
            setDragState(false, false);
            return true;
        }
        setDragState(usable, usable);
        if (usable)
            drop->acceptProposedAction();
        else
            drop->ignore();
        return true;
    }
    const std::optional<FileItem> target = dropTargetAt(pos, items);
    if (event->type() == QEvent::Drop) {
        setDragState(false, false);
        if (!target) {
            drop->ignore();
            return true;
        }
        drop->acceptProposedAction();
        if (_handlers.onDrop)
            _handlers.onDrop(this, items, *target, ctrlHeld(drop->modifiers()), false, false);
        return true;
    }
    setDragState(true, target.has_value());
    if (dragTargetProvider().value() != target)
        dragTargetProvider().set(target);
    if (target)
        drop->acceptProposedAction();
    else
        drop->ignore();
    return true;
}

void ExplorerListView::handleOsDrop(QDropEvent* event)
{
    QList<FileItem> items;
    for (const QUrl& url : event->mimeData()->urls()) {
        if (url.isLocalFile() && QFileInfo::exists(url.toLocalFile()))
            items.append(localFileItem(url.toLocalFile()));
    }
    // The same refusals as a drag inside the program: a folder into itself, or where it already lies.
    if (items.isEmpty() || !DropDecision::checkDropAcceptance(items, _currentFolder)) {
        event->ignore();
        return;
    }
    event->acceptProposedAction();
    if (_handlers.onDrop)
        _handlers.onDrop(this, items, _currentFolder, ctrlHeld(event->modifiers()), false, false);
}

// --- keyboard copy, cut and paste ---

void ExplorerListView::actOnShortcut()
{
    if (!_pointerInside || !isVisible())
        return;
    CopyCutPasteStateNotifier& state = copyCutPasteStateProvider();
    const CopyCutPasteState s = state.value();
    if (s.isCopyPressed || s.isCutPressed) {
        if (_model->selection().isEmpty()) {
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
    if (!_model->selection().isEmpty())
        CutCopyPaste::setItems(_model->selection(), cut);
}

void ExplorerListView::pasteItems()
{
    if (!CutCopyPaste::hasItems())
        return;
    const QList<FileItem>& selection = _model->selection();
    const FileItem target = !selection.isEmpty() && selection.first().isDir() ? selection.first() : _currentFolder;
    if (_handlers.onDrop)
        _handlers.onDrop(this, CutCopyPaste::items(), target, ctrlHeld(QApplication::keyboardModifiers()), true,
                         CutCopyPaste::isCut);
    CutCopyPaste::clearItems();
}
