#pragma once

#include "core/model/file_item.h"

#include <QList>
#include <QObject>

#include <functional>
#include <optional>

class ExplorerListSelection;
class ExplorerListView;
class QDrag;
class QDropEvent;
class QEvent;
class QPoint;

// The file list as a drag source and a drop target. A drag starts on an entry's name and carries the
// selection, with the feedback window showing what a drop would do. Dragged items of the program go
// into the folder row they are over when it accepts them, else into the folder shown; files of this
// computer dropped from another program go into the folder shown, only in the panel's current tab and
// only through the embedded rclone, which sees them. While a drag is over the list it knows whether a
// drop would be taken, which the pane's border shows.
class ExplorerListDragDrop : public QObject {
    Q_OBJECT
public:
    ExplorerListDragDrop(ExplorerListView* list, ExplorerListSelection* selection);

    // Runs a drag the list starts. By default QDrag::exec; tests answer it without a window system.
    using DragRunner = std::function<Qt::DropAction(QDrag* drag)>;
    static void setDragRunner(DragRunner runner);

    // Drags the selection, or the entry of `row` alone when it is not selected, and returns when the
    // drag is over. The list may be gone by then.
    void startDrag(int row);
    bool isDragging() const { return _dragging; }

    // A drag entering, moving over, leaving or dropping on the table's viewport; always handled.
    bool handleDrag(QEvent* event);

    bool isDragHover() const { return _dragHover; }
    bool isDropAccepted() const { return _dropAccepted; }

Q_SIGNALS:
    // Drag hover or drop accepted changed.
    void dragStateChanged();

private:
    // The folder a drag at this viewport point would go into, or none.
    std::optional<FileItem> dropTargetAt(const QPoint& pos, const QList<FileItem>& items) const;
    void handleOsDrop(QDropEvent* event);
    void setDragState(bool hover, bool accepted);

    ExplorerListView* _list;
    ExplorerListSelection* _selection;
    bool _dragging = false;
    bool _dragHover = false;
    bool _dropAccepted = false;
};
