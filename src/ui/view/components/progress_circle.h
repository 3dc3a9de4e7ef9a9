#pragma once

#include <QTimer>
#include <QWidget>

// An indeterminate progress circle: an arc turning while the widget is visible, in the theme's primary
// colour.
class ProgressCircle : public QWidget {
    Q_OBJECT
public:
    explicit ProgressCircle(int diameter = 36, QWidget* parent = nullptr);
    QSize sizeHint() const override { return QSize(_diameter, _diameter); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    int _diameter;
    int _angle = 0;
    QTimer _timer;
};
