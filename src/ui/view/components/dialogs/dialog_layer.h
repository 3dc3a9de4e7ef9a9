#pragma once

#include "ui/view/components/dialogs/modal_dialog.h"

#include <QList>
#include <QPointer>
#include <QWidget>

// The dialog layer of one top-level window: it stacks the window's open dialogs over its content, each
// with its barrier, and keeps keyboard, mouse and shortcut input away from everything below the top one.
// Every dialog of the program opens through it.
class DialogLayer : public QWidget {
    Q_OBJECT
public:
    // The layer of the window that holds `context` (made on first use). Without a context: the window set
    // with setDefaultHost() (the root object), else the active window, else the first visible top-level
    // window; none when the process has no window at all.
    static DialogLayer* of(QWidget* context);
    static void setDefaultHost(QWidget* window);
    static QWidget* defaultHost();

    // Opens `panel` as a dialog over everything, including other dialogs of this window. Returns at once.
    ModalDialog* open(QWidget* panel, const ModalDialogOptions& options = {});

    // Opens through the layer of `context`'s window; nullptr (and `panel` deleted) when there is no window.
    static ModalDialog* openIn(QWidget* context, QWidget* panel, const ModalDialogOptions& options = {});

    QList<ModalDialog*> dialogs() const;
    ModalDialog* top() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    explicit DialogLayer(QWidget* window);
    void removeDialog(ModalDialog* dialog);
    bool blocks(QObject* receiver, QEvent* event) const;
    friend class ModalDialog;

    QWidget* _window;
    QList<QPointer<ModalDialog>> _stack;
    bool _filtering = false;
};
