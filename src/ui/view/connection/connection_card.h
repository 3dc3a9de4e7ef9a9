#pragma once

#include <QWidget>

class QHBoxLayout;
class QVBoxLayout;
class QPushButton;
class PlainLabel;

// One connection in the manager: lines of text over a row of text buttons, on a white box that is more
// see-through for the selected connection.
class ConnectionCard : public QWidget {
    Q_OBJECT
public:
    explicit ConnectionCard(bool selected, QWidget* parent = nullptr);

    bool isSelected() const { return _selected; }

    PlainLabel* addLine(const QString& text, bool bold = false, Qt::Alignment alignment = Qt::AlignLeft);
    void addSpace(int height);
    // A text button in the row under the lines; buttons spread evenly over the row.
    QPushButton* addButton(const QString& text, const QString& objectName);
    // Puts a widget in place of the button row (the progress circle of a running update).
    void setRowWidget(QWidget* widget);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QHBoxLayout* row();

    bool _selected;
    QVBoxLayout* _column;
    QHBoxLayout* _row = nullptr;
};
