// ctest-label: integration
#include "core/settings/settings_registry.h"
#include "fake_rc_server.h"
#include "log_test_util.h"
#include "port_taker.h"
#include "process_signal.h"
#include "rclone_fixture.h"
#include "test_env.h"

#include "core/controller/connections/connection_controller.h"
#include "core/controller/connections/connection_health.h"
#include "core/controller/engine/embedded_rclone_manager.h"
#include "core/controller/program/settings_controller.h"
#include "core/log/program_log.h"
#include "core/rc/api.h"
#include "core/settings/data_protection.h"
#include "core/settings/settings_store.h"

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QSet>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <memory>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;
using vantyx::test::await;
using vantyx::test::PortTaker;
using vantyx::test::programLogHas;
using vantyx::test::RcloneFixture;
using vantyx::test::signalProcess;
using Settings = EmbeddedRcloneManager::StartSettings;

namespace {

QString logText()
{
    QStringList lines;
    for (const LogEntry& e : ProgramLog::instance().history())
        lines.append(e.message);
    return lines.join(QLatin1Char('\n'));
}

QByteArray cmdline(qint64 pid)
{
    QFile f(QStringLiteral("/proc/%1/cmdline").arg(pid));
    f.open(QIODevice::ReadOnly);
    return f.readAll();
}

// Whether the rclone the tests run against knows --s3-directory-markers (from 1.63; 1.60 refuses it).
bool takesDirectoryMarkers()
{
    QProcess p;
    p.start(RcloneFixture::rcloneExecutable(), {QStringLiteral("version")});
    p.waitForFinished(30000);
    const QString first = QString::fromUtf8(p.readAllStandardOutput()).section(QLatin1Char('\n'), 0, 0);
    const QStringList parts = first.section(QLatin1String(" v"), 1).split(QLatin1Char('.'));
    return parts.size() >= 2 && (parts[0].toInt() > 1 || parts[1].toInt() >= 63);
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
    void init()
    {
        ProgramLog::instance().clear();
        SettingsController::instance().store().remove(AppSettings::rcloneWithoutDirectoryMarkers.key());
    }

    void commandLine_data()
    {
        QTest::addColumn<QString>("config");
        QTest::addColumn<bool>("logEnabled");
        QTest::addColumn<QString>("logFile");
        QTest::addColumn<QString>("logLevel");
        QTest::addColumn<QString>("flags");
        QTest::addColumn<QStringList>("tail"); // what follows "rcd --rc-addr=127.0.0.1:5600"
        QTest::newRow("nothing") << "" << false << ""
                                 << ""
                                 << "" << QStringList{};
        QTest::newRow("blank flags and config") << "  " << false << ""
                                                << ""
                                                << "   " << QStringList{};
        QTest::newRow("config untrimmed") << " /c/rclone.conf" << false << ""
                                          << "" << u""_s << QStringList{u"--config= /c/rclone.conf"_s};
        QTest::newRow("logging off ignores log values") << "" << false << "/l/r.log"
                                                        << "INFO"
                                                        << "" << QStringList{};
        QTest::newRow("logging with empty level") << "" << true << "/l/r.log"
                                                  << "" << u""_s << QStringList{u"--log-file=/l/r.log"_s};
        QTest::newRow("logging") << "" << true << "/l/r.log"
                                 << "DEBUG" << u""_s << QStringList{u"--log-level=DEBUG"_s, u"--log-file=/l/r.log"_s};
        QTest::newRow("flags split at ;") << "" << false << ""
                                          << "" << u"--fast-list;--transfers=8; --x"_s
                                          << QStringList{u"--fast-list"_s, u"--transfers=8"_s, u" --x"_s};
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
        QCOMPARE(args, QStringList({u"rcd"_s, u"--rc-addr=127.0.0.1:5600"_s}) + tail);
    }

    void secretsAreHiddenInLoggedArguments_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QStringList>("logged");
        QTest::newRow("plain") << QStringList{u"--fast-list"_s, u"--transfers=4"_s}
                               << QStringList{u"--fast-list"_s, u"--transfers=4"_s};
        QTest::newRow("with =") << QStringList{u"--s3-secret-access-key=abc"_s, u"--webdav-pass=p"_s,
                                               u"--drive-token={x}"_s}
                                << QStringList{u"--s3-secret-access-key=***"_s, u"--webdav-pass=***"_s,
                                               u"--drive-token=***"_s};
        QTest::newRow("value as next piece") << QStringList{u"--sftp-key-file"_s, u"/k"_s, u"--fast-list"_s}
                                             << QStringList{u"--sftp-key-file"_s, u"***"_s, u"--fast-list"_s};
        QTest::newRow("value after a blank") << QStringList{u"--ftp-pass secret"_s} << QStringList{u"--ftp-pass ***"_s};
        QTest::newRow("sas, credentials, auth by name")
            << QStringList{u"--azureblob-sas-url=https://acc.example/c?sv=1&sig=abc"_s,
                           u"--gcs-service-account-credentials={\"k\":1}"_s,
                           u"--onedrive-auth-url=https://login.example/a"_s}
            << QStringList{u"--azureblob-sas-url=***"_s, u"--gcs-service-account-credentials=***"_s,
                           u"--onedrive-auth-url=***"_s};
        QTest::newRow("address with a user or a query")
            << QStringList{u"--webdav-url=https://u:pw@dav.example/"_s, u"--http-url=https://files.example/d?token=x"_s,
                           u"--http-url"_s, u"https://u:pw@files.example/"_s,
                           u"--webdav-url=https://dav.example/remote.php"_s}
            << QStringList{u"--webdav-url=***"_s, u"--http-url=***"_s, u"--http-url"_s, u"***"_s,
                           u"--webdav-url=https://dav.example/remote.php"_s};
    }
    void secretsAreHiddenInLoggedArguments()
    {
        QFETCH(QStringList, args);
        QFETCH(QStringList, logged);
        QCOMPARE(EmbeddedRcloneManager::redactArguments(args), logged);
    }

