/*
 * Builds one explorer tab, a toolbar and path row above a folder tree and a file list, and keeps
 * tree, list, path row and owner on the same current folder. The two panes report what the user
 * did through callback bundles; the view stores the new folder, notifies the owner, then hands it
 * to the pane that needs it. Creating, renaming and deleting go through dialogs whose result
 * starts the file operation. Job entries from the status notifier are parsed into remote and path,
 * and lead to a reload of the matching folder. The divider follows the tree's natural width until
 * somebody drags it.
 */
#include "ui/view/explorer/explorer_view.h"

#include "core/controller/connections/connection_controller.h"
#include "core/controller/files/file_operation.h"
#include "core/controller/jobs/job_status_notifier.h"
#include "core/l10n/app_localizations.h"
#include "core/log/program_log.h"
#include "core/model/sync_items_info.h"
#include "core/paths/rclone_path.h"
#include "core/rc/api.h"
#include "ui/util/icons.h"
#include "ui/view/compare/sync_folder_compare_dlg.h"
#include "ui/view/components/custom_container_in_dlg.h"
#include "ui/view/components/custom_dialog.h"
#include "ui/view/components/custom_filled_button.h"
#include "ui/view/components/custom_icon_text_button.h"
#include "ui/view/components/dialogs/dialog_layer.h"
#include "ui/view/components/dialogs/modal_dialog.h"
#include "ui/view/components/plain_label.h"
#include "ui/view/explorer/explorer_drop_handler.h"
#include "ui/view/explorer/explorer_list_view.h"
#include "ui/view/explorer/explorer_name_dialog.h"
#include "ui/view/explorer/explorer_tree_view.h"
#include "ui/view/mount_and_sync/mount_dialog.h"
#include "ui/view/mount_and_sync/sync_job_dlg.h"
#include "ui/view/theme_notifier.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QSplitter>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

QString layoutName(ExplorerViewLayout layout)
{
    return layout == ExplorerViewLayout::vertical ? u"ExplorerViewLayout.vertical"_s
                                                  : u"ExplorerViewLayout.horizontal"_s;
}

// Only a letter names a drive here: a job tracker's text may as well begin with a remote named by a digit
// and a path from its root ("1:/:x").
bool startsWithDriveLetterRoot(const QString& text)
{
    return startsWithDriveRoot(text) && text[0].isLetter();
}

// Why a rename onto `name` must not happen (rclone would replace the file or merge the folders).
QCoro::Task<std::optional<QString>> renameRefusal(FileItem item, QString name)
{
    // The unchanged name belongs to the item itself, so it is let through before the lookup, which
    // asks whether the name is taken in the parent folder.
    if (name == item.name())
        co_return std::nullopt;
    co_return co_await ExplorerNameDialog::takenNameRefusal(item.remote().value_or(QString()),
                                                            getParentPath(item.path()), name, item.name());
}

// The divider between tree and list, with a drag-handle mark across it.
class ExplorerSplitterHandle : public QSplitterHandle {
public:
    using QSplitterHandle::QSplitterHandle;

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        const AppTheme& theme = currentTheme();
        const QColor mark = theme.bodyPalette().color(QPalette::WindowText);
        QPixmap glyph = materialPixmap(MaterialIcon::dragHandle, 16, mark, devicePixelRatioF());
        // The origin moves to the handle's centre before the rotation, so the mark turns about its
        // own middle; drawing the 16 px glyph at (-8, -8) then centres it.
        p.translate(width() / 2.0, height() / 2.0);
        if (orientation() == Qt::Horizontal)
            p.rotate(90);
        p.drawPixmap(QPointF(-8, -8), glyph);
    }
};

