#pragma once

#include <QObject>
#include <QPointer>

#include <functional>

class QKeyEvent;
class QWidget;

// True while a Control key is held; the explorer reads it at the moment of a click, drag or drop.
inline bool ctrlKeyPressed = false;
// True while a Shift key is held.
inline bool shiftKeyPressed = false;

// The window-wide keyboard shortcuts of the main page. It sees every key event that reaches the page's
// window and never consumes one, so the focused element gets it too:
//  - Control and Shift presses and releases update the held-key flags and holders;
//  - Control (or Command) with C, X or V asks the explorer panes to copy, cut or paste, except while a
//    text field has the focus, where those keys are the field's own;
//  - Escape empties the program's file clipboard and the pending requests;
//  - Control+W closes the window like its close button.
// Key repeats are ignored.
class MainKeyHandler : public QObject {
    Q_OBJECT
public:
    MainKeyHandler(QWidget* page, std::function<void()> closeWindow, QObject* parent = nullptr);
    ~MainKeyHandler() override;

    // The handling of one key event of the window; answers false (not handled) always.
    bool onKeyEvent(const QKeyEvent& event);

    // Whether keys typed into `w` edit text there.
    static bool isTextInput(const QWidget* w);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    static void releaseHeldKeys();

    QPointer<QWidget> _page;
    std::function<void()> _closeWindow;
};
