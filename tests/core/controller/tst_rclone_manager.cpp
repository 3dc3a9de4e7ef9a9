// ctest-label: integration
#include "rclone_fixture.h"
#include "test_env.h"

#include "controller/api.h"
#include "controller/connection_controller.h"
#include "controller/rclone_manager.h"
#include "controller/settings_controller.h"
#include "util/dprint.h"
#include "util/settings_store.h"

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using namespace std::chrono_literals;
using vantyx::test::await;
using vantyx::test::RcloneFixture;
using Settings = EmbeddedRcloneManager::StartSettings;

namespace {

bool logHas(const QString& text)
{
    for (const LogEntry& e : ProgramLog::instance().history()) {
        if (e.message.contains(text))
            return true;
    }
    return false;
}

bool logHasAnywhere(const QString& secret)
{
    for (const LogEntry& e : ProgramLog::instance().history()) {
        if (e.message.contains(secret))
            return true;
    }
    return false;
}

QByteArray cmdline(qint64 pid)
{
    QFile f(QStringLiteral("/proc/%1/cmdline").arg(pid));
    f.open(QIODevice::ReadOnly);
    return f.readAll();
}

Settings realRclone(const QString& flags = {})
{
    Settings s;
    s.globalFlags = flags;
    s.rclonePath = RcloneFixture::rcloneExecutable();
    return s;
}

// Holds a loopback port busy; fine when someone else holds it already.
std::unique_ptr<QTcpServer> hold(int port)
{
    auto server = std::make_unique<QTcpServer>();
    server->listen(QHostAddress::LocalHost, static_cast<quint16>(port));
    return server;
}

bool answersUs(int port)
{
    ConnectionInfo c = EmbeddedRcloneManager::internalConnectionFor(port);
    return await(API::getVersion(c));
}

} // namespace