// Tells its owner about size changes through a plain callback, since QSplitter has no signal for
// them.
class ExplorerSplitter : public QSplitter {
public:
    using QSplitter::QSplitter;
    std::function<void()> resized;

protected:
    QSplitterHandle* createHandle() override { return new ExplorerSplitterHandle(orientation(), this); }
    void resizeEvent(QResizeEvent* event) override
    {
        // The base class lays out the panes first, so the callback reads the new sizes and not
        // those from before the resize.
        QSplitter::resizeEvent(event);
        if (resized)
            resized();
    }
};

} // namespace

// Builds the root folders and the starting folder first, because both are passed to the tree on
// construction. The icon bar is built before the theme callback that colours its buttons, and the
// panes before the connections and the first applyLayout, which use them.
ExplorerView::ExplorerView(ExplorerViewLayout layout, QList<RemoteItem> rootItems, QStringList rootLabels,
                           int panelIndex, int tabIndex, std::function<void(const FileItem&)> folderChanged,
                           std::function<void()> close, QWidget* parent)
    : QWidget(parent), _layout(layout), _rootItems(std::move(rootItems)), _panelIndex(panelIndex), _tabIndex(tabIndex),
      _folderChanged(std::move(folderChanged)), _close(std::move(close))
{
    setObjectName(u"explorerView"_s);
    for (qsizetype i = 0; i < _rootItems.size(); ++i) {
        const RemoteItem& root = _rootItems[i];
        // A root without a label of its own shows its remote name, so the label list may be
        // shorter than the root list. A local root has its own name as path, the others "/".
        const QString label = i < rootLabels.size() ? rootLabels[i] : root.remoteName;
        _rootFolders.append(FileItem(true, QString(), QString(), root.isLocal ? root.remoteName : u"/"_s, QString(), -1,
                                     {.id = QString(), .remote = root.remoteName, .displayName = label}));
    }
    // Without any root the view still builds, with an empty remote and path as its current folder.
    const RemoteItem first = _rootItems.isEmpty() ? RemoteItem(QString(), QString()) : _rootItems.first();
    const QString startPath = first.path;
    // The folder's name is the last part of the path: "docs/2024/may" gives "may", and an empty
    // path gives an empty name.
    _selectedFolder =
        FileItem(true, QString(), QString(), startPath.section(u'/', -1), startPath, -1, {.remote = first.remoteName});

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto* bar = new QWidget;
    bar->setObjectName(u"iconBar"_s);
    bar->setFixedHeight(kBarHeight);
    buildIconBar(bar);
    column->addWidget(bar);

    auto* pathRow = new QFrame;
    pathRow->setObjectName(u"pathRow"_s);
    pathRow->setFixedHeight(kBarHeight);
    pathRow->setFrameShape(QFrame::StyledPanel);
    auto* pathBox = new QHBoxLayout(pathRow);
    pathBox->setContentsMargins(10, 0, 10, 0);
    pathBox->setSpacing(4);
    _pathRemote = new PlainLabel;
    _pathRemote->setObjectName(u"pathRemote"_s);
    QFont bold = _pathRemote->font();
    bold.setBold(true);
    _pathRemote->setFont(bold);
    auto* chevron = new QLabel;
    chevron->setObjectName(u"pathChevron"_s);
    _pathText = new PlainLabel;
    _pathText->setObjectName(u"pathText"_s);
    // With the Ignored policy a long path does not force the tab to be wider; the label takes
    // whatever room the row leaves.
    _pathText->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    pathBox->addWidget(_pathRemote);
    pathBox->addWidget(chevron);
    pathBox->addWidget(_pathText, 1);
    // The bar and the row sit on the window's surface, so they take its text colour (the dialog-box
    // colours would be dark on the dark window); icons are drawn in it too, and fade when disabled.
    watchTheme(this, [this, chevron](const AppTheme& t) {
        const QColor text = t.palette().color(QPalette::WindowText);
        chevron->setPixmap(materialPixmap(MaterialIcon::chevronRight, 18, text, chevron->devicePixelRatioF()));
        _pathRemote->setLook(text, 0, QFont::Bold);
        _pathText->setLook(text);
        const std::pair<CustomIconTextButton*, MaterialIcon> actions[] = {
            {_sync, MaterialIcon::sync}, {_compare, MaterialIcon::swapVert}, {_mount, MaterialIcon::storage}};
        for (const auto& [button, glyph] : actions) {
            // A local tab has no mount or close button, so the pointers are tested before they are
            // given an icon.
            if (button)
                button->iconButton()->setIcon(materialIcon(glyph, text));
        }
        if (_closeButton)
            _closeButton->setIcon(materialIcon(MaterialIcon::close, text));
    });
    column->addWidget(pathRow);

    // The local pointer keeps the derived type, which is needed further down to set the resized
    // callback.
    auto* splitter = new ExplorerSplitter;
    _splitter = splitter;
    _splitter->setObjectName(u"explorerSplitter"_s);
    _splitter->setHandleWidth(kDividerWidth);
    _splitter->setChildrenCollapsible(true);
    // The two panes get different handlers: a folder picked in the tree goes to the list alone,
    // while one picked in the list also has to open in the tree.
    _tree = new ExplorerTreeView(_rootFolders, _selectedFolder, _panelIndex, handlers(false));
    // A minimum of 1, not 0: the splitter takes a zero minimum as none and keeps a pane at its
    // contents' minimum width, which in a pane of three left the tree some 70 px.
    _tree->setMinimumSize(1, 1);
    _list = new ExplorerListView(_panelIndex, _tabIndex, handlers(true));
    _list->setMinimumSize(1, 1);
    _splitter->addWidget(_tree);
    _splitter->addWidget(_list);
    splitter->resized = [this] { fitDivider(); };
    connect(_tree, &ExplorerTreeView::naturalWidthChanged, this, &ExplorerView::fitDivider);
    // QSplitter emits this when the handle is moved, not for setSizes, so the automatic fitting
    // does not count as a drag. From the first drag on fitDivider leaves the divider alone in the
    // side-by-side layout too.
    connect(_splitter, &QSplitter::splitterMoved, this, [this] {
        _dividerDragged = true;
        const QList<int> sizes = _splitter->sizes();
        const int total = sizes.value(0) + sizes.value(1);
        // The position is kept as a share so that it survives a change of orientation: 300 and 700
        // px give 0.3. A total of zero is skipped because it would divide by zero.
        if (total > 0)
            _treeShare = std::clamp(qreal(sizes.value(0)) / total, 0.0, 1.0);
    });
    column->addWidget(_splitter, 1);
    applyLayout();

    _list->setSelectedFolder(_selectedFolder, false);
    pushLocation();

    connect(&SettingsController::instance(), &SettingsController::changed, this, [this] {
        const ExplorerViewLayout now = SettingsController::instance().value().explorerViewLayout;
        appLogDebug(u"ExplorerView: settingsControllerProvider: "_s + layoutName(_layout) + u", "_s + layoutName(now));
        // The signal may come for other settings too; laying out again without a layout change
        // would reset the pane sizes for nothing.
        if (now != _layout) {
            _layout = now;
            applyLayout();
        }
    });
    connect(&jobStatusNotifier(), &JobStatusNotifier::changed, this, &ExplorerView::refreshFromJobs);

    // After the first frame the tab learns where it stands, and so do the dialogs.
    QTimer::singleShot(0, this, [this] {
        // Running from the event loop means the constructor has returned before the owner's
        // callback is called. With the view as context object, the call is dropped if the view is
        // destroyed first.
        if (_folderChanged)
            _folderChanged(_selectedFolder);
        SyncItemsInfo::instance().setSyncInfo(
            _panelIndex, _rootItems.isEmpty() ? QString() : _rootItems.first().remoteName, _selectedFolder.path());
        // Picks up job entries that were already in the notifier before this view connected to it.
        refreshFromJobs();
    });
}

