// ctest-label: integration
#include "api_test_util.h"
#include "fake_rc_server.h"
#include "job_test_util.h"
#include "rclone_fixture.h"
#include "test_env.h"

#include "core/model/disk_usage.h"
#include "core/model/job_status.h"
#include "core/model/stats_item.h"
#include "core/model/transferred_item.h"
#include "core/rc/api.h"

#include <QDir>
#include <QFile>
#include <QJsonObject>
#include <QTest>

using namespace vantyx::test;

namespace {
void writeFile(const QString& path, const QByteArray& data)
{
    // QFile does not create missing folders, and a path such as "/sub/b.txt" needs its parent
    // first.
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(data);
}

// A job started straight through rc, so that these tests depend on the queries alone.
int startCopy(const RcloneFixture& rclone, const QString& src, const QString& dst)
{
    // With "_async" rclone answers at once with a job id. Without it the call would last until the
    // copy ended, and there would be no running job to query or cancel.
    const RcReply r =
        rclone.call(QStringLiteral("sync/copy"),
                    {{QStringLiteral("srcFs"), src}, {QStringLiteral("dstFs"), dst}, {QStringLiteral("_async"), true}});
    // A refused call gives -1, and a reply without a usable "jobid" gives 0 through toInt().
    // Callers therefore check for id > 0, which covers both.
    return r.status == 200 ? r.body.value(QStringLiteral("jobid")).toInt() : -1;
}
} // namespace

// Checks the API's queries about jobs, statistics and disk usage, and the cancelling of jobs. Real
// copies are started in rclone, and fake servers supply the replies and timings that rclone cannot
// be made to give reliably. The shared rclone is started once; tests that connect elsewhere leave
// it to the next init() to switch back.
class TestApiStatus : public QObject {
    Q_OBJECT
    RcloneFixture _rclone;

private Q_SLOTS:
    void initTestCase() { QVERIFY(startOwnRclone(_rclone)); }

    void init()
    {
        // Connecting comes before the reset, so that its log lines do not count in the tests that
        // expect an empty or exact log.
        connectApiTo(_rclone);
        resetLogs();
    }

    void finishedJobThroughStatusStatsAndTransferred()
    {
        const QString src = _rclone.dataDir() + QStringLiteral("/status-src");
        const QString dst = _rclone.dataDir() + QStringLiteral("/status-dst");
        // Four bytes here and two in the next file give the 2 transfers and 6 bytes expected from
        // the statistics below.
        writeFile(src + QStringLiteral("/a.txt"), "aaaa");
        writeFile(src + QStringLiteral("/sub/b.txt"), "bb");
        const int id = startCopy(_rclone, src, dst);
        QVERIFY(id > 0);

        // The statistics are read after the job has ended, because the counts of a running copy
        // would still be changing.
        const JobStatus status = waitForJob(id);
        QCOMPARE(status.id, id);
        QCOMPARE(status.finished, std::optional(true));
        QCOMPARE(status.success, std::optional(true));
        // rclone files a job's statistics under its group, and jobGroup() has to build the same
        // name: "job/17" for job 17.
        QCOMPARE(status.group, std::optional(API::jobGroup(id)));
        QVERIFY(status.startTime && status.endTime);

        const StatsItem stats = await(API::coreStatsJob(id));
        QCOMPARE(stats.transfers, std::optional<qint64>(2));
        QCOMPARE(stats.bytes, std::optional<qint64>(6));
        QCOMPARE(stats.errors, std::optional<qint64>(0));

        const QList<TransferredItem> done = await(API::fetchTransferredJob(id));
        QCOMPARE(done.size(), 2);
        QStringList names;
        for (const auto& t : done)
            names << t.name.value_or(QString());
        // Files are copied in parallel and may finish in either order, so the names are sorted
        // before comparing. They are relative to the source folder, hence "sub/b.txt".
        names.sort();
        QCOMPARE(names, (QStringList{QStringLiteral("a.txt"), QStringLiteral("sub/b.txt")}));
        QVERIFY(!done[0].getTransferTime().isEmpty());

        QVERIFY(errorLines().isEmpty());
        QVERIFY(debugLines().contains(QStringLiteral("fetchTransferredJob() job = ") + QString::number(id)));
        QVERIFY(stateLog().isEmpty()); // polling leaves no trace in the job state log
    }

    void unknownJobsAndGroups()
    {
        // rclone answers 500 "job not found" for an id it never had (or forgot).
        const JobStatus status = await(API::getJobStatus(424242));
        QCOMPARE(status.id, 424242);
        // A failed query still returns a usable status: the id that was asked for, finished and
        // success both false, and the reason in the error field. The fields that rclone would have
        // supplied stay unset.
        QCOMPARE(status.finished, std::optional(false));
        QCOMPARE(status.success, std::optional(false));
        QCOMPARE(status.error, std::optional(QStringLiteral("Failed to get job status. Status Code: 500")));
        QVERIFY(!status.startTime && !status.group && !status.output);
        QCOMPARE(errorLines(), QStringList{QStringLiteral("Failed to get job status. Status Code: 500")});

        // ...while the statistics of an unknown group are zeros.
        QCOMPARE(await(API::coreStatsJob(424242)).bytes, std::optional<qint64>(0));
        QVERIFY(await(API::fetchTransferredJob(424242)).isEmpty());

        QVERIFY(!await(API::cancelJob(424242)));
        QCOMPARE(errorLines().last(), QStringLiteral("Failed to cancel job. Status Code: 500"));
        // A cancel that was refused leaves no entry in the job state log either.
        QVERIFY(stateLog().isEmpty());
    }

