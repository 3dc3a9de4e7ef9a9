// ctest-label: integration
#include "api_test_util.h"
#include "fake_rc_connection.h"
#include "fake_rc_server.h"
#include "job_test_util.h"
#include "rclone_fixture.h"
#include "test_env.h"

#include "core/controller/connections/connection_controller.h"
#include "core/controller/connections/connection_health.h"
#include "core/controller/jobs/job_stats_by_job_id_notifier.h"
#include "core/controller/jobs/job_status_notifier.h"
#include "core/model/job_group_type.h"
#include "core/rc/api.h"

#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTest>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;
using vantyx::test::await;
using vantyx::test::FakeRcServer;
using vantyx::test::RcloneFixture;

class TestConnectionHealth : public QObject {
    Q_OBJECT

    static ConnectionHealth& health() { return ConnectionHealth::instance(); }

private Q_SLOTS:
    void initTestCase() { API::setVersionTimeout(500ms); }

    // What a request that failed says about the connection depends on whether anything answered it.
    void onlySilenceLosesTheConnection_data()
    {
        QTest::addColumn<int>("listStatus"); // 0: the request is never answered
        QTest::addColumn<bool>("versionAnswers");
        QTest::addColumn<int>("checks");
        QTest::addColumn<bool>("lost");
        QTest::newRow("HTTP error of a live rclone") << 500 << true << 0 << false;
        // Each silence is checked once rclone has answered the one before.
        QTest::newRow("slow request, rclone answers the check") << 0 << true << 3 << false;
        QTest::newRow("nothing answers") << 0 << false << 1 << true;
    }
    void onlySilenceLosesTheConnection()
    {
        QFETCH(int, listStatus);
        QFETCH(bool, versionAnswers);
        QFETCH(int, checks);
        QFETCH(bool, lost);
        FakeRcServer fake;
        QVERIFY(fake.listen());
        fake.setReply(u"operations/list"_s,
                      {listStatus == 0 ? 200 : listStatus, R"({"error":"boom"})", listStatus == 0});
        fake.setReply(u"core/version"_s, {200, R"({"version":"v1.60.1","os":"linux"})", !versionAnswers});
        vantyx::test::selectFakeServer(fake);
        QVERIFY(!health().isLost());
        QSignalSpy lostSignal(&health(), &ConnectionHealth::connectionLost);

        // Three failures in a row. Where rclone answers, each comes after the check of the one before has
        // its answer (on a busy machine that answer may take longer than a failure); where nothing
        // answers, the later ones come while the first one's check is out or after it found the loss, and
        // start none.
        // Only a request that is never answered is given a short bound; an answer may be slow in coming.
        const auto bound = listStatus == 0 ? 200ms : 10000ms;
        for (int i = 0; i < 3; ++i) {
            const API::RcResponse r = await(API::post(u"operations/list"_s, "{}", bound));
            QCOMPARE(r.status, listStatus);
            if (versionAnswers)
                QTRY_VERIFY_WITH_TIMEOUT(!health().isChecking(), 5000);
        }
        QTRY_VERIFY_WITH_TIMEOUT(!health().isChecking(), 5000);
        QCOMPARE(fake.requestsTo(u"core/version"_s).size(), checks);
        QCOMPARE(health().isLost(), lost);
        QCOMPARE(lostSignal.size(), lost ? 1 : 0);
        if (!lost)
            return;
        QCOMPARE(health().lostAddress(), fake.address());
        // Further failures while lost start no check; the next answer ends the loss.
        await(API::post(u"operations/list"_s, "{}", 200ms));
        QCOMPARE(fake.requestsTo(u"core/version"_s).size(), 1);
        QSignalSpy changed(&health(), &StateHolderBase::changed);
        fake.setReply(u"operations/list"_s, {200, R"({"list":[]})", false});
        QCOMPARE(await(API::post(u"operations/list"_s, "{}")).status, 200);
        QVERIFY(!health().isLost());
        QCOMPARE(changed.size(), 1);
    }

