#include "ui/view/window_util.h"

#include "core/app/process_role.h"
#include "core/async/signal_wait.h"
#include "core/base/common.h"
#include "core/base/global.h"
#include "core/controller/engine/embedded_rclone_manager.h"
#include "core/controller/jobs/job_stats_by_job_id_notifier.h"
#include "core/l10n/app_localizations.h"
#include "core/link/comm_client.h"
#include "core/link/comm_instance_file.h"
#include "core/link/comm_server.h"
#include "core/log/program_log.h"
#include "core/platform/termination_signal.h"
#include "core/rc/rc_peer_check.h"
#include "core/settings/settings_registry.h"
#include "core/settings/settings_store.h"
#include "ui/view/components/dialogs/alert_dlg.h"
#include "ui/view/components/dialogs/confirm_dialog.h"
#include "ui/view/tray/tray_controller.h"
#include "ui/view/tray/tray_menu.h"
#include "ui/view/vantyx.h"

#include <QCoreApplication>
#include <QCoroSignal>
#include <QPointer>
#include <QProcess>
#include <QProcessEnvironment>
#include <QThread>
#include <QWidget>

#include <cstdlib>

namespace {
// The main window's restart waits up to 10 s for rclone to listen, twice when a flag is dropped.
constexpr std::chrono::seconds kRcloneRestartBound{60};

QString& clientWindowProgram()
{
    static QString program;
    return program;
}

QCoro::Task<> closeRootWindow(Vantyx& window);

// Results are taken into locals before they are tested: the GCC 12 rule (ARCHITECTURE.md).
QCoro::Task<> closeRootWindow(Vantyx& window)
{
    co_await onWindowClose(&window);
}
} // namespace

QWidget* appWindow()
{
    return Vantyx::instance();
}

void showAppWindow(QWidget* window)
{
    if (!window)
        return;
    if (window->isMinimized())
        window->showNormal();
    else
        window->show();
    window->raise();
    window->activateWindow();
}

namespace {
bool& clientJoined()
{
    static bool joined = false;
    return joined;
}

// What a further window's link needs before it first connects.
void prepareClient(CommClient& client)
{
    static bool prepared = false;
    if (prepared)
        return;
    prepared = true;
    client.setExitHandler(&exitApp);
    client.setPeerCheck(&RcPeerCheck::verify);
    // The main window's quit asks every window whether it has jobs running.
    client.setJobsRunningQuery(&jobsAreRunning);
    client.setGiveUpHandler([] {
        showAlertDialog(appWindow(), QStringLiteral("Error"),
                        QStringLiteral("Failed to connect to the main window. Please restart the application."),
                        QStringLiteral("OK"));
    });
    QObject::connect(&client, &CommClient::showWindowRequested, &client, [] { showAppWindow(appWindow()); });
    QObject::connect(&client, &CommClient::rcAccountTold, &client, &EmbeddedRcloneManager::setToldAccount);
    // Which process the main window's rclone is, from the first message on: before this window follows
    // it (startInterWindowLink), nothing of it may go to whoever else takes that port.
    QObject::connect(&client, &CommClient::rcloneStarted, &client, &EmbeddedRcloneManager::expectToldProcess);
}

// The main window's side: the account goes only to a window that has shown the key, and only while an
// embedded rclone runs (nothing else has a password that means anything).
QString rcAccountMessage()
{
    if (EmbeddedRcloneManager::instance().port() <= 0)
        return CommClient::rcAccountMessage({}, {});
    return CommClient::rcAccountMessage(EmbeddedRcloneManager::rcUser(), EmbeddedRcloneManager::rcPassword());
}
} // namespace

QCoro::Task<> joinMainWindow()
{
    if (Global::isMainWindow() || clientJoined())
        co_return;
    clientJoined() = true;
    CommClient& client = CommClient::instance();
    prepareClient(client);
    SignalWait told(kRcAccountWait);
    QObject::connect(&client, &CommClient::rcAccountTold, &told, [w = &told] { w->end(true); });
    const std::optional<QString> key = Global::commClientAuthKey;
    const bool connected = co_await client.connect(key);
    if (!connected) {
        // It retries on its own; meanwhile the settings file's account is all this window has.
        appLogWarning(QStringLiteral("The main window is not reachable yet; the stored rc account is used"));
        co_return;
    }
    if (!told.isEnded())
        co_await qCoro(&told, &SignalWait::ended);
    if (!told.wasEmitted())
        appLogWarning(QStringLiteral("The main window did not tell its rc account in time; the stored one is used"));
}

