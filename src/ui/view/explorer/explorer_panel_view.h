#pragma once

#include "core/model/file_item.h"
#include "core/model/remote_item.h"

#include <QCoroTask>
#include <QFrame>
#include <QList>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <optional>

class CustomTabItem;
class ExplorerPanelEmptyView;
class ExplorerPanelKey;
class ExplorerView;
class QHBoxLayout;
class QMenu;
class QScrollArea;
class QStackedWidget;
class QToolButton;

// One tab of an explorer panel: a remote, or the local disks of the machine rclone runs on, shown by an
// explorer view that keeps its whole state while the tab is hidden.
class ExplorerTabViewContent : public QFrame {
    Q_OBJECT
public:
    ExplorerTabViewContent(QString tabLabel, int panelIndex, int tabIndex, QList<RemoteItem> rootItems,
                           QStringList rootLabels, std::function<void(ExplorerTabViewContent*)> onClose,
                           QWidget* parent = nullptr);

    QString tabLabel;
    const int panelIndex;
    int tabIndex;
    const QList<RemoteItem> rootItems;
    std::optional<FileItem> selectedFolder;
    bool stored = true; // saveTabs writes it

    const RemoteItem& firstRoot() const { return rootItems.first(); }
    QString remoteType() const { return firstRoot().type; }
    QString provider() const { return firstRoot().provider.value_or(QString()); }
    bool isLocal() const { return firstRoot().isLocal; }
    ExplorerView* view() const { return _view; }

    void handleSelectedItemChanged(const FileItem& folder);
    void onCloseTap();

private:
    std::function<void(ExplorerTabViewContent*)> _onClose;
    ExplorerView* _view;
};

// One explorer pane of the main page: a strip of tabs with a "+" menu, and below it the current tab's
// content, or, without any tab, the cards of the remotes to open. Panel 0 owns the tab of the local
// disks, which cannot be closed; remote tabs are stored under "tabs_<panel index>" and come back when
// the panel is made again. Every change of the current tab or its folder goes to SyncItemsInfo.
class ExplorerPanelView : public QFrame {
    Q_OBJECT
public:
    static constexpr int kStripHeight = 32;
    static constexpr int kTabWidth = 150;
    static constexpr int kPlusWidth = 32;
    static inline const QString kNewRemoteValue = QStringLiteral("New Remote");

    // `key` is the one of `panelIndex` in explorerPanelKeys(); it reaches this pane while it lives.
    ExplorerPanelView(bool isFirstPanel, int panelIndex, ExplorerPanelKey& key, QWidget* parent = nullptr);
    ~ExplorerPanelView() override;

    bool isFirstPanel() const { return _isFirstPanel; }
    int panelIndex() const { return _panelIndex; }
    int currentTabIndex() const { return _currentTabIndex; }
    const QList<ExplorerTabViewContent*>& tabs() const { return _tabs; }
    QList<CustomTabItem*> tabItems() const { return _tabItems; }
    QToolButton* plusButton() const { return _plus; }
    ExplorerPanelEmptyView* emptyView() const { return _empty; }

    QCoro::Task<> loadTabs();
    void saveTabs();
    void addTab(const QString& remoteName, const QString& remoteType = QString(), const QString& provider = QString(),
                bool save = true);
    void addTabWithRootItems(QList<RemoteItem> roots, QString tabLabel = QString());
    QCoro::Task<> addLocalDiskTab();
    void removeTab(ExplorerTabViewContent* tab);
    void removeTabByIndex(int index);
    void selectTab(int index);
    // The pane shows that remote or local root, opening a tab for it when it has none, at `path` inside
    // it when one is given (a sync job's own folder). A tab opened for a name that is not a known
    // remote (a job of a remote deleted since) is shown but never stored.
    void selectJobTab(const QString& remoteName, const QString& path = QString());
    // The pane drops its tabs (the connection changed); panel 0 gets a fresh local tab.
    void resetTabs();
    // The "+" menu's entries as it would open now (values: remote names and "New Remote"); none when
    // there is no remote, in which case a press opens the new-remote wizard at once.
    QMenu* buildAddMenu();
    // What a press on "+" does: the remote list is read again first (remotes made outside the program
    // show), at most kPlusListWait, then the menu opens, or the wizard when there is no remote.
    QCoro::Task<> openAddMenu();
    static constexpr std::chrono::milliseconds kPlusListWait{2000};
    void handleMenuSelection(const QString& value);
    // The width each tab gets in a strip `panelWidth` wide.
    static qreal tabWidthFor(int tabCount, int panelWidth);

Q_SIGNALS:
    void tabsChanged();
    // The first tabs were added (local tab and stored tabs) after the panel was made.
    void tabsLoaded();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    QCoro::Task<> start();
    QCoro::Task<bool> addLocalTabWindows(QString label, quint64 generation);
    bool addLocalTab(QList<RemoteItem> roots, const QString& label, quint64 generation);
    void rebuildStrip();
    void showCurrent();
    void pushSelectedFolderOf(int index);

    ExplorerPanelKey& _key;
    bool _isFirstPanel;
    int _panelIndex;
    int _currentTabIndex = 0;
    quint64 _localGeneration = 0; // a local tab asked for before the last reset is not added
    QList<ExplorerTabViewContent*> _tabs;
    QList<CustomTabItem*> _tabItems;
    QScrollArea* _stripScroll;
    QWidget* _strip;
    QHBoxLayout* _stripBox;
    QToolButton* _plus;
    QStackedWidget* _stack;
    ExplorerPanelEmptyView* _empty;
    bool _plusPending = false; // a press waits for the remote list; further presses do nothing meanwhile
};
