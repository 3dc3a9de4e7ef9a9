#pragma once

#include "ui/util/icons.h"

#include <QAbstractButton>

#include <optional>

class QVariantAnimation;

// One of the title bar's window buttons: 40 x 32 with a 16-pixel white glyph, outlined where the bar's
// colour is too light for white alone; the pointer fades a highlight in and out over 200 ms.
class TitleBarButton : public QAbstractButton {
    Q_OBJECT
public:
    static constexpr int kWidth = 40;
    static constexpr int kHeight = 32;
    static constexpr int kIconSize = 16;
    static constexpr int kHighlightMs = 200;

    explicit TitleBarButton(MaterialIcon glyph, QWidget* parent = nullptr);

    void setGlyph(MaterialIcon glyph);
    MaterialIcon glyph() const { return _glyph; }
    void setForeground(const QColor& colour);
    QColor foreground() const { return _foreground; }
    // The outline around the glyph, or none.
    void setOutline(const std::optional<QColor>& outline);
    // 0 (none) to 1 (full), as the animation stands now.
    qreal highlight() const { return _highlight; }

    QSize sizeHint() const override { return {kWidth, kHeight}; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    void animateTo(qreal target);

    MaterialIcon _glyph;
    QColor _foreground = Qt::white;
    std::optional<QColor> _outline;
    qreal _highlight = 0;
    QVariantAnimation* _animation;
};
