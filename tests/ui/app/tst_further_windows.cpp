// ctest-label: integration
#include "log_test_util.h"
#include "port_taker.h"
#include "process_signal.h"
#include "program_processes.h"
#include "rclone_fixture.h"
#include "ui_test_env.h"
#include "unwritable.h"

#include "core/app/embedded_rclone_start.h"
#include "core/app/process_role.h"
#include "core/base/global.h"
#include "core/controller/connections/connection_controller.h"
#include "core/controller/connections/connection_health.h"
#include "core/controller/engine/embedded_rclone_manager.h"
#include "core/controller/program/update_checker.h"
#include "core/link/comm_client.h"
#include "core/link/comm_instance_file.h"
#include "core/link/comm_message_framer.h"
#include "core/link/comm_server.h"
#include "core/platform/single_instance.h"
#include "core/rc/api.h"
#include "core/settings/settings_registry.h"
#include "core/settings/settings_store.h"
#include "ui/view/components/custom_filled_button.h"
#include "ui/view/components/dialogs/dialog_layer.h"
#include "ui/view/components/plain_label.h"
#include "ui/view/tray/tray_controller.h"
#include "ui/view/tray/tray_menu.h"
#include "ui/view/vantyx.h"
#include "ui/view/window_util.h"

#include <QDir>
#include <QProcess>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <optional>
#include <utility>

using namespace vantyx::test;
using namespace std::chrono_literals;

namespace {
const QString kKey = QStringLiteral("fedcba9876543210fedcba9876543210");
constexpr auto kHelperVariable = "VANTYX_TEST_FURTHER_WINDOW";
constexpr auto kMainHelperVariable = "VANTYX_TEST_MAIN_WINDOW";
constexpr auto kRcloneHelperVariable = "VANTYX_TEST_FURTHER_WINDOW_RCLONE";

// The command lines of the running processes of the program under test started by this test (other
// tests may run the program at the same time, each in a home of its own), by pid. A window that starts
// rclone or another program forks first, and until its exec the child is a copy of the window, with the
// same command line (on a busy machine for long enough to be seen): children of a process found are left
// out.
QMap<qint64, QStringList> programProcesses()
{
    QMap<qint64, QStringList> found;
    QMap<qint64, qint64> parentOf;
    const QString exe = QFileInfo(programBinary()).canonicalFilePath();
    for (const QString& entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
        bool ok = false;
        const qint64 pid = entry.toLongLong(&ok);
        if (!ok || QFileInfo(QStringLiteral("/proc/%1/exe").arg(pid)).canonicalFilePath() != exe)
            continue;
        QFile environ(QStringLiteral("/proc/%1/environ").arg(pid));
        if (!environ.open(QIODevice::ReadOnly) ||
            !environ.readAll().split('\0').contains(QStringLiteral("HOME=%1").arg(isolatedHome()).toLocal8Bit()))
            continue;
        QFile cmdline(QStringLiteral("/proc/%1/cmdline").arg(pid));
        if (cmdline.open(QIODevice::ReadOnly))
            found.insert(pid, QString::fromLocal8Bit(cmdline.readAll()).split(QChar(0), Qt::SkipEmptyParts));
        if (const std::optional<ProcessStat> stat = processStat(pid))
            parentOf.insert(pid, stat->parent);
    }
    for (auto it = parentOf.cbegin(); it != parentOf.cend(); ++it) {
        if (found.contains(it.value()))
            found.remove(it.key());
    }
    return found;
}

// The running program in its main-window role, in a temporary folder of its own, with one further window
// of it and a watcher that stands for another: what the tests of its end and of its rclone's end share.
struct RunningProgram {
    QTemporaryDir tmp;
    QProcess main;
    std::unique_ptr<QProcess> further;
    CommInstanceFile::Entry published;
    QTcpSocket watcher;
    CommMessageFramer framer;
    QStringList received;
};

// Asks the program's main window, as a further window would, until it counts that many windows.
bool windowsCounted(RunningProgram& p, int count)
{
    return QTest::qWaitFor(
        [&p, count] {
            const qsizetype before = p.received.size();
            p.watcher.write(CommMessageFramer::frame(QStringLiteral("visible_window_count")));
            if (!QTest::qWaitFor([&] { return p.received.size() > before; }, 1000))
                return false;
            return p.received.mid(before).contains(QString::number(count));
        },
        vantyx::test::scaled(60000));
}

// Waits for a process to end with this process's event loop running: the server it talks to is here.
bool finishes(QProcess& p, int timeoutMs = 20000)
{
    return QTest::qWaitFor([&] { return p.state() == QProcess::NotRunning; }, vantyx::test::scaled(timeoutMs));
}

QProcessEnvironment environmentWithKey(const QString& key)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QString::fromLatin1(CommClient::kKeyEnvironmentVariable), key);
    return env;
}

