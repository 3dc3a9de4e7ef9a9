#include "ui/util/measurable_widget.h"

#include <QEvent>
#include <QTimer>
#include <QVBoxLayout>

MeasurableWidget::MeasurableWidget(QWidget* child, std::function<void(QSize)> onSize, std::function<void()> onUnmount,
                                   QWidget* parent)
    : QWidget(parent), _child(child), _onSize(std::move(onSize)), _onUnmount(std::move(onUnmount))
{
    auto* box = new QVBoxLayout(this);
    box->setContentsMargins(0, 0, 0, 0);
    box->addWidget(child);
    child->installEventFilter(this);
}

MeasurableWidget::~MeasurableWidget()
{
    if (_onUnmount)
        _onUnmount();
}

bool MeasurableWidget::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == _child && event->type() == QEvent::Resize)
        measured(_child->size());
    return QWidget::eventFilter(watched, event);
}

void MeasurableWidget::measured(QSize size)
{
    if (_last == size)
        return;
    _last = size;
    QTimer::singleShot(0, this, [this, size] {
        if (_onSize)
            _onSize(size);
    });
}
