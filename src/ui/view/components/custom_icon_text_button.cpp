#include "ui/view/components/custom_icon_text_button.h"

#include "ui/util/mnemonic.h"
#include "ui/view/theme_notifier.h"

#include <QGraphicsOpacityEffect>
#include <QPropertyAnimation>
#include <QPushButton>
#include <QToolButton>

namespace {
constexpr int kFadeMs = 200;
constexpr int kIconSize = 22;
} // namespace

CustomIconTextButton::CustomIconTextButton(const QIcon& icon, const QString& text, std::function<void()> onPressed,
                                           QWidget* parent)
    : QWidget(parent), _onPressed(std::move(onPressed)), _iconButton(new QToolButton(this)),
      _textButton(new QPushButton(asWritten(text), this)), _iconOpacity(new QGraphicsOpacityEffect(this)),
      _textOpacity(new QGraphicsOpacityEffect(this))
{
    setAttribute(Qt::WA_Hover);
    setFixedHeight(kHeight);
    _iconButton->setObjectName(QStringLiteral("iconForm"));
    _iconButton->setIcon(icon);
    _iconButton->setIconSize(QSize(kIconSize, kIconSize));
    _iconButton->setAutoRaise(true);
    _iconButton->setToolTip(text);
    _textButton->setObjectName(QStringLiteral("textForm"));
    _textButton->setCursor(Qt::PointingHandCursor);
    _iconButton->setCursor(Qt::PointingHandCursor);
    _iconButton->setGraphicsEffect(_iconOpacity);
    _textButton->setGraphicsEffect(_textOpacity);
    _iconFade = new QPropertyAnimation(_iconOpacity, "opacity", this);
    _textFade = new QPropertyAnimation(_textOpacity, "opacity", this);
    for (auto* a : {_iconFade, _textFade})
        a->setDuration(kFadeMs);
    _iconOpacity->setOpacity(1.0);
    _textOpacity->setOpacity(0.0);
    _textButton->setAttribute(Qt::WA_TransparentForMouseEvents);
    connect(_iconButton, &QToolButton::clicked, this, &CustomIconTextButton::fire);
    connect(_textButton, &QPushButton::clicked, this, &CustomIconTextButton::fire);
    watchTheme(this, [this](const AppTheme&) { restyle(); });
}

void CustomIconTextButton::fire()
{
    if (_onPressed)
        _onPressed();
    Q_EMIT pressed();
}

void CustomIconTextButton::setText(const QString& text)
{
    _textButton->setText(asWritten(text));
    _iconButton->setToolTip(text);
    updateGeometry();
}

void CustomIconTextButton::restyle()
{
    const AppTheme& t = currentTheme();
    _textButton->setFont(t.font(12));
    // Names of colours only; the button text is plain.
    _textButton->setStyleSheet(QStringLiteral("QPushButton { color: %1; background: %2; border: 1px solid %1;"
                                              " border-radius: 4px; padding: 1px 6px; }"
                                              "QPushButton:hover { background: %3; }")
                                   .arg(t.onSurface.name(QColor::HexArgb), t.onPrimary.name(QColor::HexArgb),
                                        t.surface.name(QColor::HexArgb)));
    QPalette p = _iconButton->palette();
    p.setColor(QPalette::ButtonText, t.onSecondary);
    _iconButton->setPalette(p);
    updateGeometry();
}

QSize CustomIconTextButton::sizeHint() const
{
    const QSize form = _hovered ? _textButton->sizeHint() : _iconButton->sizeHint();
    return QSize(qMax(form.width(), kHeight), kHeight);
}

void CustomIconTextButton::resizeEvent(QResizeEvent*)
{
    for (QWidget* w : {static_cast<QWidget*>(_iconButton), static_cast<QWidget*>(_textButton)}) {
        const QSize s = w->sizeHint().boundedTo(size());
        w->setGeometry((width() - s.width()) / 2, (height() - s.height()) / 2, s.width(), s.height());
    }
}

void CustomIconTextButton::enterEvent(QEnterEvent*)
{
    setHovered(true);
}
void CustomIconTextButton::leaveEvent(QEvent*)
{
    setHovered(false);
}

void CustomIconTextButton::setHovered(bool hovered)
{
    if (_hovered == hovered)
        return;
    _hovered = hovered;
    _textButton->setAttribute(Qt::WA_TransparentForMouseEvents, !hovered);
    _iconButton->setAttribute(Qt::WA_TransparentForMouseEvents, hovered);
    _iconFade->stop();
    _textFade->stop();
    _iconFade->setStartValue(_iconOpacity->opacity());
    _iconFade->setEndValue(hovered ? 0.0 : 1.0);
    _textFade->setStartValue(_textOpacity->opacity());
    _textFade->setEndValue(hovered ? 1.0 : 0.0);
    _iconFade->start();
    _textFade->start();
    (hovered ? static_cast<QWidget*>(_textButton) : static_cast<QWidget*>(_iconButton))->raise();
    updateGeometry();
    resizeEvent(nullptr);
}
