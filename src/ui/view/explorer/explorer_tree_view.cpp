/*
 * Shows the lazily listed folder tree of one explorer pane and keeps it in step with the pane's
 * current folder. ExplorerFolderTree turns mouse and drag events into calls on its owner,
 * ExplorerTreeView, which fills the FolderTreeModel through coroutines and leaves the file
 * operations to the pane's handlers. A folder tapped here goes out through onFolderTapped; one
 * chosen elsewhere comes in through folderSelected and is opened level by level. Key, clipboard
 * and drag state sits in global objects, so the trees use the pointer position and the hoverTaken
 * signal to settle which one reacts. Listings may end after the tree has changed or gone, hence
 * the checks that follow the waits.
 */
#include "ui/view/explorer/explorer_tree_view.h"

#include "core/controller/connections/connection_controller.h"
#include "core/controller/files/drop_decision.h"
#include "core/controller/files/fetch_child_file_items.h"
#include "core/controller/provider/copy_cut_paste_state_notifier.h"
#include "core/controller/provider/drag_target_notifier.h"
#include "core/l10n/app_localizations.h"
#include "core/log/program_log.h"
#include "core/model/cut_copy_paste.h"
#include "core/model/file_item_mime_data.h"
#include "core/model/menu_action.h"
#include "core/model/sync_items_info.h"
#include "core/paths/rclone_path.h"
#include "ui/util/file_manager.h"
#include "ui/util/icons.h"
#include "ui/util/mnemonic.h"
#include "ui/view/components/menu_colors.h"
#include "ui/view/components/transient_notification.h"
#include "ui/view/explorer/drag_feedback.h"
#include "ui/view/explorer/folder_tree_model.h"
#include "ui/view/explorer/folder_tree_row_delegate.h"
#include "ui/view/explorer/folder_tree_view.h"
#include "ui/view/explorer/local_file_transfer.h"
#include "ui/view/explorer/shortcut_sweep.h"
#include "ui/view/main_page/main_key_handler.h"
#include "ui/view/mount_and_sync/mount_dialog.h"
#include "ui/view/mount_and_sync/sync_job_dlg.h"
#include "ui/view/theme_notifier.h"

#include <QApplication>
#include <QCursor>
#include <QDrag>
#include <QDragEnterEvent>
#include <QEasingCurve>
#include <QMenu>
#include <QPainter>
#include <QPointer>
#include <QPropertyAnimation>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {
constexpr int kRowHeight = 28;
const QColor kAccepted(0x4C, 0xAF, 0x50);
const QColor kRefused(0xE5, 0x39, 0x35);

// True only for a strict descendant on the same remote. The added slash keeps siblings with a
// common prefix apart: for folder "a/b", "a/b/c" is beneath it but "a/bc" and "a/b" itself are
// not. A root has an empty path, where the slash test would fail, so there any non-empty path
// counts.
bool beneath(const FileItem& folder, const FileItem& item)
{
    return folder.remote() == item.remote() &&
           (folder.path().isEmpty() ? !item.path().isEmpty() : item.path().startsWith(folder.path() + u'/'));
}

// One runner shared by all trees. It starts empty, and while it is empty a drag goes through
// QDrag::exec.
ExplorerTreeView::DragRunner& dragRunner()
{
    static ExplorerTreeView::DragRunner runner;
    return runner;
}
} // namespace

// The tree widget proper: the picker's tree plus a context menu, drags from rows and drops on them.
class ExplorerFolderTree : public FolderTreeView {
public:
    ExplorerFolderTree(FolderTreeModel* model, ExplorerTreeView* owner)
        : FolderTreeView(model, ExplorerTreeView::kFullIndentation, 0, kRowHeight, owner), _owner(owner)
    {
        setObjectName(u"explorerFolderTree"_s);
        setAcceptDrops(true);
        viewport()->setAcceptDrops(true);
        setDragDropMode(QAbstractItemView::DragDrop);
    }

    // Takes viewport coordinates. kErrorFileItem stands for "no folder here": below the last row,
    // and also on a row but outside its tap area. Callers must test for it before using the
    // result.
    FileItem nodeAt(const QPoint& pos) const
    {
        const QModelIndex index = indexAt(pos);
        if (!index.isValid() || !tapRect(index).contains(pos))
            return kErrorFileItem;
        return folderModel()->itemAt(index);
    }

