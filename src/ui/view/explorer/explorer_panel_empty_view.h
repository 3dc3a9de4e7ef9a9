#pragma once

#include "core/model/remote_item.h"

#include <QFrame>
#include <QList>

class QGridLayout;
class QScrollArea;
class RemotePanel;

// What an explorer panel without tabs shows: a card per configured remote to open it from, or, while
// there is no remote at all, a tile that invites the user to add one. It follows the remote list.
class ExplorerPanelEmptyView : public QFrame {
    Q_OBJECT
public:
    static constexpr int kMaxArea = 800;

    explicit ExplorerPanelEmptyView(int panelIndex, QWidget* parent = nullptr);

    // 2 columns below 500 px, 3 from 500, 4 from 700.
    static int columnsFor(int width);
    int columns() const { return _columns; }
    QList<RemotePanel*> cards() const;
    // The add-your-storage tile, while it is shown: only when rclone listed no remote at all.
    QWidget* addYourStorage() const { return _tile; }
    // The notice that the list could not be read, while it is shown (above the remotes last known).
    QWidget* failureNotice() const { return _failure; }

    void rebuild();

protected:
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void placeCards();
    void followList();

    int _panelIndex;
    int _columns = 0;
    QScrollArea* _scroll;
    QWidget* _content = nullptr;
    QGridLayout* _grid = nullptr;
    QWidget* _tile = nullptr;
    QWidget* _failure = nullptr;
    QList<RemotePanel*> _cards;
    // What the cards were made from: a read of the list that finds the same remotes keeps them.
    QList<RemoteItem> _shown;
    bool _shownFailed = false;
};
