#include "ui/view/main_page/main_key_handler.h"

#include "core/controller/provider/copy_cut_paste_state_notifier.h"
#include "core/model/cut_copy_paste.h"
#include "ui/view/explorer/key_down_notifier.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextEdit>
#include <QTimer>
#include <QWidget>
#include <QWindow>

MainKeyHandler::MainKeyHandler(QWidget* page, std::function<void()> closeWindow, QObject* parent)
    : QObject(parent), _page(page), _closeWindow(std::move(closeWindow))
{
    qApp->installEventFilter(this);
}

MainKeyHandler::~MainKeyHandler()
{
    if (qApp)
        qApp->removeEventFilter(this);
}

bool MainKeyHandler::isTextInput(const QWidget* w)
{
    if (!w)
        return false;
    if (qobject_cast<const QLineEdit*>(w) || qobject_cast<const QTextEdit*>(w) ||
        qobject_cast<const QPlainTextEdit*>(w) || qobject_cast<const QAbstractSpinBox*>(w))
        return true;
    if (const auto* combo = qobject_cast<const QComboBox*>(w))
        return combo->isEditable();
    // The viewport of a text view holds the focus proxy's events.
    if (const QWidget* parent = w->parentWidget())
        return qobject_cast<const QTextEdit*>(parent) || qobject_cast<const QPlainTextEdit*>(parent);
    return false;
}

bool MainKeyHandler::eventFilter(QObject* watched, QEvent* event)
{
    if (!_page)
        return false;
    const QEvent::Type type = event->type();
    if (type != QEvent::KeyPress && type != QEvent::KeyRelease && type != QEvent::WindowDeactivate)
        return false;
    QWidget* window = _page->window();
    // Each key event of the window reaches its native window once, before the focused widget and its
    // parents see it: handle it there and only there.
    if (type != QEvent::WindowDeactivate) {
        if (watched == window->windowHandle())
            onKeyEvent(*static_cast<QKeyEvent*>(event));
        return false;
    }
    // A key let go while another window had the focus never comes here: do not keep it held.
    if (watched == window)
        releaseHeldKeys();
    return false;
}

void MainKeyHandler::releaseHeldKeys()
{
    if (ctrlKeyPressed || ctrlKeyDownProvider().value()) {
        ctrlKeyPressed = false;
        ctrlKeyDownProvider().setValue(false);
    }
    if (shiftKeyPressed || shiftKeyDownProvider().value()) {
        shiftKeyPressed = false;
        shiftKeyDownProvider().setValue(false);
    }
}

bool MainKeyHandler::onKeyEvent(const QKeyEvent& event)
{
    const bool isKeyDown = event.type() == QEvent::KeyPress;
    const bool controlOrCommandHeld = ctrlKeyDownProvider().value() || cmdKeyDownProvider().value();
    if (event.isAutoRepeat() || (event.type() != QEvent::KeyPress && event.type() != QEvent::KeyRelease))
        return false;

    const int key = event.key();
    if (key == Qt::Key_Control) {
        ctrlKeyPressed = isKeyDown;
        ctrlKeyDownProvider().setValue(isKeyDown);
    } else if (key == Qt::Key_Shift) {
        shiftKeyPressed = isKeyDown;
        shiftKeyDownProvider().setValue(isKeyDown);
    }
    if (!isKeyDown)
        return false;

    CopyCutPasteStateNotifier& requests = copyCutPasteStateProvider();
    const bool clipboardKey = key == Qt::Key_C || key == Qt::Key_X || key == Qt::Key_V;
    if (controlOrCommandHeld && clipboardKey) {
        // In a text field these keys copy, cut and paste text, not files.
        if (!isTextInput(QApplication::focusWidget())) {
            requests.resetState();
            if (key == Qt::Key_C)
                requests.setCopyPressed();
            else if (key == Qt::Key_X)
                requests.setCutPressed();
            else
                requests.setPastePressed();
        }
    } else if (key == Qt::Key_Escape) {
        CutCopyPaste::clearItems();
        requests.resetState();
    }

    if (ctrlKeyDownProvider().value() && key == Qt::Key_W && _closeWindow) {
        // After this event has gone its way: closing may hide or end the window it is delivered to.
        QTimer::singleShot(0, this, [close = _closeWindow] { close(); });
    }
    return false;
}