    // What a drop at `pos` would do with the data; the node, or kErrorFileItem when it is refused.
    void dragAt(QDropEvent* event)
    {
        // Runs for the enter and for each move, so the shared drag target and the border follow
        // the row under the pointer. A refusal clears the target instead of leaving the last
        // accepted row in it.
        const FileItem node = nodeAt(event->position().toPoint());
        const bool accepted = node != kErrorFileItem && DropDecision::checkDropAcceptance(event->mimeData(), node);
        dragTargetProvider().set(accepted ? std::optional<FileItem>(node) : std::nullopt);
        _owner->setDragHover(true, accepted);
        if (accepted)
            event->acceptProposedAction();
        else
            event->ignore();
    }

protected:
    void mousePressEvent(QMouseEvent* event) override
    {
        // The right press is not passed to the base class; it only opens the menu for the row
        // under it and leaves the current folder as it is.
        if (event->button() == Qt::RightButton) {
            event->accept();
            const FileItem node = nodeAt(event->position().toPoint());
            if (node != kErrorFileItem)
                _owner->showPopupMenu(event->globalPosition().toPoint(), node);
            return;
        }
        // Only a left press arms a drag; another button stores the "none" position, which the move
        // handler recognises by its negative x.
        _pressAt = event->button() == Qt::LeftButton ? event->position().toPoint() : QPoint(-1, -1);
        FolderTreeView::mousePressEvent(event);
    }

    void mouseMoveEvent(QMouseEvent* event) override
    {
        FolderTreeView::mouseMoveEvent(event);
        // A drag begins once the pointer has gone the platform's drag distance from the press, so
        // a slightly shaky click remains a click.
        if (!(event->buttons() & Qt::LeftButton) || _pressAt.x() < 0 ||
            (event->position().toPoint() - _pressAt).manhattanLength() < QApplication::startDragDistance())
            return;
        // The row under the press is dragged, not the one under the pointer now, which may already
        // be a neighbour.
        const FileItem node = nodeAt(_pressAt);
        // Cleared before the drag runs, so one press starts at most one drag, even when the press
        // was not on a folder.
        _pressAt = QPoint(-1, -1);
        if (node == kErrorFileItem)
            return;
        dragTargetProvider().set(std::nullopt);
        auto* drag = new QDrag(this);
        drag->setMimeData(new FileItemMimeData({node}));
        // The floating feedback must last exactly as long as the drag. exec returns only when the
        // drag has ended, and a runner set in its place has to block in the same way, because the
        // feedback is deleted right after it.
        DragFeedback* feedback = DragFeedback::showFloating(node, node, ctrlKeyPressed);
        if (dragRunner())
            dragRunner()(drag);
        else
            drag->exec(Qt::CopyAction | Qt::MoveAction, Qt::MoveAction);
        delete feedback;
        drag->deleteLater();
        dragTargetProvider().set(std::nullopt);
    }

    void dragEnterEvent(QDragEnterEvent* event) override
    {
        // Tells the other trees that the drag is here now, so one that still shows its drop border
        // takes it down.
        Q_EMIT DragSessions::instance().hoverTaken(_owner);
        if (FileItemMimeData::itemsOf(event->mimeData()).isEmpty()) {
            event->ignore();
            return;
        }
        dragAt(event);
        // Keep receiving moves over other rows even when this one refuses.
        event->accept();
    }
    void resizeEvent(QResizeEvent* event) override
    {
        FolderTreeView::resizeEvent(event);
        _owner->scheduleFit();
    }

