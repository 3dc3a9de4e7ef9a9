#pragma once

#include "core/model/file_item.h"

#include <QList>

#include <functional>

class QWidget;

// What an explorer view hands to its file list and its folder tree: every action either of them offers
// ends in one of these, so the list and the tree never start a file operation or open a dialog of their
// own. `context` is the widget the action came from (dialogs open over its window). Any handler may be
// empty; the caller then does nothing.
struct ExplorerViewHandlers {
    // The list passes its onFolderSelectedByListView here, the tree its onFolderSelectedByTreeView.
    std::function<void(const FileItem& folder)> onFolderSelected;
    std::function<void(QWidget* context, const FileItem& folder)> onReload;
    std::function<void(QWidget* context, const FileItem& parent)> onCreateDirectory;
    std::function<void(QWidget* context, const FileItem& item)> onRename;
    std::function<void(QWidget* context, const QList<FileItem>& items)> onDelete;
    // The Paste of a context menu: the clipboard's items into `target`, without asking.
    std::function<void(QWidget* context, const FileItem& target)> onPaste;
    // A drop of dragged items, or a keyboard paste (`isKeyPaste`, with the clipboard's cut flag).
    std::function<void(QWidget* context, const QList<FileItem>& items, const FileItem& target, bool ctrlHeld,
                       bool isKeyPaste, bool isCut)>
        onDrop;
};