QCoro::Task<> startInterWindowLink()
{
    Vantyx::setCloseHandler(&closeRootWindow);
    if (Global::isMainWindow()) {
        CommServer& server = CommServer::instance();
        server.setMainWindowVisibleQuery([] {
            const QWidget* w = appWindow();
            return w && w->isVisible();
        });
        QObject::connect(&server, &CommServer::activateAppRequested, &server, [] { showAppWindow(appWindow()); });
        // The further windows hear which process the embedded rclone is, and when it ends.
        EmbeddedRcloneManager& rclone = EmbeddedRcloneManager::instance();
        QObject::connect(&rclone, &EmbeddedRcloneManager::embeddedStarted, &server, [&server](int port, qint64 pid) {
            // A new instance takes a new password: the windows have it before they follow the instance.
            server.broadcastMessage(rcAccountMessage());
            server.broadcastMessage(QStringLiteral("rclone_started:%1:%2").arg(port).arg(pid));
        });
        QObject::connect(&rclone, &EmbeddedRcloneManager::embeddedEnded, &server,
                         [&server](int port) { server.broadcastMessage(QStringLiteral("rclone_ended:%1").arg(port)); });
        QObject::connect(&server, &CommServer::clientAuthenticated, &server, [&server, &rclone](int connection, int) {
            // Over this link only, never on a command line or in the environment: the settings file may
            // not hold the account the running rclone takes.
            server.sendMessageToClient(connection, rcAccountMessage());
            if (const QString told = rclone.toldProcessValue(); !told.isEmpty())
                server.sendMessageToClient(connection, QStringLiteral("rclone_started:") + told);
        });
        QObject::connect(&server, &CommServer::rcloneRestartRequested, &server, [] { restartEmbeddedRclone(); });
        const bool listening = co_await server.start();
        if (listening) {
            if (!CommInstanceFile().write({Global::commPort, Global::commClientAuthKey}))
                appLogError(QStringLiteral("Failed to record the inter-window port for a second start"));
        }
        co_return;
    }
    CommClient& client = CommClient::instance();
    prepareClient(client);
    QObject::connect(&client, &CommClient::rcloneStarted, &client,
                     [](int port, qint64 pid) { EmbeddedRcloneManager::instance().followToldInstance(port, pid); });
    QObject::connect(&client, &CommClient::rcloneEnded, &client, [](int port) {
        if (RcPeerCheck::expectedProcess(port))
            RcPeerCheck::markEnded(port);
    });
    // Joined before the embedded rclone's step: that connection stays (and retries on its own).
    if (clientJoined())
        co_return;
    clientJoined() = true;
    co_await client.connect(Global::commClientAuthKey);
}

void setClientWindowProgram(const QString& program)
{
    clientWindowProgram() = program;
}

QCoro::Task<> createClientWindow()
{
    const int id = Global::nextWindowId++;
    QProcess process;
    process.setProgram(clientWindowProgram().isEmpty() ? QCoreApplication::applicationFilePath()
                                                       : clientWindowProgram());
    // Any user of this machine can read a command line; the key goes in the environment instead.
    QStringList args{QString::fromLatin1(kClientWindowFlag), QString::number(id), QString::number(Global::commPort),
                     QString::fromLatin1(CommClient::kKeyFromEnvironment)};
    // The new window opens beside this one rather than exactly over it, where it would seem not to open.
    if (const QWidget* opener = appWindow(); opener && opener->isVisible())
        args << QString::fromLatin1(kOpenedAtPrefix) + QStringLiteral("%1,%2").arg(opener->x()).arg(opener->y());
    process.setArguments(args);
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QString::fromLatin1(CommClient::kKeyEnvironmentVariable), Global::commClientAuthKey);
    // Its first requests go out before the link is up: it knows from the start which rclone is the program's.
    if (const QString told = EmbeddedRcloneManager::instance().toldProcessValue(); !told.isEmpty())
        environment.insert(QString::fromLatin1(EmbeddedRcloneManager::kToldProcessVariable), told);
    else
        environment.remove(QString::fromLatin1(EmbeddedRcloneManager::kToldProcessVariable));
    process.setProcessEnvironment(environment);
    // Detached, so that a window opened from a further window outlives the window that opened it.
    if (!process.startDetached())
        appLogError(QStringLiteral("Error launching window (%1): %2")
                        .arg(QString::fromLatin1(kClientWindowFlag), process.errorString()));
    co_return;
}

QCoro::Task<bool> restartEmbeddedRclone()
{
    if (Global::isMainWindow()) {
        static bool restarting = false;
        // A second request while one runs (two further windows at once) is answered by the first.
        if (restarting)
            co_return false;
        restarting = true;
        const bool ok = co_await EmbeddedRcloneManager::instance().restart(
            EmbeddedRcloneManager::startSettingsFrom(SettingsStore::instance()));
        restarting = false;
        if (!ok)
            CommServer::instance().broadcastMessage(QStringLiteral("rclone_start_failed"));
        co_return ok;
    }
    // One rclone for the program: the main window starts it, and tells every window which process it is.
    CommClient& client = CommClient::instance();
    if (!client.isConnected()) {
        appLogError(QStringLiteral("Cannot ask the main window to start rclone: not connected to it"));
        co_return false;
    }
    SignalWait wait(kRcloneRestartBound);
    QObject::connect(&client, &CommClient::rcloneStarted, &wait, [w = &wait] { w->end(true); });
    QObject::connect(&client, &CommClient::rcloneStartFailed, &wait, [w = &wait] { w->end(false); });
    client.sendMessage(QStringLiteral("restart_rclone"));
    if (!wait.isEnded())
        co_await qCoro(&wait, &SignalWait::ended);
    co_return wait.wasEmitted();
}