    void dragMoveEvent(QDragMoveEvent* event) override { dragAt(event); }
    void dragLeaveEvent(QDragLeaveEvent* event) override
    {
        _owner->setDragHover(false, false);
        dragTargetProvider().set(std::nullopt);
        event->accept();
    }
    void dropEvent(QDropEvent* event) override
    {
        _owner->setDragHover(false, false);
        // The drop is judged afresh at its own position instead of relying on the last move's
        // answer.
        const FileItem node = nodeAt(event->position().toPoint());
        const QList<FileItem> items = FileItemMimeData::itemsOf(event->mimeData());
        if (node == kErrorFileItem || items.isEmpty() || !DropDecision::checkDropAcceptance(items, node)) {
            event->ignore();
            return;
        }
        event->acceptProposedAction();
        // Ctrl counts if either the program's own key tracking or the drop event reports it. The
        // two false arguments set a drop apart from pasteItems, which passes true and then whether
        // the items were cut.
        const bool ctrl = ctrlKeyPressed || event->modifiers().testFlag(Qt::ControlModifier);
        if (_owner->_handlers.onDrop)
            _owner->_handlers.onDrop(_owner, items, node, ctrl, false, false);
    }

private:
    ExplorerTreeView* _owner;
    // Where a left press that may still become a drag took place, in viewport coordinates; x is
    // negative when there is none.
    QPoint _pressAt{-1, -1};
};

ExplorerTreeView::ExplorerTreeView(QList<FileItem> rootFolders, FileItem selectedFolder, int panelIndex,
                                   ExplorerViewHandlers handlers, QWidget* parent)
    : QFrame(parent), _roots(std::move(rootFolders)), _selected(std::move(selectedFolder)), _panelIndex(panelIndex),
      _handlers(std::move(handlers)), _model(new FolderTreeModel(this))
{
    setObjectName(u"explorerTreeView"_s);
    _model->setRoots(_roots);
    _model->setSelected(_selected.remote().value_or(QString()), _selected.path());
    _view = new ExplorerFolderTree(_model, this);
    auto* box = new QVBoxLayout(this);
    // The one pixel left free on each side is where paintEvent draws the border; without it the
    // tree widget would cover the line.
    box->setContentsMargins(1, 1, 1, 1);
    box->addWidget(_view);
    watchTheme(_view, [this](const AppTheme& t) {
        _view->rowDelegate()->setTextColor(t.palette().color(QPalette::WindowText));
        _view->viewport()->update();
    });
    connect(&DragSessions::instance(), &DragSessions::dragEnded, this, [this] { setDragHover(false, false); });
    connect(&DragSessions::instance(), &DragSessions::hoverTaken, this, [this](const QObject* target) {
        // The signal also reaches the tree that sent it, which must keep its own hover.
        if (target != this && _dragHover)
            setDragHover(false, false);
    });
    connect(_view, &FolderTreeView::expanderPressed, this, &ExplorerTreeView::onExpanderPressed);
    connect(_view, &FolderTreeView::folderTapped, this,
            [this](const QModelIndex& index) { onFolderTapped(_model->itemAt(index)); });
    // A request no pane takes up in this pass is dropped by the sweep, so a later pointer move over
    // the tree never performs an old paste.
    installShortcutSweep();
    connect(&copyCutPasteStateProvider(), &CopyCutPasteStateNotifier::changed, this, [this] {
        const CopyCutPasteState& s = copyCutPasteStateProvider().value();
        // After the frame, like every pane, so the key handler has finished with the event.
        if (s.isCopyPressed || s.isCutPressed || s.isPastePressed)
            QMetaObject::invokeMethod(this, &ExplorerTreeView::followKeyActions, Qt::QueuedConnection);
    });
    // Whatever adds, removes, renames, opens or closes rows can change the widest visible row, so
    // all of these lead to a new fit. scheduleFit merges a burst of them into one.
    connect(_model, &QAbstractItemModel::rowsInserted, this, &ExplorerTreeView::scheduleFit);
    connect(_model, &QAbstractItemModel::rowsRemoved, this, &ExplorerTreeView::scheduleFit);
    connect(_model, &QAbstractItemModel::modelReset, this, &ExplorerTreeView::scheduleFit);
    connect(_model, &QAbstractItemModel::dataChanged, this, &ExplorerTreeView::scheduleFit);
    connect(_view, &QTreeView::expanded, this, &ExplorerTreeView::scheduleFit);
    connect(_view, &QTreeView::collapsed, this, &ExplorerTreeView::scheduleFit);
    watchTheme(this, [this](const AppTheme&) { scheduleFit(); });
    // Copied now because _selected may change before the timer fires. The first listing starts
    // from the event loop, after the constructor has returned.
    const FileItem start = _selected;
    QTimer::singleShot(0, this, [this, start] { expandToFolder(start); });
}

