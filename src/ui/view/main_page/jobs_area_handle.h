#pragma once

#include <QWidget>

// The strip between the explorer panes and the jobs area: 10 pixels high with a small drag mark in its
// centre. Each vertical move of a drag reports the distance moved since the last one.
class JobsAreaHandle : public QWidget {
    Q_OBJECT
public:
    static constexpr int kHeight = 10;
    static constexpr int kMarkSize = 12;

    explicit JobsAreaHandle(QWidget* parent = nullptr);

Q_SIGNALS:
    // dy in logical pixels, positive downwards.
    void dragged(qreal dy);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    bool _dragging = false;
    qreal _lastY = 0;
};
