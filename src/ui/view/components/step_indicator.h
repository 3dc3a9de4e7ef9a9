#pragma once

#include <QWidget>

#include <functional>

class PlainLabel;

// The header of one wizard step: "Step <n>" over the step's label. A tap calls the action whatever the
// flags say; the wizard decides whether the step may be entered.
class StepIndicator : public QWidget {
    Q_OBJECT
public:
    StepIndicator(int step, const QString& label, bool current, bool visited, std::function<void()> onTap,
                  QWidget* parent = nullptr);

    void setState(bool current, bool visited);
    PlainLabel* stepLabel() const { return _stepLabel; }
    PlainLabel* label() const { return _label; }

Q_SIGNALS:
    void tapped();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void restyle();

    int _step;
    bool _current;
    bool _visited;
    std::function<void()> _onTap;
    PlainLabel* _stepLabel;
    PlainLabel* _label;
};