    void cancelRunningJob()
    {
        // A bandwidth limit keeps the copy running long enough to be cancelled; the file is larger than
        // the limiter's burst of 4 MiB.
        RcloneFixture slow;
        QVERIFY(startOwnRclone(slow, {QStringLiteral("--bwlimit=10K")}));
        connectApiTo(slow);
        const QString src = slow.dataDir() + QStringLiteral("/slow-src");
        // The burst lets about 4.2 million bytes through at once. The remaining 4.3 million at 10
        // KiB per second would take about seven minutes, far longer than the waits in this test.
        writeFile(src + QStringLiteral("/big.bin"), QByteArray(8'500'000, 'x'));
        const int id = startCopy(slow, src, slow.dataDir() + QStringLiteral("/slow-dst"));
        QVERIFY(id > 0);
        // Cancelled before its transfer begins, rclone ends a copy as a success: wait for the first bytes.
        QTRY_VERIFY_WITH_TIMEOUT(await(API::coreStatsJob(id)).bytes.value_or(0) > 0, 10000);
        // Makes sure the stop below reaches a job that is still running.
        QCOMPARE(await(API::getJobStatus(id)).finished, std::optional(false));

        QVERIFY(await(API::cancelJob(id)));
        const QStringList debug = debugLines();
        QVERIFY(debug.contains(QStringLiteral(">>> API: cancelJob: jobId=") + QString::number(id)));
        QVERIFY(debug.contains(QStringLiteral("Job ") + QString::number(id) + QStringLiteral(" cancelled")));

        // A successful cancel means that rclone accepted the stop. The job itself ends a little
        // later, so the test waits for it.
        const JobStatus status = waitForJob(id, 10000);
        QCOMPARE(status.finished, std::optional(true));
        // A cancelled job counts as finished but not as successful, and its error is the text Go
        // gives for a cancelled context.
        QCOMPARE(status.success, std::optional(false));
        QCOMPARE(status.error, std::optional(QStringLiteral("context canceled")));
        // The stopped copy must not leave a partial file under its final name.
        QVERIFY(!QFile::exists(slow.dataDir() + QStringLiteral("/slow-dst/big.bin")));
    }

    // rclone 1.60 ends a copy stopped before its first transfer began as a success, with nothing
    // copied (a fake server says so on demand; real rclone does it only when the stop comes early).
    void jobStoppedWhileRunningNeverEndsASuccess()
    {
        FakeRcServer fake;
        selectFake(fake, QStringLiteral("linux"));
        fake.setReply(QStringLiteral("job/stop"), {200, "{}"});
        // "%2" appears twice, so a finished job also reports success. That is the misleading reply
        // this test is about.
        const auto status = [](const char* startTime, bool finished) {
            return FakeRcServer::Reply{
                200, QStringLiteral(R"({"id":4,"startTime":"%1","finished":%2,"success":%2,"error":""})")
                         .arg(QLatin1String(startTime), finished ? QStringLiteral("true") : QStringLiteral("false"))
                         .toUtf8()};
        };

        // The job has to look running when the stop is sent. The last case of this test shows that
        // a job already finished by then keeps its success.
        fake.setReply(QStringLiteral("job/status"), status("2026-01-01T10:00:00Z", false));
        QVERIFY(await(API::cancelJob(4)));
        fake.setReply(QStringLiteral("job/status"), status("2026-01-01T10:00:00Z", true));
        // The server now says the job succeeded, yet the API reports a failure with the same error
        // text that rclone gives for a copy cut off midway.
        const JobStatus stopped = await(API::getJobStatus(4));
        QCOMPARE(stopped.finished, std::optional(true));
        QCOMPARE(stopped.success, std::optional(false));
        QCOMPARE(stopped.error, std::optional(QStringLiteral("context canceled")));
        // The other status call must correct the outcome in the same way, or the two would
        // disagree about one job.
        const JobStatusReply polled = await(API::getJobStatusReply(4));
        QCOMPARE(polled.status.success, std::optional(false));
        QCOMPARE(polled.status.error, std::optional(QStringLiteral("context canceled")));

        // A later job of the same id, after rclone restarted, keeps its own outcome.
        fake.setReply(QStringLiteral("job/status"), status("2026-01-01T11:00:00Z", true));
        // The id is still 4, but the start time is 11:00 instead of 10:00, which marks it as a
        // different job from the one that was stopped.
        QCOMPARE(await(API::getJobStatus(4)).success, std::optional(true));

        // So does a job that had ended before the stop reached it.
        QVERIFY(await(API::cancelJob(4)));
        // The server already reported the job as finished when this second stop was sent, so its
        // success stands.
        QCOMPARE(await(API::getJobStatus(4)).success, std::optional(true));
    }