    void rcPasswordIsStrongAndSealed_data()
    {
        QTest::addColumn<QString>("clear");  // stored by an earlier version in clear; empty: none
        QTest::addColumn<QString>("sealed"); // stored sealed; empty: none
        QTest::addColumn<bool>("kept");
        const QString strong = QStringLiteral("9f86d081884c7d659a2feaa0c55ad015");
        const QString weak = QStringLiteral("00000000deadbeef00000000cafebabe");
        QTest::newRow("none stored: made") << QString() << QString() << false;
        QTest::newRow("strong in clear: sealed, clear form removed") << strong << QString() << true;
        QTest::newRow("weak in clear: replaced") << weak << QString() << false;
        QTest::newRow("weak sealed: replaced") << QString() << weak << false;
        QTest::newRow("strong sealed: kept") << QString() << strong << true;
    }
    void rcPasswordIsStrongAndSealed()
    {
        QFETCH(QString, clear);
        QFETCH(QString, sealed);
        QFETCH(bool, kept);
        SettingsStore& store = SettingsController::instance().store();
        const QString clearKey = AppSettings::rcloneRcPassword.key();
        const QString sealedKey = AppSettings::rcloneRcPasswordProtected.key();
        store.remove(clearKey);
        store.remove(sealedKey);
        if (!clear.isEmpty())
            store.setString(clearKey, clear);
        if (!sealed.isEmpty())
            store.setString(sealedKey, QString::fromLatin1(DataProtection::protect(sealed.toUtf8())->toBase64()));

        const QString password = EmbeddedRcloneManager::rcPassword();
        QCOMPARE(password.size(), 32);
        QVERIFY(!EmbeddedRcloneManager::isWeakRcPassword(password));
        QCOMPARE(password == clear + sealed, kept);
        QCOMPARE(EmbeddedRcloneManager::rcPassword(), password); // made once
        QVERIFY(!store.contains(clearKey));
        store.sync();
        QFile file(store.filePath());
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray text = file.readAll();
        QVERIFY(text.contains(sealedKey.toLatin1()));
        QVERIFY(!text.contains(password.toLatin1()));
    }

