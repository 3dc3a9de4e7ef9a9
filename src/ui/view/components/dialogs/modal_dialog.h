#pragma once

#include <QColor>
#include <QCoroTask>
#include <QFuture>
#include <QPointer>
#include <QPromise>
#include <QVariant>
#include <QWidget>

#include <memory>

struct ModalDialogOptions {
    enum class Placement {
        centred, // the panel at its size hint, centred, kept 40 px from the sides and 24 px from top and bottom
        fill,    // the panel covers the whole window and places its content itself (DraggableDialog)
    };
    // A click on the barrier (outside the panel) closes the dialog without a result.
    bool dismissOnBarrier = true;
    // Escape closes the dialog without a result.
    bool dismissOnEscape = true;
    Placement placement = Placement::centred;
    QColor barrierColor = QColor(0, 0, 0, 0x8A);
};

// One open dialog of the in-window dialog layer: a barrier over the whole window that holds the dialog's
// panel and keeps input from reaching what lies below. It closes once, with a result (close()) or without
// one (barrier click, Escape, window destroyed), and then deletes itself.
class ModalDialog : public QWidget {
    Q_OBJECT
public:
    ModalDialog(QWidget* panel, const ModalDialogOptions& options, QWidget* layer);
    ~ModalDialog() override;

    QWidget* panel() const { return _panel; }
    const ModalDialogOptions& options() const { return _options; }
    bool isClosed() const { return _closed; }

    // The result: what close() was given, or an invalid QVariant when the dialog was dismissed. Stays
    // valid after the dialog has deleted itself, so a coroutine can co_await it at any time.
    QFuture<QVariant> result() const { return _future; }

    // Closes with a result; later calls do nothing.
    void close(const QVariant& result = QVariant());

    // The closest open dialog that holds `w`, or none.
    static ModalDialog* containing(const QWidget* w);
    // Closes the dialog that holds `w` (a button of it) with a result; nothing when there is none.
    static void closeContaining(const QWidget* w, const QVariant& result = QVariant());

Q_SIGNALS:
    void finished(const QVariant& result);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    friend class DialogLayer;
    void placePanel();
    bool onBarrier(const QPoint& pos) const;
    void focusFirst();

    QPointer<QWidget> _panel;
    ModalDialogOptions _options;
    std::shared_ptr<QPromise<QVariant>> _promise;
    QFuture<QVariant> _future;
    QPointer<QWidget> _focusBefore;
    bool _closed = false;
    bool _pressOnBarrier = false;
};

// Waits for a dialog's result; a dialog that is already gone (nullptr) gives an invalid result.
QCoro::Task<QVariant> awaitResult(ModalDialog* dialog);
