#pragma once

#include <QWidget>

#include <functional>
#include <optional>

class QLineEdit;
class QPushButton;
class QLabel;

// One row of label (2 parts), text field (3 parts) and Browse button (1 part) for a path setting. Typing
// hands the whole text to the callback at once; Browse opens a picker unless one is already open.
class LocationRow : public QWidget {
    Q_OBJECT
public:
    // `isDirectory`: true = folder picker, false = file picker, nothing = no Browse button.
    LocationRow(std::optional<bool> isDirectory, std::function<void(const QString&)> onChanged,
                QWidget* parent = nullptr);

    void setLabel(const QString& text);
    void setBrowseText(const QString& text);
    // Shows the setting's current value without calling the callback back.
    void setValue(const QString& value);
    void setRowEnabled(bool enabled);

    QLineEdit* field() const { return _field; }
    QPushButton* browseButton() const { return _browse; }
    QLabel* label() const { return _label; }

    // True while a picker opened by any row is open.
    static bool pickerOpen();

private:
    void browse();

    std::optional<bool> _isDirectory;
    std::function<void(const QString&)> _onChanged;
    QLabel* _label;
    QLineEdit* _field;
    QPushButton* _browse = nullptr;
    bool _enabled = true;
};
