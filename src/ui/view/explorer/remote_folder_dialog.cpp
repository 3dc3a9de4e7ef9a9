#include "ui/view/explorer/remote_folder_dialog.h"

#include "core/controller/files/file_operation.h"
#include "core/controller/remotes/fetch_remote_list.h"
#include "core/l10n/app_localizations.h"
#include "core/model/sync_items_info.h"
#include "core/rc/api.h"
#include "ui/util/icons.h"
#include "ui/util/remote_icon_painter.h"
#include "ui/view/components/custom_container_in_dlg.h"
#include "ui/view/components/custom_filled_button.h"
#include "ui/view/components/dialogs/alert_dlg.h"
#include "ui/view/components/dialogs/modal_dialog.h"
#include "ui/view/components/plain_label.h"
#include "ui/view/explorer/explorer_name_dialog.h"
#include "ui/view/explorer/folder_picker_frame.h"
#include "ui/view/explorer/folder_tree_model.h"
#include "ui/view/explorer/folder_tree_picker.h"
#include "ui/view/explorer/folder_tree_view.h"
#include "ui/view/theme_notifier.h"

#include <QHBoxLayout>
#include <QListWidget>
#include <QPointer>
#include <QScrollBar>
#include <QStackedWidget>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

constexpr int kColumnGap = 20;
constexpr int kLabelGap = 10;
constexpr int kBoxHeight = 480;
constexpr int kNamesWidth = 250;
constexpr int kTreeWidth = 450;
constexpr int kIconSize = 30;
constexpr int kNameFontSize = 15;
constexpr int kRowsBeforeScrolling = 5;
constexpr int kTreeRowsBeforeScrolling = 9;

QWidget* column(const QString& label, QWidget* box, const QString& name, QWidget* action = nullptr)
{
    auto* column = new QWidget;
    column->setObjectName(name);
    auto* layout = new QVBoxLayout(column);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(kLabelGap);
    auto* text = new PlainLabel(AppLocalizations::of().labelColon(label));
    text->setObjectName(name + u"Label"_s);
    watchTheme(text, [text](const AppTheme& t) { text->setLook(t.onSurface, t.textTheme.bodyLarge, QFont::DemiBold); });
    if (action) {
        auto* head = new QHBoxLayout;
        head->setContentsMargins(0, 0, 0, 0);
        head->addWidget(text);
        head->addStretch(1);
        head->addWidget(action);
        layout->addLayout(head);
    } else {
        layout->addWidget(text);
    }
    layout->addWidget(box);
    layout->addStretch(1);
    return column;
}

QIcon remoteIcon(const QString& name)
{
    const RemoteItem item = FetchRemoteList::instance().getRemoteItem(name);
    if (const std::optional<QImage> image = getIconImage(item, kIconSize))
        return QIcon(QPixmap::fromImage(*image));
    return QIcon(materialPixmap(MaterialIcon::help, kIconSize, Qt::gray, 2.0));
}

} // namespace

ModalDialog* RemoteFolderDialog::show(QWidget* context, const QString& startRemote, const QString& startPath)
{
    auto* body = new RemoteFolderDialog(startRemote, startPath);
    ModalDialog* dialog = openFolderPicker(
        context, AppLocalizations::of().selectRemoteAndFolder(), body, u"remoteFolderDialog"_s,
        [body] { return QVariant::fromValue(body->tree()->selectedFolder()); }, [body] { body->open(); });
    if (dialog) {
        if (auto* ok = dialog->findChild<CustomFilledButton*>(u"okButton"_s)) {
            ok->setEnabled(!startRemote.isEmpty());
            connect(body, &RemoteFolderDialog::remoteSelected, ok,
                    [ok, body] { ok->setEnabled(!body->currentRemote().isEmpty()); });
        }
    }
    return dialog;
}

QCoro::Task<std::optional<FileItem>> RemoteFolderDialog::pick(QWidget* context, QString startRemote, QString startPath)
{
    return awaitPicked<FileItem>(show(context, startRemote, startPath));
}

RemoteFolderDialog::RemoteFolderDialog(const QString& startRemote, const QString& startPath, QWidget* parent)
    : QWidget(parent), _currentRemote(startRemote), _startPath(startPath), _list(new QListWidget),
      _folderSide(new QStackedWidget),
      _tree(new FolderTreePicker(startRemote, {kIndentation, kNameWidth, kTreeRowHeight}))
{
    setObjectName(u"remoteFolderBody"_s);
    _remoteNames = SyncItemsInfo::instance().localRoots;
    for (const RemoteItem& remote : FetchRemoteList::instance().remoteItems())
        _remoteNames.append(remote.remoteName);

    const AppLocalizations& l = AppLocalizations::of();
    _list->setObjectName(u"remoteList"_s);
    _list->setFrameShape(QFrame::NoFrame);
    _list->setSelectionMode(QAbstractItemView::NoSelection);
    _list->setFocusPolicy(Qt::NoFocus);
    _list->setUniformItemSizes(true);
    _list->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    _list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    _list->setIconSize(QSize(kIconSize, kIconSize));
    _list->setStyleSheet(u"QListWidget { background: transparent; }"_s);
    buildRemoteList();
    connect(_list, &QListWidget::itemClicked, this, [this](QListWidgetItem* item) { selectRemote(item->text()); });

    auto* none = new PlainLabel(l.pleaseSelectARemote());
    none->setObjectName(u"pleaseSelectARemote"_s);
    none->setAlignment(Qt::AlignCenter);
    watchTheme(none, [none](const AppTheme& t) {
        none->setLook(t.bodyPalette().color(QPalette::WindowText), t.textTheme.bodyMedium);
    });
    _folderSide->addWidget(none);
    _folderSide->addWidget(_tree);
    _folderSide->setCurrentWidget(_currentRemote.isEmpty() ? static_cast<QWidget*>(none) : _tree);

    auto* names = new CustomContainerInDlg(_list, kNamesWidth, kBoxHeight, QMargins(0, 8, 0, 8));
    auto* folders = new CustomContainerInDlg(_folderSide, kTreeWidth, kBoxHeight, QMargins(1, 8, 1, 8));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(kColumnGap);
    row->addWidget(column(l.remote(), names, u"remoteColumn"_s));
    _newFolder = new CustomFilledButton(l.pickerNewFolder(), [this] { makeFolder(); });
    _newFolder->setObjectName(u"newFolderButton"_s);
    _newFolder->setIcon(materialIcon(MaterialIcon::createNewFolder));
    _newFolder->setEnabled(!_currentRemote.isEmpty());
    row->addWidget(column(l.folder(), folders, u"folderColumn"_s, _newFolder));
}

