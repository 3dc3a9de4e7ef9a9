#include "ui/view/main_page/main_page.h"

#include "core/base/global.h"
#include "core/controller/connections/connection_controller.h"
#include "core/controller/program/settings_controller.h"
#include "core/controller/provider/alert_notifier.h"
#include "core/log/program_log.h"
#include "core/model/sync_items_info.h"
#include "core/settings/settings_registry.h"
#include "core/settings/settings_store.h"
#include "core/text/ansi_parser.h"
#include "ui/util/ansi_text_spans.h"
#include "ui/view/components/dialogs/rich_text_alert_dlg.h"
#include "ui/view/components/log_screen.h"
#include "ui/view/explorer/explorer_panel_key.h"
#include "ui/view/explorer/explorer_panel_view.h"
#include "ui/view/jobs/job_stall_prompt.h"
#include "ui/view/jobs/jobs_tab_bar_view.h"
#include "ui/view/main_page/app_icon.h"
#include "ui/view/main_page/jobs_area_handle.h"
#include "ui/view/main_page/main_status_bar.h"
#include "ui/view/main_page/main_title_bar.h"
#include "ui/view/main_page/no_connection_dialog.h"
#include "ui/view/main_page/pane_divider.h"
#include "ui/view/main_page/window_edge_resizer.h"
#include "ui/view/theme_notifier.h"
#include "ui/view/vantyx.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QTimer>
#include <QVBoxLayout>

#include <exception>
#include <vector>

namespace {
QPointer<MainPage>& currentPage()
{
    static QPointer<MainPage> page;
    return page;
}
} // namespace

QWidget* scaffoldKey()
{
    return currentPage().data();
}
MainPage* mainPageRef()
{
    return currentPage().data();
}

MainPage::MainPage(QWidget* parent) : MainPage(SettingsStore::instance(), MainPageServices::program(), parent) {}

MainPage::MainPage(SettingsStore& store, MainPageServices services, QWidget* parent)
    : QWidget(parent), _store(store), _services(std::move(services)), _bodyBox(new QVBoxLayout),
      _titleBar(new MainTitleBar(Global::isMainWindow(), this)), _statusBar(new MainStatusBar(this)),
      _keys(new MainKeyHandler(
          this, [this] { closeWindow(); }, this))
{
    setObjectName(QStringLiteral("mainPage"));
    currentPage() = this;
    if (QApplication::windowIcon().isNull())
        QApplication::setWindowIcon(programIcon());

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(_titleBar);
    _bodyBox->setContentsMargins(0, 0, 0, 0);
    _bodyBox->setSpacing(0);
    column->addLayout(_bodyBox, 1);
    column->addWidget(_statusBar);
    connect(_titleBar, &MainTitleBar::closeRequested, this, &MainPage::closeWindow);
    _statusBar->setOffers({_services.restartEmbeddedRclone, _services.showConnectionManager});

    setAutoFillBackground(true);
    watchTheme(this, [this](const AppTheme& t) {
        QPalette p = palette();
        p.setColor(QPalette::Window, t.surface);
        setPalette(p);
        rebuild();
    });
    connect(&SettingsController::instance(), &StateHolderBase::changed, this, &MainPage::rebuild);
    connect(&ConnectionController::instance(), &StateHolderBase::changed, this, &MainPage::onConnectionChanged);
    connect(&globalAlertProvider(), &StateHolderBase::changed, this, &MainPage::onAlertChanged);
    followJobStalls(this);

    _remembered = ConnectionController::instance().selectedConnection();
    if (_remembered)
        showFullPage();
    else
        showNoConnectionForm();
    initializeControllers();

    QTimer::singleShot(0, this, [this] {
        SettingsController::instance();
        setViewCount(loadViewCount(), false);
    });
    // An alert queued before the page existed is shown now.
    onAlertChanged();
}

MainPage::~MainPage()
{
    if (Global::isMainWindow() && _services.stopTrayListener)
        _services.stopTrayListener();
    delete _resizer;
}

ExplorerPanelView* MainPage::pane(int index) const
{
    return index >= 0 && index < kMaxViewCount ? _panes[size_t(index)].data() : nullptr;
}

LogScreen* MainPage::logScreen() const
{
    return _logScreen.data();
}

// --- pane count ---

int MainPage::nextViewCount(int count)
{
    switch (count) {
    case 2:
        return 3;
    case 3:
        return 1;
    case 1:
        return 2;
    default:
        return 2;
    }
}

int MainPage::loadViewCount()
{
    // Only a hand-edited store holds another value; the page has three panes at most.
    const int stored = AppSettings::viewCount.read(_store);
    return stored >= 1 && stored <= kMaxViewCount ? stored : AppSettings::viewCount.defaultValue();
}

void MainPage::saveViewCount(int count)
{
    AppSettings::viewCount.write(_store, count);
}

void MainPage::toggleViewCount()
{
    setViewCount(nextViewCount(_viewCount), true);
}

void MainPage::setViewCount(int count, bool store)
{
    _viewCount = count;
    // The dialogs that pick "the other pane" read the count here, so it always follows the page's.
    SyncItemsInfo::instance().viewCount = count;
    if (store)
        saveViewCount(count);
    rebuildPanes();
    Q_EMIT viewCountChanged(count);
}