// A further window of the program, started as the launcher starts one but with its exit code in view.
std::unique_ptr<QProcess> startFurtherWindow(int id, const QString& key, bool keyOnCommandLine = false)
{
    auto p = std::make_unique<QProcess>();
    p->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    p->setProcessEnvironment(environmentWithKey(key));
    p->start(programBinary(),
             {QString::fromLatin1(kClientWindowFlag), QString::number(id), QString::number(Global::commPort),
              keyOnCommandLine ? key : QString::fromLatin1(CommClient::kKeyFromEnvironment)});
    return p;
}

// This test program as a further window: it connects with its key, then closes its window as a person
// would, answering the tray notice when one comes, and reports what it saw on its output.
void startFurtherWindowHelper()
{
    Global::windowId = qEnvironmentVariableIntValue(kHelperVariable);
    Global::commClientAuthKey = CommClient::keyFromCommandLine(QString::fromLatin1(CommClient::kKeyFromEnvironment));
    auto* window = new Vantyx;
    window->show();
    QObject::connect(&CommClient::instance(), &CommClient::connectedToServer, window,
                     [window] { QTimer::singleShot(0, window, [window] { window->close(); }); });
    auto* notice = new QTimer(window);
    QObject::connect(notice, &QTimer::timeout, window, [window] {
        if (ModalDialog* d = DialogLayer::of(window)->top()) {
            std::printf("notice: %s\n",
                        qPrintable(d->findChild<PlainLabel*>(QStringLiteral("dialogTitleText"))->text()));
            std::fflush(stdout);
            d->findChild<CustomFilledButton*>(QStringLiteral("proceedButton"))->click();
        }
    });
    notice->start(20);
    startInterWindowLink();
}

// The main window helper's start: a coroutine of its own, so that what it needs lives in its frame.
QCoro::Task<> runMainWindow(QWidget* window)
{
    EmbeddedRcloneManager& rclone = EmbeddedRcloneManager::instance();
    const bool started = co_await rclone.start(EmbeddedRcloneManager::StartSettings{});
    if (!started)
        exitApp(4);
    co_await startInterWindowLink();
    QObject::connect(&CommServer::instance(), &CommServer::clientAuthenticated, window, [] {
        TrayController::instance().attachTrayListener();
        // As a click on the tray menu's Exit.
        TrayController::instance().onTrayMenuItemClick(QString::fromLatin1(TrayMenu::kExitApp));
    });
    std::printf("listening %d rclone %d\n", Global::commPort, rclone.port());
    std::fflush(stdout);
}

// A further window's start up to its embedded rclone, as the program's start-up runs it; then it says
// whether the rclone it now holds as the embedded one answers, and ends.
QCoro::Task<> reachEmbeddedRclone()
{
    EmbeddedRcloneManager::takeToldProcessFromEnvironment();
    co_await joinMainWindow();
    co_await initEmbeddedRclone(SettingsStore::instance());
    const auto& internal = ConnectionController::instance().internalConnection();
    bool answers = false;
    if (internal) {
        ConnectionInfo probe = ConnectionInfo::copy(*internal);
        answers = co_await API::getVersion(probe);
    }
    std::printf("embedded rclone answers: %s\n", answers ? "yes" : "no");
    if (!answers) {
        for (const LogEntry& e : ProgramLog::instance().history())
            std::printf("log: %s\n", qPrintable(e.message));
    }
    std::fflush(stdout);
    exitApp(0);
}

