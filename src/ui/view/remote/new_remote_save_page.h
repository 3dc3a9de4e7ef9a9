#pragma once

#include <QWidget>

class NewRemoteDialogState;
class QVBoxLayout;

// Page 4 of the new-remote wizard: what is still missing, or that the remote is ready to be saved
// (with the note on browser authorisation when rclone runs on another computer). Drawn afresh from the
// state on every refresh().
class NewRemoteSavePage : public QWidget {
    Q_OBJECT
public:
    NewRemoteSavePage(NewRemoteDialogState& state, QWidget* parent = nullptr);

    void refresh();

private:
    NewRemoteDialogState& _state;
    QVBoxLayout* _column;
    QWidget* _content = nullptr;
};
