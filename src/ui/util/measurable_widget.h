#pragma once

#include <QPointer>
#include <QSize>
#include <QWidget>

#include <functional>
#include <optional>

// Reports the size its child was laid out at: after a layout that changed the child's size (always after
// the first), the size callback is called once, after the current event has been handled. The callback
// given at construction stays for the widget's life. The unmount callback runs when the widget goes.
class MeasurableWidget : public QWidget {
    Q_OBJECT
public:
    MeasurableWidget(QWidget* child, std::function<void(QSize)> onSize, std::function<void()> onUnmount = {},
                     QWidget* parent = nullptr);
    ~MeasurableWidget() override;

    QWidget* child() const { return _child; }
    std::optional<QSize> lastSize() const { return _last; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void measured(QSize size);

    QPointer<QWidget> _child;
    std::function<void(QSize)> _onSize;
    std::function<void()> _onUnmount;
    std::optional<QSize> _last;
};
