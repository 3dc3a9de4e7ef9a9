#pragma once

#include <QWidget>

class PlainLabel;
class QHBoxLayout;

// One row of the advanced page: its title with its controls at the right end, and a grey subtitle
// under them.
class SettingRow : public QWidget {
    Q_OBJECT
public:
    explicit SettingRow(const QString& name, QWidget* parent = nullptr);

    void setTexts(const QString& title, const QString& subtitle);

protected:
    // Where a row puts its controls, after the title and a stretch.
    QHBoxLayout* controls() const { return _controls; }

private:
    PlainLabel* _title;
    QHBoxLayout* _controls;
    PlainLabel* _subtitle;
};
