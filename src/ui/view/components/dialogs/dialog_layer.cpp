#include "ui/view/components/dialogs/dialog_layer.h"

#include <QApplication>
#include <QEvent>
#include <QShortcut>

namespace {
QPointer<QWidget>& host()
{
    static QPointer<QWidget> window;
    return window;
}

bool isInputEvent(QEvent::Type type)
{
    switch (type) {
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::ShortcutOverride:
    case QEvent::Shortcut:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
    case QEvent::Wheel:
    case QEvent::ContextMenu:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::DragEnter:
    case QEvent::DragMove:
    case QEvent::Drop:
        return true;
    default:
        return false;
    }
}

QWidget* widgetOf(QObject* o)
{
    for (; o; o = o->parent()) {
        if (o->isWidgetType())
            return static_cast<QWidget*>(o);
    }
    return nullptr;
}
} // namespace

DialogLayer::DialogLayer(QWidget* window) : QWidget(window), _window(window)
{
    setObjectName(QStringLiteral("vantyxDialogLayer"));
    setGeometry(window->rect());
    window->installEventFilter(this);
    hide();
}

void DialogLayer::setDefaultHost(QWidget* window)
{
    host() = window;
}
QWidget* DialogLayer::defaultHost()
{
    return host();
}

DialogLayer* DialogLayer::of(QWidget* context)
{
    QWidget* window = context ? context->window() : nullptr;
    if (!window)
        window = host();
    if (!window)
        window = QApplication::activeWindow();
    if (!window) {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            if (w->isVisible() && w->windowType() != Qt::ToolTip && w->windowType() != Qt::Popup) {
                window = w;
                break;
            }
        }
    }
    if (!window)
        return nullptr;
    if (auto* layer = window->findChild<DialogLayer*>(QString(), Qt::FindDirectChildrenOnly))
        return layer;
    return new DialogLayer(window);
}

ModalDialog* DialogLayer::openIn(QWidget* context, QWidget* panel, const ModalDialogOptions& options)
{
    DialogLayer* layer = of(context);
    if (!layer) {
        delete panel;
        return nullptr;
    }
    return layer->open(panel, options);
}

ModalDialog* DialogLayer::open(QWidget* panel, const ModalDialogOptions& options)
{
    setGeometry(_window->rect());
    show();
    raise();
    auto* dialog = new ModalDialog(panel, options, this);
    _stack.append(dialog);
    dialog->show();
    dialog->raise();
    dialog->focusFirst();
    if (!_filtering) {
        qApp->installEventFilter(this);
        _filtering = true;
    }
    return dialog;
}

QList<ModalDialog*> DialogLayer::dialogs() const
{
    QList<ModalDialog*> list;
    for (const auto& d : _stack) {
        if (d && !d->isClosed())
            list.append(d);
    }
    return list;
}

ModalDialog* DialogLayer::top() const
{
    const auto list = dialogs();
    return list.isEmpty() ? nullptr : list.last();
}

void DialogLayer::removeDialog(ModalDialog* dialog)
{
    _stack.removeIf([dialog](const QPointer<ModalDialog>& d) { return !d || d == dialog; });
    if (!_stack.isEmpty()) {
        if (ModalDialog* next = top(); next && !ModalDialog::containing(QApplication::focusWidget()))
            next->focusFirst();
        return;
    }
    hide();
    if (_filtering) {
        qApp->removeEventFilter(this);
        _filtering = false;
    }
}

void DialogLayer::resizeEvent(QResizeEvent*)
{
    for (const auto& d : _stack) {
        if (d)
            d->setGeometry(rect());
    }
}

bool DialogLayer::blocks(QObject* receiver, QEvent* event) const
{
    ModalDialog* topDialog = top();
    QWidget* w = widgetOf(receiver);
    if (!topDialog || !w || w->window() != _window)
        return false;
    // The top dialog and whatever it holds (menus and pop-ups opened from it live in other windows).
    return w != topDialog && !topDialog->isAncestorOf(w);
}

bool DialogLayer::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == _window) {
        if (event->type() == QEvent::Resize)
            setGeometry(_window->rect());
        else if (event->type() == QEvent::ChildAdded && isVisible())
            raise();
        return false;
    }
    if (!_filtering)
        return false;
    if (event->type() == QEvent::FocusIn && blocks(watched, event)) {
        if (ModalDialog* t = top())
            QMetaObject::invokeMethod(
                t, [t] { t->focusFirst(); }, Qt::QueuedConnection);
        return false;
    }
    if (isInputEvent(event->type()) && blocks(watched, event)) {
        event->accept();
        return true;
    }
    return false;
}
