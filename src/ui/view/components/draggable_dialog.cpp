#include "ui/view/components/draggable_dialog.h"

#include "ui/view/components/dialogs/dialog_layer.h"

#include <QEvent>
#include <QMouseEvent>

#include <algorithm>

DraggableDialog::DraggableDialog(QWidget* child, int width, int height, QWidget* parent)
    : QWidget(parent), _child(child), _width(width), _height(height)
{
    setObjectName(QStringLiteral("draggableDialog"));
    child->setParent(this);
    child->installEventFilter(this);
    child->show();
}

ModalDialog* DraggableDialog::show(QWidget* context, QWidget* child, int width, int height)
{
    ModalDialogOptions options;
    options.placement = ModalDialogOptions::Placement::fill;
    return DialogLayer::openIn(context, new DraggableDialog(child, width, height), options);
}

void DraggableDialog::resizeEvent(QResizeEvent*)
{
    if (!_placed && width() > 0 && height() > 0) {
        const QPoint centred((width() - (_width + kHorizontalAllowance)) / 2,
                             (height() - (_height + kVerticalAllowance)) / 2);
        // In a small window the allowances would put the title bar above the window: the dialog opens
        // inside it, its top-left corner first where it does not fit.
        const QSize panel = _child ? _child->sizeHint().expandedTo(_child->minimumSize()) : QSize(_width, _height);
        _offset = QPoint(std::max(0, std::min(centred.x(), width() - panel.width())),
                         std::max(0, std::min(centred.y(), height() - panel.height())));
        _placed = true;
    }
    placeChild();
}

void DraggableDialog::placeChild()
{
    if (!_child)
        return;
    _child->setGeometry(QRect(_offset, _child->sizeHint().expandedTo(_child->minimumSize())));
}

bool DraggableDialog::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == _child && event->type() == QEvent::LayoutRequest)
        placeChild();
    return QWidget::eventFilter(watched, event);
}

void DraggableDialog::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton || !_child || !_child->geometry().contains(event->position().toPoint())) {
        event->ignore(); // beside the child: the barrier's
        return;
    }
    _dragging = true;
    _lastGlobal = event->globalPosition();
    event->accept();
}

void DraggableDialog::mouseMoveEvent(QMouseEvent* event)
{
    if (!_dragging) {
        event->ignore();
        return;
    }
    const QPointF now = event->globalPosition();
    _offset += (now - _lastGlobal).toPoint();
    _lastGlobal = now;
    placeChild();
    event->accept();
}

void DraggableDialog::mouseReleaseEvent(QMouseEvent* event)
{
    if (!_dragging) {
        event->ignore();
        return;
    }
    _dragging = false;
    event->accept();
}
