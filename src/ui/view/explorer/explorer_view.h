#pragma once

#include "core/controller/program/settings_controller.h"
#include "core/model/file_item.h"
#include "core/model/remote_item.h"
#include "ui/view/explorer/explorer_view_handlers.h"

#include <QList>
#include <QPointer>
#include <QSet>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <optional>

class CustomIconTextButton;
class ExplorerListView;
class ExplorerTreeView;
class ModalDialog;
class PlainLabel;
class QSplitter;
class QToolButton;

// The content of one explorer tab: a bar of actions, the current location, and the tab's folder tree
// beside (or above) the file list of the selected folder, with a divider between them. It owns the tab's
// selected folder, gives the tree and the list the handlers their actions end in, and lists its folders
// again when a job that changed them has ended.
class ExplorerView : public QWidget {
    Q_OBJECT
public:
    static constexpr int kBarHeight = 40;
    static constexpr int kDividerWidth = 10;
    // Until the divider is dragged, the tree takes up to this part of the split area for its names.
    static constexpr qreal kMostTreeShareForNames = 0.5;

    // `rootLabels` holds the name each root folder shows (one per root item).
    ExplorerView(ExplorerViewLayout layout, QList<RemoteItem> rootItems, QStringList rootLabels, int panelIndex,
                 int tabIndex, std::function<void(const FileItem&)> folderChanged, std::function<void()> close,
                 QWidget* parent = nullptr);

    const QList<FileItem>& rootFolders() const { return _rootFolders; }
    const FileItem& selectedFolder() const { return _selectedFolder; }
    ExplorerViewLayout explorerViewLayout() const { return _layout; }
    qreal treeShare() const { return _treeShare; }
    qreal listShare() const { return 1.0 - _treeShare; }
    int panelIndex() const { return _panelIndex; }
    bool isLocal() const;

    ExplorerTreeView* treeView() const { return _tree; }
    ExplorerListView* listView() const { return _list; }
    QSplitter* splitter() const { return _splitter; }
    CustomIconTextButton* syncButton() const { return _sync; }
    CustomIconTextButton* compareButton() const { return _compare; }
    CustomIconTextButton* mountButton() const { return _mount; }
    QToolButton* closeButton() const { return _closeButton; }
    PlainLabel* remoteLabel() const { return _pathRemote; }
    PlainLabel* pathLabel() const { return _pathText; }

    // What the tree and the list call.
    ExplorerViewHandlers handlers(bool forList);
    void onFolderSelectedByListView(const FileItem& folder);
    void onFolderSelectedByTreeView(const FileItem& folder);
    void onReload(QWidget* context, const FileItem& folder);
    ModalDialog* onCreateDirectory(QWidget* context, const FileItem& parent);
    ModalDialog* onRename(QWidget* context, const FileItem& item);
    ModalDialog* onDelete(QWidget* context, const QList<FileItem>& items);

    // A location text of the job tracker, split into its remote (or local root) and its path. Local roots
    // are matched first, since a path may hold ":" and a local root ends in one ("C:/"); a local "/" path
    // that names a drive root ("/:C:/Users") is read as that drive.
    struct Location {
        QString remote;
        QString path;
        bool operator==(const Location&) const = default;
    };
    static Location parseLocation(const QString& text, const QStringList& localRoots);

Q_SIGNALS:
    // The folders to refresh were gone through: `taken` entries concerned this view.
    void refreshedFromJobs(const QStringList& taken);

private:
    void buildIconBar(QWidget* bar);
    void applyLayout();
    // Beside the list, the tree gets the width its names need, between its share and
    // kMostTreeShareForNames, until the person drags the divider.
    void fitDivider();
    void setSelectedFolder(const FileItem& folder);
    void refreshFromJobs();
    void pushLocation();

    ExplorerViewLayout _layout;
    QList<RemoteItem> _rootItems;
    QList<FileItem> _rootFolders;
    FileItem _selectedFolder;
    int _panelIndex;
    int _tabIndex;
    std::function<void(const FileItem&)> _folderChanged;
    std::function<void()> _close;
    qreal _treeShare = 0.3;
    bool _dividerDragged = false;
    QSet<QString> _taken; // entries taken up, waiting for their removal

    ExplorerTreeView* _tree = nullptr;
    ExplorerListView* _list = nullptr;
    QSplitter* _splitter = nullptr;
    CustomIconTextButton* _sync = nullptr;
    CustomIconTextButton* _compare = nullptr;
    CustomIconTextButton* _mount = nullptr;
    QToolButton* _closeButton = nullptr;
    PlainLabel* _pathRemote = nullptr;
    PlainLabel* _pathText = nullptr;
};
