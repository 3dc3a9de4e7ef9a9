#include "ui/view/remote/new_remote_step_title.h"

#include "ui/util/icons.h"
#include "ui/view/components/plain_label.h"
#include "ui/view/theme_notifier.h"

#include <QFontMetrics>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>

namespace {
constexpr int kGap = 8;
} // namespace

NewRemoteStepTitle::NewRemoteStepTitle(int step, const QString& label, std::function<void()> onTap, QWidget* parent)
    : QWidget(parent), _step(step), _onTap(std::move(onTap)), _label(new PlainLabel(label, this))
{
    setObjectName(QStringLiteral("stepTitle%1").arg(step));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(kCircle + kGap, 4, 4, 4);
    row->addWidget(_label);
    setMinimumHeight(kCircle + 8);
    setCursor(Qt::PointingHandCursor);
    watchTheme(this, [this](const AppTheme&) { restyle(); });
}

void NewRemoteStepTitle::setLook(Look look)
{
    if (_look == look)
        return;
    _look = look;
    restyle();
}

void NewRemoteStepTitle::restyle()
{
    const AppTheme& t = currentTheme();
    // The text colour of the dialog's body box, where the row stands.
    const QColor text = t.onSurface;
    QColor muted = text;
    muted.setAlphaF(0.55f);
    const int size = t.textTheme.bodyMedium;
    if (_look == Look::other)
        _label->setLook(muted, size);
    else
        _label->setLook(text, size, QFont::Bold);
    // As wide as in bold whatever the look, so that the row does not shift when a step turns bold.
    _label->setMinimumWidth(QFontMetrics(t.font(size, QFont::Bold)).horizontalAdvance(_label->text()) + 2);
    update();
}

QRect NewRemoteStepTitle::circleRect() const
{
    return QRect(0, (height() - kCircle) / 2, kCircle, kCircle);
}

void NewRemoteStepTitle::paintEvent(QPaintEvent*)
{
    const AppTheme& t = currentTheme();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF circle = QRectF(circleRect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QColor muted = t.onSurface;
    muted.setAlphaF(0.35f);
    switch (_look) {
    case Look::current:
        p.setPen(Qt::NoPen);
        p.setBrush(t.primary);
        p.drawEllipse(circle);
        break;
    case Look::complete:
        p.setPen(QPen(t.primary, 1.5));
        p.setBrush(Qt::NoBrush);
        p.drawEllipse(circle.adjusted(0.75, 0.75, -0.75, -0.75));
        p.drawPixmap(circleRect().adjusted(3, 3, -3, -3),
                     materialPixmap(MaterialIcon::check, kCircle - 6, t.primary, devicePixelRatioF()));
        return;
    case Look::other:
        p.setPen(Qt::NoPen);
        p.setBrush(muted);
        p.drawEllipse(circle);
        break;
    }
    QFont f = t.font(13, QFont::Bold);
    p.setFont(f);
    p.setPen(QColor(0xFFFFFFFF));
    p.drawText(circle, Qt::AlignCenter, QString::number(_step));
}

void NewRemoteStepTitle::mousePressEvent(QMouseEvent* event)
{
    event->accept();
}

void NewRemoteStepTitle::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && _onTap)
        _onTap();
}
