#include "ui/app/startup.h"

#include "core/app/embedded_rclone_start.h"
#include "core/app/process_role.h"
#include "core/base/global.h"
#include "core/controller/connections/connection_controller.h"
#include "core/controller/connections/connection_health.h"
#include "core/controller/engine/embedded_rclone_manager.h"
#include "core/controller/engine/mount_controller.h"
#include "core/controller/jobs/sync_job_runner.h"
#include "core/controller/program/settings_controller.h"
#include "core/controller/program/update_checker.h"
#include "core/controller/provider/alert_notifier.h"
#include "core/controller/remotes/fetch_remote_list.h"
#include "core/controller/remotes/new_remote_controller.h"
#include "core/db/database_notice.h"
#include "core/db/database_provider.h"
#include "core/l10n/app_localizations.h"
#include "core/link/comm_client.h"
#include "core/log/program_log.h"
#include "core/platform/single_instance.h"
#include "core/settings/settings_registry.h"
#include "core/settings/settings_store.h"
#include "ui/util/font_util.h"
#include "ui/util/wheel_guard.h"
#include "ui/view/components/dialogs/update_notice.h"
#include "ui/view/main_page/main_page.h"
#include "ui/view/vantyx.h"
#include "ui/view/window_util.h"

#include <QApplication>
#include <QScreen>

namespace {

SingleInstance& singleInstance()
{
    static SingleInstance instance;
    return instance;
}

QString getVersionInfo()
{
    return QStringLiteral(VANTYX_VERSION);
}

QWidget* startApp(SettingsStore& store, std::optional<QPoint> openedAt)
{
    // The root object lives until the process ends.
    auto* window = new Vantyx(SettingsController::instance(), store);
    // The main page draws the window's title bar itself.
    window->setWindowFlag(Qt::FramelessWindowHint);
    window->setContent(new MainPage(store));
    positionMainWindow(window, store, openedAt);
    return window;
}

// Not waited for: the window comes up meanwhile and shows the notice once it is there.
QCoro::Task<> reportUnusableDatabase()
{
    const std::optional<QString> notice = co_await unusableDatabaseNotice();
    if (notice)
        globalAlertProvider().addAlert(*notice);
}

} // namespace

void prepareApplication()
{
    QApplication::setApplicationName(QStringLiteral("vantyx"));
    QApplication::setOrganizationName(QStringLiteral("vantyx"));
    WheelGuard::install();
}

void positionMainWindow(QWidget* window, SettingsStore& store, std::optional<QPoint> openedAt)
{
    QScreen* screen = QGuiApplication::primaryScreen();
    const QRect available = screen ? screen->availableGeometry() : QRect(0, 0, 1920, 1080);
    const QSize display = screen ? screen->size() : available.size();
    const QSize size =
        initialWindowSize(AppSettings::windowWidth.stored(store), AppSettings::windowHeight.stored(store), display);
    window->setMinimumSize(800, 600);
    window->setGeometry(openedAt ? placeWindowBeside(size, available, *openedAt) : placeWindow(size, available));
    window->setWindowTitle(QStringLiteral("Vantyx"));
    window->show();
    window->activateWindow();
}

QCoro::Task<std::optional<int>> runStartup(QStringList args)
{
    // 1. The role.
    const auto role = getWindowIdAndType(args);
    if (!role)
        co_return 1;
    Global::windowId = role->windowId;
    if (role->commPort)
        Global::commPort = *role->commPort;
    Global::commClientAuthKey = CommClient::keyFromCommandLine(role->commClientAuthKey);
    appLogInfo(QStringLiteral("windowId = %1").arg(Global::windowId));

    // 2. Only one main window per user.
    if (Global::isMainWindow() && !singleInstance().tryAcquire()) {
        appLogInfo(QStringLiteral("Another instance is running"));
        co_await activateCurrentApp();
        co_return 0;
    }

    // From here on a logout or `kill` ends this process the way its own quit does.
    endOnTerminationSignals();

    // 3. Version.
    Global::appVersion = getVersionInfo();

    // 4. The database layer; the file itself is opened on first use. Runs left "running" by an earlier
    // main window that ended before they did are recorded as failed (its requests go first).
    initSqliteLayer();
    if (Global::isMainWindow()) {
        SyncJobRunner::resolveInterruptedRuns();
        reportUnusableDatabase();
    }

    // 5. Settings store. Settings that cannot be kept still apply in this run; the user hears once
    // that they will be lost.
    SettingsStore& store = SettingsStore::instance();
    store.setWriteFailureHandler([](const QString& path) {
        appLogError(QStringLiteral("Settings cannot be written to ") + path);
        globalAlertProvider().addAlert(AppLocalizations::of().settingsNotSaved(path));
    });
    // A file that could not be read in full: what was lost from this run, and where its bytes are.
    store.setDamageHandler([](const SettingsDamage& damage) {
        const AppLocalizations& l = AppLocalizations::of();
        globalAlertProvider().addAlert(damage.copyPath.isEmpty() ? l.settingsDamagedLeftAsIs(damage.filePath)
                                                                 : l.settingsDamaged(damage.filePath, damage.copyPath));
    });

    // 5a. The remote list, the provider descriptions and the mount defaults follow the selected
    // connection (refreshed without waiting each time one is selected).
    ConnectionController::instance().setSelectionRefresh(ConnectionController::Refresh::remoteList,
                                                         [] { FetchRemoteList::instance().init(); });
    ConnectionController::instance().setSelectionRefresh(ConnectionController::Refresh::providers,
                                                         [] { NewRemoteController::instance().init(); });
    ConnectionController::instance().setSelectionRefresh(ConnectionController::Refresh::mountOptions,
                                                         [] { MountController::instance().init(); });

    // A further window is told which process is the main window's rclone before it sends it anything,
    // and, over the link, the account that rclone takes.
    if (!Global::isMainWindow()) {
        EmbeddedRcloneManager::takeToldProcessFromEnvironment();
        co_await joinMainWindow();
    }

    // 6. The embedded rclone, in every role: started or reused, recorded as the internal connection.
    // While rclone boots, the interface fonts that the first window needs are loaded: the thread would
    // otherwise only wait.
    QCoro::Task<> embeddedRclone = initEmbeddedRclone(store);
    loadInterfaceFonts();
    co_await std::move(embeddedRclone);
    // An rclone that goes away while the window sits idle shows as lost without waiting for a request.
    ConnectionHealth::instance().startWatching();

    // 7. The update feed (its scheduled check in the main window only) and its notice, which answers
    // Check for Updates in whichever window it was asked.
    setAutoUpdater(Global::windowId, store);
    installUpdateNotice();

    // 8. The inter-window link (not awaited) and the application. Windows close to the tray or end their
    // own process, so the last closed window must not end the program.
    QApplication::setQuitOnLastWindowClosed(false);
    startInterWindowLink();
    // The main page starts the main window's delayed actions after its first frame.
    startApp(store, role->openedAt);
    co_return std::nullopt;
}
