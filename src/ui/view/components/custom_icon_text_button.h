#pragma once

#include <QIcon>
#include <QWidget>

#include <functional>

class QGraphicsOpacityEffect;
class QPropertyAnimation;
class QToolButton;
class QPushButton;

// An icon button that turns into a labelled button while the pointer is over it (a 200 ms cross-fade).
// A tap on either form calls the press action once.
class CustomIconTextButton : public QWidget {
    Q_OBJECT
public:
    static constexpr int kHeight = 35;

    CustomIconTextButton(const QIcon& icon, const QString& text, std::function<void()> onPressed,
                         QWidget* parent = nullptr);

    bool isHovered() const { return _hovered; }
    QToolButton* iconButton() const { return _iconButton; }
    QPushButton* textButton() const { return _textButton; }
    void setText(const QString& text);

    QSize sizeHint() const override;

Q_SIGNALS:
    void pressed();

protected:
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void setHovered(bool hovered);
    void restyle();
    void fire();

    bool _hovered = false;
    std::function<void()> _onPressed;
    QToolButton* _iconButton;
    QPushButton* _textButton;
    QGraphicsOpacityEffect* _iconOpacity;
    QGraphicsOpacityEffect* _textOpacity;
    QPropertyAnimation* _iconFade;
    QPropertyAnimation* _textFade;
};
