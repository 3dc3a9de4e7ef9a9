#pragma once

#include <QColor>
#include <QPushButton>

#include <functional>
#include <optional>

// The standard text button of dialogs. Without a press action it is disabled and taps do nothing.
class CustomFilledButton : public QPushButton {
    Q_OBJECT
public:
    // Colours of the button; a style given to setButtonStyle() replaces the default one entirely.
    struct Style {
        QColor fill;
        QColor hoverFill;
        QColor text;
        QColor hoverText;
        QColor border;
        int radius = 10;
    };

    explicit CustomFilledButton(const QString& text, std::function<void()> onPressed = {}, QWidget* parent = nullptr);

    void setOnPressed(std::function<void()> onPressed);
    void setButtonStyle(std::optional<Style> style);
    // The style in effect now (the default one follows the theme).
    Style effectiveStyle() const;

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::function<void()> _onPressed;
    std::optional<Style> _style;
};
