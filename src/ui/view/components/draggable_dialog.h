#pragma once

#include <QPoint>
#include <QPointer>
#include <QWidget>

class ModalDialog;

// A dialog the user moves by dragging it. It covers the window and holds its child with the child's
// top-left corner at an offset, first ((window width - (width + 140)) / 2, (window height - (height + 220)) / 2)
// kept inside the window, then wherever a drag takes it (unbounded; a resized window keeps the offset). A press that
// lands on the child and is not taken by one of its controls starts the drag; presses beside the child fall through to
// the dialog barrier.
class DraggableDialog : public QWidget {
    Q_OBJECT
public:
    static constexpr int kHorizontalAllowance = 140;
    static constexpr int kVerticalAllowance = 220;

    DraggableDialog(QWidget* child, int width, int height, QWidget* parent = nullptr);

    // Opens `child` as a modal draggable dialog over the window of `context`; a click outside closes it.
    static ModalDialog* show(QWidget* context, QWidget* child, int width, int height);

    QWidget* child() const { return _child; }
    QPoint offset() const { return _offset; }
    bool isPlaced() const { return _placed; }

protected:
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void placeChild();

    QPointer<QWidget> _child;
    int _width;
    int _height;
    QPoint _offset;
    bool _placed = false;
    bool _dragging = false;
    QPointF _lastGlobal;
};
