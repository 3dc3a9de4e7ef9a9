#pragma once

#include <QWidget>

class QLabel;
class QVBoxLayout;

// One section of the settings page: an underlined large title and its rows, indented by 20. It refreshes
// its controls whenever the settings or the interface language change.
class SettingsSection : public QWidget {
    Q_OBJECT
public:
    explicit SettingsSection(QWidget* parent = nullptr);

protected:
    QVBoxLayout* rows() const { return _rows; }
    void setTitle(const QString& text);
    // Reads every control's value from the settings and every text from the catalogue.
    virtual void refresh() = 0;
    // Subclasses call this at the end of their constructor.
    void watch();

private:
    QLabel* _title;
    QVBoxLayout* _rows;
};