ExplorerTreeView::~ExplorerTreeView()
{
    // The animation writes to the scroll bar of _view, so it is halted before the child widgets
    // are destroyed.
    if (_scroll)
        _scroll->stop();
}

FolderTreeView* ExplorerTreeView::view() const
{
    return _view;
}

// Replaces QDrag::exec for the drags of all trees; an empty runner brings exec back.
void ExplorerTreeView::setDragRunner(DragRunner runner)
{
    dragRunner() = std::move(runner);
}

bool ExplorerTreeView::isExpanded(const FileItem& node) const
{
    const QModelIndex index = _model->indexOf(node);
    return index.isValid() && _view->isExpanded(index);
}

// Finds only folders the model already holds; nothing is listed to look for one, so a folder whose
// parent was never opened gives nullopt.
std::optional<FileItem> ExplorerTreeView::nodeOf(const QString& remote, const QString& path) const
{
    const QModelIndex index = _model->indexOf(remote, path);
    if (!index.isValid())
        return std::nullopt;
    return _model->itemAt(index);
}

// Lists one folder into the model. An entry that exists is kept unless `force` is set, and then
// the call ends without expanding and without childrenLoaded. Otherwise success and failure both
// clear the loading mark and emit childrenLoaded. The arguments are taken by value because the
// coroutine outlives the call that started it.
QCoro::Task<> ExplorerTreeView::loadTreeChildren(FileItem item, LoadOptions options)
{
    if (!options.force && _model->hasEntry(item))
        co_return;
    // The tree can be destroyed while the listing is on its way; no member may be touched after
    // the wait until this has been checked.
    QPointer<ExplorerTreeView> self(this);
    if (options.updateState)
        _model->setLoading(item, true);
    const FileItemListing listing = co_await fetchChildFileItems(item, true);
    if (!self)
        co_return;
    if (listing.ok()) {
        const QList<FileItem> vanished = _model->replaceChildren(item, listing.items);
        // The current folder went away with a subfolder: its nearest listed ancestor takes over.
        for (const FileItem& gone : vanished) {
            // Covers the current folder itself and anything above it. With "a" listed again and
            // "a/b" gone, a current folder "a/b/c" moves up to "a". Going through onFolderTapped
            // tells the pane as well, and one hit is enough to stop.
            if (_selected.remote() == gone.remote() && (_selected.path() == gone.path() || beneath(gone, _selected))) {
                onFolderTapped(item);
                break;
            }
        }
        if (options.expand) {
            // The index is looked up here, after the children were replaced, because one taken
            // before the wait could be out of date.
            const QModelIndex index = _model->indexOf(item);
            if (index.isValid())
                _view->expand(index);
        }
    } else {
        _model->setError(item, listing.error);
        if (isVisible())
            TransientNotification::show(this, AppLocalizations::of().failedToLoadData(), listing.error);
    }
    _model->setLoading(item, false);
    Q_EMIT childrenLoaded(item);
}

// Walks from the root of the folder's remote down to the folder, listing each level that has no
// entry yet, then scrolls to where it got. For "a/b/c" it lists the root and steps to "a", lists
// "a" and steps to "a/b", lists "a/b" and steps to "a/b/c". When no root has that remote, the walk
// starts at the first root.
QCoro::Task<> ExplorerTreeView::expandToFolder(FileItem folder)
{
    QPointer<ExplorerTreeView> self(this);
    // Each call takes a new number and compares it after its waits, so an older walk gives up as
    // soon as a newer one has begun and the two do not open rows against each other.
    const quint64 generation = ++_expandGeneration;
    if (_roots.isEmpty())
        co_return;
    FileItem node = _roots.first();
    for (const FileItem& root : _roots) {
        if (root.remote() == folder.remote()) {
            node = root;
            break;
        }
    }
    // A root opens with its folders shown, also when it is the folder itself.
    if (node.path() == folder.path()) {
        co_await loadTreeChildren(node);
        if (!self || generation != _expandGeneration)
            co_return;
    }
    while (node.path() != folder.path()) {
        co_await loadTreeChildren(node);
        if (!self || generation != _expandGeneration)
            co_return;
        const auto children = _model->childrenProvider(node);
        if (!children)
            co_return; // the listing failed: its error is shown
        std::optional<FileItem> next;
        for (const FileItem& child : *children) {
            // The next step is the child that is the folder or one of its ancestors.
            if (child.path() == folder.path() || beneath(child, folder)) {
                next = child;
                break;
            }
        }
        // The folder must be visible to be scrolled to, so every folder on the way is opened.
        const QModelIndex at = _model->indexOf(node);
        if (at.isValid())
            _view->expand(at);
        // The folder is not in the listing, for instance because it was deleted. The walk ends at
        // the deepest folder that was found, and that one is scrolled to.
        if (!next)
            break;
        node = *next;
    }
    const QModelIndex target = _model->indexOf(node);
    // Rows may come and go during the delay. The persistent index follows its row, and becomes
    // invalid if the row is removed, in which case nothing scrolls.
    QTimer::singleShot(kScrollDelay, this, [this, target = QPersistentModelIndex(target)] {
        if (target.isValid())
            scrollToRow(target);
    });
}

