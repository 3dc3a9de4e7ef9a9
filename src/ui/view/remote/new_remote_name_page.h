#pragma once

#include <QWidget>

class NewRemoteDialogState;
class PlainLabel;
class QLineEdit;

// Page 3 of the new-remote wizard: the remote's name. In edit mode the name cannot be changed and the
// label says so. A new remote's name must not be one a remote already has (rclone would replace that
// remote); rclone judges the rest when the remote is saved.
class NewRemoteNamePage : public QWidget {
    Q_OBJECT
public:
    NewRemoteNamePage(NewRemoteDialogState& state, QWidget* parent = nullptr);

    QLineEdit* field() const { return _field; }
    PlainLabel* caption() const { return _caption; }
    PlainLabel* error() const { return _error; }

    // Shows the error the name has now: none, empty, or taken.
    void refresh();

Q_SIGNALS:
    void nameChanged();

private:
    NewRemoteDialogState& _state;
    PlainLabel* _caption;
    QLineEdit* _field;
    PlainLabel* _error;
};