QCoro::Task<> closeWindow()
{
    if (Global::isMainWindow()) {
        QWidget* window = appWindow();
        if (TrayMenu::isAvailable()) {
            setTrayMenu(window);
            if (window)
                window->hide();
        } else {
            // Without a tray a hidden window could never be brought back, and nothing would be left to
            // quit from: closing the main window quits, with the same question about running transfers.
            co_await TrayController::instance().processMainAppQuit();
        }
        co_return;
    }
    CommClient& client = CommClient::instance();
    client.sendMessage(QStringLiteral("child_closing:%1").arg(Global::windowId));
    if (QPointer<Vantyx> window = Vantyx::instance()) {
        window->closeForGood();
        delete window.data();
    }
    client.disconnect();
    exitApp(0);
}

QCoro::Task<bool> isLastWindow()
{
    if (Global::isMainWindow())
        co_return CommServer::instance().getClients().isEmpty();
    try {
        const QString count = co_await CommClient::instance().sendMessageAndReceiveResponse();
        co_return count == QLatin1String("1");
    } catch (const std::exception& e) {
        // The close goes on either way; without an answer this window does not claim to be the last.
        appLogWarning(QStringLiteral("Could not ask the main window for the visible windows: %1")
                          .arg(QString::fromUtf8(e.what())));
        co_return false;
    }
}

void showAllWindow()
{
    CommServer::instance().broadcastMessage(QStringLiteral("show_window"));
    showAppWindow(appWindow());
}

QCoro::Task<> activateCurrentApp()
{
    const auto running = CommInstanceFile().read();
    if (!running) {
        appLogWarning(QStringLiteral("The running instance has not published its inter-window port"));
        co_return;
    }
    Global::commPort = running->port;
    CommClient client(running->port);
    client.setExitHandler(&exitApp);
    client.setPeerCheck(&RcPeerCheck::verify);
    const bool connected = co_await client.connect(std::nullopt);
    if (connected)
        client.sendMessage(QStringLiteral("activate_app:%1").arg(running->key));
    client.disconnect();
}

QCoro::Task<bool> trayNotice(QWidget* context)
{
    SettingsStore& store = SettingsStore::instance();
    if (AppSettings::trayAlreadyWarned.read(store))
        co_return true;
    // Without a tray closing the main window quits, so there is nothing to tell.
    if (Global::isMainWindow() && !TrayMenu::isAvailable())
        co_return true;
    QPointer<QWidget> guard(context);
    const bool last = co_await isLastWindow();
    if (last) {
        const AppLocalizations& l = AppLocalizations::of();
        ConfirmDialogOptions options;
        options.title = l.appRunningInBackgroundTitle();
        options.proceedButtonText = QStringLiteral("OK");
        options.showCloseButton = false;
        options.context = guard;
        co_await showConfirmDialog(l.runInBackgroundNotice(), options);
        AppSettings::trayAlreadyWarned.write(store, true);
    }
    co_return true;
}

QCoro::Task<> closeAppAndKillRclone(bool kill)
{
    if (kill)
        co_await EmbeddedRcloneManager::instance().kill();
    // What was broadcast last ("terminate") must leave before the process ends.
    CommServer::instance().flush();
    CommInstanceFile().remove();
    if (QPointer<Vantyx> window = Vantyx::instance()) {
        window->closeForGood();
        delete window.data();
    }
    exitApp(0);
}

QCoro::Task<> onWindowClose(QWidget* context)
{
    const bool proceed = co_await trayNotice(context);
    if (proceed)
        co_await closeWindow();
}

void endOnTerminationSignals()
{
    if (!TerminationSignal::install()) {
        appLogWarning(QStringLiteral("SIGTERM and SIGHUP cannot be caught; they end this window at once"));
        return;
    }
    QObject::connect(&TerminationSignal::instance(), &TerminationSignal::received, &TerminationSignal::instance(),
                     [](int signalNumber) {
                         appLogInfo(QStringLiteral("Received signal %1").arg(signalNumber));
                         if (Global::isMainWindow())
                             TrayController::instance().quitWithoutAsking();
                         else
                             closeWindow();
                     });
}

void exitApp(int code)
{
    removeTempFolder();
    if (QCoreApplication* app = QCoreApplication::instance(); app && app->thread() == QThread::currentThread()) {
        QCoreApplication::exit(code);
        return;
    }
    std::exit(code);
}
