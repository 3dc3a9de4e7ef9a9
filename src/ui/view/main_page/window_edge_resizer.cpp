#include "ui/view/main_page/window_edge_resizer.h"

#include <QGuiApplication>
#include <QMouseEvent>
#include <QWidget>
#include <QWindow>

WindowEdgeResizer::WindowEdgeResizer(QWidget* window) : QObject(window), _window(window)
{
    attach();
}

WindowEdgeResizer::~WindowEdgeResizer()
{
    showCursor({});
}

void WindowEdgeResizer::attach()
{
    QWindow* handle = _window->windowHandle();
    if (handle == _handle)
        return;
    if (_handle)
        _handle->removeEventFilter(this);
    _handle = handle;
    if (_handle)
        _handle->installEventFilter(this);
}

Qt::Edges WindowEdgeResizer::edgesAt(QPointF pos, QSize size, int border)
{
    Qt::Edges edges;
    if (pos.x() < 0 || pos.y() < 0 || pos.x() >= size.width() || pos.y() >= size.height())
        return edges;
    if (pos.x() < border)
        edges |= Qt::LeftEdge;
    else if (pos.x() >= size.width() - border)
        edges |= Qt::RightEdge;
    if (pos.y() < border)
        edges |= Qt::TopEdge;
    else if (pos.y() >= size.height() - border)
        edges |= Qt::BottomEdge;
    return edges;
}

Qt::CursorShape WindowEdgeResizer::cursorFor(Qt::Edges edges)
{
    const bool horizontal = edges & (Qt::LeftEdge | Qt::RightEdge);
    const bool vertical = edges & (Qt::TopEdge | Qt::BottomEdge);
    if (horizontal && vertical) {
        const bool mainDiagonal = edges == (Qt::LeftEdge | Qt::TopEdge) || edges == (Qt::RightEdge | Qt::BottomEdge);
        return mainDiagonal ? Qt::SizeFDiagCursor : Qt::SizeBDiagCursor;
    }
    if (horizontal)
        return Qt::SizeHorCursor;
    if (vertical)
        return Qt::SizeVerCursor;
    return Qt::ArrowCursor;
}

bool WindowEdgeResizer::active() const
{
    // A framed window has the system's borders; a maximised or full-screen one has nothing to drag.
    return (_window->windowFlags() & Qt::FramelessWindowHint) && !_window->isMaximized() && !_window->isFullScreen();
}

void WindowEdgeResizer::showCursor(Qt::Edges edges)
{
    if (edges) {
        const QCursor cursor(cursorFor(edges));
        if (_overriding)
            QGuiApplication::changeOverrideCursor(cursor);
        else
            QGuiApplication::setOverrideCursor(cursor);
        _overriding = true;
    } else if (_overriding) {
        QGuiApplication::restoreOverrideCursor();
        _overriding = false;
    }
}

bool WindowEdgeResizer::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != _handle)
        return false;
    switch (event->type()) {
    case QEvent::MouseMove: {
        auto* e = static_cast<QMouseEvent*>(event);
        if (e->buttons() == Qt::NoButton)
            showCursor(active() ? edgesAt(e->position(), _handle->size()) : Qt::Edges());
        break;
    }
    case QEvent::MouseButtonPress: {
        auto* e = static_cast<QMouseEvent*>(event);
        if (e->button() != Qt::LeftButton || !active())
            break;
        const Qt::Edges edges = edgesAt(e->position(), _handle->size());
        if (!edges)
            break;
        showCursor({});
        _handle->startSystemResize(edges);
        // The press belongs to the border, not to whatever lies under it.
        return true;
    }
    case QEvent::Leave:
        showCursor({});
        break;
    default:
        break;
    }
    return false;
}
