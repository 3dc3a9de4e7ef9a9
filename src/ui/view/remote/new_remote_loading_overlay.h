#pragma once

#include <QWidget>

#include <functional>

class ModalDialog;
class ProgressCircle;
class QToolButton;

// Covers the whole window while the wizard saves: a progress circle in the middle and, just above and
// to the right of it, a small round close control. Neither a click beside it nor Escape removes it; the
// control calls its action and closes the overlay.
class NewRemoteLoadingOverlay : public QWidget {
    Q_OBJECT
public:
    static ModalDialog* open(QWidget* context, std::function<void()> onCloseControl);

    explicit NewRemoteLoadingOverlay(std::function<void()> onCloseControl, QWidget* parent = nullptr);

    QToolButton* closeControl() const { return _close; }
    ProgressCircle* progress() const { return _progress; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    std::function<void()> _onCloseControl;
    ProgressCircle* _progress;
    QToolButton* _close;
};
