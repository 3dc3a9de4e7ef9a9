// ctest-label: integration
// ctest-label: waits
#include "api_test_util.h"
#include "explorer_test_util.h"
#include "fake_rc_server.h"
#include "file_tree_util.h"
#include "job_test_util.h"
#include "log_test_util.h"
#include "process_signal.h"
#include "rclone_fixture.h"
#include "served_storage.h"
#include "test_env.h"

#include "core/controller/connections/connection_controller.h"
#include "core/controller/jobs/core_stat_job_manager.h"
#include "core/controller/jobs/core_transferred_notifier.h"
#include "core/controller/jobs/job_failure_notice.h"
#include "core/controller/jobs/job_group_registry.h"
#include "core/controller/jobs/job_stall_notice.h"
#include "core/controller/jobs/job_stats_by_job_id_notifier.h"
#include "core/controller/jobs/job_status_notifier.h"
#include "core/controller/provider/alert_notifier.h"
#include "core/l10n/app_localizations.h"
#include "core/model/job_state_log.h"
#include "core/model/stats_item.h"
#include "core/rc/api.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QProcess>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTcpSocket>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <memory>
#include <stdexcept>

#include <signal.h>

using namespace vantyx::test;
using namespace std::chrono_literals;

namespace {
constexpr auto kPoll = 100ms;
constexpr auto kStallNotice = 8000ms;
constexpr qint64 kMiB = 1024 * 1024;

int startJob(const RcloneFixture& rclone, const QString& endpoint, QJsonObject body)
{
    body.insert(QStringLiteral("_async"), true);
    const RcReply r = rclone.call(endpoint, body);
    return r.status == 200 ? r.body.value(QStringLiteral("jobid")).toInt(-1) : -1;
}

int startCopy(const RcloneFixture& rclone, const QString& src, const QString& dst)
{
    return startJob(rclone, QStringLiteral("sync/copy"),
                    {{QStringLiteral("srcFs"), src}, {QStringLiteral("dstFs"), dst}});
}

// A job that ends at once without moving a byte, whatever the bandwidth limit.
int startMkdir(const RcloneFixture& rclone, const QString& name)
{
    return startJob(rclone, QStringLiteral("operations/mkdir"),
                    {{QStringLiteral("fs"), rclone.dataDir()}, {QStringLiteral("remote"), name}});
}

bool rcloneSaysRunning(const RcloneFixture& rclone, int jobId)
{
    const RcReply r = rclone.call(QStringLiteral("job/status"), {{QStringLiteral("jobid"), jobId}});
    return r.status == 200 && !r.body.value(QStringLiteral("finished")).toBool();
}

const JobStatsItemJobId* rowOf(const JobStatsByJobIdNotifier& stats, int jobId)
{
    for (const JobStatsItemJobId& row : stats.value()) {
        if (row.jobId() == jobId)
            return &row;
    }
    return nullptr;
}

const TransferredJob* entryOf(const CoreTransferredNotifier& transferred, int jobId)
{
    for (const TransferredJob& entry : transferred.value()) {
        if (entry.jobId == jobId)
            return &entry;
    }
    return nullptr;
}

// One tracker with its own statistics and transfer lists, polling fast, following the selection as the
// process's tracker does.
struct Tracker {
    JobStatsByJobIdNotifier stats{JobGroupRegistry::instance()};
    CoreTransferredNotifier transferred{JobGroupRegistry::instance()};
    AlertNotifier alerts{AlertState{}};
    JobFailureNotice failures{alerts};
    JobStallNotice stalls;
    JobStatusNotifier jobs{
        {stats, transferred, JobGroupRegistry::instance(), CoreStatJobManager::instance(), &failures, &stalls}, kPoll};
    Tracker() { jobs.followSelection(); }
};

JobStatsItemJobId::Condition conditionOf(const JobStatsByJobIdNotifier& stats, int jobId);

JobStatusNotifier::JobOptions finishing(JobStatusNotifier::OnJobFinished callback)
{
    JobStatusNotifier::JobOptions options;
    options.onJobFinished = std::move(callback);
    return options;
}

JobStatsItemJobId::Condition conditionOf(const JobStatsByJobIdNotifier& stats, int jobId)
{
    const JobStatsItemJobId* row = rowOf(stats, jobId);
    return row ? row->condition() : JobStatsItemJobId::Condition::moving;
}

struct Finished {
    int calls = 0;
    JobGroupInfoPtr info;
    JobEnd end;
    qint64 totalBytesAtCall = -1;
    qint64 transfersAtCall = -1;
    bool rowWasListed = false;
    QStringList publishedBefore;
};
} // namespace

// The job tracker against a real rclone: polling, the end of a job, and the lists it drives.
class TestJobStatusProvider : public QObject {
    Q_OBJECT
    RcloneFixture _rclone;
    std::unique_ptr<Tracker> _t;

    JobStatusNotifier::OnJobFinished recordInto(Finished& f, int jobId)
    {
        return [this, &f, jobId](JobGroupInfoPtr info, JobEnd end) -> QCoro::Task<> {
            ++f.calls;
            f.info = std::move(info);
            f.end = std::move(end);
            if (f.info) {
                f.totalBytesAtCall = f.info->totalBytes;
                f.transfersAtCall = f.info->transfers;
            }
            f.rowWasListed = rowOf(_t->stats, jobId) != nullptr;
            f.publishedBefore = _t->jobs.value();
            co_return;
        };
    }

private:
    // A copy slowed to 10 KiB/s on an rclone of its own, tracked until its row shows; -1 when that fails.
    int trackSlowCopy(RcloneFixture& slow, const QString& label, Finished& into)
    {
        if (!startOwnRclone(slow, {QStringLiteral("--bwlimit=10K")}))
            return -1;
        connectApiTo(slow);
        const QString src = slow.dataDir() + QStringLiteral("/src");
        if (!writeSparseFile(src + QStringLiteral("/big.bin"), 8'500'000))
            return -1;
        const int id = startCopy(slow, src, slow.dataDir() + QStringLiteral("/dst"));
        if (id < 0)
            return -1;
        await(_t->jobs.addJobStatusFetch(id, {label}, QStringLiteral("local"), JobGroupType::copy,
                                         QStringLiteral("local"), finishing(recordInto(into, id))));
        return QTest::qWaitFor([&] { return rowOf(_t->stats, id) != nullptr; }, 5000) ? id : -1;
    }

private Q_SLOTS:
    void initTestCase()
    {
        // A job that moves nothing is told after seconds, not a minute.
        qputenv("VANTYX_NO_PROGRESS_NOTICE_MS", QByteArray::number(qint64(kStallNotice.count())));
        QVERIFY(startOwnRclone(_rclone));
    }

    void init()
    {
        connectApiTo(_rclone);
        resetLogs();
        _t = std::make_unique<Tracker>();
    }

    void cleanup() { _t.reset(); }

