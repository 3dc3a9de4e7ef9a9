// ctest-label: integration
#include "core/settings/settings_registry.h"
#include "explorer_test_util.h"
#include "log_test_util.h"
#include "rclone_fixture.h"
#include "test_env.h"

#include "core/controller/connections/connection_controller.h"
#include "core/controller/engine/embedded_rclone_manager.h"
#include "core/controller/program/settings_controller.h"
#include "core/log/program_log.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using namespace Qt::StringLiterals;
using vantyx::test::await;
using vantyx::test::isMountedAt;
using vantyx::test::RcloneFixture;
using vantyx::test::readTestFile;

namespace {

QString logText()
{
    QStringList lines;
    for (const LogEntry& e : ProgramLog::instance().history())
        lines.append(e.message);
    return lines.join(QLatin1Char('\n'));
}

// A folder with hello.txt mounted by the rclone on that port, through its rc as the mount dialog does.
struct Mounted {
    QTemporaryDir dir;
    QString source;
    QString point;

    bool mountWith(int port)
    {
        source = dir.filePath(u"source"_s);
        point = dir.filePath(u"point"_s);
        QDir().mkpath(source);
        QDir().mkpath(point);
        QFile hello(source + u"/hello.txt"_s);
        if (!hello.open(QIODevice::WriteOnly) || hello.write("hello") != 5)
            return false;
        hello.close();
        const auto reply =
            RcloneFixture::post(u"http://127.0.0.1:%1/mount/mount"_s.arg(port), EmbeddedRcloneManager::rcUser(),
                                EmbeddedRcloneManager::rcPassword(), {{u"fs"_s, source}, {u"mountPoint"_s, point}});
        if (reply.status != 200)
            qWarning("mount/mount: %s", reply.raw.constData());
        return reply.status == 200 &&
               QTest::qWaitFor([this] { return readTestFile(point + u"/hello.txt"_s) == "hello"; });
    }
    ~Mounted()
    {
        // Whatever the test left: a dead mount point would outlive the test.
        if (isMountedAt(point))
            QProcess::execute(u"fusermount3"_s, {u"-u"_s, u"-z"_s, point});
    }
};

EmbeddedRcloneManager::StartSettings realRclone()
{
    EmbeddedRcloneManager::StartSettings s;
    s.rclonePath = RcloneFixture::rcloneExecutable();
    return s;
}

} // namespace

// Ending the embedded rclone with a real FUSE mount of it in place.
class TestRcloneManagerMounts : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        if (!QFile::exists(u"/dev/fuse"_s))
            QSKIP("no FUSE here (/dev/fuse is missing)");
    }
    void init() { ProgramLog::instance().clear(); }

    // Ended by the program (its own process, or one reused from an earlier run), rclone takes its mounts
    // down first: nothing is left in the kernel's mount table, where a dead mount would stay.
    void endingRcloneUnmountsItsMounts_data()
    {
        QTest::addColumn<bool>("reused");
        QTest::newRow("started here") << false;
        QTest::newRow("reused from an earlier run") << true;
    }
    void endingRcloneUnmountsItsMounts()
    {
        QFETCH(bool, reused);
        EmbeddedRcloneManager first;
        first.setFirstPort(RcloneFixture::freePort());
        QVERIFY2(await(first.start(realRclone())), qPrintable(logText()));
        const int port = first.port();
        Mounted mounted;
        QVERIFY(mounted.mountWith(port));
        const auto listed = await(first.mounts());
        QVERIFY(listed);
        QCOMPARE(listed->size(), 1);
        QCOMPARE(listed->at(0).mountPoint, mounted.point);

        EmbeddedRcloneManager second;
        EmbeddedRcloneManager& ender = reused ? second : first;
        if (reused) {
            await(ConnectionController::instance().setInternalConnection(
                EmbeddedRcloneManager::internalConnectionFor(port)));
            QVERIFY(await(second.start(realRclone())));
            QVERIFY(!second.process());
        }
        QVERIFY2(await(ender.kill()), qPrintable(logText()));
        QVERIFY(ender.lastUnmountFailures().isEmpty());
        QVERIFY(!isMountedAt(mounted.point));
        QTRY_VERIFY(!EmbeddedRcloneManager::isPortInUse(port));
        await(first.kill());
    }

    // A mount in use cannot be unmounted: rclone is not ended under it (the mount would die), the
    // mount and rclone's reason are told, and once it is free the end goes through. A restart is held
    // up the same way, and says why.
    void aBusyMountKeepsRcloneServingIt()
    {
        EmbeddedRcloneManager m;
        m.setFirstPort(RcloneFixture::freePort());
        QVERIFY2(await(m.start(realRclone())), qPrintable(logText()));
        const int port = m.port();
        Mounted mounted;
        QVERIFY(mounted.mountWith(port));
        auto open = std::make_unique<QFile>(mounted.point + u"/hello.txt"_s);
        QVERIFY(open->open(QIODevice::ReadOnly));

        QVERIFY(!await(m.kill()));
        QCOMPARE(m.port(), port);
        QVERIFY(m.process());
        QCOMPARE(m.lastUnmountFailures().size(), 1);
        QCOMPARE(m.lastUnmountFailures().at(0).mount.mountPoint, mounted.point);
        // This test holds it: named, and rclone was not even asked (1.75 would lose the mount's files).
        QVERIFY2(m.lastUnmountFailures().at(0).reason.contains(QString::number(QCoreApplication::applicationPid())),
                 qPrintable(m.lastUnmountFailures().at(0).reason));
        QVERIFY(isMountedAt(mounted.point));
        QCOMPARE(readTestFile(mounted.point + u"/hello.txt"_s), QByteArray("hello")); // still served

        QVERIFY(!await(m.restart(realRclone())));
        QVERIFY(m.lastStartError().contains(mounted.point));
        QCOMPARE(m.port(), port);
        QCOMPARE(readTestFile(mounted.point + u"/hello.txt"_s), QByteArray("hello"));

        open.reset();
        QVERIFY2(await(m.kill()), qPrintable(logText()));
        QVERIFY(!isMountedAt(mounted.point));
        QTRY_VERIFY(!EmbeddedRcloneManager::isPortInUse(port));
    }
};

VANTYX_TEST_MAIN(TestRcloneManagerMounts)
#include "tst_embedded_rclone_manager_mounts.moc"