    void madeRcPasswordsHold128Bits()
    {
        QSet<QString> made;
        bool highWordsUsed = false;
        for (int i = 0; i < 16; ++i) {
            const QString p = EmbeddedRcloneManager::makeRcPassword();
            QVERIFY(QRegularExpression(QStringLiteral("^[0-9a-f]{32}$")).match(p).hasMatch());
            QVERIFY(!EmbeddedRcloneManager::isWeakRcPassword(p));
            highWordsUsed = highWordsUsed ||
                            (p.left(8) != QStringLiteral("00000000") && p.mid(16, 8) != QStringLiteral("00000000"));
            made.insert(p);
        }
        QVERIFY(highWordsUsed);
        QCOMPARE(made.size(), 16);
    }

    // An rclone left running with the weak password of an earlier version is ended with it; a new one
    // starts with the new password.
    void anRcloneWithTheReplacedPasswordIsEnded()
    {
        SettingsStore& store = SettingsController::instance().store();
        const QString weak = QStringLiteral("00000000deadbeef00000000cafebabe");
        store.remove(AppSettings::rcloneRcPasswordProtected.key());
        store.setString(AppSettings::rcloneRcPassword.key(), weak);
        const int oldPort = EmbeddedRcloneManager::getAvailablePort(5700);
        QProcess old;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("RCLONE_RC_USER"), EmbeddedRcloneManager::rcUser());
        env.insert(QStringLiteral("RCLONE_RC_PASS"), weak);
        old.setProcessEnvironment(env);
        old.start(RcloneFixture::rcloneExecutable(),
                  {QStringLiteral("rcd"), QStringLiteral("--rc-addr=127.0.0.1:%1").arg(oldPort)});
        QVERIFY(old.waitForStarted());
        QTRY_VERIFY_WITH_TIMEOUT(RcloneFixture::post(QStringLiteral("http://127.0.0.1:%1/core/version").arg(oldPort),
                                                     EmbeddedRcloneManager::rcUser(), weak, {})
                                         .status == 200,
                                 10000);
        ConnectionInfo::Fields f = EmbeddedRcloneManager::internalConnectionFor(oldPort).fields();
        f.password = weak;
        await(ConnectionController::instance().setInternalConnection(ConnectionInfo(f)));

