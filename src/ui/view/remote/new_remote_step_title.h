#pragma once

#include <QWidget>

#include <functional>

class PlainLabel;

// One entry of the wizard's row of step titles: a small circle beside the step's label. The circle shows
// the step's number, accented for the current step and muted for the others, or a check mark for a step
// that is complete; the label is bold for the current and the complete steps. A tap calls the action.
class NewRemoteStepTitle : public QWidget {
    Q_OBJECT
public:
    enum class Look { current, complete, other };
    static constexpr int kCircle = 24;

    NewRemoteStepTitle(int step, const QString& label, std::function<void()> onTap, QWidget* parent = nullptr);

    void setLook(Look look);
    Look look() const { return _look; }
    PlainLabel* label() const { return _label; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void restyle();
    QRect circleRect() const;

    int _step;
    Look _look = Look::other;
    std::function<void()> _onTap;
    PlainLabel* _label;
};
