#include "ui/view/components/dialogs/modal_dialog.h"

#include "ui/view/components/dialogs/dialog_layer.h"

#include <QApplication>
#include <QCoroFuture>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QStyle>

namespace {
constexpr int kInsetH = 40;
constexpr int kInsetV = 24;
} // namespace

ModalDialog::ModalDialog(QWidget* panel, const ModalDialogOptions& options, QWidget* layer)
    : QWidget(layer), _panel(panel), _options(options), _promise(std::make_shared<QPromise<QVariant>>())
{
    _promise->start();
    _future = _promise->future();
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_NoMousePropagation);
    _focusBefore = QApplication::focusWidget();
    panel->setParent(this);
    panel->installEventFilter(this);
    panel->show();
    setGeometry(layer->rect());
    placePanel();
}

ModalDialog::~ModalDialog()
{
    if (!_closed) {
        _closed = true;
        _promise->addResult(QVariant());
        _promise->finish();
    }
}

ModalDialog* ModalDialog::containing(const QWidget* w)
{
    for (auto* p = w ? w->parentWidget() : nullptr; p; p = p->parentWidget()) {
        if (auto* d = qobject_cast<ModalDialog*>(p))
            return d;
    }
    return nullptr;
}

void ModalDialog::closeContaining(const QWidget* w, const QVariant& result)
{
    if (ModalDialog* d = containing(w))
        d->close(result);
}

void ModalDialog::close(const QVariant& result)
{
    if (_closed)
        return;
    _closed = true;
    hide();
    if (auto* layer = qobject_cast<DialogLayer*>(parentWidget()))
        layer->removeDialog(this);
    if (_focusBefore && _focusBefore->isVisible())
        _focusBefore->setFocus(Qt::OtherFocusReason);
    _promise->addResult(result);
    _promise->finish();
    Q_EMIT finished(result);
    deleteLater();
}

void ModalDialog::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), _options.barrierColor);
}

void ModalDialog::resizeEvent(QResizeEvent*)
{
    placePanel();
}

void ModalDialog::placePanel()
{
    if (!_panel)
        return;
    if (_options.placement == ModalDialogOptions::Placement::fill) {
        _panel->setGeometry(rect());
        return;
    }
    const QSize room(qMax(0, width() - 2 * kInsetH), qMax(0, height() - 2 * kInsetV));
    QSize size = _panel->sizeHint().expandedTo(_panel->minimumSizeHint()).expandedTo(_panel->minimumSize());
    size = size.boundedTo(_panel->maximumSize()).boundedTo(room);
    _panel->setGeometry(QStyle::alignedRect(Qt::LeftToRight, Qt::AlignCenter, size, rect()));
}

bool ModalDialog::onBarrier(const QPoint& pos) const
{
    // A filling panel hands up only the presses that miss its content.
    if (!_panel || _options.placement == ModalDialogOptions::Placement::fill)
        return true;
    return !_panel->geometry().contains(pos);
}

void ModalDialog::mousePressEvent(QMouseEvent* event)
{
    _pressOnBarrier = event->button() == Qt::LeftButton && onBarrier(event->position().toPoint());
    event->accept();
}

void ModalDialog::mouseReleaseEvent(QMouseEvent* event)
{
    const bool tap = _pressOnBarrier && event->button() == Qt::LeftButton && onBarrier(event->position().toPoint());
    _pressOnBarrier = false;
    event->accept();
    if (tap && _options.dismissOnBarrier)
        close();
}

void ModalDialog::keyPressEvent(QKeyEvent* event)
{
    // Keys that nothing in the panel took stop here, so they never reach the page below.
    event->accept();
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier && _options.dismissOnEscape)
        close();
}

bool ModalDialog::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == _panel && event->type() == QEvent::LayoutRequest)
        placePanel();
    return QWidget::eventFilter(watched, event);
}

void ModalDialog::focusFirst()
{
    QWidget* target = nullptr;
    if (_panel) {
        for (QWidget* w : _panel->findChildren<QWidget*>()) {
            if ((w->focusPolicy() & Qt::TabFocus) && w->isVisibleTo(this) && w->isEnabled()) {
                target = w;
                break;
            }
        }
    }
    (target ? target : this)->setFocus(Qt::PopupFocusReason);
}

QCoro::Task<QVariant> awaitResult(ModalDialog* dialog)
{
    if (!dialog)
        co_return QVariant();
    QFuture<QVariant> future = dialog->result();
    co_return co_await future;
}
