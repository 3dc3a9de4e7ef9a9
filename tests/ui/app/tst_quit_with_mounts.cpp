// ctest-label: integration
#include "core/settings/settings_registry.h"
#include "explorer_test_util.h"
#include "process_signal.h"
#include "program_processes.h"
#include "rclone_fixture.h"
#include "ui_test_env.h"

#include "core/link/comm_instance_file.h"
#include "core/settings/settings_store.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <optional>
#include <utility>

using namespace Qt::StringLiterals;
using namespace vantyx::test;

namespace {

// The rc account the program gave the rclone it started, from that process's environment.
std::pair<QString, QString> rcAccountOf(qint64 pid)
{
    QFile environ(u"/proc/%1/environ"_s.arg(pid));
    std::pair<QString, QString> account;
    if (!environ.open(QIODevice::ReadOnly))
        return account;
    for (const QByteArray& entry : environ.readAll().split('\0')) {
        if (entry.startsWith("RCLONE_RC_USER="))
            account.first = QString::fromUtf8(entry.mid(15));
        else if (entry.startsWith("RCLONE_RC_PASS="))
            account.second = QString::fromUtf8(entry.mid(15));
    }
    return account;
}

// The program's own settings file (this test's QStandardPaths are in test mode, the program's are not).
QString programSettingsPath()
{
    QStandardPaths::setTestModeEnabled(false);
    const QString path = QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation) + u"/settings.ini"_s;
    QStandardPaths::setTestModeEnabled(true);
    return path;
}

// The program, started as a person starts it, in a temporary folder of its own.
struct Program {
    QTemporaryDir tmp;
    QProcess process;

    bool start()
    {
        // What an earlier program left must not pass for this one's.
        CommInstanceFile().remove();
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(u"TMPDIR"_s, tmp.path());
        env.remove(u"VANTYX_RCLONE_DIES_WITH_APP"_s);
        process.setProcessEnvironment(env);
        process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process.start(programBinary(), {});
        // Published once start-up is through, the embedded rclone's step included.
        return process.waitForStarted() &&
               QTest::qWaitFor([] { return CommInstanceFile().read().has_value(); }, scaled(60000));
    }
    // As a logout or `kill` ends it: the quit without a question.
    bool quit()
    {
        return signalProcess(process.processId(), SIGTERM) && process.waitForFinished(scaled(60000)) &&
               process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
    }
};

// A folder with hello.txt mounted by the embedded rclone, as the mount dialog does it.
struct Mounted {
    QTemporaryDir dir;
    QString source = dir.filePath(u"source"_s);
    QString point = dir.filePath(u"point"_s);
    int port = 0;
    std::pair<QString, QString> account;

    bool mountWith(const std::pair<qint64, int>& rclone)
    {
        port = rclone.second;
        account = rcAccountOf(rclone.first);
        QDir().mkpath(source);
        QDir().mkpath(point);
        QFile hello(source + u"/hello.txt"_s);
        if (!hello.open(QIODevice::WriteOnly) || hello.write("hello") != 5)
            return false;
        hello.close();
        const auto reply = RcloneFixture::post(u"http://127.0.0.1:%1/mount/mount"_s.arg(port), account.first,
                                               account.second, {{u"fs"_s, source}, {u"mountPoint"_s, point}});
        if (reply.status != 200)
            qWarning("mount/mount: %d %s", reply.status, reply.raw.constData());
        return reply.status == 200 && QTest::qWaitFor([this] { return readable(); });
    }
    bool readable() const { return readTestFile(point + u"/hello.txt"_s) == "hello"; }
    // Ends a kept rclone the way a later quit would: its mount first.
    void endKeptRclone() const
    {
        RcloneFixture::post(u"http://127.0.0.1:%1/mount/unmountall"_s.arg(port), account.first, account.second, {});
        RcloneFixture::post(u"http://127.0.0.1:%1/core/quit"_s.arg(port), account.first, account.second, {});
    }
    ~Mounted()
    {
        if (isMountedAt(point))
            QProcess::execute(u"fusermount3"_s, {u"-u"_s, u"-z"_s, point});
    }
};

} // namespace

// The real program with a real FUSE mount of its embedded rclone when it ends.
class TestQuitWithMounts : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(QFileInfo::exists(programBinary()));
        if (!QFile::exists(u"/dev/fuse"_s))
            QSKIP("no FUSE here (/dev/fuse is missing)");
    }
    void cleanup()
    {
        SettingsStore program(programSettingsPath());
        AppSettings::killRcloneWithApp.remove(program);
        program.sync();
    }

    // "Stop embedded rclone with Vantyx" ticked: the mount goes before rclone does, and nothing is left
    // in the mount table (ended under its mount, rclone would leave a dead mount point behind).
    void quittingUnmountsBeforeEndingRclone()
    {
        Program program;
        QVERIFY(program.start());
        const auto rclone = rcloneChildOf(program.process.processId());
        QVERIFY(rclone);
        Mounted mounted;
        QVERIFY(mounted.mountWith(*rclone));
        QVERIFY(isMountedAt(mounted.point));

        QVERIFY(program.quit());
        QVERIFY(!isMountedAt(mounted.point));
        QTRY_VERIFY_WITH_TIMEOUT(!isRunning(rclone->first), scaled(10000));
    }

    // Unticked: rclone is started to outlive the program, keeps its mount readable after the quit, and
    // the next start reuses it instead of starting another.
    void aKeptRcloneKeepsItsMountAndIsReused()
    {
        {
            SettingsStore program(programSettingsPath());
            AppSettings::killRcloneWithApp.write(program, false);
            program.sync();
        }
        Program first;
        QVERIFY(first.start());
        const auto rclone = rcloneChildOf(first.process.processId());
        QVERIFY(rclone);
        Mounted mounted;
        QVERIFY(mounted.mountWith(*rclone));
        const auto end = qScopeGuard([&mounted] { mounted.endKeptRclone(); });

        QVERIFY(first.quit());
        QVERIFY(isRunning(rclone->first));
        QVERIFY(mounted.readable());

        Program second;
        QVERIFY(second.start());
        QVERIFY(!rcloneChildOf(second.process.processId()));
        QVERIFY(isRunning(rclone->first));
        QVERIFY(mounted.readable());
        QVERIFY(second.quit());
        QVERIFY(isRunning(rclone->first));
        QVERIFY(mounted.readable());
    }
};

VANTYX_UI_TEST_MAIN(TestQuitWithMounts)
#include "tst_quit_with_mounts.moc"
