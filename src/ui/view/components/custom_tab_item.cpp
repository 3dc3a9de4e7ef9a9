#include "ui/view/components/custom_tab_item.h"

#include "ui/util/icons.h"
#include "ui/view/components/rounded_path.h"
#include "ui/view/theme_notifier.h"

#include <QMouseEvent>
#include <QPainter>
#include <QToolButton>

namespace {
constexpr int kTopRadius = 8;
constexpr int kNeighbourRadius = 11;
constexpr int kPadding = 10;
constexpr int kIconSize = 24;
constexpr int kCloseSize = 12;
} // namespace

CustomTabItem::CustomTabItem(const Props& props, std::function<void()> onTap, std::function<void()> onClose,
                             QWidget* parent)
    : QWidget(parent), _props(props), _onTap(std::move(onTap)), _onClose(std::move(onClose)),
      _close(new QToolButton(this))
{
    _close->setObjectName(QStringLiteral("tabCloseButton"));
    _close->setAutoRaise(true);
    _close->setFixedSize(kCloseSize, kCloseSize);
    _close->setIconSize(QSize(kCloseSize, kCloseSize));
    _close->setIcon(materialIcon(MaterialIcon::close, Qt::black));
    _close->setCursor(Qt::PointingHandCursor);
    _close->setStyleSheet(QStringLiteral("QToolButton { border: none; padding: 0; background: transparent; }"));
    connect(_close, &QToolButton::clicked, this, [this] {
        if (_onClose)
            _onClose();
        Q_EMIT closeTapped();
    });
    setCursor(Qt::PointingHandCursor);
    watchTheme(this, [this](const AppTheme& t) {
        setFont(t.font(12));
        update();
    });
    applyProps();
}

void CustomTabItem::setProps(const Props& props)
{
    _props = props;
    applyProps();
}

void CustomTabItem::applyProps()
{
    if (_props.width < 0) {
        setFixedSize(0, 0);
        _close->hide();
    } else {
        setMinimumSize(0, 0);
        setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
        setFixedWidth(_props.width);
        _close->setVisible(_props.closable);
    }
    setToolTip(QString());
    updateGeometry();
    resizeEvent(nullptr);
    update();
}

int CustomTabItem::lowerLeftRadius() const
{
    return _props.index == _props.selectedIndex + 1 ? kNeighbourRadius : 0;
}

int CustomTabItem::lowerRightRadius() const
{
    return _props.selectedIndex == _props.index + 1 ? kNeighbourRadius : 0;
}

bool CustomTabItem::hasSeparator() const
{
    return _props.index != 0 && _props.index != _props.selectedIndex && _props.index != _props.selectedIndex + 1;
}

QColor CustomTabItem::faceColor() const
{
    return _props.selected ? currentTheme().primary : currentTheme().secondary;
}

QColor CustomTabItem::titleColor() const
{
    const AppTheme& t = currentTheme();
    return _props.selected ? readableOn(t.onPrimary, t.primary) : readableOn(t.onSecondary, t.secondary);
}

QSize CustomTabItem::sizeHint() const
{
    if (_props.width < 0)
        return QSize(0, 0);
    return QSize(_props.width, qMax(32, fontMetrics().height() + 14));
}

QRect CustomTabItem::titleRect() const
{
    int left = kPadding + (_props.icon.isNull() ? 0 : kIconSize) + 3;
    int right = width() - kPadding - (_props.closable ? kCloseSize + 4 : 0);
    return QRect(left, 0, qMax(0, right - left), height());
}

void CustomTabItem::resizeEvent(QResizeEvent*)
{
    _close->move(width() - kPadding - kCloseSize, (height() - kCloseSize) / 2);
}

void CustomTabItem::paintEvent(QPaintEvent*)
{
    if (_props.width < 0)
        return;
    const AppTheme& t = currentTheme();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    const QRectF r = rect();
    p.setBrush(t.primary);
    p.drawPath(roundedPath(r, kTopRadius, kTopRadius, 0, 0));
    p.setBrush(faceColor());
    p.drawPath(roundedPath(r, kTopRadius, kTopRadius, lowerRightRadius(), lowerLeftRadius()));
    if (hasSeparator())
        p.fillRect(QRectF(0, 0, 1, r.height()), t.surface);
    if (!_props.icon.isNull())
        _props.icon.paint(&p, QRect(kPadding, (height() - kIconSize) / 2, kIconSize, kIconSize));
    p.setPen(titleColor());
    p.setFont(font());
    p.drawText(titleRect(), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, shownTitle());
}

QString CustomTabItem::shownTitle() const
{
    return fontMetrics().elidedText(_props.title, _props.elide, titleRect().width());
}

void CustomTabItem::mousePressEvent(QMouseEvent* event)
{
    event->accept();
}

void CustomTabItem::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton || !rect().contains(event->position().toPoint()))
        return;
    if (_onTap)
        _onTap();
    Q_EMIT tapped();
}