    void jobIsPolledUntilItEnds()
    {
        // Above the limiter's burst of 4 MiB, a copy at 1 MiB/s runs about two seconds.
        RcloneFixture slow;
        QVERIFY(startOwnRclone(slow, {QStringLiteral("--bwlimit=1M")}));
        connectApiTo(slow);
        const QString src = slow.dataDir() + QStringLiteral("/src");
        const QString dst = slow.dataDir() + QStringLiteral("/dst");
        QVERIFY(writeSparseFile(src + QStringLiteral("/big.bin"), 6 * kMiB));
        const int id = startCopy(slow, src, dst);
        QVERIFY(id >= 0);

        const QStringList paths{QStringLiteral("local:") + dst, QStringLiteral("local:") + src};
        Finished finished;
        QSignalSpy published(&_t->jobs, &StateHolderBase::changed);
        await(_t->jobs.addJobStatusFetch(id, paths, QStringLiteral("local"), JobGroupType::copy,
                                         QStringLiteral("local"), [&] {
                                             auto options = finishing(recordInto(finished, id));
                                             options.srcPath = src;
                                             options.dstPath = dst;
                                             return options;
                                         }()));
        QVERIFY(_t->jobs.isPolling());
        QCOMPARE(_t->jobs.trackedJobIds(), QList<int>{id});
        QCOMPARE(CoreStatJobManager::instance().jobs().value(id), paths);
        const JobGroupInfoPtr info = JobGroupRegistry::instance().getJobGroupInfo(QStringLiteral("job/%1").arg(id));
        QVERIFY(info);
        QCOMPARE(info->type, JobGroupType::copy);
        QCOMPARE(info->srcPath, src);
        QCOMPARE(info->dstPath, dst);
        QVERIFY(info->jobGroupVisible);

        // Its statistics row appears while rclone still runs it, expanded.
        QTRY_VERIFY_WITH_TIMEOUT(rowOf(_t->stats, id) && rowOf(_t->stats, id)->stats().bytes.value_or(0) > 0, 5000);
        QVERIFY(rcloneSaysRunning(slow, id));
        QVERIFY(rowOf(_t->stats, id)->expanded());
        QCOMPARE(finished.calls, 0);
        QVERIFY(_t->jobs.value().isEmpty());

        // The end: callback with the job's entry, then the folders, once each.
        QTRY_COMPARE_WITH_TIMEOUT(_t->jobs.value(), paths, 30000);
        QCOMPARE(published.count(), 2);
        QCOMPARE(finished.calls, 1);
        QCOMPARE(finished.info, info);
        QCOMPARE(finished.end.state, JobEnd::State::success);
        QVERIFY(finished.rowWasListed);
        QVERIFY(finished.publishedBefore.isEmpty());
        // The figures of the end, not those of the poll before it.
        QCOMPARE(finished.totalBytesAtCall, 6 * kMiB);
        QCOMPARE(finished.transfersAtCall, 1);
        QCOMPARE(info->totalTransfers, 1);
        QCOMPARE(info->errors, 0);

        QTRY_VERIFY(_t->stats.value().isEmpty());
        QVERIFY(_t->jobs.trackedJobIds().isEmpty());
        QVERIFY(!CoreStatJobManager::instance().jobs().contains(id));
        QTRY_VERIFY(!_t->jobs.isPolling());
        QTRY_VERIFY(entryOf(_t->transferred, id));
        const TransferredJob* done = entryOf(_t->transferred, id);
        QCOMPARE(done->items.size(), 1);
        QCOMPARE(done->items.first().name, std::optional(QStringLiteral("big.bin")));
        QCOMPARE(done->jobGroupInfo, info);
        QVERIFY(!done->expanded);
        QCOMPARE(finished.calls, 1);

        // The explorer takes the folders up.
        _t->jobs.removePath(paths[0]);
        QCOMPARE(_t->jobs.value(), QStringList{paths[1]});
        _t->jobs.removePathAfterDelay(paths[1]);
        QCOMPARE(_t->jobs.value(), QStringList{paths[1]});
        QTRY_VERIFY(_t->jobs.value().isEmpty());
    }

    void jobEndedBeforeItsFirstPoll()
    {
        const QString src = _rclone.dataDir() + QStringLiteral("/quick-src");
        QVERIFY(writeSparseFile(src + QStringLiteral("/a.txt"), 4));
        QVERIFY(writeSparseFile(src + QStringLiteral("/sub/b.txt"), 2));
        const int id = startCopy(_rclone, src, _rclone.dataDir() + QStringLiteral("/quick-dst"));
        QVERIFY(id >= 0);
        QTRY_VERIFY(!rcloneSaysRunning(_rclone, id));

        Finished finished;
        await(_t->jobs.addJobStatusFetch(id, {QStringLiteral("quick")}, {}, JobGroupType::copy, {},
                                         finishing(recordInto(finished, id))));
        QTRY_COMPARE(_t->jobs.value(), QStringList{QStringLiteral("quick")});
        // Handled at its first poll, with the job's figures in its entry although no poll saw it run; a job
        // that is over gets no Transferring row.
        QCOMPARE(finished.calls, 1);
        QCOMPARE(finished.end.state, JobEnd::State::success);
        QCOMPARE(finished.totalBytesAtCall, 6);
        QCOMPARE(finished.transfersAtCall, 2);
        QVERIFY(!finished.rowWasListed);
        QTRY_VERIFY(!_t->jobs.isPolling());
        QTRY_COMPARE(_t->transferred.countErrorsForJob(id), 0);
        QTRY_VERIFY(entryOf(_t->transferred, id) && entryOf(_t->transferred, id)->items.size() == 2);
    }

    // Far more jobs than status requests may be out at once: every one of them is still asked and ends.
    void manyJobsAtOnceAllEnd()
    {
        const int count = 3 * JobStatusNotifier::kMaxStatusRequests + 1;
        QStringList expected;
        int ended = 0;
        for (int i = 0; i < count; ++i) {
            const QString name = QStringLiteral("many%1").arg(i);
            const int id = startMkdir(_rclone, name);
            QVERIFY(id >= 0);
            expected.append(name);
            await(_t->jobs.addJobStatusFetch(id, {name}, {}, JobGroupType::copy, {},
                                             finishing([&ended](JobGroupInfoPtr, JobEnd end) -> QCoro::Task<> {
                                                 if (end.succeeded())
                                                     ++ended;
                                                 co_return;
                                             })));
        }
        QTRY_COMPARE_WITH_TIMEOUT(ended, count, 10000);
        QStringList published = _t->jobs.value();
        published.sort();
        expected.sort();
        QCOMPARE(published, expected);
        QTRY_VERIFY(!_t->jobs.isPolling());
    }

    // A file that is done while the job still copies another one is listed as finished before the end.
    void finishedFileListedWhileTheJobRuns()
    {
        RcloneFixture slow;
        QVERIFY(startOwnRclone(slow, {QStringLiteral("--bwlimit=2M")}));
        connectApiTo(slow);
        const QString src = slow.dataDir() + QStringLiteral("/src");
        QVERIFY(writeSparseFile(src + QStringLiteral("/a-small.bin"), 3 * kMiB));
        QVERIFY(writeSparseFile(src + QStringLiteral("/b-big.bin"), 14 * kMiB));
        const int id = startCopy(slow, src, slow.dataDir() + QStringLiteral("/dst"));
        QVERIFY(id >= 0);
        await(_t->jobs.addJobStatusFetch(id, {}, QStringLiteral("local"), JobGroupType::copy, QStringLiteral("local")));
        QTRY_VERIFY_WITH_TIMEOUT(entryOf(_t->transferred, id), 15000);
        QVERIFY(rcloneSaysRunning(slow, id));
        QCOMPARE(entryOf(_t->transferred, id)->items.size(), 1);
        QCOMPARE(entryOf(_t->transferred, id)->items.first().name, std::optional(QStringLiteral("a-small.bin")));
        // The end brings the whole list.
        QTRY_VERIFY_WITH_TIMEOUT(!_t->jobs.isPolling(), 30000);
        QTRY_COMPARE(entryOf(_t->transferred, id)->items.size(), 2);
        connectApiTo(_rclone);
    }

