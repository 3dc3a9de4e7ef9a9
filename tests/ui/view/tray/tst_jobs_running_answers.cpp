// ctest-label: integration
#include "api_test_util.h"
#include "job_test_util.h"
#include "rclone_fixture.h"
#include "ui_test_env.h"

#include "core/base/global.h"
#include "core/controller/jobs/job_stats_by_job_id_notifier.h"
#include "core/link/comm_client.h"
#include "core/link/comm_server.h"
#include "ui/view/components/dialogs/dialog_layer.h"
#include "ui/view/tray/tray_controller.h"
#include "ui/view/vantyx.h"
#include "ui/view/window_util.h"

#include <QSignalSpy>

using namespace vantyx::test;

namespace {
const QString kKey = QStringLiteral("0f1e2d3c4b5a69780f1e2d3c4b5a6978");
constexpr int kJobId = 4711;
} // namespace

// The program's quit and its further windows read "jobs are running" from the job statistics list.
class TestJobsRunningAnswers : public QObject {
    Q_OBJECT
    RcloneFixture _rclone;

    // A statistics row as a poll of a tracked job leaves it (rclone answers zeros for the group).
    void trackJob()
    {
        jobStatsByJobIdProvider().addActiveJobId(kJobId);
        await(jobStatsByJobIdProvider().fetchJobStatusById(kJobId));
        QVERIFY(jobsAreRunning());
    }
    void endJob()
    {
        await(jobStatsByJobIdProvider().removeFetchJobStatusById(kJobId));
        QVERIFY(!jobsAreRunning());
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(startOwnRclone(_rclone));
        connectApiTo(_rclone);
        Global::commClientAuthKey = kKey;
    }

    void trayQuitAsksWhileJobsRun()
    {
        Global::windowId = 0;
        Vantyx window;
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        TrayController& tray = TrayController::instance();
        int quits = 0;
        tray.setQuitAction([&quits](bool) -> QCoro::Task<> {
            ++quits;
            co_return;
        });

        trackJob();
        bool done = false;
        // Named, so the captures outlive the coroutine's suspension.
        auto quitting = [&]() -> QCoro::Task<> {
            co_await tray.processMainAppQuit();
            done = true;
        };
        auto quit = quitting();
        QTRY_VERIFY(DialogLayer::of(&window)->top());
        // Declined with a click beside the question.
        QTest::mouseClick(DialogLayer::of(&window)->top(), Qt::LeftButton, {}, QPoint(3, 3));
        QTRY_VERIFY(done);
        QCOMPARE(quits, 0);

        endJob();
        QVERIFY(await(tray.processMainAppQuit()));
        QVERIFY(!DialogLayer::of(&window)->top());
        QCOMPARE(quits, 1);
    }

    void furtherWindowAnswersHasJobsRunning()
    {
        CommServer server(0);
        QVERIFY(await(server.start()));
        QSignalSpy auth(&server, &CommServer::clientAuthenticated);
        Global::windowId = 2;
        auto link = startInterWindowLink();
        QVERIFY(auth.wait(5000));
        const int id = server.getClients().first();

        QCOMPARE(await(server.sendMessageAndReceiveResponse(id)), QStringLiteral("no"));
        trackJob();
        QCOMPARE(await(server.sendMessageAndReceiveResponse(id)), QStringLiteral("yes"));
        endJob();
        QCOMPARE(await(server.sendMessageAndReceiveResponse(id)), QStringLiteral("no"));
        CommClient::instance().disconnect();
        Global::windowId = 0;
    }
};

VANTYX_UI_TEST_MAIN(TestJobsRunningAnswers)
#include "tst_jobs_running_answers.moc"
