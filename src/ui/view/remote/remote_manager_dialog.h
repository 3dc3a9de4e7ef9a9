#pragma once

#include <QList>
#include <QPointer>
#include <QWidget>

class ModalDialog;
class PlainLabel;
class QGridLayout;
class QScrollArea;
class QToolButton;
class RemotePanel;

// The remote manager: every remote of the current connection as a card (open, edit, delete, usage) in a
// grid of three columns, and a last tile that starts the new-remote wizard. It follows the remote list:
// the grid is drawn again whenever the list changes.
class RemoteManagerDialog : public QWidget {
    Q_OBJECT
public:
    static constexpr int kColumns = 3;
    static constexpr int kCardWidth = 210;
    static constexpr int kCardHeight = 300;

    // Opens the manager over the window of context (a click outside closes it) and reads the remote list
    // again without waiting for it.
    static ModalDialog* show(QWidget* context);

    explicit RemoteManagerDialog(QWidget* parent = nullptr);

    // The cards in the order of the remote list.
    QList<RemotePanel*> cards() const;
    QToolButton* newRemoteTile() const { return _tile; }
    // The notice that the list could not be read; shown only then, above the remotes last known.
    PlainLabel* failureNotice() const { return _failure; }

    void rebuild();

Q_SIGNALS:
    void rebuilt();

private:
    QToolButton* buildNewRemoteTile();

    PlainLabel* _failure = nullptr;
    QWidget* _grid = nullptr;
    QPointer<QScrollArea> _scroll;
    QToolButton* _tile = nullptr;
};