// The first root decides for the whole tab; a tab without roots counts as not local.
bool ExplorerView::isLocal() const
{
    return !_rootItems.isEmpty() && _rootItems.first().isLocal;
}

// Creates the action buttons between two stretches, which keep them in the middle of the room left
// over. Mount and close are made for tabs that are not local, so code using those two pointers
// must expect null.
void ExplorerView::buildIconBar(QWidget* bar)
{
    const AppLocalizations& l = AppLocalizations::of();
    auto* row = new QHBoxLayout(bar);
    row->setContentsMargins(8, 0, 8, 0);
    row->setSpacing(0);
    row->addStretch(1);
    const auto logAction = [this] {
        appLogDebug(u"tabBarViewIndex = "_s + QString::number(_panelIndex));
        appLogDebug(u"selectedItem.Path = "_s + _selectedFolder.path());
    };
    _sync = new CustomIconTextButton(materialIcon(MaterialIcon::sync), l.sync(), [this, logAction] {
        logAction();
        const QString remote = deleteColonInString(_selectedFolder.remote().value_or(QString()));
        // The dialog receives the panel index but not the folder, so the current folder is
        // recorded under that index before the dialog opens.
        SyncItemsInfo::instance().setSyncInfo(_panelIndex, remote, _selectedFolder.path());
        SyncJobDlg::show(this, SyncJobDlgType::standalone, std::nullopt, {}, _panelIndex);
    });
    _sync->setObjectName(u"syncButton"_s);
    row->addWidget(_sync);
    row->addSpacing(10);
    _compare = new CustomIconTextButton(materialIcon(MaterialIcon::swapVert), l.compare(), [this, logAction] {
        logAction();
        const QString remote = deleteColonInString(_selectedFolder.remote().value_or(QString()));
        // As for sync, the folder has to be recorded before the dialog opens, because show is
        // given no more than the panel index.
        SyncItemsInfo::instance().setSyncInfo(_panelIndex, remote, _selectedFolder.path());
        SyncFolderCompareDlg::show(this, _panelIndex);
    });
    _compare->setObjectName(u"compareButton"_s);
    row->addWidget(_compare);
    if (!isLocal()) {
        row->addSpacing(10);
        _mount = new CustomIconTextButton(materialIcon(MaterialIcon::storage), l.mount(), [this, logAction] {
            logAction();
            MountDialog::show(this, _panelIndex);
        });
        _mount->setObjectName(u"mountButton"_s);
        row->addWidget(_mount);
    }
    row->addStretch(1);
    if (!isLocal()) {
        _closeButton = new QToolButton;
        _closeButton->setObjectName(u"closeTabButton"_s);
        _closeButton->setIcon(materialIcon(MaterialIcon::close));
        _closeButton->setAutoRaise(true);
        _closeButton->setToolTip(l.closeTab());
        connect(_closeButton, &QToolButton::clicked, this, [this] {
            if (_close)
                _close();
        });
        row->addWidget(_closeButton);
    }
}