    void killedRcloneIsLostUntilItAnswersAgain()
    {
        RcloneFixture rclone;
        QVERIFY(rclone.start());
        vantyx::test::connectApiTo(rclone);
        QCOMPARE(await(API::post(u"config/listremotes"_s, "{}")).status, 200);
        rclone.kill();
        QSignalSpy lostSignal(&health(), &ConnectionHealth::connectionLost);
        QCOMPARE(await(API::post(u"config/listremotes"_s, "{}")).status, 0);
        QTRY_VERIFY_WITH_TIMEOUT(health().isLost(), 5000);
        QCOMPARE(health().lostAddress(), rclone.address());
        QCOMPARE(lostSignal.size(), 1);

        QVERIFY(rclone.restartOnSamePort());
        QCOMPARE(await(API::post(u"config/listremotes"_s, "{}")).status, 200);
        QVERIFY(!health().isLost());

        // A new selection knows nothing of the old one's loss.
        rclone.kill();
        await(API::post(u"config/listremotes"_s, "{}"));
        QTRY_VERIFY_WITH_TIMEOUT(health().isLost(), 5000);
        FakeRcServer other;
        QVERIFY(other.listen());
        vantyx::test::selectFakeServer(other);
        QVERIFY(!health().isLost());
    }

    // Nobody sends requests: an rclone that went away shows as lost within the probe's bound, and as
    // answering once it is back. While other requests are answered, no probe goes out.
    void anIdleConnectionIsProbed()
    {
        RcloneFixture rclone;
        QVERIFY(rclone.start());
        vantyx::test::connectApiTo(rclone);
        QVERIFY(!health().isLost());
        health().startWatching(200ms, 500ms);
        const quint64 before = health().probesSent();
        QElapsedTimer busy;
        busy.start();
        while (busy.elapsed() < 1000)
            QCOMPARE(await(API::post(u"core/stats"_s, "{}")).status, 200);
        QCOMPARE(health().probesSent(), before);

        // The program's own interval and bound from here on.
        health().startWatching();
        rclone.kill();
        QTRY_VERIFY_WITH_TIMEOUT(health().isLost(), 10000);
        QVERIFY(health().probesSent() > before);
        QVERIFY(rclone.restartOnSamePort());
        QTRY_VERIFY_WITH_TIMEOUT(!health().isLost(), 10000);
        health().stopWatching();
    }

    // The jobs of an embedded rclone that has ended end with it, so that nothing waits for them or asks
    // about them. Its end is seen when its process ends (the manager marks the port), not when a probe
    // goes unanswered: a stopped rclone answers nothing and carries on with its jobs later.
    void jobsOfAnEndedEmbeddedRcloneEnd()
    {
        RcloneFixture rclone;
        QVERIFY(rclone.start());
        ConnectionInfo embedded = vantyx::test::connectionTo(rclone, ConnectionInfo::kEmbeddedName);
        embedded.isInternal = true;
        vantyx::test::selectForTest(embedded);
        JobStatusNotifier& tracker = jobStatusNotifier();
        std::optional<JobEnd> ended;
        const QJsonObject started =
            rclone.call(u"sync/copy"_s, {{u"srcFs"_s, u"mem:"_s}, {u"dstFs"_s, u"mem:copy"_s}, {u"_async"_s, true}})
                .body;
        const int jobId = started.value(u"jobid"_s).toInt();
        QVERIFY(jobId > 0);
        JobStatusFetchOptions options;
        options.onJobFinished = [&ended](JobGroupInfoPtr, JobEnd end) -> QCoro::Task<> {
            ended = end;
            co_return;
        };
        const vantyx::test::OwnRclone own(rclone);
        rclone.kill();
        await(tracker.addJobStatusFetch(jobId, {u"mem:copy"_s}, u"mem"_s, JobGroupType::copy, u"mem"_s, options));
        own.ended();
        QTRY_VERIFY_WITH_TIMEOUT(health().isLost(), 5000);
        QTRY_VERIFY_WITH_TIMEOUT(ended.has_value(), 5000);
        QCOMPARE(ended->state, JobEnd::State::unknown);
        QVERIFY(!tracker.trackedJobIds().contains(jobId));
        QVERIFY(!jobStatsByJobIdProvider().hasRunningJobs());
    }
};

VANTYX_TEST_MAIN(TestConnectionHealth)
#include "tst_connection_health.moc"
