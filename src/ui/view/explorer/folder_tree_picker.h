#pragma once

#include "core/model/file_item.h"

#include <QCoroTask>
#include <QList>
#include <QWidget>

#include <optional>

class FolderTreeModel;
class FolderTreeView;

// The lazily listed folder tree of the folder pickers, over one remote (or local root) at a time. A
// folder's subfolders are listed through rclone the first time it is opened and kept while the tree
// shows that remote; nothing is listed again. Switching the remote forgets everything, and listings
// of the remote shown before that end into nothing.
class FolderTreePicker : public QWidget {
    Q_OBJECT
public:
    struct Look {
        int indentation; // per level
        int nameWidth;   // the box of a row's name
        int rowHeight;
    };

    FolderTreePicker(const QString& remote, const Look& look, QWidget* parent = nullptr);

    // Shows the root of another remote, selected, with nothing listed.
    void setRemote(const QString& remote);

    const FileItem& rootItem() const;
    const FileItem& selectedFolder() const { return _selectedFolder; }
    FolderTreeModel* model() const { return _model; }
    FolderTreeView* view() const { return _view; }

    // Opens the tree along the path, segment by segment, and selects its last folder. A segment that no
    // subfolder's name matches exactly stops the walk there: what was opened stays open and the
    // selection does not move. "" selects the root without a listing.
    QCoro::Task<> loadPath(QString path);
    // Lists the folder's subfolders once, then opens it.
    QCoro::Task<> loadChildren(FileItem folder);
    // Lists the folder's subfolders again (one was made there), keeping what is open below those that
    // stay, and opens it. False when the listing failed or the tree went on to another remote.
    QCoro::Task<bool> relist(FileItem folder);
    void onFolderSelected(const std::optional<FileItem>& folder);
    // The node's listed subfolders, or none when it was not listed.
    std::optional<QList<FileItem>> childrenProvider(const FileItem& node) const;
    bool isExpanded(const FileItem& node) const;

    // Rows from the root's first child down to `target` as the remote picker counts them to scroll
    // there: a match counts its own row, and every expanded folder on the way or before the target one
    // more than its own row. Folders are taken to lie on the way by a plain text prefix of their Path.
    int calculateOffsetForExpandedNodes(const FileItem& node, const FileItem& target) const;

    // The subfolder of `node` named exactly `name`, or kErrorFileItem.
    FileItem findChild(const FileItem& node, const QString& name) const;

Q_SIGNALS:
    void selectedFolderChanged(const FileItem& folder);
    // A listing was stored (also an empty or failed one).
    void childrenLoaded(const FileItem& folder);

private:
    void onExpanderPressed(const QModelIndex& index);

    FolderTreeModel* _model;
    FolderTreeView* _view;
    FileItem _selectedFolder;
    quint64 _generation = 0; // one per remote shown; a listing of an earlier one is dropped
};