// Turns the splitter and restores the stored share, then lets fitDivider widen the tree if its
// names need it. Called once during construction and again when the layout setting changes.
void ExplorerView::applyLayout()
{
    _splitter->setOrientation(_layout == ExplorerViewLayout::vertical ? Qt::Vertical : Qt::Horizontal);
    constexpr int kScale = 100000;
    // QSplitter scales the numbers to the room it has, so only their ratio matters: a share of
    // 0.25 gives 25000 to 75000. This works before the splitter has a real size.
    _splitter->setSizes({int(_treeShare * kScale), int((1.0 - _treeShare) * kScale)});
    fitDivider();
}

// Gives the tree its natural width, but not less than its share and not more than a cap. With a
// share of 250 px and a cap of 400 px, a natural width of 320 is used as it is, 180 becomes 250
// and 600 becomes 400. Runs on each resize of the splitter and when the natural width changes.
void ExplorerView::fitDivider()
{
    // Above the list the tree has the whole width; a divider the person placed stays where it is.
    if (_layout == ExplorerViewLayout::vertical || _dividerDragged)
        return;
    const QList<int> sizes = _splitter->sizes();
    const int total = sizes.value(0) + sizes.value(1);
    // Before the panes have been laid out there is no width to divide.
    if (total <= 0)
        return;
    const int share = int(_treeShare * total);
    // The cap is raised to the share when it would be smaller, because std::clamp requires its
    // lower bound not to exceed the upper one.
    const int most = std::max(share, int(kMostTreeShareForNames * total));
    const int tree = std::clamp(_tree->naturalWidth(), share, most);
    // Sizes that already fit are left alone, which avoids a needless new layout; the list gets the
    // rest, so the total stays the same.
    if (tree != sizes.value(0))
        _splitter->setSizes({tree, total - tree});
}