void MainPage::updateExplorerLayout()
{
    SettingsController& settings = SettingsController::instance();
    settings.updateExplorerViewLayout(settings.value().explorerViewLayout == ExplorerViewLayout::vertical
                                          ? ExplorerViewLayout::horizontal
                                          : ExplorerViewLayout::vertical);
}

void MainPage::updateViewCountAndAddTabs(const QString& srcRemote, const QString& srcPath, const QString& dstRemote,
                                         const QString& dstPath)
{
    if (_viewCount == 1 || _viewCount == 3)
        setViewCount(2, false);
    auto& keys = explorerPanelKeys();
    if (!srcRemote.isEmpty()) {
        if (ExplorerPanelView* first = keys[0].currentState())
            first->selectJobTab(srcRemote, srcPath);
    }
    if (!dstRemote.isEmpty()) {
        if (ExplorerPanelView* second = keys[1].currentState())
            second->selectJobTab(dstRemote, dstPath);
    }
}

// --- jobs area ---

std::optional<qreal> MainPage::nextJobsAreaHeight(qreal height, qreal dy, qreal windowHeight)
{
    if (height <= 110 && dy > 0)
        return std::nullopt;
    if (height >= windowHeight - 400 && dy < 0)
        return std::nullopt;
    // The window's minimum height keeps the upper limit above the lower; never let them cross anyway.
    const qreal upper = qMax<qreal>(100, windowHeight - 200);
    return qBound<qreal>(100, height - dy, upper);
}

void MainPage::dragJobsArea(qreal dy)
{
    const std::optional<qreal> next = nextJobsAreaHeight(_jobsAreaHeight, dy, window()->height());
    if (!next)
        return;
    _jobsAreaHeight = *next;
    if (_jobsArea)
        _jobsArea->setFixedHeight(qRound(_jobsAreaHeight));
}

// --- building ---

void MainPage::rebuild()
{
    currentPage() = this;
    Global::brightness = currentTheme().brightness;
}

void MainPage::showFullPage()
{
    if (_logScreen) {
        _bodyBox->removeWidget(_logScreen);
        _logScreen->deleteLater();
    }
    if (_fullPage)
        return;
    _fullPage = new QWidget(this);
    _fullPage->setObjectName(QStringLiteral("fullPage"));
    auto* column = new QVBoxLayout(_fullPage);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    _menuBarSlot = new QWidget(_fullPage);
    _menuBarSlot->setObjectName(QStringLiteral("menuBarSlot"));
    auto* slotBox = new QVBoxLayout(_menuBarSlot);
    slotBox->setContentsMargins(0, 0, 0, 0);
    if (_services.buildMenuBar && (_menuBar = _services.buildMenuBar(*this)))
        slotBox->addWidget(_menuBar);
    column->addWidget(_menuBarSlot);
    column->addSpacing(kMenuBarGap);

    auto* content = new QWidget(_fullPage);
    content->setObjectName(QStringLiteral("mainViewContent"));
    auto* contentBox = new QVBoxLayout(content);
    contentBox->setContentsMargins(kContentMargin, 0, kContentMargin, kContentMargin);
    contentBox->setSpacing(0);
    _paneRow = new QWidget(content);
    _paneRow->setObjectName(QStringLiteral("paneRow"));
    _paneBox = new QHBoxLayout(_paneRow);
    _paneBox->setContentsMargins(0, 0, 0, 0);
    _paneBox->setSpacing(0);
    contentBox->addWidget(_paneRow, 1);

    _jobsHandle = new JobsAreaHandle(content);
    connect(_jobsHandle, &JobsAreaHandle::dragged, this, &MainPage::dragJobsArea);
    contentBox->addWidget(_jobsHandle);
    contentBox->addSpacing(kJobsAreaGap);

    _jobsArea = new QWidget(content);
    _jobsArea->setObjectName(QStringLiteral("jobsArea"));
    _jobsArea->setFixedHeight(qRound(_jobsAreaHeight));
    auto* jobsBox = new QVBoxLayout(_jobsArea);
    jobsBox->setContentsMargins(0, 0, 0, 0);
    _jobsTabBar =
        new JobsTabBarView([this](const QString& src, const QString& srcPath, const QString& dst,
                                  const QString& dstPath) { updateViewCountAndAddTabs(src, srcPath, dst, dstPath); },
                           _jobsArea);
    jobsBox->addWidget(_jobsTabBar);
    contentBox->addWidget(_jobsArea);

    column->addWidget(content, 1);
    _bodyBox->addWidget(_fullPage);
    rebuildPanes();
}

void MainPage::showNoConnectionForm()
{
    _logScreen = new LogScreen(ProgramLog::instance(), this);
    _logScreen->setObjectName(QStringLiteral("noConnectionLog"));
    _bodyBox->addWidget(_logScreen);
}