void ExplorerTreeView::scrollToRow(const QModelIndex& index)
{
    // The row above the folder goes to the top, so the folder shows with its parent's context.
    const QModelIndex above = index.parent().isValid() ? _view->indexAbove(index) : index;
    const QRect row = _view->visualRect(above.isValid() ? above : index);
    // A row inside a closed folder has no rectangle, so there is nothing to scroll to.
    if (row.isNull())
        return;
    QScrollBar* bar = _view->verticalScrollBar();
    // row.top() is measured from the visible top, so adding it to the bar's value gives the
    // position that brings the row to the top. With the bar at 140 and the row at 280 that is 420,
    // cut to 400 if that is the bar's maximum. The sum holds only while the bar counts in pixels.
    const int offset = std::clamp(bar->value() + row.top(), bar->minimum(), bar->maximum());
    if (!_scroll) {
        _scroll = new QPropertyAnimation(bar, "value", this);
        _scroll->setEasingCurve(QEasingCurve::InOutQuad);
        connect(_scroll, &QPropertyAnimation::finished, this, &ExplorerTreeView::scrolled);
    }
    // One animation is reused. Stopping it first lets a new target take over from wherever the bar
    // is at that moment.
    _scroll->stop();
    _scroll->setDuration(int(kScrollDuration.count()));
    _scroll->setStartValue(bar->value());
    _scroll->setEndValue(offset);
    _scroll->start();
}

// Any number of calls before the event loop runs again lead to a single fitRows, which sees the
// final state of the rows.
void ExplorerTreeView::scheduleFit()
{
    if (_fitPending)
        return;
    _fitPending = true;
    QMetaObject::invokeMethod(this, &ExplorerTreeView::fitRows, Qt::QueuedConnection);
}

// Visits the rows that open folders show, with an explicit stack, and works out two things: the
// indentation that lets the names fit the present width, and the width the tree would need at full
// indentation.
void ExplorerTreeView::fitRows()
{
    // Cleared first, so a change caused by the fit itself can schedule another one.
    _fitPending = false;
    // In a pane of three the tree is some 150 px wide: at 22 px a level, a folder three levels down
    // would keep a few letters of its name. The levels close up first (never below the least
    // indentation, so they still read as levels); only then are names cut, at their end.
    const int chrome =
        FolderTreeRowDelegate::kExpanderSize + FolderTreeRowDelegate::kIconSize + FolderTreeRowDelegate::kIconGap;
    const int room = _view->viewport()->width();
    int indentation = kFullIndentation;
    int natural = 0;
    QList<std::pair<QModelIndex, int>> pending;
    // Pushed in reverse, so that rows are taken from the stack in the order they are shown.
    for (int r = _model->rowCount() - 1; r >= 0; --r)
        pending.append({_model->index(r, 0), 0});
    while (!pending.isEmpty()) {
        const auto [index, depth] = pending.takeLast();
        const int need = chrome + FolderTreeRowDelegate::nameWidthFor(index.data(Qt::DisplayRole).toString());
        // Counted with the full indentation even when the levels are closed up, so the reported
        // width does not shrink along with the pane.
        natural = std::max(natural, depth * kFullIndentation + need);
        // With 150 px of room, a row at depth 3 that needs 120 px asks for 3 * 22 + 120 = 186, so
        // the indentation drops to (150 - 120) / 3 = 10. The tightest row decides. Roots are left
        // out: they have no indentation to give up, and depth 0 would divide by zero.
        if (depth > 0 && depth * indentation + need > room)
            indentation = std::min(indentation, (room - need) / depth);
        if (_view->isExpanded(index)) {
            for (int r = _model->rowCount(index) - 1; r >= 0; --r)
                pending.append({_model->index(r, 0, index), depth + 1});
        }
    }
    // A name wider than the room yields a negative value above; this lifts it to the least
    // indentation.
    indentation = std::clamp(indentation, kLeastIndentation, kFullIndentation);
    if (_view->indentation() != indentation)
        _view->setIndentation(indentation);
    const QScrollBar* bar = _view->verticalScrollBar();
    // Turns the content width into the width of the whole widget: frame, layout margins and, while
    // shown, the scroll bar.
    natural += contentsMargins().left() + contentsMargins().right() + layout()->contentsMargins().left() +
               layout()->contentsMargins().right() + (bar->isVisible() ? bar->width() : 0);
    // A listener that resizes the pane causes another fit; signalling only a changed width lets
    // that round come to an end.
    if (natural != _naturalWidth) {
        _naturalWidth = natural;
        Q_EMIT naturalWidthChanged(natural);
    }
}

