#pragma once

#include "core/model/file_item.h"

#include <QCoroTask>
#include <QList>

class QWidget;

// Where every way of putting explorer items into a folder ends: a drop of dragged items, a paste by
// key and a paste from a context menu. An explorer view hands these to its file list and folder tree;
// the drag targets test DropDecision::checkDropAcceptance(event->mimeData(), folder) as items enter.
//
// Both return at once to a caller that does not wait; the task completes once the file operations
// have sent their requests and handled the replies. Items that cannot go (into themselves, a root
// moved, a name that is no entry) are named in a message over `context`'s window; the others go.
// Items whose names the folder already holds go only once the person has chosen to replace them (or
// to skip them and put the rest).
class ExplorerDropHandler {
public:
    ExplorerDropHandler() = delete;

    // A drop of `items` on `target` (a folder, or a file whose folder takes them), with the held-Ctrl
    // flag of the moment of the drop; a keyboard paste passes `isKeyPaste` and the clipboard's cut
    // flag. Asks first while the setting confirmDragAndDrop is on; the copy-or-move decision made
    // before asking stands, whatever Ctrl does meanwhile. The dialog opens over `context`'s window.
    static QCoro::Task<> onDrop(QWidget* context, QList<FileItem> items, FileItem target, bool ctrlHeld,
                                bool isKeyPaste = false, bool isCut = false);

    // The Paste of a context menu: the clipboard's items as they are now, moved when they were cut and
    // copied otherwise, into `target`, without asking. The clipboard stays as it is.
    static QCoro::Task<> onPaste(QWidget* context, FileItem target);
};