void MainPage::rebuildPanes()
{
    if (!_paneBox)
        return;
    while (_paneBox->count() > 0)
        delete _paneBox->takeAt(0);
    qDeleteAll(_dividers);
    _dividers.clear();
    // A pane no longer shown goes with its state; one still shown keeps it.
    for (int i = _viewCount; i < kMaxViewCount; ++i)
        delete _panes[size_t(i)];
    auto& keys = explorerPanelKeys();
    for (int i = 0; i < _viewCount; ++i) {
        if (i > 0) {
            auto* divider = new PaneDivider(_paneRow);
            _dividers.append(divider);
            _paneBox->addWidget(divider);
        }
        QPointer<ExplorerPanelView>& pane = _panes[size_t(i)];
        if (!pane)
            pane = new ExplorerPanelView(i == 0, i, keys[size_t(i)], _paneRow);
        _paneBox->addWidget(pane, 1);
    }
}

// --- connection ---

QCoro::Task<bool> MainPage::testSelectedConnection()
{
    const bool answered = co_await ConnectionController::instance().checkSelectedConnection();
    co_return answered;
}

QCoro::Task<> MainPage::initializeControllers()
{
    QPointer<MainPage> self(this);
    const bool connected = co_await testSelectedConnection();
    if (!self)
        co_return;
    if (!connected) {
        QTimer::singleShot(0, this, [this] { showNoConnectionDialog(); });
        Q_EMIT controllersInitialized(false);
        co_return;
    }
    // Started together (tasks run as soon as they are made), then waited for one by one.
    std::vector<QCoro::Task<>> started;
    for (const auto& init : _services.controllerInits) {
        if (init)
            started.push_back(init());
    }
    bool failed = false;
    for (QCoro::Task<>& task : started) {
        try {
            co_await std::move(task);
        } catch (const std::exception& e) {
            failed = true;
            appLogError(QStringLiteral("initializeControllers: %1").arg(QString::fromUtf8(e.what())));
        }
    }
    if (!self)
        co_return;
    if (!failed && Global::isMainWindow() && _services.queueUsageReport)
        QTimer::singleShot(0, this, [report = _services.queueUsageReport] { report(); });
    Q_EMIT controllersInitialized(true);
}

ModalDialog* MainPage::showNoConnectionDialog()
{
    return ::showNoConnectionDialog(this, _services.showConnectionManager);
}

namespace {

bool isSameConnection(const ConnectionInfo& a, const ConnectionInfo& b)
{
    if (a.isInternal || b.isInternal)
        return a.isInternal == b.isInternal;
    return a.displayName == b.displayName && a.remoteAddress == b.remoteAddress;
}

} // namespace

void MainPage::onConnectionChanged()
{
    const std::optional<ConnectionInfo>& selected = ConnectionController::instance().selectedConnection();
    if (!selected)
        return;
    if (!_remembered) {
        leaveNoConnectionForm();
        return;
    }
    // Each start of the embedded rclone records it afresh (a new rc password, maybe another port and
    // version), and a version check fills in the version and system of any connection: that is still
    // the rclone whose remotes the tabs show. Only another connection has other remotes.
    const bool same = isSameConnection(*selected, *_remembered);
    _remembered = selected;
    if (same)
        return;
    for (ExplorerPanelKey& key : explorerPanelKeys()) {
        if (ExplorerPanelView* pane = key.currentState())
            pane->resetTabs();
    }
}

QCoro::Task<> MainPage::leaveNoConnectionForm()
{
    QPointer<MainPage> self(this);
    const quint64 serial = ++_leaveSerial;
    const bool answered = co_await testSelectedConnection();
    // A later selection made meanwhile decides instead.
    if (!self || serial != _leaveSerial || _remembered)
        co_return;
    if (!answered) {
        appLogWarning(QStringLiteral("The selected connection does not answer; the panes stay closed"));
        co_return;
    }
    _remembered = ConnectionController::instance().selectedConnection();
    if (!_remembered)
        co_return;
    showFullPage();
    Q_EMIT fullPageShown();
}

// --- alerts ---

void MainPage::onAlertChanged()
{
    if (!globalAlertProvider().value().show || _alertScheduled)
        return;
    _alertScheduled = true;
    QTimer::singleShot(0, this, &MainPage::showPendingAlert);
}

void MainPage::showPendingAlert()
{
    _alertScheduled = false;
    AlertNotifier& alerts = globalAlertProvider();
    if (!alerts.value().show)
        return;
    AnsiParser parser(Global::brightness == Global::Brightness::dark);
    parser.parse(alerts.value().message);
    showRichTextDialog(this, toTextSpans(parser.spans()));
    alerts.clearAlert();
}

// --- window ---

void MainPage::closeWindow()
{
    if (auto* root = qobject_cast<Vantyx*>(window())) {
        root->onWindowClose();
        return;
    }
    window()->close();
}

void MainPage::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (window() != this) {
        if (!_resizer)
            _resizer = new WindowEdgeResizer(window());
        _resizer->attach();
    }
    if (_firstFrameSeen)
        return;
    _firstFrameSeen = true;
    if (Global::isMainWindow() && _services.startDelayedActions)
        QTimer::singleShot(0, this, [start = _services.startDelayedActions] { start(); });
}