QCoro::Task<> RemoteFolderDialog::makeFolder()
{
    if (_currentRemote.isEmpty() || _making)
        co_return;
    QPointer<RemoteFolderDialog> self(this);
    const AppLocalizations& l = AppLocalizations::of();
    const QString remote = _currentRemote;
    const FileItem parent = _tree->selectedFolder();
    const QString parentPath = parent.path();
    // Asked as the explorer's New Folder asks: a name with a separator, "." or "..", or one taken in
    // that folder is refused at the field, and an empty one makes nothing.
    ModalDialog* ask = ExplorerNameDialog::open(this, l.createDirectoryUnder(parent.name()), 20, l.directoryName(),
                                                l.create(), u"newFolderDialog"_s, [remote, parentPath](QString name) {
                                                    return ExplorerNameDialog::takenNameRefusal(
                                                        remote, parentPath, std::move(name), QString());
                                                });
    if (!ask)
        co_return;
    _making = true;
    _newFolder->setEnabled(false);
    const QVariant answer = co_await awaitResult(ask);
    const QString name = answer.toString();
    std::optional<QString> failure;
    if (self && answer.isValid() && !name.isEmpty() && _currentRemote == remote) {
        const API::MakeFolderReply made = co_await FileOperation::makeFolder(remote, parentPath, name);
        if (self && !made.ok)
            failure = AppLocalizations::of().folderNotMade(name, made.error);
        if (self && made.ok && _currentRemote == remote) {
            // The new folder shows in its place in the tree, chosen, so that OK takes it.
            const bool listed = co_await _tree->relist(parent);
            if (self && listed && _currentRemote == remote) {
                const FileItem folder = _tree->findChild(parent, name);
                if (folder != kErrorFileItem) {
                    _tree->onFolderSelected(folder);
                    const QModelIndex index = _tree->model()->indexOf(folder);
                    if (index.isValid())
                        _tree->view()->scrollTo(index);
                }
            }
        }
    }
    if (!self)
        co_return;
    _making = false;
    _newFolder->setEnabled(!_currentRemote.isEmpty());
    if (failure)
        showAlertDialog(this, AppLocalizations::of().pickerNewFolder(), *failure, AppLocalizations::of().ok());
    Q_EMIT folderMade();
}

void RemoteFolderDialog::buildRemoteList()
{
    _list->clear();
    QFont font = currentTheme().font(kNameFontSize);
    for (const QString& name : std::as_const(_remoteNames)) {
        auto* item = new QListWidgetItem(remoteIcon(name), name, _list);
        item->setSizeHint(QSize(0, kNameRowHeight));
        item->setFont(font);
        item->setToolTip(name);
    }
    markCurrentRemote();
}

void RemoteFolderDialog::markCurrentRemote()
{
    const AppTheme& theme = currentTheme();
    for (int i = 0; i < _list->count(); ++i) {
        QListWidgetItem* item = _list->item(i);
        const bool current = item->text() == _currentRemote;
        item->setBackground(current ? QBrush(theme.secondary) : QBrush());
        item->setForeground(theme.bodyPalette().color(QPalette::WindowText));
    }
}

void RemoteFolderDialog::selectRemote(const QString& name)
{
    _currentRemote = name;
    _newFolder->setEnabled(!_making);
    _tree->setRemote(name);
    _folderSide->setCurrentWidget(_tree);
    markCurrentRemote();
    _tree->loadPath(u"/"_s);
    Q_EMIT remoteSelected();
}

void RemoteFolderDialog::scrollToSelectedFolder()
{
    FolderTreeView* view = _tree->view();
    const int rows = _tree->calculateOffsetForExpandedNodes(_tree->rootItem(), _tree->selectedFolder());
    view->doItemsLayout();
    if (rows > kTreeRowsBeforeScrolling)
        view->verticalScrollBar()->setValue(rows * kTreeScrollPerRow);
    // The count above is a rough one; deep in a long list it falls short, so the folder itself decides.
    const QModelIndex selected = _tree->model()->indexOf(_tree->selectedFolder());
    if (selected.isValid() && !view->viewport()->rect().contains(view->visualRect(selected)))
        view->scrollTo(selected, QAbstractItemView::PositionAtCenter);
}

QCoro::Task<> RemoteFolderDialog::open()
{
    QPointer<RemoteFolderDialog> self(this);
    const qsizetype at = _remoteNames.indexOf(_currentRemote);
    if (at > kRowsBeforeScrolling) {
        _list->doItemsLayout();
        _list->verticalScrollBar()->setValue(int(at - kRowsBeforeScrolling) * kNameRowHeight);
    }
    // Without a remote there is nothing to list: the side asks the user to pick one.
    if (!_currentRemote.isEmpty()) {
        co_await _tree->loadPath(_startPath);
        if (!self)
            co_return;
        scrollToSelectedFolder();
    }
    Q_EMIT opened();
}
