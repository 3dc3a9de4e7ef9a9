// ctest-label: integration
#include "rclone_fixture.h"
#include "test_env.h"

#include <QJsonArray>
#include <QTest>

using vantyx::test::RcloneFixture;

// Runs a real rclone server through the fixture and sends it requests.
class TestRcloneFixture : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void answersOnlyWithItsCredentials()
    {
        RcloneFixture rc;
        QVERIFY(rc.start());
        const auto version = rc.call(QStringLiteral("core/version"));
        QCOMPARE(version.status, 200);
        QVERIFY(version.body.value(QStringLiteral("version")).toString().startsWith(QStringLiteral("v1.")));
        const auto remotes = rc.call(QStringLiteral("config/listremotes"));
        // The exact count ties this test to the remotes the fixture's server is set up with.
        QCOMPARE(remotes.body.value(QStringLiteral("remotes")).toArray().size(), 3);
        // Same address and user as the calls that succeeded, so the wrong password alone turns the
        // 200 into a 401.
        const auto denied =
            RcloneFixture::post(rc.address() + QStringLiteral("/core/version"), rc.user(), QStringLiteral("wrong"), {});
        QCOMPARE(denied.status, 401);
        rc.stop();
        QVERIFY(!rc.isRunning());
    }
};

VANTYX_TEST_MAIN(TestRcloneFixture)
#include "tst_rclone_fixture.moc"