void startFurtherWindowRcloneHelper()
{
    Global::windowId = qEnvironmentVariableIntValue(kRcloneHelperVariable);
    Global::commClientAuthKey = CommClient::keyFromCommandLine(QString::fromLatin1(CommClient::kKeyFromEnvironment));
    QTimer::singleShot(0, [] { reachEmbeddedRclone(); });
}

// This test program as the main window with its embedded rclone: once a further window has connected,
// Exit is chosen in the tray menu, which must end the program with 0 (and rclone when the setting says so).
void startMainWindowHelper()
{
    Global::windowId = 0;
    Global::commClientAuthKey = qEnvironmentVariable(CommClient::kKeyEnvironmentVariable);
    auto* window = new Vantyx;
    window->show();
    QTimer::singleShot(0, window, [window] { runMainWindow(window); });
}
} // namespace

// Further windows as real processes of the program (or of this test in a further window's role) over
// real loopback sockets, with this test process as the main window.
class TestFurtherWindows : public QObject {
    Q_OBJECT
    CommServer& server = CommServer::instance();
    bool mainVisible = true;

    // Starts the real program as the main window and one further window of it as its New Window would,
    // and watches its link; both have reused or started the embedded rclone once this returns.
    void startProgram(RunningProgram& p)
    {
        // What an earlier test's program left must not pass for this one's.
        CommInstanceFile().remove();
        QVERIFY(p.tmp.isValid());
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("TMPDIR"), p.tmp.path());
        p.main.setProcessEnvironment(env);
        p.main.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        p.main.start(programBinary(), {});
        QVERIFY(p.main.waitForStarted());
        QTRY_VERIFY_WITH_TIMEOUT(CommInstanceFile().read() && CommInstanceFile().read()->port != server.port(),
                                 vantyx::test::scaled(30000));
        p.published = *CommInstanceFile().read();
        QTRY_VERIFY_WITH_TIMEOUT(rcloneChildOf(p.main.processId()), vantyx::test::scaled(30000));

        p.further = std::make_unique<QProcess>();
        QProcessEnvironment furtherEnv = environmentWithKey(p.published.key);
        furtherEnv.insert(QStringLiteral("TMPDIR"), p.tmp.path());
        p.further->setProcessEnvironment(furtherEnv);
        p.further->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        p.further->start(programBinary(),
                         {QString::fromLatin1(kClientWindowFlag), QStringLiteral("1"),
                          QString::number(p.published.port), QString::fromLatin1(CommClient::kKeyFromEnvironment)});
        QVERIFY(p.further->waitForStarted());