// Makes the callbacks for one pane. Those that need the view hold it through a QPointer and do
// nothing once it is gone, so a late call from a menu or dialog is harmless. Paste and drop go
// straight to ExplorerDropHandler and do not need the view.
ExplorerViewHandlers ExplorerView::handlers(bool forList)
{
    QPointer<ExplorerView> self(this);
    ExplorerViewHandlers h;
    if (forList)
        h.onFolderSelected = [self](const FileItem& f) {
            if (self)
                self->onFolderSelectedByListView(f);
        };
    else
        h.onFolderSelected = [self](const FileItem& f) {
            if (self)
                self->onFolderSelectedByTreeView(f);
        };
    h.onReload = [self](QWidget* c, const FileItem& f) {
        if (self)
            self->onReload(c, f);
    };
    h.onCreateDirectory = [self](QWidget* c, const FileItem& f) {
        if (self)
            self->onCreateDirectory(c, f);
    };
    h.onRename = [self](QWidget* c, const FileItem& f) {
        if (self)
            self->onRename(c, f);
    };
    h.onDelete = [self](QWidget* c, const QList<FileItem>& items) {
        if (self)
            self->onDelete(c, items);
    };
    h.onPaste = [](QWidget* c, const FileItem& target) { ExplorerDropHandler::onPaste(c, target); };
    h.onDrop = [](QWidget* c, const QList<FileItem>& items, const FileItem& target, bool ctrl, bool isKeyPaste,
                  bool isCut) { ExplorerDropHandler::onDrop(c, items, target, ctrl, isKeyPaste, isCut); };
    return h;
}

// Stores the folder, updates the path row and then tells the owner, who thus finds the view
// already up to date. It touches neither pane; the two callers do that.
void ExplorerView::setSelectedFolder(const FileItem& folder)
{
    _selectedFolder = folder;
    pushLocation();
    if (_folderChanged)
        _folderChanged(folder);
}

void ExplorerView::pushLocation()
{
    // A folder that carries no remote shows its own name in the remote's place.
    _pathRemote->setText(_selectedFolder.remote().value_or(_selectedFolder.name()));
    _pathText->setText(_selectedFolder.path());
}

void ExplorerView::onFolderSelectedByListView(const FileItem& folder)
{
    setSelectedFolder(folder);
    // The list only reports where the user went; it shows the folder once the view hands it over.
    _list->setSelectedFolder(folder, false);
    _tree->folderSelected(folder);
}

// Unlike the list's counterpart this does not call the tree back, since the choice came from
// there.
void ExplorerView::onFolderSelectedByTreeView(const FileItem& folder)
{
    setSelectedFolder(folder);
    _list->setSelectedFolder(folder, false);
}

// The list reloads the folder on display, while the tree lists again the folder that was asked
// for; the two can differ when the request comes from another node of the tree.
void ExplorerView::onReload(QWidget*, const FileItem& folder)
{
    _list->setSelectedFolder(_selectedFolder, true);
    _tree->reloadRequired(folder.remote().value_or(QString()), folder.path());
}