    void overlappingRegistrations()
    {
        // Far above the burst at 10 KiB/s, the copy runs until it is cancelled.
        RcloneFixture slow;
        QVERIFY(startOwnRclone(slow, {QStringLiteral("--bwlimit=10K")}));
        connectApiTo(slow);
        const QString src = slow.dataDir() + QStringLiteral("/src");
        QVERIFY(writeSparseFile(src + QStringLiteral("/big.bin"), 8'500'000));
        const int a = startCopy(slow, src, slow.dataDir() + QStringLiteral("/dst"));
        QVERIFY(a >= 0);

        Finished first, second;
        await(_t->jobs.addJobStatusFetch(a, {QStringLiteral("p1"), QStringLiteral("p2")}, QStringLiteral("d1"),
                                         JobGroupType::copy, QStringLiteral("s1"), finishing(recordInto(first, a))));
        // The same id again: its paths join, the first callback stays, the registry entry is new.
        await(_t->jobs.addJobStatusFetch(a, {QStringLiteral("p3"), QStringLiteral("p1")}, QStringLiteral("d2"),
                                         JobGroupType::move, QStringLiteral("s2"), [&] {
                                             auto options = finishing(recordInto(second, a));
                                             options.jobGroupVisible = false;
                                             return options;
                                         }()));
        const JobGroupInfoPtr info = JobGroupRegistry::instance().getJobGroupInfo(QStringLiteral("job/%1").arg(a));
        QCOMPARE(info->srcRemote, QStringLiteral("s2"));
        QCOMPARE(info->type, JobGroupType::move);
        QVERIFY(!info->jobGroupVisible);
        QCOMPARE(CoreStatJobManager::instance().jobs().value(a),
                 (QStringList{QStringLiteral("p1"), QStringLiteral("p2"), QStringLiteral("p3"), QStringLiteral("p1")}));

        // A newer job takes p2 over, one without folders publishes nothing; both end in their first cycle.
        const int b = startMkdir(slow, QStringLiteral("b"));
        const int c = startMkdir(slow, QStringLiteral("c"));
        QVERIFY(b >= 0 && c >= 0);
        await(_t->jobs.addJobStatusFetch(b, {QStringLiteral("p2")}, {}, JobGroupType::newFolder, {}));
        await(_t->jobs.addJobStatusFetch(c, {}, {}, JobGroupType::newFolder, {}));
        QTRY_COMPARE_WITH_TIMEOUT(_t->jobs.trackedJobIds(), QList<int>{a}, 10000);
        QCOMPARE(_t->jobs.value(), QStringList{QStringLiteral("p2")});

        // A later job publishes p2 again before the first copy is taken up; removePath drops both.
        const int d = startMkdir(slow, QStringLiteral("d"));
        await(_t->jobs.addJobStatusFetch(d, {QStringLiteral("p2")}, {}, JobGroupType::newFolder, {}));
        QTRY_COMPARE_WITH_TIMEOUT(_t->jobs.value(), (QStringList{QStringLiteral("p2"), QStringLiteral("p2")}), 10000);
        _t->jobs.removePath(QStringLiteral("p2"));
        QVERIFY(_t->jobs.value().isEmpty());
        _t->jobs.removePath(QStringLiteral("never published"));
        QVERIFY(_t->jobs.value().isEmpty());

        QVERIFY(rcloneSaysRunning(slow, a));
        QVERIFY(_t->jobs.isPolling());
        QVERIFY(rowOf(_t->stats, a));
        QCOMPARE(first.calls + second.calls, 0);

        // Cancelled by the user, the job ends like any other.
        QCOMPARE(slow.call(QStringLiteral("job/stop"), {{QStringLiteral("jobid"), a}}).status, 200);
        QTRY_COMPARE_WITH_TIMEOUT(_t->jobs.value(), (QStringList{QStringLiteral("p1"), QStringLiteral("p3")}), 10000);
        QCOMPARE(first.calls, 1);
        QCOMPARE(first.info, info);
        QCOMPARE(second.calls, 0);
        QTRY_VERIFY(!_t->jobs.isPolling());
        QVERIFY(_t->stats.value().isEmpty());

        // A registration after the stop starts a new timer.
        const int e = startMkdir(slow, QStringLiteral("e"));
        await(_t->jobs.addJobStatusFetch(e, {QStringLiteral("p4")}, {}, JobGroupType::newFolder, {}));
        QVERIFY(_t->jobs.isPolling());
        QTRY_VERIFY(_t->jobs.value().contains(QStringLiteral("p4")));
        QTRY_VERIFY(!_t->jobs.isPolling());
    }

    void jobUnknownToRcloneEndsWithAnError()
    {
        // After a restart of rclone, job/status of the old id answers 500 on every call. The job must not
        // stay "running" for ever: after a few unanswered polls it ends, outcome unknown.
        Finished finished;
        const int id = 987654;
        await(_t->jobs.addJobStatusFetch(id, {QStringLiteral("x")}, {}, JobGroupType::copy, {},
                                         finishing(recordInto(finished, id))));
        const QString failure = QStringLiteral("Failed to get job status. Status Code: 500");
        QTRY_VERIFY_WITH_TIMEOUT(finished.calls == 1, 20000);
        QCOMPARE(errorLines().count(failure), JobStatusNotifier::kMaxUnansweredPolls);
        QVERIFY(finished.info);
        QCOMPARE(finished.info->errors, 1);
        QCOMPARE(finished.end.state, JobEnd::State::unknown);
        QCOMPARE(stateLog().first().eventType, QStringLiteral("ERROR"));
        QCOMPARE(stateLog().first().jobType, QStringLiteral("Copy"));
        QCOMPARE(stateLog().first().operationStatus, OperationStatus::exception);
        QTRY_VERIFY(!_t->jobs.isPolling());
        QVERIFY(_t->jobs.trackedJobIds().isEmpty());
        QCOMPARE(_t->jobs.value(), QStringList{QStringLiteral("x")});
        QVERIFY(!rowOf(_t->stats, id));
        QVERIFY(!CoreStatJobManager::instance().jobs().contains(id));
        QCOMPARE(finished.calls, 1);
    }

    void failingCallbackIsNotCalledAgain()
    {
        const int id = startMkdir(_rclone, QStringLiteral("failing"));
        QVERIFY(id >= 0);
        int calls = 0;
        await(_t->jobs.addJobStatusFetch(id, {QStringLiteral("y")}, {}, JobGroupType::newFolder, {},
                                         finishing([&calls](JobGroupInfoPtr) -> QCoro::Task<> {
                                             ++calls;
                                             throw std::runtime_error("callback broke");
                                             co_return;
                                         })));
        // The next cycle that sees the job finished publishes its folder and forgets it.
        QTRY_COMPARE_WITH_TIMEOUT(_t->jobs.value(), QStringList{QStringLiteral("y")}, 10000);
        QCOMPARE(calls, 1);
        QVERIFY(debugLines().contains(QStringLiteral("Error fetching job status for job %1: callback broke").arg(id)));
        QTRY_VERIFY(!_t->jobs.isPolling());
        QCOMPARE(_t->jobs.value(), QStringList{QStringLiteral("y")});
        QCOMPARE(calls, 1);
    }