// For a folder chosen outside the tree. Unlike onFolderTapped it does not call onFolderSelected,
// so the change is not sent back to where it came from.
void ExplorerTreeView::folderSelected(const FileItem& folder)
{
    _selected = folder;
    _model->setSelected(folder.remote().value_or(QString()), folder.path());
    QTimer::singleShot(0, this, [this, folder] { expandToFolder(folder); });
}

// Searches the roots and the children listed so far, level by level, marks the matching folder
// dirty and leaves the listing to reloadDirty. A folder the tree does not hold is ignored.
// Requests for the same folder that arrive before the timer fires end in one reload, since the
// first pass clears the mark.
void ExplorerTreeView::reloadRequired(const QString& remote, const QString& path)
{
    QList<FileItem> level = _roots;
    while (!level.isEmpty()) {
        QList<FileItem> next;
        // `node` is a copy, so this works only as long as copies of a FileItem share their dirty
        // mark: reloadDirty finds the folder again through _roots and the model.
        for (FileItem node : level) {
            if (node.remote().value_or(QString()) == remote && node.path() == path) {
                node.setDirty(true);
                QTimer::singleShot(0, this, &ExplorerTreeView::reloadDirty);
                return;
            }
            next.append(_model->childrenProvider(node).value_or(QList<FileItem>()));
        }
        level = next;
    }
}

void ExplorerTreeView::reloadDirty()
{
    QList<FileItem> level = _roots;
    while (!level.isEmpty()) {
        QList<FileItem> next;
        for (FileItem node : level) {
            if (node.dirty().value_or(false)) {
                // Unmarked before the reload starts, so a request that comes in during the listing
                // marks the folder again and gets its own reload.
                node.setDirty(false);
                // Never listed: nothing shown to bring up to date; it is listed when opened.
                if (_model->hasEntry(node))
                    reloadNode(node);
            }
            next.append(_model->childrenProvider(node).value_or(QList<FileItem>()));
        }
        level = next;
    }
}

// A quiet refresh: forced because the folder already has an entry, without the loading mark, and
// without opening a folder the user has closed.
QCoro::Task<> ExplorerTreeView::reloadNode(FileItem node)
{
    co_await loadTreeChildren(node, LoadOptions{.expand = false, .force = true, .updateState = false});
}

void ExplorerTreeView::onExpanderPressed(const QModelIndex& index)
{
    _view->pressExpander(index, [this](const FileItem& node) {
        loadTreeChildren(node, LoadOptions{.expand = true, .force = true, .updateState = true});
    });
}

// Makes a folder of this tree the current one and tells the pane. Besides taps, it serves
// loadTreeChildren when the current folder has vanished.
void ExplorerTreeView::onFolderTapped(const FileItem& node)
{
    if (node == kErrorFileItem)
        return;
    _selected = node;
    _model->setSelected(node.remote().value_or(QString()), node.path());
    if (_handlers.onFolderSelected)
        _handlers.onFolderSelected(node);
}