class TestRcloneManager : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init() { ProgramLog::instance().clear(); }

    void commandLine_data()
    {
        QTest::addColumn<QString>("config");
        QTest::addColumn<bool>("logEnabled");
        QTest::addColumn<QString>("logFile");
        QTest::addColumn<QString>("logLevel");
        QTest::addColumn<QString>("flags");
        QTest::addColumn<QStringList>("tail");   // what follows "rcd --rc-addr=127.0.0.1:5600"
        QTest::newRow("nothing") << "" << false << "" << "" << "" << QStringList{};
        QTest::newRow("blank flags and config") << "  " << false << "" << "" << "   " << QStringList{};
        QTest::newRow("config untrimmed") << " /c/rclone.conf" << false << "" << "" << "" << QStringList{"--config= /c/rclone.conf"};
        QTest::newRow("logging off ignores log values") << "" << false << "/l/r.log" << "INFO" << "" << QStringList{};
        QTest::newRow("logging with empty level") << "" << true << "/l/r.log" << "" << ""
                                                  << QStringList{"--log-file=/l/r.log"};
        QTest::newRow("logging") << "" << true << "/l/r.log" << "DEBUG" << ""
                                 << QStringList{"--log-level=DEBUG", "--log-file=/l/r.log"};
        QTest::newRow("flags split at ;") << "" << false << "" << "" << "--fast-list;--transfers=8; --x"
                                          << QStringList{"--fast-list", "--transfers=8", " --x"};
    }
    void commandLine()
    {
        QFETCH(QString, config);
        QFETCH(bool, logEnabled);
        QFETCH(QString, logFile);
        QFETCH(QString, logLevel);
        QFETCH(QString, flags);
        QFETCH(QStringList, tail);
        const Settings s{config, flags, logEnabled, logFile, logLevel, {}};
        const QStringList args = EmbeddedRcloneManager::buildArguments(5600, s);
        QCOMPARE(args, QStringList({"rcd", "--rc-addr=127.0.0.1:5600"}) + tail);
    }

    void secretsAreHiddenInLoggedArguments_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QStringList>("logged");
        QTest::newRow("plain") << QStringList{"--fast-list", "--transfers=4"} << QStringList{"--fast-list", "--transfers=4"};
        QTest::newRow("with =") << QStringList{"--s3-secret-access-key=abc", "--webdav-pass=p", "--drive-token={x}"}
                                << QStringList{"--s3-secret-access-key=***", "--webdav-pass=***", "--drive-token=***"};
        QTest::newRow("value as next piece") << QStringList{"--sftp-key-file", "/k", "--fast-list"}
                                             << QStringList{"--sftp-key-file", "***", "--fast-list"};
        QTest::newRow("value after a blank") << QStringList{"--ftp-pass secret"} << QStringList{"--ftp-pass ***"};
    }
    void secretsAreHiddenInLoggedArguments()
    {
        QFETCH(QStringList, args);
        QFETCH(QStringList, logged);
        QCOMPARE(EmbeddedRcloneManager::redactArguments(args), logged);
    }

    void rcPasswordIsMadeOnce()
    {
        SettingsStore& store = SettingsController::instance().store();
        store.remove(QString::fromLatin1(SettingsKeys::rcloneRcPassword));
        const QString made = EmbeddedRcloneManager::rcPassword();
        QCOMPARE(made.size(), 32);
        QVERIFY(made != QStringLiteral("quorp"));
        QCOMPARE(EmbeddedRcloneManager::rcPassword(), made);
        QCOMPARE(EmbeddedRcloneManager::rcUser(), QStringLiteral("quorp"));
        store.remove(QString::fromLatin1(SettingsKeys::rcloneRcPassword));
        QVERIFY(EmbeddedRcloneManager::rcPassword() != made);
    }

    // The default flag is unknown to rclone 1.60: its start fails at once and the retry drops it.
    void startsOnTheFirstFreePort()
    {
        auto a = hold(5582);
        auto b = hold(5583);
        const int expected = EmbeddedRcloneManager::getAvailablePort(5584);
        QTemporaryDir logs;
        Settings s = realRclone(EmbeddedRcloneManager::kDirectoryMarkersFlag);
        s.logEnabled = true;
        s.logFilePath = logs.path() + QStringLiteral("/rclone.log");
        s.logLevel = QStringLiteral("INFO");

        EmbeddedRcloneManager m;
        QElapsedTimer clock;
        clock.start();
        QVERIFY(await(m.start(s)));
        const int port = m.port();
        // 5584 on a quiet machine; higher only when another program took it meanwhile.
        QVERIFY2(port >= expected, qPrintable(QString::number(port)));
        QVERIFY(clock.elapsed() < 6000);   // no ten-second wait for an rclone that had already gone
        QVERIFY(m.process());
        QVERIFY(logHas(QStringLiteral("Retrying without --s3-directory-markers")));
        QVERIFY(answersUs(port));
        QTRY_VERIFY(QFileInfo::exists(s.logFilePath));
        QVERIFY(!SettingsController::instance().value().localRcloneConfigLocation.isEmpty());
        QCOMPARE(SettingsController::instance().value().localRcloneLocation, s.rclonePath);

        const QByteArray line = cmdline(m.process()->processId());
        QVERIFY(line.contains("--rc-addr=127.0.0.1:" + QByteArray::number(port)));
        QVERIFY(!line.contains(EmbeddedRcloneManager::rcPassword().toUtf8()));
        QVERIFY(!line.contains("--rc-pass") && !line.contains("--s3-directory-markers"));
        QVERIFY(!logHasAnywhere(EmbeddedRcloneManager::rcPassword()));

        QPointer<QProcess> process = m.process();
        await(m.kill());
        QCOMPARE(m.port(), -1);
        QTRY_VERIFY(!process);
        QVERIFY(!EmbeddedRcloneManager::isPortInUse(port));
        await(m.kill());   // nothing left to end
    }

    void aFlagRcloneRejectsFailsQuickly()
    {
        EmbeddedRcloneManager m;
        QElapsedTimer clock;
        clock.start();
        QVERIFY(!await(m.start(realRclone(QStringLiteral("--no-such-flag-at-all")))));
        QVERIFY(clock.elapsed() < 6000);
        QCOMPARE(m.port(), -1);
        QVERIFY(!m.process());
        QVERIFY(logHas(QStringLiteral("Failed to start rclone on port ")));
    }

    void aMissingExecutableFails()
    {
        EmbeddedRcloneManager m;
        Settings s;
        s.rclonePath = QStringLiteral("/nonexistent/rclone");
        QVERIFY(!await(m.start(s)));
        QCOMPARE(m.port(), -1);
        QVERIFY(logHas(QStringLiteral("Failed to start rclone process: ")));
    }

    void reusesOursAndQuitsIt()
    {
        EmbeddedRcloneManager first;
        QVERIFY(await(first.start(realRclone())));
        const int port = first.port();
        QPointer<QProcess> process = first.process();
        await(ConnectionController::instance().setInternalConnection(EmbeddedRcloneManager::internalConnectionFor(port)));

        ProgramLog::instance().clear();
        EmbeddedRcloneManager second;
        QVERIFY(await(second.start(realRclone())));
        QCOMPARE(second.port(), port);
        QVERIFY(!second.process());
        QVERIFY(logHas(QStringLiteral("Rclone is already running on port %1").arg(port)));

        // Ended through its own rc, authenticated: no process is picked by its port.
        await(second.kill());
        QCOMPARE(second.port(), -1);
        QVERIFY(!EmbeddedRcloneManager::isPortInUse(port));
        QTRY_COMPARE(process->state(), QProcess::NotRunning);
        await(first.kill());
    }

    void noReuseOfAnRcloneThatRefusesUs()
    {
        RcloneFixture other;   // its own random account
        QVERIFY(other.start());
        ConnectionInfo stored = EmbeddedRcloneManager::internalConnectionFor(other.port());
        await(ConnectionController::instance().setInternalConnection(stored));

        EmbeddedRcloneManager m;
        QVERIFY(await(m.start(realRclone())));
        QVERIFY(m.port() != other.port());
        QVERIFY(m.process());
        await(m.kill());
        QVERIFY(other.isRunning());   // never ours to end
        QCOMPARE(other.call(QStringLiteral("core/version")).status, 200);
    }

    void restartFollowsANewPort()
    {
        EmbeddedRcloneManager m;
        QVERIFY(await(m.start(realRclone())));
        const int before = m.port();
        ConnectionInfo internal = EmbeddedRcloneManager::internalConnectionFor(before);
        QVERIFY(await(API::getVersion(internal)));
        await(ConnectionController::instance().setInternalConnection(internal));
        await(ConnectionController::instance().selectConnection(internal));

        m.setFirstPort(before + 1);   // the restarted instance lands on another port
        QVERIFY(await(m.restart(realRclone())));
        const int after = m.port();
        QVERIFY(after != before);
        const QString address = QStringLiteral("http://127.0.0.1:%1").arg(after);
        QCOMPARE(ConnectionController::instance().internalConnection()->remoteAddress, address);
        QCOMPARE(ConnectionController::instance().selectedConnection()->remoteAddress, address);
        QCOMPARE(ConnectionController::instance().selectedConnection()->os(), QStringLiteral("linux"));
        QCOMPARE(API::serverURL(), address);
        QCOMPARE(await(API::post(QStringLiteral("core/pid"), "{}")).status, 200);
        await(m.kill());
    }

    void selfUpdate_data()
    {
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<int>("result");
        QTest::newRow("update ran") << 0 << 0;
        QTest::newRow("update failed") << 1 << -1;
    }
    void selfUpdate()
    {
        QFETCH(int, exitCode);
        QFETCH(int, result);
        QTemporaryDir dir;
        const QString tool = dir.path() + QStringLiteral("/rclone");
        const QString marker = dir.path() + QStringLiteral("/ran");
        QFile script(tool);
        QVERIFY(script.open(QIODevice::WriteOnly));
        script.write(QStringLiteral("#!/bin/sh\n[ \"$1\" = selfupdate ] && : > '%1'\nexit %2\n").arg(marker).arg(exitCode).toUtf8());
        script.close();
        script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        EmbeddedRcloneManager::setBundledExecutableForTesting(tool);

        EmbeddedRcloneManager m;
        EmbeddedRcloneManager::Timing t;
        t.pauseAfterKill = 10ms;
        m.setTiming(t);
        QVERIFY(await(m.start(realRclone())));
        QPointer<QProcess> before = m.process();
        QCOMPARE(await(m.selfUpdate(), 60s), result);
        QVERIFY(QFileInfo::exists(marker));
        QTRY_VERIFY(!before);   // the old instance was ended for the update
        QVERIFY(m.port() != -1);   // and rclone runs again either way
        QVERIFY(answersUs(m.port()));
        await(m.kill());
        EmbeddedRcloneManager::setBundledExecutableForTesting({});
    }

    void noSelfUpdateOfAPackagedRclone()
    {
        EmbeddedRcloneManager::setBundledExecutableForTesting(QStringLiteral("/usr/bin/rclone"));
        QVERIFY(!EmbeddedRcloneManager::canSelfUpdate(QStringLiteral("/usr/bin/rclone")));
        EmbeddedRcloneManager m;
        QVERIFY(await(m.start(realRclone())));
        const int port = m.port();
        QCOMPARE(await(m.selfUpdate()), -1);
        QCOMPARE(m.port(), port);   // left running: nothing was going to be updated
        QVERIFY(answersUs(port));
        await(m.kill());
        EmbeddedRcloneManager::setBundledExecutableForTesting({});
    }
};

VANTYX_TEST_MAIN(TestRcloneManager)
#include "tst_rclone_manager.moc"
