#pragma once

#include <QWidget>

// The space between two explorer panes: 5 pixels, a 1-pixel light grey line, 5 pixels.
class PaneDivider : public QWidget {
    Q_OBJECT
public:
    static constexpr int kGap = 5;
    static constexpr QRgb kLineColor = 0xFFE0E0E0;

    explicit PaneDivider(QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
};
