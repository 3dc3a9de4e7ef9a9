#include "core/platform/single_instance.h"
#include "rclone_fixture.h"
#include "ui_test_env.h"

#include <QFileInfo>
#include <QProcess>
#include <QTest>

using vantyx::test::RcloneFixture;

// Starts the real program in its roles.
class TestStartupRoles : public QObject {
    Q_OBJECT
    QString binary() const { return qEnvironmentVariable("VANTYX_TEST_BINARY"); }

private Q_SLOTS:
    void shortFurtherWindowLineEndsWithOne()
    {
        QProcess p;
        p.start(binary(), {QStringLiteral("--client-window-standalone"), QStringLiteral("1"), QStringLiteral("13542")});
        QVERIFY(p.waitForFinished(20000));
        QCOMPARE(p.exitCode(), 1);
    }

    void secondMainInstanceEndsWithZero()
    {
        QProcess first;
        first.start(binary(), {});
        QVERIFY(first.waitForStarted());
        QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(SingleInstance::defaultLockPath()), 20000);
        QProcess second;
        second.start(binary(), {});
        QVERIFY(second.waitForFinished(20000));
        QCOMPARE(second.exitStatus(), QProcess::NormalExit);
        QCOMPARE(second.exitCode(), 0);
        QCOMPARE(first.state(), QProcess::Running);

        // A further window does not count as the running instance. (On the running program's port a wrong
        // key would end it at once, so it gets a port where it can only keep trying.)
        const QString port = QString::number(RcloneFixture::freePort());
        QProcess further;
        further.start(binary(),
                      {QStringLiteral("--client-window-standalone"), QStringLiteral("1"), port, QStringLiteral("key")});
        QVERIFY(further.waitForStarted());
        QVERIFY(!further.waitForFinished(1500));
        further.kill();
        further.waitForFinished();
        first.kill();
        first.waitForFinished();
    }
};

VANTYX_UI_TEST_MAIN(TestStartupRoles)
#include "tst_startup_roles.moc"