// Builds the menu for one row without showing it. A root gets no Cut, Delete or Rename; Download
// and Upload appear only for remotes, Open in Explorer only for local disks. The entries capture
// the node by value, since they run after this call has returned.
QMenu* ExplorerTreeView::buildPopupMenu(const FileItem& node)
{
    auto* menu = new QMenu(this);
    menu->setObjectName(u"treeMenu"_s);
    applyMenuLook(menu, u"14px 24px 14px 12px"_s);
    const QColor iconColor = menuColors().text;
    const bool local = !_roots.isEmpty() && isLocalFs(_roots.first().remote());
    const bool root = node.path().isEmpty();
    const bool internal = ConnectionController::instance().selectedIsInternal();
    QPointer<ExplorerTreeView> self(this);
    const auto add = [&](MenuAction action, MaterialIcon icon, const QString& label, auto run) {
        QAction* a = menu->addAction(materialIcon(icon, iconColor), asWritten(label));
        a->setObjectName(toString(action));
        connect(a, &QAction::triggered, this, run);
        return a;
    };
    // Sends the pane's current folder, read when the entry is chosen, not the row the menu was
    // opened on. It runs before the dialog opens.
    const auto pushLocation = [this] {
        SyncItemsInfo::instance().setSyncInfo(_panelIndex, deleteColonInString(_selected.remote().value_or(QString())),
                                              _selected.path());
    };
    add(MenuAction::sync, MaterialIcon::sync, u"Sync"_s, [this, pushLocation] {
        pushLocation();
        SyncJobDlg::show(this, SyncJobDlgType::standalone, std::nullopt, {}, _panelIndex);
    });
    add(MenuAction::mount, MaterialIcon::storage, u"Mount"_s, [this, pushLocation] {
        pushLocation();
        MountDialog::show(this, _panelIndex);
    });
    if (!local) {
        // Both act on this machine's files, which only the embedded rclone sees.
        QAction* download = add(MenuAction::download, MaterialIcon::fileDownload, u"Download"_s,
                                [this, node] { LocalFileTransfer::downloadFilesLocalRclone(this, {node}); });
        QAction* upload = add(MenuAction::upload, MaterialIcon::fileUpload, u"Upload"_s,
                              [this, node] { LocalFileTransfer::uploadFilesLocalRclone(this, node); });
        // Greyed out instead of left out, so the tooltip can give the reason; a QMenu shows
        // tooltips of its entries only when told to.
        for (QAction* a : {download, upload}) {
            a->setEnabled(internal);
            if (!internal)
                a->setToolTip(AppLocalizations::of().onlyOnInternalConnection());
        }
        menu->setToolTipsVisible(true);
    }
    if (!root) {
        // Cleared first, so the clipboard holds just this folder and nothing from an earlier cut
        // or copy.
        add(MenuAction::cut, MaterialIcon::contentCut, u"Cut"_s, [node] {
            CutCopyPaste::clearItems();
            CutCopyPaste::cutItem(node);
        });
    }
    add(MenuAction::copy, MaterialIcon::contentCopy, u"Copy"_s, [node] {
        CutCopyPaste::clearItems();
        CutCopyPaste::copyItem(node);
    });
    // Presence and count are fixed when the menu is built; the items themselves are looked up when
    // the entry is chosen.
    if (CutCopyPaste::hasItems()) {
        add(MenuAction::paste, MaterialIcon::contentPaste,
            u"Paste "_s + QString::number(CutCopyPaste::items().size()) + u" item(s)"_s, [this, node] {
                CutCopyPaste::toStringItems();
                if (_handlers.onPaste)
                    _handlers.onPaste(this, node);
            });
    }
    if (!root) {
        add(MenuAction::delete_, MaterialIcon::delete_, u"Delete"_s, [this, node] {
            if (_handlers.onDelete)
                _handlers.onDelete(this, {node});
        });
        add(MenuAction::rename, MaterialIcon::edit, u"Rename"_s, [this, node] {
            if (_handlers.onRename)
                _handlers.onRename(this, node);
        });
    }
    add(MenuAction::newFolder, MaterialIcon::createNewFolder, u"New Folder"_s, [this, node] {
        if (_handlers.onCreateDirectory)
            _handlers.onCreateDirectory(this, node);
    });
    if (local) {
        QAction* open = add(MenuAction::openInExplorer, MaterialIcon::openInNew, u"Open in Explorer"_s,
                            [node] { openInFileManager(node); });
        open->setEnabled(internal);
    }
    add(MenuAction::reload, MaterialIcon::refresh, u"Reload"_s, [this, node] {
        if (_handlers.onReload)
            _handlers.onReload(this, node);
    });
    return menu;
}