    void diskUsageOfALocalFolder()
    {
        // rclone 1.60 has no core/du; the figures then come from operations/about of the folder.
        const auto usage = await(API::getDiskUsage(QStringLiteral("/")));
        QVERIFY(usage);
        QCOMPARE(usage->dir, QStringLiteral("/"));
        // The sizes depend on the machine, so the test checks how they relate to each other and
        // not their values.
        QVERIFY(usage->info.value(QStringLiteral("Free")) > 0);
        QVERIFY(usage->info.value(QStringLiteral("Total")) >= usage->info.value(QStringLiteral("Free")));
        // Falling back from core/du to operations/about is normal with this rclone and must not
        // look like an error in the log.
        QVERIFY(errorLines().isEmpty());
    }

    void bodiesAndOddRepliesFromAFakeServer()
    {
        FakeRcServer fake;
        selectFake(fake, QStringLiteral("windows"));
        // Text where a number belongs: the reply is valid JSON but cannot be read as statistics.
        fake.setReply(QStringLiteral("core/stats"), {200, R"({"bytes":"many"})"});
        fake.setReply(QStringLiteral("core/transferred"), {200, R"({"other":[]})"});
        fake.setReply(QStringLiteral("job/status"), {404, "{}"});
        fake.setReply(QStringLiteral("job/stop"), {200, "not even json"});
        fake.setReply(QStringLiteral("core/du"), {200, R"({"dir":"C:","info":{"Available":5,"Free":5,"Total":9}})"});
        resetLogs();

        // The unreadable reply gives default statistics and a log line; the caller sees no
        // exception.
        QCOMPARE(await(API::coreStatsJob(17)), StatsItem());
        QCOMPARE(fake.requestsTo(QStringLiteral("core/stats")).last().body, QByteArray(R"({"group":"job/17"})"));
        QVERIFY(errorLines().last().startsWith(QStringLiteral("coreStatsJob - Error: ")));

        QVERIFY(await(API::fetchTransferredJob(17)).isEmpty());
        QCOMPARE(fake.requestsTo(QStringLiteral("core/transferred")).last().body, QByteArray(R"({"group":"job/17"})"));
        QVERIFY(errorLines().last().startsWith(QStringLiteral("fetchTransferredJob - Error: ")));

        const JobStatus status = await(API::getJobStatus(5));
        // The id is sent as a JSON number, while the statistics calls name the job by its group
        // text.
        QCOMPARE(fake.requestsTo(QStringLiteral("job/status")).last().body, QByteArray(R"({"jobid":5})"));
        QCOMPARE(status.error, std::optional(QStringLiteral("Failed to get job status. Status Code: 404")));

        // The reply of job/stop is not read.
        QVERIFY(await(API::cancelJob(5)));

        const auto usage = await(API::getDiskUsage(QStringLiteral("C:")));
        QVERIFY(usage);
        // core/du answers this time, so its "info" figures are passed on as they came: Free is 5.
        QCOMPARE(usage->info.value(QStringLiteral("Free")), 5);
        QCOMPARE(fake.requestsTo(QStringLiteral("core/du")).last().body, QByteArray(R"({"dir":"C:"})"));

        fake.setReply(QStringLiteral("core/du"), {500, "{}"});
        fake.setReply(QStringLiteral("core/stats"), {500, "{}"});
        resetLogs();
        QVERIFY(!await(API::getDiskUsage(QStringLiteral("D:"))));
        QCOMPARE(await(API::coreStatsJob(1)), StatsItem());
        // Both calls use the same wording, so the two lines look alike: the first comes from
        // getDiskUsage() and the second from coreStatsJob().
        QCOMPARE(errorLines(), (QStringList{QStringLiteral("Failed to fetch stats. Status Code: 500"),
                                            QStringLiteral("Failed to fetch stats. Status Code: 500")}));
        QVERIFY(stateLog().isEmpty());
    }

    void noConnectionGivesNeutralResults()
    {
        selectUnreachable();
        resetLogs();
        const JobStatus status = await(API::getJobStatus(3));
        // Without a connection the status has the same shape as for an unknown job, so callers can
        // handle both alike.
        QCOMPARE(status.id, 3);
        QCOMPARE(status.finished, std::optional(false));
        // The wording depends on the network error, so only its presence is checked.
        QVERIFY(status.error && !status.error->isEmpty());
        QVERIFY(!await(API::getDiskUsage(QStringLiteral("/"))));
        QVERIFY(!await(API::cancelJob(3)));
        const QStringList errors = errorLines();
        // One line per failed call, in the order of the calls, each opening with the name of the
        // function that failed.
        QCOMPARE(errors.size(), 3);
        QVERIFY(errors[0].startsWith(QStringLiteral("getJobStatus - Error: ")));
        QVERIFY(errors[1].startsWith(QStringLiteral("getDiskUsage - Error: ")));
        QVERIFY(errors[2].startsWith(QStringLiteral("cancelJob - Error: ")));
    }
};

VANTYX_TEST_MAIN(TestApiStatus)
#include "tst_api_status.moc"