    void statisticsRows()
    {
        // rclone answers zeros for groups it has no job for, which is all these rows need.
        JobStatsByJobIdNotifier& stats = _t->stats;
        QSignalSpy changed(&stats, &StateHolderBase::changed);
        await(stats.fetchJobStatusById(501));
        QVERIFY(stats.value().isEmpty()); // not active: not even asked
        QCOMPARE(changed.count(), 0);

        stats.addActiveJobId(501);
        stats.addActiveJobId(502);
        await(stats.fetchJobStatusById(502));
        await(stats.fetchJobStatusById(501));
        QCOMPARE(stats.value().size(), 2);
        QCOMPARE(stats.value()[0].jobId(), 502); // first statistics first
        QCOMPARE(stats.value()[1].stats().bytes, std::optional<qint64>(0));
        QVERIFY(stats.value()[0].expanded() && stats.value()[1].expanded());

        stats.toggleExpand(501);
        await(stats.fetchJobStatusById(501));
        QCOMPARE(stats.value()[1].jobId(), 501);
        QVERIFY(!stats.value()[1].expanded()); // kept through the update
        const auto before = stats.value();
        changed.clear();
        stats.toggleExpand(999);
        QCOMPARE(changed.count(), 1);
        QCOMPARE(stats.value(), before);

        // Removal and a late poll that comes after it: the row stays away.
        auto removal = stats.removeFetchJobStatusById(502);
        auto late = stats.fetchJobStatusById(502);
        await(std::move(removal));
        await(std::move(late));
        QCOMPARE(stats.value().size(), 1);
        QCOMPARE(stats.value()[0].jobId(), 501);
        await(stats.removeFetchJobStatusById(501));
        QVERIFY(!stats.hasRunningJobs());
    }

    void replyAfterTheRemovalBringsNoRowBack()
    {
        // The job ended while its statistics were asked for: the row goes at once and stays away.
        JobStatsByJobIdNotifier& stats = _t->stats;
        stats.addActiveJobId(601);
        auto update = stats.fetchJobStatusById(601);
        auto skipped = stats.fetchJobStatusById(601); // one request per job at a time
        auto removal = stats.removeFetchJobStatusById(601);
        QList<int> sizes;
        connect(&stats, &StateHolderBase::changed, this, [&] { sizes.append(int(stats.value().size())); });
        await(std::move(update));
        await(std::move(skipped));
        await(std::move(removal));
        QVERIFY(stats.value().isEmpty());
        QVERIFY(sizes.isEmpty());
    }

    void failedStatisticsKeepTheLastGoodFigures()
    {
        FakeRcServer fake;
        selectFake(fake);
        const int id = 701;
        await(JobGroupRegistry::instance().addJobGroupInfo(QStringLiteral("job/701"), JobGroupType::sync, {}, {}, {},
                                                           {}, QDateTime::currentDateTime(), true));
        const JobGroupInfoPtr info = JobGroupRegistry::instance().getJobGroupInfo(QStringLiteral("job/701"));
        JobStatsByJobIdNotifier& stats = _t->stats;
        stats.addActiveJobId(id);

        fake.setReply(QStringLiteral("core/stats"),
                      {200, R"({"bytes":5,"totalBytes":10,"transfers":1,"totalTransfers":2,"errors":3,)"
                            R"("transferTime":1.5})"});
        await(stats.fetchJobStatusById(id));
        QCOMPARE(fake.requestsTo(QStringLiteral("core/stats")).last().body, QByteArray(R"({"group":"job/701"})"));
        QCOMPARE(info->transferTime, 1.5);
        QCOMPARE(info->totalBytes, 10);
        QCOMPARE(info->transfers, 1);
        QCOMPARE(info->totalTransfers, 2);
        QCOMPARE(info->errors, 3);
        const JobStatsItemJobId good = stats.value().first();

        // A failed request (the last before the end, say) must not turn a job that moved data into one
        // of 0 bytes: the row and the entry keep what was last known.
        fake.setReply(QStringLiteral("core/stats"), {500, "{}"});
        resetLogs();
        await(stats.fetchFinalJobStatusById(id));
        QCOMPARE(stats.value(), QList<JobStatsItemJobId>{good});
        QCOMPARE(info->transferTime, 1.5);
        QCOMPARE(info->totalBytes, 10);
        QCOMPARE(info->transfers, 1);
        QCOMPARE(info->totalTransfers, 2);
        QCOMPARE(info->errors, 3);
        QCOMPARE(errorLines(), QStringList{QStringLiteral("Failed to fetch stats. Status Code: 500")});
        QVERIFY(debugLines().last().startsWith(QStringLiteral("Error fetching job status for job 701: ")));
    }

    void jobRcloneForgotKeepsItsLastFigures()
    {
        // The statistics of a running job go out with its status. An rclone that no longer knows the
        // job (restarted, say) answers its status with an error and its group's statistics with zeros:
        // those zeros must not replace what the job last showed.
        FakeRcServer fake;
        selectFake(fake);
        const int id = 702;
        fake.setReply(QStringLiteral("job/status"), {200, R"({"id":702,"finished":false,"success":false,"error":"",)"
                                                          R"("startTime":"2026-01-01T00:00:00Z"})"});
        fake.setReply(QStringLiteral("core/stats"), {200, R"({"bytes":5,"totalBytes":10,"transfers":1,)"
                                                          R"("totalTransfers":2,"errors":0,"elapsedTime":1})"});
        Finished finished;
        await(_t->jobs.addJobStatusFetch(id, {QStringLiteral("forgot")}, {}, JobGroupType::copy, {},
                                         finishing(recordInto(finished, id))));
        // Polled more than once, so that its statistics went out along with a status.
        QTRY_VERIFY(fake.requestsTo(QStringLiteral("core/stats")).size() >= 3);
        QVERIFY(rowOf(_t->stats, id));
        QCOMPARE(rowOf(_t->stats, id)->stats().bytes, 5);

        fake.setReply(QStringLiteral("job/status"), {500, R"({"error":"job not found"})"});
        fake.setReply(QStringLiteral("core/stats"), {200, R"({"bytes":0,"totalBytes":0,"transfers":0,)"
                                                          R"("totalTransfers":0,"errors":0,"elapsedTime":0})"});
        QTRY_COMPARE_WITH_TIMEOUT(finished.calls, 1, 5000);
        QCOMPARE(finished.end.state, JobEnd::State::unknown);
        QVERIFY(finished.info);
        QCOMPARE(finished.totalBytesAtCall, 10);
        QCOMPARE(finished.info->bytes, 5);
        QCOMPARE(finished.info->transfers, 1);
    }

    void failedJobShowsAsFailed()
    {
        // A purge of a folder that is not there: rclone accepts it and the job then fails, without any
        // transfer. The starter hears of the failure, the log says so, and the Completed list has it.
        const QString missing = QStringLiteral("no-such-folder-%1").arg(QDateTime::currentMSecsSinceEpoch());
        const int id = startJob(_rclone, QStringLiteral("operations/purge"),
                                {{QStringLiteral("fs"), _rclone.dataDir()}, {QStringLiteral("remote"), missing}});
        QVERIFY(id > 0);
        Finished finished;
        await(_t->jobs.addJobStatusFetch(id, {QStringLiteral("gone")}, QStringLiteral("local"), JobGroupType::delete_,
                                         QStringLiteral("local"), finishing(recordInto(finished, id))));
        QTRY_COMPARE_WITH_TIMEOUT(finished.calls, 1, 10000);
        QCOMPARE(finished.end.state, JobEnd::State::failed);
        // rclone 1.60 says "directory not found"; later versions name the missing path after the
        // system's "no such file or directory", which the program says plainly.
        QVERIFY2(finished.end.error.contains(QStringLiteral("not found")), qPrintable(finished.end.error));
        QVERIFY(!finished.end.error.contains(QChar(27)));
        // As many errors as rclone counted, and at least one: rclone 1.60 counts none for this job,
        // later versions one per attempt of theirs.
        const qint64 counted =
            _rclone.call(QStringLiteral("core/stats"), {{QStringLiteral("group"), API::jobGroup(id)}})
                .body.value(QStringLiteral("errors"))
                .toInteger();
        QCOMPARE(finished.info->errors, std::max<qint64>(counted, 1));
        const JobStateLogItem line = stateLog().first();
        QCOMPARE(line.eventType, QStringLiteral("ERROR"));
        QCOMPARE(line.jobType, QStringLiteral("Delete"));
        QCOMPARE(line.operationStatus, OperationStatus::failed);
        QCOMPARE(line.details, finished.end.error);
        QTRY_VERIFY(entryOf(_t->transferred, id));
        QCOMPARE(entryOf(_t->transferred, id)->jobGroupInfo, finished.info);
        QTRY_COMPARE(_t->jobs.value(), QStringList{QStringLiteral("gone")});
    }