void ExplorerTreeView::showPopupMenu(const QPoint& globalPos, const FileItem& node)
{
    QMenu* menu = buildPopupMenu(node);
    // The menu is a child of the tree, so without this each one opened would stay in memory until
    // the tree goes. popup() returns at once, which rules out deleting it here.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(globalPos);
}

void ExplorerTreeView::followKeyActions()
{
    // Each tree gets this call for a key press and only the visible one under the pointer goes on.
    // The cursor is asked directly, so the answer does not depend on the last enter or leave
    // event.
    _pointerInside = rect().contains(mapFromGlobal(QCursor::pos())) && isVisible();
    if (!_pointerInside)
        return;
    // Read again because the call was queued: a pane that ran earlier may have dealt with the
    // request and reset it.
    const CopyCutPasteState state = copyCutPasteStateProvider().value();
    if (state.isCopyPressed)
        copySelectedItems(false);
    else if (state.isCutPressed)
        copySelectedItems(true);
    else if (state.isPastePressed)
        pasteItems();
}

void ExplorerTreeView::copySelectedItems(bool cut)
{
    // A root holds every path of its remote: it cannot be cut away.
    if (cut && _selected.path().isEmpty()) {
        copyCutPasteStateProvider().resetState();
        return;
    }
    CutCopyPaste::clearItems();
    CutCopyPaste::setItems({_selected}, cut);
    // The key request is done with first, then the waiting mark is set, so that it is what
    // remains; borderColor reads it.
    copyCutPasteStateProvider().resetState();
    copyCutPasteStateProvider().setCopyWaiting();
    update();
}

void ExplorerTreeView::pasteItems()
{
    if (!CutCopyPaste::hasItems()) {
        copyCutPasteStateProvider().resetState();
        return;
    }
    // Items and cut flag are taken before clearItems below empties the clipboard. The paste goes
    // into the current folder, not the row under the pointer, and a second paste needs a new copy
    // or cut.
    const QList<FileItem> items = CutCopyPaste::items();
    const bool isCut = CutCopyPaste::isCut;
    if (_handlers.onDrop)
        _handlers.onDrop(this, items, _selected, ctrlKeyPressed, true, isCut);
    CutCopyPaste::clearItems();
    copyCutPasteStateProvider().resetState();
    update();
}

void ExplorerTreeView::setDragHover(bool hover, bool accepted)
{
    _dragHover = hover;
    _dropAccepted = accepted;
    update();
}

// A drag over the tree outranks a waiting copy, which shows only in the tree the pointer is in.
// Transparent means no border, and paintEvent then draws nothing.
QColor ExplorerTreeView::borderColor() const
{
    if (_dragHover)
        return _dropAccepted ? kAccepted : kRefused;
    if (copyCutPasteStateProvider().value().isCopyWaiting && _pointerInside)
        return kAccepted;
    return Qt::transparent;
}

void ExplorerTreeView::paintEvent(QPaintEvent* event)
{
    QFrame::paintEvent(event);
    const QColor color = borderColor();
    if (color.alpha() == 0)
        return;
    QPainter p(this);
    p.setPen(QPen(color, 1));
    // A one pixel pen draws its right and bottom lines one pixel past the rectangle's size, so it
    // is made smaller by one: at a width of 150 the lines lie at x 0 and 149.
    p.drawRect(rect().adjusted(0, 0, -1, -1));
}

void ExplorerTreeView::enterEvent(QEnterEvent* event)
{
    _pointerInside = true;
    update();
    QFrame::enterEvent(event);
}

void ExplorerTreeView::leaveEvent(QEvent* event)
{
    _pointerInside = false;
    update();
    QFrame::leaveEvent(event);
}