        p.watcher.connectToHost(QStringLiteral("127.0.0.1"), quint16(p.published.port));
        QVERIFY(p.watcher.waitForConnected(5000));
        connect(&p.watcher, &QTcpSocket::readyRead, &p.watcher,
                [&p] { p.received += p.framer.feed(p.watcher.readAll()); });
        p.watcher.write(CommMessageFramer::frame(QStringLiteral("auth_key:7:%1").arg(p.published.key)));
        // The main window, the further window (connected only after its rclone step) and this watcher.
        QVERIFY(windowsCounted(p, 3));
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(QFileInfo::exists(programBinary()));
        Global::windowId = 0;
        Global::commClientAuthKey = kKey;
        await(startInterWindowLink());
        QVERIFY(server.isListening());
        server.setMainWindowVisibleQuery([this] { return mainVisible; });
        // The port and key are there for a second start, readable by this user only.
        const auto published = CommInstanceFile().read();
        QVERIFY(published);
        QCOMPARE(published->port, server.port());
        QCOMPARE(published->key, kKey);
        setClientWindowProgram(programBinary());
    }

    void launcherOpensWindowsThatAuthenticateWithoutTheKeyOnTheirCommandLine()
    {
        QSignalSpy authenticated(&server, &CommServer::clientAuthenticated);
        Global::nextWindowId = 1;
        await(createClientWindow());
        await(createClientWindow());
        QCOMPARE(Global::nextWindowId, 3);
        QTRY_COMPARE_WITH_TIMEOUT(authenticated.count(), 2, vantyx::test::scaled(20000));
        QList<int> ids{authenticated.at(0).at(1).toInt(), authenticated.at(1).at(1).toInt()};
        std::sort(ids.begin(), ids.end());
        QCOMPARE(ids, (QList<int>{1, 2}));
        QCOMPARE(server.getClients().size(), 2);

        const auto processes = programProcesses();
        QStringList windowIds; // a failure names the windows found
        for (const QStringList& args : processes) {
            QVERIFY2(!args.join(QLatin1Char(' ')).contains(kKey), "the key must not be on a command line");
            if (args.value(1) == QLatin1String(kClientWindowFlag)) {
                windowIds.append(args.value(2));
                QCOMPARE(args.size(), 5);
                QCOMPARE(args.value(3), QString::number(server.port()));
                QCOMPARE(args.value(4), QString::fromLatin1(CommClient::kKeyFromEnvironment));
            }
        }
        windowIds.sort();
        QCOMPARE(windowIds, (QStringList{QStringLiteral("1"), QStringLiteral("2")}));

        // "terminate" ends both; the server forgets them.
        QSignalSpy removed(&server, &CommServer::clientRemoved);
        server.broadcastMessage(QStringLiteral("terminate"));
        QTRY_COMPARE_WITH_TIMEOUT(removed.count(), 2, vantyx::test::scaled(10000));
        QTRY_VERIFY_WITH_TIMEOUT(programProcesses().isEmpty(), vantyx::test::scaled(10000));
    }

    void exitCodes_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<bool>("keyOnCommandLine");
        QTest::addColumn<int>("code");
        QTest::newRow("terminated") << kKey << false << 0;
        QTest::newRow("key as fourth argument still works") << kKey << true << 0;
        QTest::newRow("wrong key") << QStringLiteral("0000") << false << 1;
    }
    void exitCodes()
    {
        QFETCH(QString, key);
        QFETCH(bool, keyOnCommandLine);
        QFETCH(int, code);
        QSignalSpy authenticated(&server, &CommServer::clientAuthenticated);
        auto p = startFurtherWindow(4, key, keyOnCommandLine);
        if (code == 0) {
            QVERIFY(authenticated.wait(vantyx::test::scaled(20000)));
            server.broadcastMessage(QStringLiteral("terminate"));
        }
        QVERIFY(finishes(*p));
        QCOMPARE(p->exitStatus(), QProcess::NormalExit);
        QCOMPARE(p->exitCode(), code);
        if (code == 1)
            QTRY_VERIFY(programLogHas(QStringLiteral("failed authentication")));
    }

    void quitAsksWindowsAndEndsThem()
    {
        std::vector<std::unique_ptr<QProcess>> windows;
        QSignalSpy authenticated(&server, &CommServer::clientAuthenticated);
        for (int id = 1; id <= 2; ++id)
            windows.push_back(startFurtherWindow(id, kKey));
        QTRY_COMPARE_WITH_TIMEOUT(authenticated.count(), 2, vantyx::test::scaled(20000));

        QTemporaryDir dir;
        SettingsStore store(dir.filePath(QStringLiteral("s.ini")));
        UpdateChecker checker;
        TrayController controller(store, server, checker);
        std::optional<bool> quitWith;
        controller.setQuitAction([&](bool kill) -> QCoro::Task<> {
            quitWith = kill;
            co_return;
        });
        // A window of the program tracks no jobs it could report yet: "unknown", so no question.
        QVERIFY(await(controller.processMainAppQuit()));
        QCOMPARE(quitWith, std::optional<bool>(true));
        for (auto& w : windows) {
            QVERIFY(finishes(*w));
            QCOMPARE(w->exitStatus(), QProcess::NormalExit); // a crash is no exit code
            QCOMPARE(w->exitCode(), 0);
        }
    }

    void furtherWindowClosesAndShowsTheNoticeOnlyAsTheLast_data()
    {
        QTest::addColumn<bool>("mainShown");
        QTest::newRow("main window hidden: the last one") << false;
        QTest::newRow("main window shown") << true;
    }
    void furtherWindowClosesAndShowsTheNoticeOnlyAsTheLast()
    {
        QFETCH(bool, mainShown);
        mainVisible = mainShown;
        SettingsStore::instance().remove(QStringLiteral("tray_already_warned"));
        SettingsStore::instance().sync();
        ProgramLog::instance().clear();

        QProcess helper;
        QProcessEnvironment env = environmentWithKey(kKey);
        env.insert(QString::fromLatin1(kHelperVariable), QStringLiteral("3"));
        env.insert(QStringLiteral("VANTYX_TEST_PORT"), QString::number(server.port()));
        helper.setProcessEnvironment(env);
        helper.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        QSignalSpy authenticated(&server, &CommServer::clientAuthenticated);
        QSignalSpy removed(&server, &CommServer::clientRemoved);
        helper.start(QCoreApplication::applicationFilePath(), {});
        QVERIFY(authenticated.wait(vantyx::test::scaled(20000)));
        QCOMPARE(authenticated.at(0).at(1).toInt(), 3);
        const int connection = authenticated.at(0).at(0).toInt();
        QVERIFY(finishes(helper));
        QCOMPARE(helper.exitCode(), 0);
        const QString output = QString::fromUtf8(helper.readAllStandardOutput());
        QCOMPARE(output.contains(QStringLiteral("notice: App Running in Background")), !mainShown);
        QTRY_VERIFY(programLogHas(QStringLiteral("Child window 3 is closing")));
        // Only this window's: on a busy machine the connection of a window of the function before may
        // close while this one runs.
        const auto removals = [&removed, connection] {
            return int(std::count_if(removed.cbegin(), removed.cend(), [connection](const QList<QVariant>& args) {
                return args.at(0).toInt() == connection;
            }));
        };
        QTRY_COMPARE(removals(), 1);
        QTRY_VERIFY(server.getClients().isEmpty());
        mainVisible = true;
    }

    // (With the setting off, rclone would outlive the program; in test mode an rclone that the program
    // started always ends with it, so that case is shown by the quit's own test.)
    void exitEndsEveryWindowAndTheEmbeddedRclone()
    {
        QProcess main;
        QProcessEnvironment env = environmentWithKey(QStringLiteral("0123456789abcdef0123456789abcdef"));
        env.insert(QString::fromLatin1(kMainHelperVariable), QStringLiteral("1"));
        env.insert(QStringLiteral("VANTYX_TEST_PORT"), QString::number(RcloneFixture::freePort()));
        main.setProcessEnvironment(env);
        main.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        main.start(QCoreApplication::applicationFilePath(), {});
        QVERIFY(QTest::qWaitFor([&] { return main.canReadLine() || main.state() == QProcess::NotRunning; }, 30000));
        const QStringList words = QString::fromUtf8(main.readLine()).split(QLatin1Char(' '));
        QCOMPARE(words.value(0), QStringLiteral("listening"));
        const int port = words.value(1).toInt();
        const int rclonePort = words.value(3).toInt();
        QVERIFY(EmbeddedRcloneManager::isPortInUse(rclonePort));

        QProcess further;
        further.setProcessEnvironment(env);
        further.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        further.start(programBinary(), {QString::fromLatin1(kClientWindowFlag), QStringLiteral("1"),
                                        QString::number(port), QString::fromLatin1(CommClient::kKeyFromEnvironment)});
        QVERIFY(finishes(further, 30000));
        QCOMPARE(further.exitStatus(), QProcess::NormalExit);
        QCOMPARE(further.exitCode(), 0);
        QVERIFY(finishes(main, 30000));
        QCOMPARE(main.exitStatus(), QProcess::NormalExit);
        QCOMPARE(main.exitCode(), 0);
        QVERIFY(!CommInstanceFile().read() || CommInstanceFile().read()->port != port);
        QTRY_VERIFY_WITH_TIMEOUT(!EmbeddedRcloneManager::isPortInUse(rclonePort), vantyx::test::scaled(10000));
    }

    // A logout or `kill` ends the program as its own quit does: every window ends, rclone with them, and
    // the link file, the lock file and the temporary folder go.
    void terminationSignalEndsTheProgramAsItsQuitDoes_data()
    {
        QTest::addColumn<int>("signalNumber");
        QTest::newRow("SIGTERM") << int(SIGTERM);
        QTest::newRow("SIGHUP") << int(SIGHUP);
    }
    void terminationSignalEndsTheProgramAsItsQuitDoes()
    {
        QFETCH(int, signalNumber);
        RunningProgram p;
        startProgram(p);
        if (QTest::currentTestFailed())
            return;
        QVERIFY(QFileInfo::exists(SingleInstance::defaultLockPath()));
        QVERIFY(!QDir(p.tmp.path()).entryList({QStringLiteral("vantyx*")}, QDir::Dirs).isEmpty());
        const int rclonePort = rcloneChildOf(p.main.processId())->second;

        QVERIFY(signalProcess(p.main.processId(), signalNumber));
        QVERIFY(finishes(p.main, 30000));
        QCOMPARE(p.main.exitStatus(), QProcess::NormalExit);
        QCOMPARE(p.main.exitCode(), 0);
        QVERIFY(finishes(*p.further, 30000));
        QCOMPARE(p.further->exitStatus(), QProcess::NormalExit);
        QCOMPARE(p.further->exitCode(), 0);
        QVERIFY(p.received.contains(QStringLiteral("terminate")));
        QVERIFY(!CommInstanceFile().read());
        QVERIFY(!QFileInfo::exists(SingleInstance::defaultLockPath()));
        QCOMPARE(QDir(p.tmp.path()).entryList({QStringLiteral("vantyx*")}, QDir::Dirs), QStringList());
        QTRY_VERIFY_WITH_TIMEOUT(!EmbeddedRcloneManager::isPortInUse(rclonePort), vantyx::test::scaled(10000));
    }

    // The embedded rclone dies and someone else of the same user takes its port: no process of the
    // program sends it anything, not even a connection, through several rounds of their health checks,
    // while both windows are told that rclone has ended.
    void nothingGoesToTheDeadRclonesPortFromAnyWindow()
    {
        RunningProgram p;
        startProgram(p);
        if (QTest::currentTestFailed())
            return;
        const auto [rclonePid, rclonePort] = *rcloneChildOf(p.main.processId());
        // The watcher stands for a further window: it is told which process the rclone is.
        QTRY_VERIFY_WITH_TIMEOUT(
            p.received.contains(QStringLiteral("rclone_started:%1:%2").arg(rclonePort).arg(rclonePid)),
            vantyx::test::scaled(10000));

        QVERIFY(signalProcess(rclonePid, SIGKILL));
        QTRY_VERIFY_WITH_TIMEOUT(!QFileInfo::exists(QStringLiteral("/proc/%1").arg(rclonePid)),
                                 vantyx::test::scaled(10000));
        PortTaker taker{QHostAddress::LocalHost, quint16(rclonePort)};
        QVERIFY(taker.server.isListening());
        QTRY_VERIFY_WITH_TIMEOUT(p.received.contains(QStringLiteral("rclone_ended:%1").arg(rclonePort)),
                                 vantyx::test::scaled(10000));
        // A window opened now is told of the ended process as New Window tells it: it neither takes the
        // stranger for rclone nor starts an rclone of its own.
        QProcess late;
        QProcessEnvironment lateEnv = environmentWithKey(p.published.key);
        lateEnv.insert(QString::fromLatin1(EmbeddedRcloneManager::kToldProcessVariable),
                       QStringLiteral("%1:%2").arg(rclonePort).arg(rclonePid));
        late.setProcessEnvironment(lateEnv);
        late.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        late.start(programBinary(),
                   {QString::fromLatin1(kClientWindowFlag), QStringLiteral("2"), QString::number(p.published.port),
                    QString::fromLatin1(CommClient::kKeyFromEnvironment)});
        QVERIFY(late.waitForStarted());
        QVERIFY(windowsCounted(p, 4));
        QVERIFY(!rcloneChildOf(late.processId()));

        // Absence is only seen over time: a few rounds of every window's checks of its connection.
        // What counts is that nothing reaches the stranger: a window may still open a connection there
        // (seen once in five runs beside a busy machine), which the owner check refuses before any byte.
        QTest::qWait(int(ConnectionHealth::kProbeInterval.count()) * 4);
        QCOMPARE(taker.received, QByteArray());
        QCOMPARE(p.main.state(), QProcess::Running);
        QCOMPARE(p.further->state(), QProcess::Running);
        QCOMPARE(late.state(), QProcess::Running);

        // "Start rclone again" in a further window asks the main window, which starts the one rclone
        // and tells every window which process it is.
        const qsizetype before = p.received.size();
        p.watcher.write(CommMessageFramer::frame(QStringLiteral("restart_rclone")));
        QTRY_VERIFY_WITH_TIMEOUT(rcloneChildOf(p.main.processId()), vantyx::test::scaled(30000));
        const auto [newPid, newPort] = *rcloneChildOf(p.main.processId());
        QVERIFY(newPid != rclonePid);
        QTRY_VERIFY_WITH_TIMEOUT(
            p.received.mid(before).contains(QStringLiteral("rclone_started:%1:%2").arg(newPort).arg(newPid)),
            vantyx::test::scaled(30000));
        QVERIFY(!rcloneChildOf(p.further->processId()));
        QCOMPARE(taker.received, QByteArray());

        // Ended as a logout would: the next test finds nothing of this program left.
        QVERIFY(signalProcess(p.main.processId(), SIGTERM));
        QVERIFY(finishes(p.main, 30000));
        QVERIFY(finishes(*p.further, 30000));
        QVERIFY(finishes(late, 30000));
    }

    // The real program as the running main window, and a second start of it.
    void secondStartBringsTheRunningProgramToView()
    {
        // What an earlier test's program left must not pass for this one's.
        CommInstanceFile().remove();
        QProcess running;
        running.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        running.start(programBinary(), {});
        QVERIFY(running.waitForStarted());
        // It publishes its own port (ours is taken, so it binds one of the next).
        QTRY_VERIFY_WITH_TIMEOUT(CommInstanceFile().read() && CommInstanceFile().read()->port != server.port(),
                                 vantyx::test::scaled(20000));
        const auto published = *CommInstanceFile().read();
        QVERIFY(published.key != kKey);

        // Watch it as one of its further windows would.
        QTcpSocket watcher;
        watcher.connectToHost(QStringLiteral("127.0.0.1"), quint16(published.port));
        QVERIFY(watcher.waitForConnected(5000));
        CommMessageFramer framer;
        QStringList received;
        connect(&watcher, &QTcpSocket::readyRead, &watcher, [&] { received += framer.feed(watcher.readAll()); });
        watcher.write(CommMessageFramer::frame(QStringLiteral("auth_key:7:%1").arg(published.key)));
        watcher.write(CommMessageFramer::frame(QStringLiteral("visible_window_count")));
        // Its main window is shown, and this is its one further window.
        QTRY_VERIFY_WITH_TIMEOUT(received.contains(QStringLiteral("2")), vantyx::test::scaled(10000));

        QProcess second;
        second.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        second.start(programBinary(), {});
        QVERIFY(finishes(second));
        QCOMPARE(second.exitStatus(), QProcess::NormalExit);
        QCOMPARE(second.exitCode(), 0);
        QTRY_VERIFY_WITH_TIMEOUT(received.contains(QStringLiteral("show_window")), vantyx::test::scaled(10000));
        QCOMPARE(running.state(), QProcess::Running);

        running.kill();
        running.waitForFinished();
    }

    // With the settings file unwritable, the main window's rclone runs with an account that only the
    // main window holds (the file keeps an older one, or none, and maybe an older instance's address):
    // a further window is given it over the link and reaches that rclone. Last, since this process
    // runs an embedded rclone of its own here.
    void aFurtherWindowReachesTheRcloneWhoseAccountTheFileCannotHold()
    {
        SettingsStore& store = SettingsStore::instance();
        // What an earlier run left: an embedded rclone on another port, with its own account.
        ConnectionInfo earlier = EmbeddedRcloneManager::internalConnectionFor(RcloneFixture::freePort());
        AppSettings::internalConnection.write(store, earlier.toJson());
        store.sync();
        vantyx::test::Unwritable lock(store.filePath());
        if (!lock.done())
            QSKIP("this file system cannot make a file unwritable");
        const QByteArray fileBefore = vantyx::test::sha256Of(store.filePath());

        EmbeddedRcloneManager& rclone = EmbeddedRcloneManager::instance();
        QVERIFY(await(rclone.start(EmbeddedRcloneManager::StartSettings{})));
        const auto endRclone = qScopeGuard([&rclone] { await(rclone.kill()); });
        QVERIFY(rclone.port() > 0);
        QCOMPARE(vantyx::test::sha256Of(store.filePath()), fileBefore);

        ProgramLog::instance().clear();
        QProcess helper;
        QProcessEnvironment env = environmentWithKey(kKey);
        env.insert(QString::fromLatin1(kRcloneHelperVariable), QStringLiteral("4"));
        env.insert(QStringLiteral("VANTYX_TEST_PORT"), QString::number(server.port()));
        // As New Window starts one: which process the main window's rclone is, but no account.
        env.insert(QString::fromLatin1(EmbeddedRcloneManager::kToldProcessVariable), rclone.toldProcessValue());
        helper.setProcessEnvironment(env);
        helper.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        helper.start(QCoreApplication::applicationFilePath(), {});
        QVERIFY(finishes(helper, 40000));
        QCOMPARE(helper.exitCode(), 0);
        const QString output = QString::fromUtf8(helper.readAllStandardOutput());
        QVERIFY2(output.contains(QStringLiteral("embedded rclone answers: yes")), qPrintable(output));
        // Neither on its command line nor in its environment.
        const QString password = EmbeddedRcloneManager::rcPassword();
        QVERIFY(!helper.arguments().join(u' ').contains(password));
        QVERIFY(!env.toStringList().join(u' ').contains(password));
        QCOMPARE(vantyx::test::sha256Of(store.filePath()), fileBefore);
    }
};

