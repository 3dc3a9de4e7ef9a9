#include "ui/view/explorer/folder_tree_picker.h"

#include "core/controller/files/fetch_child_file_items.h"
#include "core/l10n/app_localizations.h"
#include "core/log/program_log.h"
#include "ui/view/components/transient_notification.h"
#include "ui/view/explorer/folder_tree_model.h"
#include "ui/view/explorer/folder_tree_view.h"

#include <QPointer>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {
FileItem makeRoot(const QString& remote)
{
    return FileItem(true, QString(), QString(), u"/"_s, QString(), -1, {.id = QString(), .remote = remote});
}
} // namespace

FolderTreePicker::FolderTreePicker(const QString& remote, const Look& look, QWidget* parent)
    : QWidget(parent), _model(new FolderTreeModel(this)),
      _view(new FolderTreeView(_model, look.indentation, look.nameWidth, look.rowHeight, this))
{
    setObjectName(u"folderTreePicker"_s);
    auto* box = new QVBoxLayout(this);
    box->setContentsMargins(0, 0, 0, 0);
    box->addWidget(_view);
    connect(_view, &FolderTreeView::expanderPressed, this, &FolderTreePicker::onExpanderPressed);
    connect(_view, &FolderTreeView::folderTapped, this,
            [this](const QModelIndex& index) { onFolderSelected(_model->itemAt(index)); });
    setRemote(remote);
}

void FolderTreePicker::setRemote(const QString& remote)
{
    ++_generation;
    const FileItem root = makeRoot(remote);
    _model->setRoot(root);
    _selectedFolder = root;
    _view->scrollToTop();
}

const FileItem& FolderTreePicker::rootItem() const
{
    return _model->root();
}

std::optional<QList<FileItem>> FolderTreePicker::childrenProvider(const FileItem& node) const
{
    return _model->childrenProvider(node);
}

bool FolderTreePicker::isExpanded(const FileItem& node) const
{
    const QModelIndex index = _model->indexOf(node);
    return index.isValid() && _view->isExpanded(index);
}

FileItem FolderTreePicker::findChild(const FileItem& node, const QString& name) const
{
    const auto children = _model->childrenProvider(node);
    if (children) {
        for (const FileItem& child : *children) {
            if (child.name() == name)
                return child;
        }
    }
    return kErrorFileItem;
}

QCoro::Task<> FolderTreePicker::loadPath(QString path)
{
    QPointer<FolderTreePicker> self(this);
    const quint64 generation = _generation;
    const QStringList segments = path.split(u'/');
    FileItem current = rootItem();
    for (qsizetype i = 0; i < segments.size(); ++i) {
        if (i == 0 && segments[i].isEmpty())
            continue;
        co_await loadChildren(current);
        if (!self || _generation != generation)
            co_return;
        if (!childrenProvider(current)) {
            appLogDebug(u"children is null"_s);
            co_return;
        }
        current = findChild(current, segments[i]);
        if (current == kErrorFileItem) {
            appLogDebug(u"item not found: "_s + segments[i]);
            appLogDebug(u"currentItem is kErrorFileItem"_s);
            co_return;
        }
    }
    onFolderSelected(current);
}

QCoro::Task<> FolderTreePicker::loadChildren(FileItem folder)
{
    if (_model->hasEntry(folder.path()))
        co_return;
    QPointer<FolderTreePicker> self(this);
    const quint64 generation = _generation;
    _model->setLoading(folder.path(), true);
    const FileItemListing listing = co_await fetchChildFileItems(folder, true);
    if (!self || _generation != generation)
        co_return;
    if (!listing.ok()) {
        // Shown as a failure on the folder's row (and tried again from its expander), as the tree of
        // the explorer does, never as a folder without subfolders.
        appLogDebug(u"FolderTreePicker: listing failed: "_s + listing.error);
        _model->setError(folder, listing.error);
        _model->setLoading(folder.path(), false);
        if (isVisible())
            TransientNotification::show(this, AppLocalizations::of().failedToLoadData(), listing.error);
        Q_EMIT childrenLoaded(folder);
        co_return;
    }
    _model->setChildren(folder, listing.items);
    _model->setLoading(folder.path(), false);
    const QModelIndex index = _model->indexOf(folder);
    if (index.isValid())
        _view->expand(index);
    Q_EMIT childrenLoaded(folder);
}

QCoro::Task<bool> FolderTreePicker::relist(FileItem folder)
{
    QPointer<FolderTreePicker> self(this);
    const quint64 generation = _generation;
    _model->setLoading(folder, true);
    const FileItemListing listing = co_await fetchChildFileItems(folder, true);
    if (!self || _generation != generation)
        co_return false;
    _model->setLoading(folder, false);
    if (!listing.ok()) {
        appLogDebug(u"FolderTreePicker: listing failed: "_s + listing.error);
        _model->setError(folder, listing.error);
        Q_EMIT childrenLoaded(folder);
        co_return false;
    }
    _model->setError(folder, QString());
    _model->replaceChildren(folder, listing.items);
    if (const QModelIndex index = _model->indexOf(folder); index.isValid())
        _view->expand(index);
    Q_EMIT childrenLoaded(folder);
    co_return true;
}

void FolderTreePicker::onExpanderPressed(const QModelIndex& index)
{
    _view->pressExpander(index, [this](const FileItem& node) { loadChildren(node); });
}

void FolderTreePicker::onFolderSelected(const std::optional<FileItem>& folder)
{
    if (!folder) {
        appLogDebug(u"selectedFolder is null"_s);
        return;
    }
    appLogDebug(u"Selected folder: "_s + folder->name());
    appLogDebug(u"Selected folder path: "_s + folder->path());
    _selectedFolder = *folder;
    _model->setSelectedPath(folder->path());
    Q_EMIT selectedFolderChanged(*folder);
}

int FolderTreePicker::calculateOffsetForExpandedNodes(const FileItem& node, const FileItem& target) const
{
    if (target.path().isEmpty() || target.path() == u"/"_s)
        return 0;
    const auto children = childrenProvider(node);
    if (!isExpanded(node) || !children)
        return 0;
    int count = 0;
    for (const FileItem& child : *children) {
        if (child.path() == target.path())
            return count + 1;
        if (target.path().startsWith(child.path()))
            return count + 2 + calculateOffsetForExpandedNodes(child, target);
        if (isExpanded(child))
            count += 2 + calculateOffsetForExpandedNodes(child, target);
        else
            count += 1;
    }
    return count;
}
