#pragma once

#include <QMenu>
#include <QObject>
#include <QPoint>
#include <QPointer>
#include <QTimer>

#include <chrono>
#include <optional>

class ExplorerListSelection;
class ExplorerListView;

// The file list's context menus: the menu of a row and the menu of the background, built for what is
// selected and the folder shown, each entry handed to the explorer view's handlers. A right click on a
// row opens that row's menu on release; a secondary button held down anywhere opens the background
// menu after a delay, unless a row's release came first.
class ExplorerListMenus : public QObject {
    Q_OBJECT
public:
    // How long the secondary button stays down before the background menu opens.
    static constexpr std::chrono::milliseconds kRightClickDelay{400};

    ExplorerListMenus(ExplorerListView* list, ExplorerListSelection* selection);
    ~ExplorerListMenus() override;

    // The secondary button went down at `globalPos`: the background menu follows after the delay.
    void handleRightClick(const QPoint& globalPos);
    // The secondary button came up over `row`: that row's menu instead (none for the "."/".." row).
    void onDataRowSecondaryTap(const QPoint& globalPos, int row);

    // The context menu while it is open.
    QMenu* contextMenu() const { return _menu.data(); }

private:
    // The menu of `row`, or of the background without one.
    void showPopupMenu(const QPoint& globalPos, std::optional<int> row);

    ExplorerListView* _list;
    ExplorerListSelection* _selection;
    QPointer<QMenu> _menu;
    QTimer _rightClickTimer;
    QPoint _rightClickPos;
};