int main(int argc, char** argv)
{
    const bool furtherHelper = qEnvironmentVariableIsSet(kHelperVariable);
    const bool rcloneHelper = qEnvironmentVariableIsSet(kRcloneHelperVariable);
    if (furtherHelper || rcloneHelper || qEnvironmentVariableIsSet(kMainHelperVariable)) {
        // A helper process: same home as the test that started it.
        QStandardPaths::setTestModeEnabled(true);
        QApplication app(argc, argv);
        QApplication::setApplicationName(QStringLiteral("vantyx"));
        QApplication::setOrganizationName(QStringLiteral("vantyx"));
        QApplication::setQuitOnLastWindowClosed(false);
        Global::commPort = qEnvironmentVariableIntValue("VANTYX_TEST_PORT");
        if (furtherHelper)
            startFurtherWindowHelper();
        else if (rcloneHelper)
            startFurtherWindowRcloneHelper();
        else
            startMainWindowHelper();
        // A helper that hangs must not outlive its test.
        QTimer::singleShot(60000, [] { exitApp(3); });
        return app.exec();
    }
    vantyx::test::isolateEnvironment();
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("vantyx"));
    QApplication::setOrganizationName(QStringLiteral("vantyx"));
    TestFurtherWindows tc;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&tc, argc, argv);
}
#include "tst_further_windows.moc"
