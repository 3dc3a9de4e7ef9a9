#pragma once

#include "core/controller/files/drop_decision.h"
#include "core/model/file_item.h"

#include <QFrame>

#include <optional>

class PlainLabel;
class QHBoxLayout;
class QLabel;

// Announces the end of every drag of explorer items, however it ended, so that each drop target drops
// the look it took while the drag passed over it, also where the platform sent it no leave event.
class DragSessions : public QObject {
    Q_OBJECT
public:
    static DragSessions& instance();

Q_SIGNALS:
    void dragEnded();
    // A drop target took the drag over (it had its enter event): every other one drops its look.
    void hoverTaken(const QObject* target);
};

// What follows the pointer while explorer items are dragged inside the program: "Copy to" or "Move to"
// and the folder that would take them, or "Cannot drop here". It starts from what the drag source knew
// and then follows the shared held-Ctrl state and the drag target (dragTargetProvider()) until the drag
// ends.
//
// A drag source shows it with showFloating() before QDrag::exec() and deletes it afterwards, which ends
// the drag for every drop target (DragSessions::dragEnded); the window follows the pointer over the
// program's windows, takes no input and is opaque, so that it reads the same without a compositor.
class DragFeedback : public QFrame {
    Q_OBJECT
public:
    // `item` is the dragged item (the row or folder the drag started on), `dragTarget` the folder to
    // show first (shown only when it would take the item), `isControlKeyPressed` the held-Ctrl flag
    // when the drag began.
    DragFeedback(FileItem item, std::optional<FileItem> dragTarget, bool isControlKeyPressed,
                 QWidget* parent = nullptr);
    ~DragFeedback() override;

    // A frameless window with the feedback, shown at the pointer.
    static DragFeedback* showFloating(FileItem item, std::optional<FileItem> dragTarget, bool isControlKeyPressed);

    bool isControlKeyPressed() const { return _isControlKeyPressed; }
    const std::optional<FileItem>& dragTarget() const { return _dragTarget; }
    // What a drop would do now; none while nothing accepts the items.
    std::optional<DropDecision::Operation> operation() const;
    // The name the feedback gives a folder: its display name, its name, else its remote.
    static QString folderName(const FileItem& folder);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void followCtrl();
    void followDragTarget();
    void rebuild();
    void followPointer();

    FileItem _item;
    std::optional<FileItem> _dragTarget;
    bool _isControlKeyPressed;
    bool _floating = false;
    QHBoxLayout* _row = nullptr;
};
