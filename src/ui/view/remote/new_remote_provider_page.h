#pragma once

#include <QList>
#include <QWidget>

class NewRemoteDialogState;
class NewRemoteProviderTile;
class QAction;
class QLineEdit;
class QScrollArea;

// Page 1 of the new-remote wizard: a search field over the list of back ends, one tile each. Typing
// a search or choosing a tile changes the state and reports providerChanged().
class NewRemoteProviderPage : public QWidget {
    Q_OBJECT
public:
    NewRemoteProviderPage(NewRemoteDialogState& state, QWidget* parent = nullptr);

    // Shows the tiles of the shown list, in its order, with the chosen one checked.
    void refresh();
    // Scrolls so that the chosen tile stands in the middle of the list.
    void scrollToSelected();

    QLineEdit* searchField() const { return _search; }
    QAction* clearAction() const { return _clear; }
    QScrollArea* list() const { return _scroll; }
    // The tiles shown now, in list order.
    QList<NewRemoteProviderTile*> shownTiles() const;

Q_SIGNALS:
    void providerChanged();

private:
    void applySearch(const QString& text);

    NewRemoteDialogState& _state;
    QLineEdit* _search;
    QAction* _clear;
    QScrollArea* _scroll;
    QList<NewRemoteProviderTile*> _tiles; // one per back end of the state's full list
};
