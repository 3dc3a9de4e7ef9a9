/*
 * Opens a real main page against a fake report server and counts the requests that reach its
 * "telemetry" path. Each test first chooses the connection, then startPage shows a page and waits
 * until its controllers are ready. The server is shared and its request list is not emptied
 * between tests, so the tests that expect no report have to stay above the one that expects a
 * report, as Qt runs them in the order they are declared.
 */
#include "api_test_util.h"
#include "core/settings/settings_registry.h"
#include "fake_rc_server.h"
#include "job_test_util.h"
#include "rclone_fixture.h"
#include "ui_test_env.h"

#include "core/base/global.h"
#include "core/controller/program/telemetry.h"
#include "core/controller/program/update_checker.h"
#include "core/settings/settings_store.h"
#include "ui/view/main_page/main_page.h"
#include "ui/view/main_page/main_page_services.h"

#include <QSignalSpy>
#include <QTest>

using namespace vantyx::test;

// The usage report as the program's main page sends it: after the connection answered, from the main
// window, once per start.
class TestStartupReport : public QObject {
    Q_OBJECT

    RcloneFixture _rclone;
    FakeRcServer _server;

    int reportsSeen() const { return int(_server.requestsTo(QStringLiteral("telemetry")).size()); }

    void startPage(bool expectConnected)
    {
        // Only the usage report is taken from the real program; the other services keep their
        // defaults.
        MainPageServices s;
        s.queueUsageReport = MainPageServices::program().queueUsageReport;
        QWidget window;
        auto* page = new MainPage(SettingsStore::instance(), std::move(s), &window);
        window.resize(1200, 900);
        window.show();
        QSignalSpy done(page, &MainPage::controllersInitialized);
        QVERIFY(done.wait(15000));
        QCOMPARE(done.first().first().toBool(), expectConnected);
        QCoreApplication::processEvents();
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(_rclone.start());
        QVERIFY(_server.listen());
        _server.setReply(QStringLiteral("telemetry"), {200, QByteArrayLiteral("ok"), false});
        UpdateChecker::setLoopbackHttpAllowed(true);
        SettingsStore::instance().setString(AppSettings::telemetryEndpoint.key(), _server.address());
    }
    void init()
    {
        Telemetry::resetForTest();
        Global::windowId = 0;
    }
    void cleanup() { Global::windowId = 0; }

    void failedConnectionTestSendsNothing()
    {
        selectUnreachable();
        startPage(false);
        // The wait ends early on a report and otherwise lasts the full 500 ms, so passing means a
        // quiet half second.
        QVERIFY(!QTest::qWaitFor([this] { return reportsSeen() > 0; }, 500));
    }

    void furtherWindowSendsNothing()
    {
        // init() has set 0, the main window; a nonzero id makes this a further window.
        Global::windowId = 2;
        connectApiTo(_rclone);
        startPage(true);
        QVERIFY(!QTest::qWaitFor([this] { return reportsSeen() > 0; }, 500));
    }

    void mainWindowSendsOncePerStart()
    {
        connectApiTo(_rclone);
        startPage(true);
        QTRY_COMPARE_WITH_TIMEOUT(reportsSeen(), 1, 5000);
        // A second page of the same process (the connection chosen again) sends no second report.
        startPage(true);
        // The first report stays in the server's list, so a second one would make the count 2.
        QVERIFY(!QTest::qWaitFor([this] { return reportsSeen() > 1; }, 500));
        QCOMPARE(reportsSeen(), 1);
    }
};

VANTYX_UI_TEST_MAIN(TestStartupReport)
#include "tst_startup_report.moc"