ModalDialog* ExplorerView::onCreateDirectory(QWidget* context, const FileItem& parent)
{
    const AppLocalizations& l = AppLocalizations::of();
    // A folder that exists would be "made" without a word from rclone, and a file of that name would
    // refuse it: either way the person is told in the dialog, where the name can be changed.
    ModalDialog* dialog = ExplorerNameDialog::open(
        context ? context : this, l.createDirectoryUnder(parent.name()), 20, l.directoryName(), l.create(),
        u"newFolderDialog"_s, [parent](QString name) {
            return ExplorerNameDialog::takenNameRefusal(parent.remote().value_or(QString()), parent.path(),
                                                        std::move(name), QString());
        });
    if (dialog) {
        connect(dialog, &ModalDialog::finished, this, [parent](const QVariant& result) {
            // A dialog closed without a name gives an invalid or empty result, and then nothing is
            // created. The parent is captured by value, so navigating while the dialog is open
            // does not change where the folder goes.
            if (result.isValid() && !result.toString().isEmpty())
                FileOperation::createDirectory(parent, result.toString());
        });
    }
    return dialog;
}

// Asks for the new name and starts the rename once the dialog finishes with one. Returns the
// dialog, or null when none was opened.
ModalDialog* ExplorerView::onRename(QWidget* context, const FileItem& item)
{
    const AppLocalizations& l = AppLocalizations::of();
    ModalDialog* dialog = ExplorerNameDialog::open(
        context ? context : this, l.renameItemTitle(item.name()), 25, l.newName(), l.rename(), u"renameDialog"_s,
        [item](QString name) { return renameRefusal(item, std::move(name)); });
    if (dialog) {
        QPointer<ExplorerView> self(this);
        connect(dialog, &ModalDialog::finished, this, [self, item](const QVariant& result) {
            if (!result.isValid() || result.toString().isEmpty())
                return;
            // The list is set to loading before the operation starts, so that anything the
            // operation reports comes after this state and is not covered by it.
            if (self && self->_list)
                self->_list->setLoading();
            FileOperation::renameFileItem(item, result.toString());
        });
    }
    return dialog;
}

// Asks before deleting. Both buttons close the dialog with a fixed word as result, and the
// finished handler deletes only on "Delete". The items are captured by value, so a later change of
// selection does not affect what is deleted.
ModalDialog* ExplorerView::onDelete(QWidget* context, const QList<FileItem>& items)
{
    const AppLocalizations& l = AppLocalizations::of();
    const qint64 count = items.size();
    auto* message = new PlainLabel(l.deleteItemsQuestion(count));
    message->setObjectName(u"deleteQuestion"_s);
    message->setWordWrap(true);
    auto* body = new QWidget;
    body->setObjectName(u"deleteItemsDialog"_s);
    auto* cancel = new CustomFilledButton(l.cancel(), [body] { ModalDialog::closeContaining(body, u"Cancel"_s); });
    cancel->setObjectName(u"cancelButton"_s);
    // The result word is not the translated label, so the comparison below works in every
    // language.
    auto* remove = new CustomFilledButton(l.delete_(), [body] { ModalDialog::closeContaining(body, u"Delete"_s); });
    remove->setObjectName(u"deleteButton"_s);
    auto* frame = new CustomDialog(CustomDialog::titleRow(l.deleteItemsTitle(count)), new CustomContainerInDlg(message),
                                   {cancel, remove});
    auto* box = new QVBoxLayout(body);
    box->setContentsMargins(0, 0, 0, 0);
    box->addWidget(frame);
    ModalDialog* dialog = DialogLayer::openIn(context ? context : this, body);
    if (dialog) {
        connect(dialog, &ModalDialog::finished, this, [items](const QVariant& result) {
            appLogDebug(u"onDelete: value="_s + (result.isValid() ? result.toString() : u"null"_s));
            // An invalid result turns into an empty string, so closing the dialog in some other
            // way deletes nothing.
            if (result.toString() == u"Delete"_s)
                FileOperation::deleteFileItems(items);
        });
    }
    return dialog;
}