        EmbeddedRcloneManager m;
        QVERIFY2(await(m.start(realRclone())), qPrintable(logText()));
        QVERIFY(m.process());
        QVERIFY(answersUs(m.port()));
        // The old instance may already have ended while the start was awaited: waitForFinished() would
        // then report false for a process that is gone.
        QTRY_COMPARE_WITH_TIMEOUT(old.state(), QProcess::NotRunning, 10000);
        await(m.kill());
    }
    // The rclone the program started is killed and another program takes its port: the loss shows at
    // once, that program is sent nothing, and the next start has a password of its own, so the one
    // used before opens nothing.
    void aDeadRclonesPortGetsNothing()
    {
        EmbeddedRcloneManager m;
        m.setFirstPort(RcloneFixture::freePort());
        QVERIFY2(await(m.start(realRclone())), qPrintable(logText()));
        const int port = m.port();
        const QString before = EmbeddedRcloneManager::rcPassword();
        ConnectionInfo internal = EmbeddedRcloneManager::internalConnectionFor(port);
        QVERIFY(await(API::getVersion(internal)));
        await(ConnectionController::instance().setInternalConnection(internal));
        await(ConnectionController::instance().selectConnection(internal));
        QVERIFY(m.endsWithProgram());
        QVERIFY(!ConnectionHealth::instance().isLost());

        QSignalSpy ended(&m, &EmbeddedRcloneManager::embeddedEnded);
        QVERIFY(signalProcess(m.process()->processId(), SIGKILL));
        QTRY_VERIFY_WITH_TIMEOUT(ConnectionHealth::instance().isLost(), 5000);
        QCOMPARE(ended.size(), 1);
        QCOMPARE(m.port(), -1);
        QVERIFY(!m.endsWithProgram());

        PortTaker taker(QHostAddress::LocalHost, quint16(port));
        QVERIFY(taker.server.isListening());
        QCOMPARE(await(API::post(u"core/version"_s, "{}")).status, 0);
        QVERIFY(!await(API::getVersion(internal)));
        QVERIFY(ConnectionHealth::instance().isLost());
        QCOMPARE(taker.connections, 0);
        QVERIFY(taker.received.isEmpty());

        // Started again (the status line's offer): elsewhere, since the port is taken, with a new password.
        QVERIFY2(await(m.restart(realRclone())), qPrintable(logText()));
        QVERIFY(m.port() != port);
        const QString after = EmbeddedRcloneManager::rcPassword();
        QVERIFY(after != before);
        QVERIFY(!EmbeddedRcloneManager::isWeakRcPassword(after));
        const QString dump = QStringLiteral("http://127.0.0.1:%1/config/dump").arg(m.port());
        QCOMPARE(RcloneFixture::post(dump, EmbeddedRcloneManager::rcUser(), before, {}).status, 401);
        QCOMPARE(RcloneFixture::post(dump, EmbeddedRcloneManager::rcUser(), after, {}).status, 200);
        QTRY_VERIFY(!ConnectionHealth::instance().isLost());
        QCOMPARE(ConnectionController::instance().selectedConnection()->password, after);
        QVERIFY(taker.received.isEmpty());
        await(m.kill());
    }

    // The default flag is unknown to rclone 1.60: its start fails at once and the retry drops it. A
    // current rclone takes it at the first attempt.
    void startsOnTheFirstFreePort()
    {
        // A range of the test's own: other programs on this machine (this one, run by the same user, too)
        // start rclone from the default port and may take any port it frees.
        const int first = RcloneFixture::freePort();
        auto a = hold(first);
        auto b = hold(first + 1);
        const int expected = EmbeddedRcloneManager::getAvailablePort(first + 2);
        QTemporaryDir logs;
        Settings s = realRclone(EmbeddedRcloneManager::kDirectoryMarkersFlag);
        s.logEnabled = true;
        s.logFilePath = logs.path() + QStringLiteral("/rclone.log");
        s.logLevel = QStringLiteral("INFO");

        EmbeddedRcloneManager m;
        m.setFirstPort(first);
        QElapsedTimer clock;
        clock.start();
        QVERIFY2(await(m.start(s)), qPrintable(logText()));
        const int port = m.port();
        // The third port on a quiet machine; higher only when another program took it meanwhile.
        QVERIFY2(port >= expected, qPrintable(QString::number(port)));
        QVERIFY(clock.elapsed() < 6000); // no ten-second wait for an rclone that had already gone
        QVERIFY(m.process());
        const bool takesFlag = takesDirectoryMarkers();
        QCOMPARE(programLogHas(QStringLiteral("Retrying without --s3-directory-markers")), !takesFlag);
        QVERIFY(answersUs(port));
        QTRY_VERIFY(QFileInfo::exists(s.logFilePath));
        // Asked of the new instance after the start, not before.
        QTRY_VERIFY(!SettingsController::instance().value().localRcloneConfigLocation.isEmpty());
        QCOMPARE(SettingsController::instance().value().localRcloneLocation, s.rclonePath);

        const QByteArray line = cmdline(m.process()->processId());
        QVERIFY(line.contains("--rc-addr=127.0.0.1:" + QByteArray::number(port)));
        QVERIFY(!line.contains(EmbeddedRcloneManager::rcPassword().toUtf8()));
        QVERIFY(!line.contains("--rc-pass"));
        QCOMPARE(line.contains("--s3-directory-markers"), takesFlag);
        QVERIFY(!programLogHas(EmbeddedRcloneManager::rcPassword()));

        QPointer<QProcess> process = m.process();
        const qint64 pid = process->processId();
        await(m.kill());
        QCOMPARE(m.port(), -1);
        QTRY_VERIFY(!process);
        // Ended: the process is gone (the freed port may already be someone else's).
        QVERIFY(!QFileInfo::exists(QStringLiteral("/proc/%1").arg(pid)));
        await(m.kill()); // nothing left to end
    }

    // Each refusal of the default flag costs a whole launch of rclone before the first window: once
    // refused, that executable starts without it. An executable changed since, or one that takes the
    // flag, is offered it again.
    void aRefusedFlagIsNotOfferedAgainToTheSameRclone()
    {
        QTemporaryDir dir;
        const QString wrapper = dir.filePath(QStringLiteral("rclone"));
        const auto writeWrapper = [&wrapper](const QByteArray& body) {
            QFile f(wrapper);
            if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
                return false;
            f.write("#!/bin/sh\n" + body + "exec '" + RcloneFixture::rcloneExecutable().toUtf8() + "' \"$@\"\n");
            f.close();
            return f.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        };
        const QString key = AppSettings::rcloneWithoutDirectoryMarkers.key();
        SettingsStore& store = SettingsController::instance().store();
        Settings s = realRclone(QStringLiteral("--fast-list;") + EmbeddedRcloneManager::kDirectoryMarkersFlag);
        s.rclonePath = wrapper;
        EmbeddedRcloneManager m;
        // Away from the default first port, which other tests running at the same time start rclone on: a
        // port taken between the attempts would hide the refusal (rightly, it may have been the cause).
        m.setFirstPort(RcloneFixture::freePort());
        const auto startOnce = [&] {
            ProgramLog::instance().clear();
            const bool ok = await(m.start(s), 30s);
            const bool answered = ok && answersUs(m.port());
            await(m.kill());
            return answered;
        };
        const QString retried = QStringLiteral("Retrying without --s3-directory-markers");
        const QString skipped = QStringLiteral("Starting without --s3-directory-markers");

        // Refuses the flag as rclone 1.60 does (a current rclone takes it).
        const QByteArray refuses = "for a; do [ \"$a\" = --s3-directory-markers ] && "
                                   "{ echo 'Error: unknown flag: --s3-directory-markers' >&2; exit 1; }; done\n";
        QVERIFY(writeWrapper(refuses));
        QVERIFY(startOnce());
        QVERIFY(programLogHas(retried));
        QVERIFY2(store.getString(key) == std::optional<QString>(EmbeddedRcloneManager::executableIdentity(wrapper)),
                 qPrintable(logText()));

        QVERIFY(startOnce());
        QVERIFY(programLogHas(skipped));
        QVERIFY(!programLogHas(retried));

        // The same path, another file (an update): asked again, and noted again.
        QVERIFY(writeWrapper(refuses + "# updated\n"));
        QVERIFY(startOnce());
        QVERIFY(programLogHas(retried));
        QVERIFY2(store.getString(key) == std::optional<QString>(EmbeddedRcloneManager::executableIdentity(wrapper)),
                 qPrintable(logText()));

        // One that takes the flag (the wrapper hides it from an rclone that would not): started with it,
        // nothing noted.
        QVERIFY(writeWrapper("for a; do shift; [ \"$a\" = --s3-directory-markers ] || set -- \"$@\" \"$a\"; done\n"));
        QVERIFY(startOnce());
        QVERIFY(!programLogHas(retried) && !programLogHas(skipped));
        QVERIFY(!store.contains(key));

        // A flag refused for another reason than this one is never noted.
        Settings other = s;
        other.globalFlags = QStringLiteral("--no-such-flag-at-all");
        QVERIFY(writeWrapper(refuses));
        QVERIFY(!await(m.start(other), 30s));
        QVERIFY(!store.contains(key));
    }

    // Under load another process may take the port between the refusal and the retry on it: the
    // refusal still counts once a later attempt starts. An rclone that ended at once for another
    // reason says so, and its flag is offered again.
    void aRefusalCountsWhicheverAttemptStarts_data()
    {
        QTest::addColumn<QByteArray>("flag");
        QTest::addColumn<bool>("noted");
        QTest::newRow("refused, the port then taken")
            << QByteArray("for a; do [ \"$a\" = --s3-directory-markers ] && "
                          "{ echo 'Error: unknown flag: --s3-directory-markers' >&2; exit 1; }; done\n")
            << true;
        QTest::newRow("known, the port taken")
            << QByteArray("for a; do shift; [ \"$a\" = --s3-directory-markers ] || set -- \"$@\" \"$a\"; done\n")
            << false;
    }

    void aRefusalCountsWhicheverAttemptStarts()
    {
        QFETCH(QByteArray, flag);
        QFETCH(bool, noted);
        QTemporaryDir dir;
        const QString wrapper = dir.filePath(QStringLiteral("rclone"));
        {
            // The first launch that gets past the flag ends as rclone does on a port taken meanwhile.
            QFile f(wrapper);
            QVERIFY(f.open(QIODevice::WriteOnly));
            const QByteArray once = dir.filePath(QStringLiteral("once")).toUtf8();
            f.write("#!/bin/sh\n" + flag + "[ -e '" + once + "' ] || { : > '" + once +
                    "'; echo 'Error: listen tcp 127.0.0.1:1: bind: address already in use' >&2; exit 1; }\n"
                    "exec '" +
                    RcloneFixture::rcloneExecutable().toUtf8() + "' \"$@\"\n");
            f.close();
            QVERIFY(f.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
        }
        const QString key = AppSettings::rcloneWithoutDirectoryMarkers.key();
        SettingsStore& store = SettingsController::instance().store();
        Settings s = realRclone(EmbeddedRcloneManager::kDirectoryMarkersFlag);
        s.rclonePath = wrapper;
        EmbeddedRcloneManager m;
        m.setFirstPort(RcloneFixture::freePort());

        ProgramLog::instance().clear();
        QVERIFY2(await(m.start(s), 30s) && answersUs(m.port()), qPrintable(logText()));
        await(m.kill());
        QVERIFY2(store.contains(key) == noted, qPrintable(logText()));
        // A port taken is no refusal: the flag the person set stays on the retry.
        QCOMPARE(programLogHas(QStringLiteral("Retrying without --s3-directory-markers")), noted);

        ProgramLog::instance().clear();
        QVERIFY2(await(m.start(s), 30s) && answersUs(m.port()), qPrintable(logText()));
        await(m.kill());
        QCOMPARE(programLogHas(QStringLiteral("Starting without --s3-directory-markers")), noted);
        QVERIFY(!programLogHas(QStringLiteral("Retrying without --s3-directory-markers")));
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
        QVERIFY(programLogHas(QStringLiteral("Failed to start rclone on port ")));
        // rclone's reason, not its usage text, for the person to mend the flag
        QCOMPARE(m.lastStartError(), QStringLiteral("Error: unknown flag: --no-such-flag-at-all"));
        QVERIFY(programLogHas(QStringLiteral(": Error: unknown flag: --no-such-flag-at-all")));

        // A start that works says nothing of the earlier refusal.
        QVERIFY2(await(m.start(realRclone())), qPrintable(logText()));
        QCOMPARE(m.lastStartError(), QString());
        await(m.kill());
    }

    void aMissingExecutableFails()
    {
        EmbeddedRcloneManager m;
        Settings s;
        s.rclonePath = QStringLiteral("/nonexistent/rclone");
        QVERIFY(!await(m.start(s)));
        QCOMPARE(m.port(), -1);
        QVERIFY(programLogHas(QStringLiteral("Failed to start rclone process: ")));
    }

    void reusesOursAndQuitsIt()
    {
        EmbeddedRcloneManager first;
        QVERIFY2(await(first.start(realRclone())), qPrintable(logText()));
        const int port = first.port();
        QPointer<QProcess> process = first.process();
        const QString password = EmbeddedRcloneManager::rcPassword();
        await(
            ConnectionController::instance().setInternalConnection(EmbeddedRcloneManager::internalConnectionFor(port)));

        ProgramLog::instance().clear();
        EmbeddedRcloneManager second;
        QVERIFY2(await(second.start(realRclone())), qPrintable(logText()));
        QCOMPARE(second.port(), port);
        QCOMPARE(EmbeddedRcloneManager::rcPassword(), password); // a reused instance keeps its own
        QVERIFY(!second.endsWithProgram());                      // not ours to end by our end
        QVERIFY(!second.process());
        QVERIFY(programLogHas(QStringLiteral("Rclone is already running on port %1").arg(port)));

        // Ended through its own rc, authenticated: no process is picked by its port.
        await(second.kill());
        QCOMPARE(second.port(), -1);
        QVERIFY(!EmbeddedRcloneManager::isPortInUse(port));
        // The manager that started it sees it end and lets its process go.
        QTRY_VERIFY(!process);
        QCOMPARE(first.port(), -1);
        await(first.kill());
    }

    // An instance that cannot be ended is reported, stays recorded, and is not taken for a restarted one.
    void aFailedKillIsReportedAndNotReused()
    {
        EmbeddedRcloneManager first;
        QVERIFY2(await(first.start(realRclone())), qPrintable(logText()));
        const int port = first.port();
        await(
            ConnectionController::instance().setInternalConnection(EmbeddedRcloneManager::internalConnectionFor(port)));
        EmbeddedRcloneManager second;
        QVERIFY2(await(second.start(realRclone())), qPrintable(logText()));
        QVERIFY(!second.process()); // reused

        // Our account changed meanwhile: the instance refuses core/quit.
        SettingsStore& store = SettingsController::instance().store();
        const QString userKey = AppSettings::rcloneRcUser.key();
        store.setString(userKey, QStringLiteral("someone-else"));
        ProgramLog::instance().clear();
        QVERIFY(!await(second.kill()));
        QCOMPARE(second.port(), port);
        QVERIFY(programLogHas(QStringLiteral("could not be ended")));
        ProgramLog::instance().clear();
        QVERIFY(!await(second.restart(realRclone())));
        QVERIFY(!programLogHas(QStringLiteral("already running")));
        QVERIFY(programLogHas(QStringLiteral("Failed to restart rclone")));
        QCOMPARE(second.port(), port);
        QVERIFY(!second.process());
        store.remove(userKey);
        QVERIFY(await(second.kill()));
        QVERIFY(!EmbeddedRcloneManager::isPortInUse(port));
    }

    // Readiness is checked at once and then after short pauses, not after a whole interval first.
    void aFreshStartIsReadyBeforeTheFirstInterval()
    {
        EmbeddedRcloneManager m;
        EmbeddedRcloneManager::Timing t;
        t.readinessChecks = 1;
        t.readinessInterval = 20s;
        m.setTiming(t);
        QVERIFY2(await(m.start(realRclone()), 10s), qPrintable(logText()));
        QVERIFY(answersUs(m.port()));
        await(m.kill());
    }

    // An instance that answers its version but never its config path does not hold up the start; the
    // stored path stays.
    void aStuckConfigPathDoesNotHoldUpTheStart()
    {
        vantyx::test::FakeRcServer fake;
        QVERIFY(fake.listen());
        fake.setReply(QStringLiteral("core/version"), {200, R"({"os":"linux","version":"v1.60.1"})", false});
        fake.setReply(QStringLiteral("config/paths"), {200, {}, true});
        ConnectionInfo::Fields f = EmbeddedRcloneManager::internalConnectionFor(fake.port()).fields();
        await(ConnectionController::instance().setInternalConnection(ConnectionInfo(f)));
        SettingsStore& store = SettingsController::instance().store();
        const QString configKey = AppSettings::rcloneConfigLocation.key();
        store.setString(configKey, QStringLiteral("/stored/rclone.conf"));

        EmbeddedRcloneManager m;
        EmbeddedRcloneManager::Timing t;
        t.configPathWait = 2s;
        m.setTiming(t);
        QSignalSpy checked(&m, &EmbeddedRcloneManager::configPathChecked);
        QElapsedTimer clock;
        clock.start();
        QVERIFY(await(m.start(realRclone()), 10s));
        QCOMPARE(m.port(), fake.port());
        // Reused at once: the path is asked afterwards, within its own bound.
        QVERIFY(clock.elapsed() < 2000);
        QVERIFY(checked.wait(10000));
        QCOMPARE(fake.requestsTo(QStringLiteral("config/paths")).size(), 1);
        QCOMPARE(store.getString(configKey), std::optional<QString>(QStringLiteral("/stored/rclone.conf")));
        store.remove(configKey);
    }

    void noReuseOfAnRcloneThatRefusesUs()
    {
        RcloneFixture other; // its own random account
        QVERIFY(other.start());
        ConnectionInfo stored = EmbeddedRcloneManager::internalConnectionFor(other.port());
        await(ConnectionController::instance().setInternalConnection(stored));

        EmbeddedRcloneManager m;
        QVERIFY2(await(m.start(realRclone())), qPrintable(logText()));
        QVERIFY(m.port() != other.port());
        QVERIFY(m.process());
        await(m.kill());
        QVERIFY(other.isRunning()); // never ours to end
        QCOMPARE(other.call(QStringLiteral("core/version")).status, 200);
    }

    void restartFollowsANewPort()
    {
        EmbeddedRcloneManager m;
        QVERIFY2(await(m.start(realRclone())), qPrintable(logText()));
        const int before = m.port();
        ConnectionInfo internal = EmbeddedRcloneManager::internalConnectionFor(before);
        QVERIFY(await(API::getVersion(internal)));
        await(ConnectionController::instance().setInternalConnection(internal));
        await(ConnectionController::instance().selectConnection(internal));

        m.setFirstPort(before + 1); // the restarted instance lands on another port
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
        script.write(QStringLiteral("#!/bin/sh\n[ \"$1\" = selfupdate ] && : > '%1'\nexit %2\n")
                         .arg(marker)
                         .arg(exitCode)
                         .toUtf8());
        script.close();
        script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        EmbeddedRcloneManager::setBundledExecutableForTesting(tool);

        EmbeddedRcloneManager m;
        EmbeddedRcloneManager::Timing t;
        t.pauseAfterKill = 10ms;
        m.setTiming(t);
        QVERIFY2(await(m.start(realRclone())), qPrintable(logText()));
        QPointer<QProcess> before = m.process();
        const int oldPort = m.port();
        ConnectionInfo internal = EmbeddedRcloneManager::internalConnectionFor(oldPort);
        QVERIFY(await(API::getVersion(internal)));
        await(ConnectionController::instance().setInternalConnection(internal));
        await(ConnectionController::instance().selectConnection(internal));
        m.setFirstPort(oldPort + 1); // rclone comes back on another port
        QCOMPARE(await(m.selfUpdate(), 60s), result);
        QVERIFY(QFileInfo::exists(marker));
        QTRY_VERIFY(!before);    // the old instance was ended for the update
        QVERIFY(m.port() != -1); // and rclone runs again either way
        QVERIFY(m.port() != oldPort);
        QVERIFY(answersUs(m.port()));
        // The connection follows it.
        const QString address = QStringLiteral("http://127.0.0.1:%1").arg(m.port());
        QCOMPARE(ConnectionController::instance().internalConnection()->remoteAddress, address);
        QCOMPARE(API::serverURL(), address);
        QCOMPARE(await(API::post(QStringLiteral("core/pid"), "{}")).status, 200);
        await(m.kill());
        EmbeddedRcloneManager::setBundledExecutableForTesting({});
    }

    void noSelfUpdateOfAPackagedRclone()
    {
        EmbeddedRcloneManager::setBundledExecutableForTesting(QStringLiteral("/usr/bin/rclone"));
        QVERIFY(!EmbeddedRcloneManager::canSelfUpdate(QStringLiteral("/usr/bin/rclone")));
        EmbeddedRcloneManager m;
        QVERIFY2(await(m.start(realRclone())), qPrintable(logText()));
        const int port = m.port();
        QCOMPARE(await(m.selfUpdate()), -1);
        QCOMPARE(m.port(), port); // left running: nothing was going to be updated
        QVERIFY(answersUs(port));
        await(m.kill());
        EmbeddedRcloneManager::setBundledExecutableForTesting({});
    }
};

VANTYX_TEST_MAIN(TestRcloneManager)
#include "tst_embedded_rclone_manager.moc"