    void killedRcloneOfOursEndsItsJobsAtOnce()
    {
        RcloneFixture slow;
        Finished finished;
        const int id = trackSlowCopy(slow, QStringLiteral("k"), finished);
        QVERIFY(id >= 0);
        const OwnRclone own(slow);

        // The loop must keep turning while the requests fail.
        LoopGaps gaps;
        QElapsedTimer sinceKill;
        slow.kill();
        sinceKill.start();
        own.ended();
        QTRY_VERIFY_WITH_TIMEOUT(finished.calls == 1, 5000);
        QVERIFY2(sinceKill.elapsed() < 5000, qPrintable(QString::number(sinceKill.elapsed())));
        QCOMPARE(finished.end.state, JobEnd::State::unknown);
        QCOMPARE(finished.info->outcome, JobGroupInfo::Outcome::unknown);
        // No longer a running job for the quit to ask about.
        QTRY_VERIFY(!_t->stats.hasRunningJobs());
        QVERIFY(_t->jobs.trackedJobIds().isEmpty());
        QVERIFY2(gaps.longest < 500, qPrintable(QString::number(gaps.longest)));
        QTRY_VERIFY(entryOf(_t->transferred, id) && entryOf(_t->transferred, id)->jobGroupInfo == finished.info);
        // Its outcome is unknown, not a failure to tell.
        QVERIFY(!_t->alerts.value().show);
    }

