#pragma once

#include <QList>
#include <QWidget>

class NewRemoteDialogState;
class NewRemoteOptionRow;
class QPushButton;
class QScrollArea;
class QVBoxLayout;

// Page 2 of the new-remote wizard: one row per option of the chosen back end that applies to its
// provider value (advanced ones only on request), and the button that shows or hides the advanced
// options. Every change of a value checks the required fields again and reports valuesChanged().
class NewRemoteOptionsPage : public QWidget {
    Q_OBJECT
public:
    // Shown under an empty required field until the form has been checked once.
    static inline const QString kRequiredBeforeCheck = QStringLiteral("This field is required");

    NewRemoteOptionsPage(NewRemoteDialogState& state, QWidget* parent = nullptr);

    // The chosen back end changed: rows for its options, with their current values.
    void rebuild();

    QPushButton* advancedToggle() const { return _advanced; }
    QScrollArea* list() const { return _scroll; }
    const QList<NewRemoteOptionRow*>& rows() const { return _rows; }
    NewRemoteOptionRow* row(const QString& optionName) const;

Q_SIGNALS:
    void valuesChanged();

private:
    // Rows that apply now, errors and the button text; `check` also logs the required fields found empty.
    void refresh(bool check);
    void onValueEdited(int index, const QString& value);
    void offerChoices(int index);

    NewRemoteDialogState& _state;
    QScrollArea* _scroll;
    QWidget* _body = nullptr;
    QVBoxLayout* _rowsBox = nullptr;
    QList<NewRemoteOptionRow*> _rows;
    QPushButton* _advanced;
    bool _checked = false; // the form has been checked since the back end was chosen
};
