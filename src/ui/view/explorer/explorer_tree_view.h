#pragma once

#include "core/model/file_item.h"
#include "ui/view/explorer/explorer_view_handlers.h"

#include <QCoroTask>
#include <QFrame>
#include <QList>
#include <QPointer>

#include <functional>
#include <optional>

class ExplorerFolderTree;
class FolderTreeModel;
class FolderTreeView;
class QDrag;
class QMenu;
class QModelIndex;
class QPropertyAnimation;

// The folder tree of an explorer tab: the tab's roots and, below them, subfolders listed through rclone
// only when a folder is opened, kept by Remote and Path. A tap makes a folder the tab's current one; when
// the list navigates, the tree opens down to the new folder and scrolls it into view. Every row is a drag
// source and a drop target and has a context menu; copy, cut and paste by key act on the current folder
// while the pointer is over the tree.
class ExplorerTreeView : public QFrame {
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds kScrollDelay{500};
    static constexpr std::chrono::milliseconds kScrollDuration{500};

    ExplorerTreeView(QList<FileItem> rootFolders, FileItem selectedFolder, int panelIndex,
                     ExplorerViewHandlers handlers, QWidget* parent = nullptr);
    ~ExplorerTreeView() override;

    // Lists the node's subfolders into the cache. Nothing when they are cached and `force` is not set.
    struct LoadOptions {
        bool expand = true;
        bool force = false;
        bool updateState = true;
    };
    QCoro::Task<> loadTreeChildren(FileItem item, LoadOptions options);
    QCoro::Task<> loadTreeChildren(FileItem item) { return loadTreeChildren(std::move(item), LoadOptions{}); }
    // Opens the tree down to the folder (listing what was never listed) and scrolls its row into view.
    QCoro::Task<> expandToFolder(FileItem folder);
    // The list navigated: right after the current event the tree opens down to the folder.
    void folderSelected(const FileItem& folder);
    // The folder's subfolders are listed again (a reload, or a job changed it): the first node of that
    // Remote and Path, breadth first, is marked Dirty and listed again soon after.
    void reloadRequired(const QString& remote, const QString& path);

    // The width at which every name the tree shows reads whole at the full indentation (the tree's
    // frame and scroll bar included). Narrower, the indentation gives way first, then names are cut
    // at their end.
    int naturalWidth() const { return _naturalWidth; }
    static constexpr int kFullIndentation = 22;
    static constexpr int kLeastIndentation = 8;
    const FileItem& selectedFolder() const { return _selected; }
    const QList<FileItem>& rootFolders() const { return _roots; }
    FolderTreeModel* model() const { return _model; }
    // The tree widget (a FolderTreeView with drags, drops and the menu).
    FolderTreeView* view() const;
    bool isExpanded(const FileItem& node) const;
    // The node of that folder as the tree holds it, or none.
    std::optional<FileItem> nodeOf(const QString& remote, const QString& path) const;
    // The menu for a node, as the right button opens it (for tests: its actions carry MenuAction names).
    QMenu* buildPopupMenu(const FileItem& node);
    // The border's colour now; transparent when nothing is to be shown.
    QColor borderColor() const;

    // Runs a drag the tree starts. By default QDrag::exec; tests answer it without a window system.
    using DragRunner = std::function<Qt::DropAction(QDrag* drag)>;
    static void setDragRunner(DragRunner runner);

Q_SIGNALS:
    // A listing stored its result (also a failed one).
    void childrenLoaded(const FileItem& folder);
    void scrolled();
    void naturalWidthChanged(int width);

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    friend class ExplorerFolderTree;
    void onExpanderPressed(const QModelIndex& index);
    void onFolderTapped(const FileItem& node);
    void showPopupMenu(const QPoint& globalPos, const FileItem& node);
    void reloadDirty();
    QCoro::Task<> reloadNode(FileItem node);
    void scrollToRow(const QModelIndex& index);
    void followKeyActions();
    void copySelectedItems(bool cut);
    void pasteItems();
    void setDragHover(bool hover, bool accepted);
    // After the rows shown or the tree's width changed: the indentation and the natural width.
    void scheduleFit();
    void fitRows();

    QList<FileItem> _roots;
    FileItem _selected;
    int _panelIndex;
    ExplorerViewHandlers _handlers;
    FolderTreeModel* _model;
    ExplorerFolderTree* _view;
    QPropertyAnimation* _scroll = nullptr;
    bool _dragHover = false;
    bool _dropAccepted = false;
    bool _pointerInside = false;
    quint64 _expandGeneration = 0; // a newer expandToFolder supersedes an older one still listing
    bool _fitPending = false;
    int _naturalWidth = 0;
};