// Splits a job entry into remote and path. Known local roots are tried first, then a drive root,
// then the first colon; "gdrive:/docs/a" becomes "gdrive" and "docs/a". One leading slash is
// dropped from the path.
ExplorerView::Location ExplorerView::parseLocation(const QString& text, const QStringList& localRoots)
{
    Location out;
    bool matched = false;
    for (const QString& root : localRoots) {
        // Roots go first because they may contain a colon themselves: with the root "C:/", the
        // text "C:/:Users/x" gives "C:/" and "Users/x", where a split at the first colon would
        // give "C". An empty root is skipped, as it would match any text that starts with a colon.
        if (!root.isEmpty() && text.startsWith(root + u':')) {
            out = {root, text.mid(root.size() + 1)};
            matched = true;
            break;
        }
    }
    // Covers a drive that is not among the known roots: "D:/:data/x" has its separating colon at
    // index 3, so it gives "D:/" and "data/x".
    if (!matched && startsWithDriveLetterRoot(text) && text.size() > 3 && text[3] == u':') {
        out = {text.left(3), text.mid(4)};
        matched = true;
    }
    if (!matched) {
        const qsizetype colon = text.indexOf(u':');
        // Text without a colon is taken as a remote with an empty path.
        out = colon < 0 ? Location{text, QString()} : Location{text.left(colon), text.mid(colon + 1)};
    }
    if (out.path.startsWith(u'/'))
        out.path.remove(0, 1);
    // A download into a folder of a Windows drive arrives under "/" with the drive in its path.
    if (out.remote == u"/"_s && startsWithDriveLetterRoot(out.path)) {
        // For "/:C:/Users/x/" the remote so far is "/" and the path "C:/Users/x/"; here they
        // become "C:/" and "Users/x", the closing slash being cut so that the path compares equal
        // to a folder's.
        out.remote = out.path.left(3);
        out.path = out.path.mid(3);
        if (out.path.endsWith(u'/'))
            out.path.chop(1);
    }
    return out;
}

// Reloads what finished jobs changed. An entry stays in the notifier for a while after it was
// handled, so _taken remembers it and further change signals do not reload the same folder again.
void ExplorerView::refreshFromJobs()
{
    const QStringList entries = jobStatusNotifier().value();
    const QSet<QString> present(entries.begin(), entries.end());
    // Entries that have left the notifier are forgotten first; if the same text turns up again
    // later, it counts as new.
    for (auto it = _taken.begin(); it != _taken.end();) {
        if (present.contains(*it))
            ++it;
        else
            it = _taken.erase(it);
    }
    const QStringList localRoots = SyncItemsInfo::instance().localRoots;
    QStringList taken;
    for (const QString& entry : entries) {
        if (_taken.contains(entry))
            continue;
        const Location at = parseLocation(entry, localRoots);
        // An entry matters if its remote is one of the tab's roots or that of the current folder.
        // Others are not remembered, so they are looked at again on the next change, when the tab
        // may have moved to that remote.
        const bool concerns = std::any_of(_rootItems.begin(), _rootItems.end(),
                                          [&at](const RemoteItem& root) { return root.remoteName == at.remote; }) ||
                              _selectedFolder.remote() == at.remote;
        if (!concerns)
            continue;
        // Marked as handled before the reloads and the removal request, so a change signal
        // arriving during those calls would not handle it twice.
        _taken.insert(entry);
        taken.append(entry);
        // The list reloads only when it shows exactly the changed folder, whereas the tree is told
        // in any case, since it may hold that folder elsewhere.
        if (_selectedFolder.remote() == at.remote && _selectedFolder.path() == at.path)
            _list->setSelectedFolder(_selectedFolder, true);
        _tree->reloadRequired(at.remote, at.path);
        jobStatusNotifier().removePathAfterDelay(entry);
    }
    // One signal covers all entries handled in this pass, and none is sent when there were none.
    if (!taken.isEmpty())
        Q_EMIT refreshedFromJobs(taken);
}