    // A stopped rclone answers nothing and carries on with its jobs once it is continued: meanwhile
    // its jobs stay followed, shown waiting for rclone, and then end as rclone says.
    // Two reports of one job in a row, as rclone gave them, and whether its row then says it retries. A
    // file rclone has just taken up is listed with its size before the total counts it: the total's
    // growth then is no retry (seen on both rclone versions at the start of a transfer).
    void retryingIsReadFromTwoReports_data()
    {
        QTest::addColumn<QByteArray>("before");
        QTest::addColumn<QByteArray>("now");
        QTest::addColumn<JobStatsItemJobId::Condition>("condition");
        const auto moving = JobStatsItemJobId::Condition::moving;
        const auto retrying = JobStatsItemJobId::Condition::retrying;
        QTest::newRow("taken up, not yet opened")
            << QByteArray(R"({"bytes":0,"totalBytes":0,"totalTransfers":1,"transfers":0,
                              "transferring":[{"name":"big.bin","size":6291456}]})")
            << QByteArray(R"({"bytes":126976,"totalBytes":6291456,"totalTransfers":1,"transfers":0,
                              "transferring":[{"bytes":126976,"name":"big.bin","size":6291456}]})")
            << moving;
        QTest::newRow("opened, nothing sent yet")
            << QByteArray(R"({"bytes":0,"totalBytes":0,"totalTransfers":1,"transfers":0,
                              "transferring":[{"bytes":0,"name":"big.bin","size":12582912}]})")
            << QByteArray(R"({"bytes":356352,"totalBytes":12582912,"totalTransfers":1,"transfers":0,
                              "transferring":[{"bytes":356352,"name":"big.bin","size":12582912}]})")
            << moving;
        QTest::newRow("sending on")
            << QByteArray(R"({"bytes":356352,"totalBytes":12582912,"totalTransfers":1,"transfers":0,
                              "transferring":[{"bytes":356352,"name":"big.bin","size":12582912}]})")
            << QByteArray(R"({"bytes":1404928,"totalBytes":12582912,"totalTransfers":1,"transfers":0,
                              "transferring":[{"bytes":1404928,"name":"big.bin","size":12582912}]})")
            << moving;
        QTest::newRow("another file joins")
            << QByteArray(R"({"bytes":6291456,"totalBytes":6291456,"totalTransfers":1,"transfers":1,
                              "transferring":[]})")
            << QByteArray(R"({"bytes":6400000,"totalBytes":12582912,"totalTransfers":2,"transfers":1,
                              "transferring":[{"bytes":108544,"name":"two.bin","size":6291456}]})")
            << moving;
        QTest::newRow("started over")
            << QByteArray(R"({"bytes":5337088,"totalBytes":12582912,"totalTransfers":1,"transfers":0,
                              "transferring":[{"bytes":5337088,"name":"big.bin","size":12582912}]})")
            << QByteArray(R"({"bytes":5337088,"totalBytes":17920000,"totalTransfers":1,"transfers":0,
                              "transferring":[{"bytes":0,"name":"big.bin","size":12582912}]})")
            << retrying;
        QTest::newRow("total grew by what was sent")
            << QByteArray(R"({"bytes":5337088,"totalBytes":12582912,"totalTransfers":1,"transfers":0})")
            << QByteArray(R"({"bytes":5400000,"totalBytes":17920000,"totalTransfers":1,"transfers":0})") << retrying;
    }
    void retryingIsReadFromTwoReports()
    {
        QFETCH(QByteArray, before);
        QFETCH(QByteArray, now);
        QFETCH(JobStatsItemJobId::Condition, condition);
        JobGroupRegistry registry;
        JobStatsByJobIdNotifier stats(registry);
        constexpr int id = 7;
        stats.addActiveJobId(id);
        for (const QByteArray& report : {before, now}) {
            QJsonParseError error;
            const QJsonDocument json = QJsonDocument::fromJson(report, &error);
            QCOMPARE(error.error, QJsonParseError::NoError);
            stats.applyPolledStats(id, StatsItem::fromJson(json.object()));
        }
        QVERIFY(rowOf(stats, id));
        QCOMPARE(conditionOf(stats, id), condition);
    }

    void stoppedRcloneIsWaitedFor()
    {
        RcloneFixture slow;
        QVERIFY(startOwnRclone(slow, {QStringLiteral("--bwlimit=1M")}));
        connectApiTo(slow);
        const OwnRclone own(slow);
        const QString src = slow.dataDir() + QStringLiteral("/src");
        const QString dst = slow.dataDir() + QStringLiteral("/dst");
        QVERIFY(writeSparseFile(src + QStringLiteral("/big.bin"), 6 * kMiB));
        const int id = startCopy(slow, src, dst);
        QVERIFY(id >= 0);
        Finished finished;
        await(_t->jobs.addJobStatusFetch(id, {QStringLiteral("stopped")}, QStringLiteral("local"), JobGroupType::copy,
                                         QStringLiteral("local"), finishing(recordInto(finished, id))));
        QTRY_VERIFY_WITH_TIMEOUT(rowOf(_t->stats, id) && rowOf(_t->stats, id)->stats().bytes.value_or(0) > 0, 5000);
        QCOMPARE(conditionOf(_t->stats, id), JobStatsItemJobId::Condition::moving);

        const qint64 pid = slow.pid();
        QVERIFY(signalProcess(pid, SIGSTOP));
        auto continued = qScopeGuard([pid] { signalProcess(pid, SIGCONT); });
        QTRY_COMPARE_WITH_TIMEOUT(conditionOf(_t->stats, id), JobStatsItemJobId::Condition::waitingForRclone,
                                  JobStatusNotifier::kWaitingAfter.count() + 5000);
        QCOMPARE(finished.calls, 0);
        QCOMPARE(_t->jobs.trackedJobIds(), QList<int>{id});
        QVERIFY(_t->stats.hasRunningJobs());

        continued.dismiss();
        QVERIFY(signalProcess(pid, SIGCONT));
        QTRY_COMPARE_WITH_TIMEOUT(finished.calls, 1, 30000);
        QCOMPARE(finished.end.state, JobEnd::State::success);
        QCOMPARE(finished.info->outcome, JobGroupInfo::Outcome::success);
        QCOMPARE(finished.transfersAtCall, 1);
        QCOMPARE(QFileInfo(dst + QStringLiteral("/big.bin")).size(), 6 * kMiB);
        QTRY_VERIFY(entryOf(_t->transferred, id));
    }

    // A webdav server that goes away under an upload: rclone starts the file over and again, and says
    // nothing else of it until its retries are spent. The row says it is retrying until bytes move again.
    void retriedTransferSaysSo()
    {
        const QString served = QDir(_rclone.rootDir()).filePath(QStringLiteral("dav"));
        QVERIFY(QDir().mkpath(served));
        const int port = RcloneFixture::freePort();
        const auto serve = [&](QProcess& p) {
            p.start(RcloneFixture::rcloneExecutable(),
                    {QStringLiteral("serve"), QStringLiteral("webdav"), served, QStringLiteral("--addr"),
                     QStringLiteral("127.0.0.1:%1").arg(port)});
            return p.waitForStarted(5000) && QTest::qWaitFor(
                                                 [&] {
                                                     QTcpSocket probe;
                                                     probe.connectToHost(QStringLiteral("127.0.0.1"), quint16(port));
                                                     return probe.waitForConnected(200);
                                                 },
                                                 10000);
        };
        auto server = std::make_unique<QProcess>();
        QVERIFY(serve(*server));

        RcloneFixture slow;
        QVERIFY(startOwnRclone(slow, {QStringLiteral("--bwlimit=1M")}));
        connectApiTo(slow);
        const QString src = slow.dataDir() + QStringLiteral("/up");
        QVERIFY(writeSparseFile(src + QStringLiteral("/big.bin"), 12 * kMiB));
        const int id = startCopy(slow, src, QStringLiteral(":webdav,url='http://127.0.0.1:%1/':").arg(port));
        QVERIFY(id >= 0);
        Finished finished;
        await(_t->jobs.addJobStatusFetch(id, {}, QString(), JobGroupType::upload, QStringLiteral("dav"),
                                         finishing(recordInto(finished, id))));
        QTRY_VERIFY_WITH_TIMEOUT(rowOf(_t->stats, id) && rowOf(_t->stats, id)->stats().bytes.value_or(0) > 5 * kMiB,
                                 10000);
        QCOMPARE(conditionOf(_t->stats, id), JobStatsItemJobId::Condition::moving);

        server->kill();
        server->waitForFinished(5000);
        QTRY_COMPARE_WITH_TIMEOUT(conditionOf(_t->stats, id), JobStatsItemJobId::Condition::retrying, 20000);
        QCOMPARE(finished.calls, 0);

        server = std::make_unique<QProcess>();
        QVERIFY(serve(*server));
        QTRY_COMPARE_WITH_TIMEOUT(finished.calls, 1, 60000);
        QCOMPARE(finished.end.state, JobEnd::State::success);
        QCOMPARE(QFileInfo(served + QStringLiteral("/big.bin")).size(), 12 * kMiB);
        server->kill();
        server->waitForFinished(5000);
    }

    // A webdav server killed in the middle of a copy, or gone quiet (stopped: its connections stay open
    // and requests wait, as behind a network that dropped) and killed after the notice: while nothing
    // moves the row says so, and the person is told once within the bound why; when rclone gives up, the
    // job's figures are what reached the server's disk with rclone's reason, and late replies change
    // nothing.
    void serverKilledMidwayIsToldAndEndsWithWhatArrived_data()
    {
        QTest::addColumn<bool>("quiet");
        QTest::addColumn<QString>("told");
        QTest::newRow("killed") << false << QStringLiteral("connection refused");
        QTest::newRow("gone quiet")
            << true
            << AppLocalizations::of().jobReachNoAnswer(QString::number(
                   std::chrono::duration_cast<std::chrono::seconds>(JobStatusNotifier::kReachWait).count()));
    }
    void serverKilledMidwayIsToldAndEndsWithWhatArrived()
    {
        QFETCH(bool, quiet);
        QFETCH(QString, told);
        const QString served =
            QDir(_rclone.rootDir()).filePath(QStringLiteral("dav-") + QString::fromLatin1(QTest::currentDataTag()));
        ServedStorage server(ServedStorage::Kind::webdav, served);
        QVERIFY(server.start());

        // One file at a time, so that some arrive whole before the server goes; few low-level retries, so
        // that rclone gives up within a minute.
        RcloneFixture slow;
        QVERIFY(server.addRemoteTo(slow.configPath(), QStringLiteral("dav")));
        QVERIFY(startOwnRclone(slow, {QStringLiteral("--bwlimit=4M"), QStringLiteral("--transfers=1"),
                                      QStringLiteral("--low-level-retries=2")}));
        connectApiTo(slow);
        constexpr qint64 kFileSize = 6'000'000;
        const QString src = slow.dataDir() + QStringLiteral("/up");
        for (int i = 1; i <= 4; ++i)
            QVERIFY(writeSparseFile(src + QStringLiteral("/f%1.bin").arg(i), kFileSize));
        const int id = startCopy(slow, src, QStringLiteral("dav:"));
        QVERIFY(id >= 0);
        Finished finished;
        await(_t->jobs.addJobStatusFetch(id, {}, QStringLiteral("dav"), JobGroupType::copy, QStringLiteral("local"),
                                         finishing(recordInto(finished, id))));
        QTRY_VERIFY_WITH_TIMEOUT(rowOf(_t->stats, id) && rowOf(_t->stats, id)->stats().transfers.value_or(0) >= 2,
                                 scaled(30000));
        QCOMPARE(conditionOf(_t->stats, id), JobStatsItemJobId::Condition::moving);

        if (quiet)
            server.freeze();
        else
            server.kill();
        // rclone's own speed only decays while it waits: the row says that nothing moves instead.
        const auto still = [&] {
            const auto c = conditionOf(_t->stats, id);
            return c == JobStatsItemJobId::Condition::waitingForServer || c == JobStatsItemJobId::Condition::retrying;
        };
        QTRY_VERIFY_WITH_TIMEOUT(still(), int(scaled(JobStatsByJobIdNotifier::kStillAfter + 5s).count()));
        QCOMPARE(finished.calls, 0);
        QVERIFY(_t->stalls.value().isEmpty());

        // rclone counts no error while it retries a transfer at a low level; asked whether it reaches the
        // server, it says why nothing moves.
        QTRY_COMPARE_WITH_TIMEOUT(_t->stalls.value().size(), 1,
                                  int(scaled(kStallNotice + JobStatusNotifier::kReachWait).count()));
        const JobStall stall = _t->stalls.value().first();
        QCOMPARE(stall.jobId, id);
        QVERIFY2(stall.message.contains(QString::number(id)) && stall.message.contains(QStringLiteral("dav")) &&
                     stall.message.contains(told),
                 qPrintable(stall.message));
        // Its connections closed, the quiet server refuses from then on.
        server.kill();

        QTRY_COMPARE_WITH_TIMEOUT(finished.calls, 1, scaled(180000));
        QCOMPARE(finished.end.state, JobEnd::State::failed);
        QVERIFY2(!finished.end.error.isEmpty(), "no reason");
        if (!quiet)
            QVERIFY2(finished.end.error.contains(told), qPrintable(finished.end.error));
        QCOMPARE(_t->stalls.value().size(), 1); // told once

        // What the server's disk holds whole, against the job's final figures.
        qint64 whole = 0;
        const QFileInfoList onDisk = QDir(served).entryInfoList(QDir::Files);
        for (const QFileInfo& file : onDisk)
            whole += file.size() == kFileSize ? 1 : 0;
        QVERIFY(whole >= 2 && whole < 4);
        const JobGroupInfoPtr info = finished.info;
        QVERIFY(info && info->final);
        QCOMPARE(info->transfers, whole);
        QVERIFY(info->transferredSize);
        QCOMPARE(*info->transferredSize, whole * kFileSize);
        QCOMPARE(info->totalTransfers, 4);
        QCOMPARE(info->errors, 4 - whole);
        QCOMPARE(info->failure, finished.end.error);
        QVERIFY(info->transferTime > 0.0);
        QTRY_VERIFY(entryOf(_t->transferred, id));
        const QList<TransferredItem> items = entryOf(_t->transferred, id)->items;
        QCOMPARE(items.size(), 4);

        // Replies that come late (rclone goes on changing a failed job's group figures) change nothing.
        const auto figures = [&] {
            return QList<qint64>{info->transfers,
                                 info->totalTransfers,
                                 info->errors,
                                 *info->transferredSize,
                                 info->totalBytes,
                                 info->bytes,
                                 qint64(info->transferTime * 1000)};
        };
        const QList<qint64> before = figures();
        _t->stats.addActiveJobId(id);
        await(_t->stats.fetchJobStatusById(id));
        await(_t->transferred.fetchTransferredByJob(id, info));
        QCOMPARE(figures(), before);
        QCOMPARE(entryOf(_t->transferred, id)->items, items);
        // The alert gives rclone's reason whole.
        QTRY_VERIFY(_t->alerts.value().show);
        QVERIFY2(_t->alerts.value().message.contains(finished.end.error), qPrintable(_t->alerts.value().message));
    }

    // An rclone that is not the program's own may come back with its jobs: while nothing answers, its
    // jobs wait; another rclone on its port that knows nothing of them ends them, outcome unknown.
    void unreachableRcloneKeepsItsJobsUntilAnotherAnswers()
    {
        RcloneFixture slow;
        Finished finished;
        const int id = trackSlowCopy(slow, QStringLiteral("gone"), finished);
        QVERIFY(id >= 0);
        slow.kill();
        QTRY_COMPARE_WITH_TIMEOUT(conditionOf(_t->stats, id), JobStatsItemJobId::Condition::waitingForRclone, 5000);
        QCOMPARE(finished.calls, 0);
        QCOMPARE(_t->jobs.trackedJobIds(), QList<int>{id});

        QVERIFY(slow.restartOnSamePort());
        QTRY_COMPARE_WITH_TIMEOUT(finished.calls, 1, 10000);
        QCOMPARE(finished.end.state, JobEnd::State::unknown);
        QTRY_VERIFY(!_t->stats.hasRunningJobs());
    }

    // File operations that fail are told in one alert, in the catalogue's words with rclone's reason;
    // a cancelled copy and a failed delete are not.
    void failedFileOperationsAreTold()
    {
        const QString dir = _rclone.dataDir() + QStringLiteral("/told");
        QVERIFY(writeTestFile(dir + QStringLiteral("/a.txt")));
        QVERIFY(writeTestFile(dir + QStringLiteral("/blocker"))); // a file where a folder is wanted
        constexpr int kCopies = JobFailureNotice::kListed + 2;
        QList<Finished> ends(kCopies);
        for (int i = 0; i < kCopies; ++i) {
            const QString target = QStringLiteral("blocker/a%1.txt").arg(i);
            const int id = startJob(_rclone, QStringLiteral("operations/copyfile"),
                                    {{QStringLiteral("srcFs"), dir},
                                     {QStringLiteral("srcRemote"), QStringLiteral("a.txt")},
                                     {QStringLiteral("dstFs"), dir},
                                     {QStringLiteral("dstRemote"), target}});
            QVERIFY(id > 0);
            auto options = finishing(recordInto(ends[i], id));
            options.srcPath = dir + QStringLiteral("/a.txt");
            options.dstPath = dir + u'/' + target;
            await(_t->jobs.addJobStatusFetch(id, {}, QStringLiteral("local"), JobGroupType::copy,
                                             QStringLiteral("local"), std::move(options)));
        }
        const int purge = startJob(_rclone, QStringLiteral("operations/purge"),
                                   {{QStringLiteral("fs"), dir}, {QStringLiteral("remote"), QStringLiteral("none")}});
        QVERIFY(purge > 0);
        Finished purged;
        await(_t->jobs.addJobStatusFetch(purge, {}, QStringLiteral("local"), JobGroupType::delete_,
                                         QStringLiteral("local"), finishing(recordInto(purged, purge))));
        QSignalSpy alerted(&_t->alerts, &StateHolderBase::changed);
        QTRY_VERIFY_WITH_TIMEOUT(
            std::all_of(ends.cbegin(), ends.cend(), [](const Finished& f) { return f.calls == 1; }), 10000);
        QTRY_COMPARE_WITH_TIMEOUT(purged.calls, 1, 10000);
        QTRY_VERIFY_WITH_TIMEOUT(_t->alerts.value().show, JobFailureNotice::kLongestGather.count() + 5000);
        QCOMPARE(alerted.count(), 1);

        QCOMPARE(ends[0].end.state, JobEnd::State::failed);
        QVERIFY2(ends[0].end.error.contains(QStringLiteral("not a directory")), qPrintable(ends[0].end.error));
        const QStringList paragraphs = _t->alerts.value().message.split(QStringLiteral("\n\n"));
        QCOMPARE(paragraphs.size(), JobFailureNotice::kListed + 1);
        QStringList expected;
        for (int i = 0; i < kCopies; ++i)
            expected.append(AppLocalizations::of().copyFailedNotice(
                QStringLiteral("local:") + dir + QStringLiteral("/a.txt"),
                QStringLiteral("local:") + dir + QStringLiteral("/blocker/a%1.txt").arg(i), ends[i].end.error));
        for (int i = 0; i < JobFailureNotice::kListed; ++i)
            QVERIFY2(expected.contains(paragraphs[i]), qPrintable(paragraphs[i]));
        QCOMPARE(paragraphs.last(), AppLocalizations::of().moreJobsFailed(2));

        // Cancelled on request: rclone ends it with an error, which is no failure to tell.
        _t->alerts.clearAlert();
        RcloneFixture slow;
        Finished cancelled;
        const int id = trackSlowCopy(slow, QStringLiteral("cancelled"), cancelled);
        QVERIFY(id >= 0);
        QVERIFY(await(API::cancelJob(id)));
        QTRY_COMPARE_WITH_TIMEOUT(cancelled.calls, 1, 10000);
        QCOMPARE(cancelled.end.state, JobEnd::State::failed);
        // The next failure's alert names that one alone.
        connectApiTo(_rclone);
        const QSignalSpy later(&_t->alerts, &StateHolderBase::changed);
        const int failing = startJob(_rclone, QStringLiteral("operations/copyfile"),
                                     {{QStringLiteral("srcFs"), dir},
                                      {QStringLiteral("srcRemote"), QStringLiteral("a.txt")},
                                      {QStringLiteral("dstFs"), dir},
                                      {QStringLiteral("dstRemote"), QStringLiteral("blocker/last.txt")}});
        QVERIFY(failing > 0);
        JobStatusNotifier::JobOptions renaming;
        renaming.srcPath = dir + QStringLiteral("/a.txt");
        renaming.dstPath = dir + QStringLiteral("/blocker/last.txt");
        await(_t->jobs.addJobStatusFetch(failing, {}, QStringLiteral("local"), JobGroupType::rename,
                                         QStringLiteral("local"), renaming));
        QTRY_VERIFY_WITH_TIMEOUT(_t->alerts.value().show, JobFailureNotice::kLongestGather.count() + 5000);
        QCOMPARE(later.count(), 1);
        QVERIFY2(!_t->alerts.value().message.contains(QStringLiteral("\n\n")), qPrintable(_t->alerts.value().message));
        QVERIFY2(
            _t->alerts.value().message.startsWith(AppLocalizations::of().renameFailedNotice(
                QStringLiteral("local:") + renaming.srcPath, QStringLiteral("local:") + renaming.dstPath, QString())),
            qPrintable(_t->alerts.value().message));
    }

    void stoppingAsksRcloneOnlyForATrackedJob()
    {
        using Stop = JobStatusNotifier::StopRequest;
        RcloneFixture slow;
        Finished stopped;
        const int id = trackSlowCopy(slow, QStringLiteral("stopped"), stopped);
        QVERIFY(id >= 0);
        QCOMPARE(await(_t->jobs.stopJob(id)), Stop::sent);
        QTRY_COMPARE_WITH_TIMEOUT(stopped.calls, 1, 10000);
        QCOMPARE(stopped.end.state, JobEnd::State::failed);
        // Ended: its id is not sent again, nor one that was never tracked.
        resetLogs();
        QCOMPARE(await(_t->jobs.stopJob(id)), Stop::notTracked);
        QCOMPARE(await(_t->jobs.stopJob(id + 1000)), Stop::notTracked);
        QVERIFY(!programLogHas(QStringLiteral(">>> API: cancelJob")));
        // A tracked id that this rclone does not know is refused.
        connectApiTo(_rclone);
        Finished unknown;
        await(_t->jobs.addJobStatusFetch(987654, {QStringLiteral("unknown")}, QStringLiteral("local"),
                                         JobGroupType::copy, QStringLiteral("local"),
                                         finishing(recordInto(unknown, 987654))));
        QCOMPARE(await(_t->jobs.stopJob(987654)), Stop::refused);
        QVERIFY(programLogHas(QStringLiteral(">>> API: cancelJob: jobId=987654")));
    }

    void restartedRcloneReusingIdsCallsNoOldCallback()
    {
        RcloneFixture slow;
        Finished first;
        const int old = trackSlowCopy(slow, QStringLiteral("old"), first);
        QVERIFY(old >= 0);
        const JobGroupInfoPtr oldInfo = JobGroupRegistry::instance().getJobGroupInfo(API::jobGroup(old));

        // rclone restarts on the same address (as the program's own restart does, which selects the
        // connection again) and numbers its jobs from 1 again.
        // Other calls to the new instance (its readiness checks, our polls) may take ids too and pass the
        // old one under load: then it is restarted again.
        int reused = -1;
        for (int attempt = 0; attempt < 5 && reused != old; ++attempt) {
            QVERIFY(slow.restartOnSamePort({QStringLiteral("--bwlimit=10K")}));
            connectApiTo(slow);
            reused = -1;
            for (int i = 0; i < old && reused < old; ++i)
                reused = startMkdir(slow, QStringLiteral("again%1_%2").arg(attempt).arg(i));
        }
        QCOMPARE(reused, old);
        Finished second;
        await(_t->jobs.addJobStatusFetch(reused, {QStringLiteral("new")}, {}, JobGroupType::newFolder, {},
                                         finishing(recordInto(second, reused))));
        // The old job ends there and then, outcome unknown, with its own entry.
        QCOMPARE(first.calls, 1);
        QCOMPARE(first.end.state, JobEnd::State::unknown);
        QCOMPARE(first.info, oldInfo);

        QTRY_COMPARE_WITH_TIMEOUT(second.calls, 1, 10000);
        QCOMPARE(second.end.state, JobEnd::State::success);
        QVERIFY(second.info != oldInfo);
        QTRY_VERIFY(_t->jobs.value().contains(QStringLiteral("new")));
        QCOMPARE(first.calls, 1);
        QVERIFY(oldInfo->errors >= 1);
    }

    // Status requests that never come back fill what may be out at once; once another connection is
    // selected, its jobs are polled all the same.
    void hangingAddressDoesNotHoldUpTheNextOne()
    {
        FakeRcServer fake;
        fake.setReply(QStringLiteral("job/status"), {200, "{}", true});
        selectFake(fake);
        for (int i = 0; i < JobStatusNotifier::kMaxStatusRequests; ++i)
            await(_t->jobs.addJobStatusFetch(900 + i, {}, {}, JobGroupType::copy, {}));
        // All of them went out at once; the HTTP client sends a few at a time to one address.
        QTRY_VERIFY(!fake.requestsTo(QStringLiteral("job/status")).isEmpty());

        connectApiTo(_rclone);
        const int id = startMkdir(_rclone, QStringLiteral("after-hang"));
        QVERIFY(id >= 0);
        Finished finished;
        await(_t->jobs.addJobStatusFetch(id, {QStringLiteral("after-hang")}, {}, JobGroupType::copy, {},
                                         finishing(recordInto(finished, id))));
        QTRY_COMPARE_WITH_TIMEOUT(finished.calls, 1, 5000);
        QCOMPARE(finished.end.state, JobEnd::State::success);
    }

    void otherConnectionEndsTheJobsAtOnce()
    {
        RcloneFixture slow;
        QVERIFY(startOwnRclone(slow, {QStringLiteral("--bwlimit=10K")}));
        connectApiTo(slow);
        const QString src = slow.dataDir() + QStringLiteral("/src");
        QVERIFY(writeSparseFile(src + QStringLiteral("/big.bin"), 8'500'000));
        const int id = startCopy(slow, src, slow.dataDir() + QStringLiteral("/dst"));
        QVERIFY(id >= 0);
        Finished finished;
        await(_t->jobs.addJobStatusFetch(id, {QStringLiteral("x")}, QStringLiteral("local"), JobGroupType::copy,
                                         QStringLiteral("local"), finishing(recordInto(finished, id))));
        QTRY_VERIFY_WITH_TIMEOUT(rowOf(_t->stats, id), 5000);

        connectApiTo(_rclone);
        QTRY_COMPARE_WITH_TIMEOUT(finished.calls, 1, 1000);
        QCOMPARE(finished.end.state, JobEnd::State::unknown);
        QTRY_VERIFY(!_t->stats.hasRunningJobs());
        QVERIFY(_t->jobs.trackedJobIds().isEmpty());
        // rclone still runs it; the program just can no longer follow it.
        QVERIFY(rcloneSaysRunning(slow, id));
    }
};

VANTYX_TEST_MAIN(TestJobStatusProvider)
#include "tst_job_status_notifier.moc"
