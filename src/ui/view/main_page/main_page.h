#pragma once

#include "core/model/connection_info.h"
#include "ui/view/main_page/main_key_handler.h"
#include "ui/view/main_page/main_page_services.h"

#include <QCoroTask>
#include <QPointer>
#include <QWidget>

#include <array>
#include <optional>

class ExplorerPanelView;
class JobsAreaHandle;
class JobsTabBarView;
class LogScreen;
class MainStatusBar;
class MainTitleBar;
class ModalDialog;
class PaneDivider;
class QHBoxLayout;
class QVBoxLayout;
class SettingsStore;
class WindowEdgeResizer;

// The only page of every window: the title bar, the menu bar, one to three explorer panes side by side,
// the resizable jobs area and the status line. At start it checks the selected connection and starts
// the controllers that depend on it; without a connection it shows the program log instead of the panes
// and offers the connection manager, and it shows the panes as soon as a working connection is
// selected. It keeps the pane count, handles the window-wide shortcuts and shows queued alerts.
class MainPage : public QWidget {
    Q_OBJECT
public:
    static constexpr int kMaxViewCount = 3;
    static constexpr qreal kInitialJobsAreaHeight = 240;
    static constexpr int kContentMargin = 10;
    static constexpr int kMenuBarGap = 4;
    static constexpr int kJobsAreaGap = 5;

    explicit MainPage(SettingsStore& store, MainPageServices services = MainPageServices::program(),
                      QWidget* parent = nullptr);
    explicit MainPage(QWidget* parent = nullptr);
    ~MainPage() override;

    int viewCount() const { return _viewCount; }
    qreal jobsAreaHeight() const { return _jobsAreaHeight; }
    // The connection the panes were built for; none while the page shows its no-connection form.
    const std::optional<ConnectionInfo>& rememberedConnection() const { return _remembered; }
    bool showsNoConnectionForm() const { return !_remembered.has_value(); }

    // 2 → 3 → 1 → 2 (anything else → 2); stored, and copied to SyncItemsInfo.
    void toggleViewCount();
    static int nextViewCount(int count);
    // Vertical explorer layout becomes horizontal, anything else vertical.
    void updateExplorerLayout();
    // Shows a job's remotes: one or three panes become two (not stored), then pane 0 shows the source
    // and pane 1 the destination, where given.
    void updateViewCountAndAddTabs(const QString& srcRemote, const QString& srcPath, const QString& dstRemote,
                                   const QString& dstPath);
    // One drag step of the jobs area's handle, dy positive downwards.
    void dragJobsArea(qreal dy);
    // The jobs area's height after a drag step in a view area `windowHeight` high; none when the step
    // is ignored.
    static std::optional<qreal> nextJobsAreaHeight(qreal height, qreal dy, qreal windowHeight);

    // The stored pane count, or 2 when absent or outside 1 to 3.
    int loadViewCount();
    void saveViewCount(int count);

    QCoro::Task<> initializeControllers();
    // Whether the selected connection answers the version call.
    static QCoro::Task<bool> testSelectedConnection();
    ModalDialog* showNoConnectionDialog();
    // What the close button and Ctrl+W do: the window's close handling (tray notice, then closing).
    void closeWindow();

    MainTitleBar* titleBar() const { return _titleBar; }
    MainStatusBar* statusBar() const { return _statusBar; }
    QWidget* menuBarSlot() const { return _menuBarSlot; }
    QWidget* menuBar() const { return _menuBar; }
    JobsAreaHandle* jobsAreaHandle() const { return _jobsHandle; }
    QWidget* jobsArea() const { return _jobsArea; }
    JobsTabBarView* jobsTabBar() const { return _jobsTabBar; }
    ExplorerPanelView* pane(int index) const;
    QWidget* paneRow() const { return _paneRow; }
    LogScreen* logScreen() const;
    MainKeyHandler* keyHandler() const { return _keys; }

Q_SIGNALS:
    void viewCountChanged(int count);
    // initializeControllers has ended; `connected` tells whether the connection answered.
    void controllersInitialized(bool connected);
    void fullPageShown();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void setViewCount(int count, bool store);
    void rebuild();
    void rebuildPanes();
    void showFullPage();
    void showNoConnectionForm();
    void onConnectionChanged();
    QCoro::Task<> leaveNoConnectionForm();
    void onAlertChanged();
    void showPendingAlert();

    SettingsStore& _store;
    MainPageServices _services;
    int _viewCount = 1;
    qreal _jobsAreaHeight = kInitialJobsAreaHeight;
    std::optional<ConnectionInfo> _remembered;

    QVBoxLayout* _bodyBox;
    MainTitleBar* _titleBar;
    MainStatusBar* _statusBar;
    QPointer<LogScreen> _logScreen;
    QPointer<QWidget> _fullPage;
    QWidget* _menuBarSlot = nullptr;
    QWidget* _menuBar = nullptr;
    QWidget* _paneRow = nullptr;
    QHBoxLayout* _paneBox = nullptr;
    std::array<QPointer<ExplorerPanelView>, kMaxViewCount> _panes;
    QList<PaneDivider*> _dividers;
    JobsAreaHandle* _jobsHandle = nullptr;
    QWidget* _jobsArea = nullptr;
    JobsTabBarView* _jobsTabBar = nullptr;
    MainKeyHandler* _keys;
    WindowEdgeResizer* _resizer = nullptr;
    bool _firstFrameSeen = false;
    bool _alertScheduled = false;
    quint64 _leaveSerial = 0;
};

// The frame of this process's main page: the context through which code without a view of its own
// opens its dialogs. Null while no page exists.
QWidget* scaffoldKey();
// The main page of this process, for code outside any view; null while none exists.
MainPage* mainPageRef();
