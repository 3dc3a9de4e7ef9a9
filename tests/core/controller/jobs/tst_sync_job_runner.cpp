// ctest-label: integration
#include "api_test_util.h"
#include "fake_rc_server.h"
#include "file_tree_util.h"
#include "job_test_util.h"
#include "rclone_fixture.h"
#include "test_env.h"
#include "work_folder.h"

#include "core/controller/jobs/job_group_registry.h"
#include "core/controller/jobs/job_status_notifier.h"
#include "core/controller/jobs/sync_job_runner.h"
#include "core/controller/jobs/sync_job_store.h"
#include "core/controller/program/settings_controller.h"
#include "core/controller/provider/alert_notifier.h"
#include "core/controller/provider/job_state_log_notifier.h"
#include "core/db/database_provider.h"
#include "core/db/history.h"
#include "core/db/job.h"
#include "core/db/sql_table.h"
#include "core/l10n/app_localizations.h"
#include "core/model/connection_info.h"
#include "core/model/stats_item.h"
#include "core/rc/api.h"
#include "core/text/ansi_parser.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTest>

#include <functional>

using namespace Qt::StringLiterals;
using namespace vantyx::test;

namespace {

constexpr int kRunBound = 60000; // the tracker polls once a second and pauses after each job

// Whether the spy holds an emission whose first argument is the job id.
bool emittedFor(const QSignalSpy& spy, qint64 jobId)
{
    // The tests share one runner instance, so a spy may also catch signals of another job.
    // Matching on the id keeps such a signal from ending a wait too early.
    for (const QList<QVariant>& args : spy) {
        if (args.value(0).toLongLong() == jobId)
            return true;
    }
    return false;
}

// Gives the arguments of the first matching emission, or an empty list. Reading value(n) from an
// empty list yields an invalid QVariant, which converts to 0 or false, so wait with emittedFor
// first: a check for false would otherwise pass with no signal at all.
QList<QVariant> emissionFor(const QSignalSpy& spy, qint64 jobId)
{
    for (const QList<QVariant>& args : spy) {
        if (args.value(0).toLongLong() == jobId)
            return args;
    }
    return {};
}

// A helper that returns a value cannot use QVERIFY, which returns without one, so a wrong row
// count ends the whole test program through qFatal. Call it once the row is known to exist, after
// runAccepted or runEnded.
History onlyRunOf(qint64 jobId)
{
    const QList<History> rows = await(History::getHistoryOfJob(jobId));
    if (rows.size() != 1)
        qFatal("expected one history row, found %d", int(rows.size()));
    return rows.first();
}

} // namespace

// One rclone process serves the whole class. QtTest runs the slots in the order they are declared
// and calls init and cleanup around each data row as well, so rows of one test do not share a work
// folder.
class TestSyncJobRunner : public QObject {
    Q_OBJECT

    RcloneFixture _rclone;
    WorkFolder _work; // a fresh folder per test

    // The text the pending alert reads: rclone 1.75 colours its bisync errors, which the alert draws as
    // colours.
    static QString shownAlert() { return AnsiParser::plainText(globalAlertProvider().value().message); }

    // A saved job from work/<src> to work/<dst> on the local root, as the job editor stores it.
    Job savedJob(const QString& src, const QString& dst, bool bisync,
                 const std::function<void(SyncJobSettings&)>& adjust = {})
    {
        // Starts from the settings of a new job and fills in the two ends and the direction. The
        // adjust callback runs last, so a test can override what was set here.
        SyncJobSettings s = SyncJobStore::newJobSettings();
        s.sourceRemote = QStringLiteral("/");
        s.sourcePath = _work.at(src);
        s.targetRemote = QStringLiteral("/");
        s.targetPath = _work.at(dst);
        s.syncDirection = bisync ? SyncDirection::bidirectional : SyncDirection::oneWay;
        if (adjust)
            adjust(s);
        // The job is read back instead of being built by hand, so it carries the database id that
        // the spies are matched on and the options as they were stored.
        return await(Job::get(await(SyncJobStore::save(s))));
    }

private Q_SLOTS:
    void initTestCase() { QVERIFY(startOwnRclone(_rclone)); }

    void init()
    {
        // killedRunRecordsWhatWasDone leaves rclone dead. The restart has to come before
        // connectApiTo, and it happens here so that a killed process does not fail the tests that
        // follow.
        if (!_rclone.isRunning())
            QVERIFY(_rclone.restartOnSamePort());
        QVERIFY(_work.renew(_rclone.dataDir(), QStringLiteral("run")));
        connectApiTo(_rclone);
        resetLogs();
        // The alert is global, and several tests check that none is shown. One left by an earlier
        // failing run would break them.
        globalAlertProvider().clearAlert();
        // oneWaySyncRunsToItsEnd switches this setting off and does not switch it back itself.
        SettingsController::instance().updateShowSyncJobs(true);
    }

    // rclone keeps a bandwidth limit until it is told otherwise, so a limit from one test would
    // slow the next. QtTest calls cleanup after a failed test too. The reply is not checked,
    // because a killed rclone has none to give.
    void cleanup() { _rclone.call(QStringLiteral("core/bwlimit"), {{u"rate"_s, u"off"_s}}); }

    void oneWaySyncRunsToItsEnd()
    {
        QVERIFY(writeTreeFile(_work.at(u"src/a.txt"_s), "hello"));
        // At the limit of 1 MiB per second set below, 3 MiB take about three seconds. That leaves
        // time to look at the running state and gives an elapsed time above zero.
        QVERIFY(writeTreeFile(_work.at(u"src/sub/big.bin"_s), QByteArray(3 * 1024 * 1024, 'x')));
        // This file exists only on the destination. A one-way sync has to delete it, so it must be
        // gone from the listing at the end.
        QVERIFY(writeTreeFile(_work.at(u"dst/stale.txt"_s)));
        const Job job = savedJob(u"src"_s, u"dst"_s, false);
        const qint64 id = *job.id.value();
        // Has to be set before the run starts: the job group's visibility, checked further down,
        // is expected to follow it.
        SettingsController::instance().updateShowSyncJobs(false);
        // Slow enough for the run to take whole seconds.
        QCOMPARE(_rclone.call(QStringLiteral("core/bwlimit"), {{u"rate"_s, u"1M"_s}}).status, 200);

        // The spies are created before runSync, since a QSignalSpy records nothing that was
        // emitted before it existed.
        QSignalSpy accepted(&SyncJobRunner::instance(), &SyncJobRunner::runAccepted);
        QSignalSpy ended(&SyncJobRunner::instance(), &SyncJobRunner::runEnded);
        QSignalSpy second(&SyncJobRunner::instance(), &SyncJobRunner::secondPassEnded);
        QVERIFY(SyncJobRunner::runSync(job));
        QTRY_VERIFY_WITH_TIMEOUT(emittedFor(accepted, id), 10000);

        // From rclone's answer on: one row, running, started now.
        const int rcJobId = emissionFor(accepted, id).value(2).toInt();
        // Read between runAccepted and runEnded. The emission carries the job id, the history
        // row's id and rclone's own job id, in that order, and the checks below tie the three
        // together.
        History running = onlyRunOf(id);
        QCOMPARE(running.status.value(), std::optional(History::kStatusRunning));
        QCOMPARE(running.id.value(), std::optional(emissionFor(accepted, id).value(1).toLongLong()));
        // The row's start time has a T and milliseconds, as in 2024-05-01T09:30:00.000, unlike the
        // job's lastExecution, which is parsed below with a space and whole seconds.
        QVERIFY(QRegularExpression(QStringLiteral("^\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\d\\.\\d{3}$"))
                    .match(*running.startTime.value())
                    .hasMatch());
        QVERIFY(!running.elapsedTime.hasValue());
        // The group name is derived from rclone's job id, and the registry leads from it back to
        // the saved job's id.
        const QString group = API::jobGroup(rcJobId);
        QCOMPARE(JobGroupRegistry::instance().getJobGroupJobManagerJobId(group), std::optional(int(id)));
        QCOMPARE(JobGroupRegistry::instance().getJobGroupVisibility(group), std::optional(false));
        // The group names the job's own remote and folder.
        QCOMPARE(JobGroupRegistry::instance().getJobGroupDstRemote(group), std::optional(u"/"_s));
        QCOMPARE(JobGroupRegistry::instance().getJobGroupDstRemotePath(group), _work.at(u"dst"_s));

        QTRY_VERIFY_WITH_TIMEOUT(emittedFor(ended, id), kRunBound);
        QCOMPARE(filesBelow(_work.at(u"dst"_s)), QStringList({u"a.txt"_s, u"sub/big.bin"_s}));
        const History done = onlyRunOf(id);
        QCOMPARE(done.status.value(), std::optional(History::kStatusCompleted));
        // "hello" has 5 bytes and big.bin 3145728, so the row must say 3145733. The deleted
        // stale.txt counts neither here nor among the two files.
        QCOMPARE(done.numBytes.value(), std::optional(qint64(5 + 3 * 1024 * 1024)));
        QCOMPARE(done.numFiles.value(), std::optional(qint64(2)));
        // An elapsed time that was never written reads as 0 and fails the lower bound. The upper
        // bound leaves room for a slow machine.
        QVERIFY2(done.elapsedTime.valueOr(0) >= 1 && done.elapsedTime.valueOr(0) <= 30, qPrintable(done.toString()));
        // The end of a run updates the row made at its start, so the start time must come through
        // unchanged.
        QCOMPARE(done.startTime.value(), running.startTime.value());
        const Job after = await(Job::get(id));
        const QDateTime last =
            QDateTime::fromString(*after.lastExecution.value(), QStringLiteral("yyyy-MM-dd HH:mm:ss"));
        QVERIFY(last.isValid());
        QVERIFY(qAbs(last.secsTo(QDateTime::currentDateTime())) < 60);
        // Only lastExecution changed on the job row.
        Job expected = job;
        // Taking over the one field that may differ lets the whole row be compared, so a change to
        // another compared field shows up as well.
        expected.lastExecution = after.lastExecution;
        QCOMPARE(after, expected);
        // A one-way sync never gets a second pass.
        QTest::qWait(300);
        QVERIFY(!emittedFor(second, id));
    }

    void failingRun_data()
    {
        // The alert column stays empty for the one-way row, because that branch looks for a
        // fragment of rclone's reason instead of comparing the full text.
        QTest::addColumn<bool>("bisync");
        QTest::addColumn<QString>("alert");
        // The source folder is missing: rclone deletes nothing and counts the error.
        QTest::newRow("one-way, missing source") << false << QString();
        // A first bidirectional run without resync: rclone 1.60 refuses it; the second pass brings
        // its reasons to the user.
        QTest::newRow("bidirectional, first run without resync")
            << true
            << QStringLiteral("Error: Bisync critical error: cannot find prior Path1 or Path2 listings, likely due "
                              "to critical error on prior run\n\nBisync aborted. Must run --resync to recover.");
    }

    void failingRun()
    {
        QFETCH(bool, bisync);
        QFETCH(QString, alert);
        // The source folder comes into being only through this file. The one-way row skips it, and
        // that is what makes its run fail.
        if (bisync)
            QVERIFY(writeTreeFile(_work.at(u"src/mine.txt"_s)));
        // Stands for data that could be lost: a sync that took the absent source for an empty one
        // would delete it.
        QVERIFY(writeTreeFile(_work.at(u"dst/theirs.txt"_s)));
        const Job job = savedJob(u"src"_s, u"dst"_s, bisync);
        const qint64 id = *job.id.value();
        QSignalSpy ended(&SyncJobRunner::instance(), &SyncJobRunner::runEnded);
        QSignalSpy second(&SyncJobRunner::instance(), &SyncJobRunner::secondPassEnded);

        QVERIFY(SyncJobRunner::runSync(job));
        QTRY_VERIFY_WITH_TIMEOUT(emittedFor(ended, id), kRunBound);
        // The row already says error when the first pass ends, before a second pass has reported
        // its reasons.
        QCOMPARE(onlyRunOf(id).status.value(), std::optional(History::kStatusError));
        if (bisync) {
            // The alert text of a bidirectional run is known only after the second pass, so
            // checking it straight after runEnded would be too early.
            QTRY_VERIFY_WITH_TIMEOUT(emittedFor(second, id), kRunBound);
            QCOMPARE(emissionFor(second, id).value(2).toBool(), true);
            QCOMPARE(shownAlert(), alert);
            QVERIFY(globalAlertProvider().value().show);
            // The second pass adds no row of its own. onlyRunOf would abort on two, and the status
            // of the first pass must still stand.
            QCOMPARE(onlyRunOf(id).status.value(), std::optional(History::kStatusError));
            QCOMPARE(filesBelow(_work.at(u"src"_s)), QStringList{u"mine.txt"_s});
        } else {
            // A failed one-way run is said too, with rclone's reason.
            QTRY_VERIFY(globalAlertProvider().value().show);
            QVERIFY2(shownAlert().contains(QStringLiteral("directory not found")), qPrintable(shownAlert()));
        }
        // The job state log's table shows its details as text: none of rclone's colour codes there.
        for (const JobStateLogItem& line : jobStateLogProvider().value())
            QVERIFY2(!line.details.contains(QChar(27)), qPrintable(line.details));
        // Nothing was lost on the destination.
        QCOMPARE(filesBelow(_work.at(u"dst"_s)), QStringList{u"theirs.txt"_s});
    }

    // rclone 1.60's bisync: the first run with resync joins both sides, a later run carries a deletion
    // over as configured; excluded files stay where they are on both runs.
    void bidirectionalSync()
    {
        // Each side gets two text files and one log that the other side lacks. Joined, that makes
        // four text files on both sides, while each log should stay where it is.
        QVERIFY(writeTreeFile(_work.at(u"p1/a.txt"_s)));
        QVERIFY(writeTreeFile(_work.at(u"p1/one.log"_s)));
        QVERIFY(writeTreeFile(_work.at(u"p1/d.txt"_s)));
        QVERIFY(writeTreeFile(_work.at(u"p2/b.txt"_s)));
        QVERIFY(writeTreeFile(_work.at(u"p2/e.txt"_s)));
        QVERIFY(writeTreeFile(_work.at(u"p2/two.log"_s)));
        const Job job = savedJob(u"p1"_s, u"p2"_s, true, [](SyncJobSettings& s) {
            // Adding a rule does not yet apply it; the tick does. The path {othersRow, 0} names
            // the first rule in the group that holds the user's own rules.
            s.filterTree.addRule(QStringLiteral("*.log"));
            s.filterTree.tick({s.filterTree.othersRow(), 0});
        });
        const qint64 id = *job.id.value();
        QSignalSpy ended(&SyncJobRunner::instance(), &SyncJobRunner::runEnded);
        QSignalSpy second(&SyncJobRunner::instance(), &SyncJobRunner::secondPassEnded);

        // The first run: the job manager asks for resync, the document does not.
        QVERIFY(SyncJobRunner::runSync(job, true));
        QTRY_VERIFY_WITH_TIMEOUT(emittedFor(ended, id), kRunBound);
        // A short bidirectional sync is run once more; a clean one keeps its row as it was.
        QTRY_VERIFY_WITH_TIMEOUT(emittedFor(second, id), kRunBound);
        // The third argument says whether the second pass found errors. The wait above matters,
        // since without an emission this would read false as well.
        QCOMPARE(emissionFor(second, id).value(2).toBool(), false);
        QVERIFY(!globalAlertProvider().value().show);
        const History first = onlyRunOf(id);
        QCOMPARE(first.status.value(), std::optional(History::kStatusCompleted));
        // a.txt and d.txt go to p2, b.txt and e.txt go to p1, which makes four. The second pass
        // must not add its own figures to the row.
        QCOMPARE(first.numFiles.value(), std::optional(qint64(4)));
        QCOMPARE(filesBelow(_work.at(u"p1"_s)),
                 QStringList({u"a.txt"_s, u"b.txt"_s, u"d.txt"_s, u"e.txt"_s, u"one.log"_s}));
        QCOMPARE(filesBelow(_work.at(u"p2"_s)),
                 QStringList({u"a.txt"_s, u"b.txt"_s, u"d.txt"_s, u"e.txt"_s, u"two.log"_s}));
        // Both sides changed, so the explorer reloads both.
        for (const QString& side : {u"p1"_s, u"p2"_s}) {
            // A location is the remote, a colon and the folder. The local root is the remote "/",
            // hence the prefix "/:".
            const QString location = u"/:"_s + _work.at(side);
            QTRY_VERIFY2(jobStatusNotifier().value().contains(location), qPrintable(location));
            jobStatusNotifier().removePath(location);
        }

        // One change on each side: the deletion has to travel from p1 to p2 and the new file from
        // p2 to p1, so a run that works in one direction alone fails the listings below.
        QVERIFY(QFile::remove(_work.at(u"p1/a.txt"_s)));
        QVERIFY(writeTreeFile(_work.at(u"p2/c.txt"_s)));
        // Without clearing, the signals of the first run would satisfy both waits at once and the
        // checks would read the state before the second run.
        ended.clear();
        second.clear();
        // No resync this time. A resync would bring a.txt back from p2 instead of carrying its
        // deletion over.
        QVERIFY(SyncJobRunner::runSync(job));
        QTRY_VERIFY_WITH_TIMEOUT(emittedFor(ended, id), kRunBound);
        QTRY_VERIFY_WITH_TIMEOUT(emittedFor(second, id), kRunBound);
        const QList<History> runs = await(History::getHistoryOfJob(id));
        // Two runs give two rows, although each of them had a second pass.
        QCOMPARE(runs.size(), 2);
        // One deletion of four files stays within rclone's limit of 50 %, on 1.60 (where the run goes
        // through core/command) as on 1.75: the deletion reaches the other side and the new file comes
        // across.
        QCOMPARE(emissionFor(second, id).value(2).toBool(), false);
        QCOMPARE(runs.last().status.value(), std::optional(History::kStatusCompleted));
        QVERIFY2(!globalAlertProvider().value().show, qPrintable(shownAlert()));
        QCOMPARE(filesBelow(_work.at(u"p1"_s)),
                 QStringList({u"b.txt"_s, u"c.txt"_s, u"d.txt"_s, u"e.txt"_s, u"one.log"_s}));
        QCOMPARE(filesBelow(_work.at(u"p2"_s)),
                 QStringList({u"b.txt"_s, u"c.txt"_s, u"d.txt"_s, u"e.txt"_s, u"two.log"_s}));
    }

    // A run the person stops is recorded as not completed, and no alert calls that an error.
    void stoppedRunAlertsNothing()
    {
        // 4 MiB at 512 KiB per second take about eight seconds, so the run is still going when the
        // cancel reaches rclone.
        QVERIFY(writeTreeFile(_work.at(u"src/big.bin"_s), QByteArray(4 * 1024 * 1024, 'x')));
        const Job job = savedJob(u"src"_s, u"dst"_s, false);
        const qint64 id = *job.id.value();
        QCOMPARE(_rclone.call(QStringLiteral("core/bwlimit"), {{u"rate"_s, u"512k"_s}}).status, 200);
        QSignalSpy accepted(&SyncJobRunner::instance(), &SyncJobRunner::runAccepted);
        QSignalSpy ended(&SyncJobRunner::instance(), &SyncJobRunner::runEnded);
        QVERIFY(SyncJobRunner::runSync(job));
        QTRY_VERIFY_WITH_TIMEOUT(emittedFor(accepted, id), 10000);
        // The cancel needs rclone's job id, the third argument, and not the id of the saved job.
        QVERIFY(await(API::cancelJob(emissionFor(accepted, id).value(2).toInt())));
        QTRY_VERIFY_WITH_TIMEOUT(emittedFor(ended, id), kRunBound);
        QCOMPARE(onlyRunOf(id).status.value(), std::optional(History::kStatusError));
        QVERIFY2(!globalAlertProvider().value().show, qPrintable(shownAlert()));
    }

    // Proceed on a running job: every run is stopped and only reported back once rclone says it ended;
    // a job rclone no longer knows counts as ended.
    void stopRunsWaitsUntilRcloneEndsThem()
    {
        // At 10 KiB per second this file would need about 830 seconds. The copy cannot end by
        // itself within the test, so a finished job proves that it was stopped.
        QVERIFY(writeTreeFile(_work.at(u"src/big.bin"_s), QByteArray(8'500'000, 'x')));
        QCOMPARE(_rclone.call(QStringLiteral("core/bwlimit"), {{u"rate"_s, u"10k"_s}}).status, 200);
        // Started directly at rclone, since stopRuns works on rclone's job ids and needs no saved
        // job. With _async rclone answers at once with a jobid instead of after the copy.
        const RcReply started = _rclone.call(
            u"sync/copy"_s, {{u"srcFs"_s, _work.at(u"src"_s)}, {u"dstFs"_s, _work.at(u"dst"_s)}, {u"_async"_s, true}});
        QCOMPARE(started.status, 200);
        const int rcJob = started.body.value(u"jobid"_s).toInt();
        // Waits until bytes have moved, so that a job in the middle of its work is stopped and not
        // one that is still starting.
        QTRY_VERIFY_WITH_TIMEOUT(await(API::coreStatsJob(rcJob)).bytes.value_or(0) > 0, 10000);

        // 987654 is an id this rclone never gave out. The call has to succeed in spite of it.
        QVERIFY(await(SyncJobRunner::stopRuns({rcJob, 987654})));
        // Asked once and without a retry: if stopRuns came back before rclone had ended the job,
        // finished would still be false here.
        const JobStatus status = await(API::getJobStatus(rcJob));
        QCOMPARE(status.finished, std::optional(true));
        QCOMPARE(status.success, std::optional(false));
    }

    // An rclone that does not answer says nothing about its jobs: they are not taken as ended.
    void stopRunsGivesUpWithoutAnAnswer()
    {
        selectUnreachable();
        // The bound of 300 milliseconds keeps the test short. Running out of time gives false, and
        // the warning names the job that is still taken as running.
        QVERIFY(!await(SyncJobRunner::stopRuns({1}, std::chrono::milliseconds(300))));
        QVERIFY(programLogLines(LogLevel::warning).contains(u"Stopped jobs still running: 1"_s));
    }

    // rclone killed under a run: the row is an error and holds what rclone last reported as done, not
    // what the run set out to do.
    void killedRunRecordsWhatWasDone()
    {
        // 200 files of 64 KiB are 12.5 MiB, about 25 seconds at 512 KiB per second. Ten files are
        // done after little more than one second, so the kill falls well inside the run. Many
        // small files also make the count of finished ones meaningful.
        constexpr int kFiles = 200;
        constexpr qint64 kSize = 64 * 1024;
        for (int i = 0; i < kFiles; ++i)
            QVERIFY(writeSparseFile(_work.at(u"src/f%1.bin"_s.arg(i)), kSize));
        const Job job = savedJob(u"src"_s, u"dst"_s, false);
        const qint64 id = *job.id.value();
        QCOMPARE(_rclone.call(QStringLiteral("core/bwlimit"), {{u"rate"_s, u"512k"_s}}).status, 200);
        QSignalSpy accepted(&SyncJobRunner::instance(), &SyncJobRunner::runAccepted);
        QSignalSpy ended(&SyncJobRunner::instance(), &SyncJobRunner::runEnded);
        QVERIFY(SyncJobRunner::runSync(job));
        QTRY_VERIFY_WITH_TIMEOUT(emittedFor(accepted, id), 10000);
        // Fetched while the run is going and held on to, so that the last figures rclone reported
        // can still be compared with the row after the run has ended.
        const JobGroupInfoPtr group =
            JobGroupRegistry::instance().getJobGroupInfo(API::jobGroup(emissionFor(accepted, id).value(2).toInt()));
        QVERIFY(group);
        // rclone has counted the whole run and done a part of it.
        QTRY_VERIFY_WITH_TIMEOUT(group->transfers >= 10 && group->totalTransfers == kFiles, 20000);

        // The program's own rclone: its end ends the run.
        const OwnRclone own(_rclone);
        // The process is killed first and its end reported to the program after that, in the order
        // in which it would happen outside a test.
        _rclone.kill();
        own.ended();
        QTRY_VERIFY_WITH_TIMEOUT(emittedFor(ended, id), kRunBound);
        const History row = onlyRunOf(id);
        QCOMPARE(row.status.value(), std::optional(History::kStatusError));
        const qint64 files = row.numFiles.valueOr(-1);
        const qint64 bytes = row.numBytes.valueOr(-1);
        // The row must match the last polled figures exactly. Recording the planned total would
        // give 200 files here.
        QCOMPARE(files, group->transfers);
        QCOMPARE(bytes, group->bytes);
        // A count that was never written reads as -1 and fails the lower bound, which is the ten
        // files waited for above.
        QVERIFY2(files >= 10 && files < kFiles, qPrintable(row.toString()));
        // Bytes of files still under way count too, so the sum may exceed files times 65536, but
        // it must stay below the full 13107200.
        QVERIFY2(bytes >= files * kSize && bytes < kFiles * kSize, qPrintable(row.toString()));
        // At least, not exactly: rclone may have finished more files between the last poll and the
        // kill.
        QVERIFY(filesBelow(_work.at(u"dst"_s)).size() >= files);
    }

    void historyRowDeletedWhileRunning()
    {
        QVERIFY(writeTreeFile(_work.at(u"src/big.bin"_s), QByteArray(2 * 1024 * 1024, 'y')));
        QVERIFY(writeTreeFile(_work.at(u"dst/keep.txt"_s)));
        QCOMPARE(_rclone.call(QStringLiteral("core/bwlimit"), {{u"rate"_s, u"1M"_s}}).status, 200);
        // The resync is needed because a first bidirectional run without it is refused. Here it
        // comes from the job's own settings and not from the caller.
        const Job job = savedJob(u"src"_s, u"dst"_s, true, [](SyncJobSettings& s) { s.resync = true; });
        const qint64 id = *job.id.value();
        QSignalSpy accepted(&SyncJobRunner::instance(), &SyncJobRunner::runAccepted);
        QSignalSpy ended(&SyncJobRunner::instance(), &SyncJobRunner::runEnded);
        QSignalSpy second(&SyncJobRunner::instance(), &SyncJobRunner::secondPassEnded);
        QVERIFY(SyncJobRunner::runSync(job));
        QTRY_VERIFY_WITH_TIMEOUT(emittedFor(accepted, id), 10000);
        // The second argument is the history row's id. 2 MiB at 1 MiB per second leave about two
        // seconds to remove the row under the running job.
        await(History::remove(emissionFor(accepted, id).value(1).toLongLong()));

        QTRY_VERIFY_WITH_TIMEOUT(emittedFor(ended, id), kRunBound);
        // The end of the run must not create the row anew, while the job itself still gets its
        // lastExecution.
        QVERIFY(await(History::getHistoryOfJob(id)).isEmpty());
        QVERIFY(await(Job::get(id)).lastExecution.hasValue());
        // No row, no second pass.
        QTest::qWait(500);
        QVERIFY(!emittedFor(second, id));
    }

    // A file that refuses the run's rows: rclone runs the job all the same, and the person hears, once,
    // that it is not recorded, instead of only the program log.
    void unrecordedRunIsTold()
    {
        QVERIFY(writeTreeFile(_work.at(u"src/a.txt"_s), "hello"));
        const Job job = savedJob(u"src"_s, u"dst"_s, false);
        const qint64 id = *job.id.value();
        // The triggers make SQLite refuse the statements with a known text, which is looked for in
        // the alert below. The job is saved before they are in place, as they would also block
        // updates to its table.
        const auto refuse = [](QSqlDatabase& db) {
            SqlTable::exec(db, u"CREATE TRIGGER refuseRun BEFORE INSERT ON history BEGIN SELECT RAISE(ABORT, "
                               u"'disk refused'); END"_s);
            SqlTable::exec(db, u"CREATE TRIGGER refuseJob BEFORE UPDATE ON job BEGIN SELECT RAISE(ABORT, "
                               u"'disk refused'); END"_s);
        };
        await(runOnDatabase(refuse));
        // Drops the triggers on each way out, including the early return of a failed check. Left
        // in place they would break the later tests that store jobs and runs.
        const auto allow = qScopeGuard([] {
            await(runOnDatabase([](QSqlDatabase& db) {
                SqlTable::exec(db, u"DROP TRIGGER IF EXISTS refuseRun"_s);
                SqlTable::exec(db, u"DROP TRIGGER IF EXISTS refuseJob"_s);
            }));
        });
        QSignalSpy accepted(&SyncJobRunner::instance(), &SyncJobRunner::runAccepted);
        QSignalSpy ended(&SyncJobRunner::instance(), &SyncJobRunner::runEnded);
        QVERIFY(SyncJobRunner::runSync(job));
        QTRY_VERIFY_WITH_TIMEOUT(emittedFor(accepted, id), 10000);
        // Without a row there is no history id, so the signal carries -1 in its place. rclone's
        // own job goes on.
        QCOMPARE(emissionFor(accepted, id).value(1).toLongLong(), -1);
        // The message is built with a marker where the reason belongs, and the part before the
        // marker is taken as its head. This way the check holds in whatever language the text
        // comes.
        const QString told = AppLocalizations::of().runNotRecorded(job.title.valueOr(QString()), u"%%"_s);
        const QString head = told.section(u"%%"_s, 0, 0);
        QVERIFY2(shownAlert().startsWith(head), qPrintable(shownAlert()));
        QVERIFY2(shownAlert().contains(u"disk refused"_s), qPrintable(shownAlert()));

        QTRY_VERIFY_WITH_TIMEOUT(emittedFor(ended, id), kRunBound);
        QVERIFY(QFile::exists(_work.at(u"dst/a.txt"_s)));
        // The update of the job row is refused as well, yet the head of the message must appear
        // just once.
        QCOMPARE(shownAlert().count(head), 1); // the refused end is the same news
        QVERIFY(await(History::getHistoryOfJob(id)).isEmpty());
        QVERIFY(!await(Job::get(id)).lastExecution.hasValue());
    }

    void refusedStarts()
    {
        QSignalSpy refused(&SyncJobRunner::instance(), &SyncJobRunner::runRefused);
        QVERIFY(!SyncJobRunner::runSync(std::nullopt));

        // A row whose options cannot be read is not run on guessed ones.
        Job broken = savedJob(u"src"_s, u"dst"_s, false);
        // Changed only on the object in memory; the stored row keeps its valid options.
        broken.configJson = QStringLiteral("not json");
        QVERIFY(!SyncJobRunner::runSync(broken));
        QCOMPARE(stateLog().size(), 1);
        QCOMPARE(stateLog().first().eventType, QStringLiteral("ERROR"));
        Job withoutDocument = savedJob(u"src"_s, u"dst"_s, false);
        withoutDocument.configJson.clear();
        QVERIFY(!SyncJobRunner::runSync(withoutDocument));

        // rclone cannot be reached: no history row and nothing tracked.
        const Job job = savedJob(u"src"_s, u"dst"_s, false);
        // Made unreachable after the job is saved. runSync still returns true, since it does not
        // wait for rclone, and the refusal arrives later as runRefused.
        selectUnreachable();
        QVERIFY(SyncJobRunner::runSync(job));
        QTRY_VERIFY_WITH_TIMEOUT(emittedFor(refused, *job.id.value()), 10000);
        QVERIFY(await(History::getHistoryOfJob(*job.id.value())).isEmpty());
        // startSync waits for the answer and gives -1 on failure. It cannot give 0, because 0 is a
        // job number that startRequests expects to be tracked.
        QCOMPARE(await(SyncJobRunner::startSync(job)), -1);
    }

    // What goes to rclone, and a reply without jobid (job 0), on a stand-in server.
    void startRequests_data()
    {
        // Bodies are compared byte for byte, so the order of keys and the spacing count. A limit
        // is sent only when its switch is on: maxSize "5" goes out as "5M" in the 1.63 row.
        QTest::addColumn<qint64>("type");
        QTest::addColumn<QString>("configJson");
        QTest::addColumn<bool>("withResync");
        QTest::addColumn<QString>("version"); // of the selected rclone
        QTest::addColumn<QString>("endpoint");
        QTest::addColumn<QByteArray>("body");
        // Resync and force are asked for, yet sync/sync must receive neither. maxDepth "2" has its
        // switch off and so leaves no trace in the filter.
        QTest::newRow("one-way, keys missing: no resync or force, createEmptySrcDirs false, 8 checkers")
            << qint64(7) << R"({"resyncEnabled":true,"forceSync":true,"maxDepth":"2","maxDepthEnabled":false})" << true
            << u"v1.60.1"_s << "sync/sync"
            << QByteArray(R"({"srcFs":"/s","dstFs":"gd:/d","createEmptySrcDirs":false,"_async":true,)"
                          R"("_config":{"Transfers":4,"Checkers":8,"MultiThreadStreams":0,"Retries":3,)"
                          R"("CheckSum":false},"_filter":{"ExcludeRule":[]}})");
        // rc sync/bisync keeps the deletion limit from rclone 1.63; before, the command line does.
        QTest::newRow("bidirectional on 1.63, resync asked by the caller")
            << qint64(8) << R"({"forceSync":true,"excludeRulesEnabled":["*.tmp"],"maxSize":"5","maxSizeEnabled":true})"
            << true << u"v1.63.0"_s << "sync/bisync"
            << QByteArray(R"({"path1":"/s","path2":"gd:/d","resync":true,"createEmptySrcDirs":false,"force":true,)"
                          R"("maxDelete":50,"checkSync":"true","_async":true,"_config":{"Transfers":4,"Checkers":8,)"
                          R"("MultiThreadStreams":0,"Retries":3,"CheckSum":false},)"
                          R"("_filter":{"MaxSize":"5M","ExcludeRule":["*.tmp"]}})");
        // An unknown version takes the same road as one before 1.63, through core/command. The
        // config path in the arguments comes from the server's config/paths reply, and "--" ends
        // the options, so that a path beginning with a dash is not read as one.
        for (const QString& version : {u"v1.62.3"_s, QString()}) {
            QTest::addRow("bidirectional on %s", version.isEmpty() ? "an unknown version" : qPrintable(version))
                << qint64(8) << R"({"excludeRulesEnabled":["*.tmp"]})" << false << version << "core/command"
                << QByteArray(R"({"command":"bisync","arg":["--transfers=4","--multi-thread-streams=0",)"
                              R"("--checkers=8","--retries=3","--use-json-log=true","--log-level=NOTICE",)"
                              R"("--config=/c.conf","--max-delete=50","--exclude=*.tmp",)"
                              R"("--stats-log-level=NOTICE","--","/s","gd:/d"],)"
                              R"("returnType":"COMBINED_OUTPUT","_async":true})");
        }
    }

    void startRequests()
    {
        QFETCH(qint64, type);
        QFETCH(QString, configJson);
        QFETCH(bool, withResync);
        QFETCH(QString, version);
        QFETCH(QString, endpoint);
        QFETCH(QByteArray, body);
        FakeRcServer fake;
        // The empty object has no jobid, which the runner has to take as job 0. The replies below
        // let the tracker find that job finished, with nothing transferred.
        fake.setReply(endpoint, {200, "{}"});
        fake.setReply(QStringLiteral("job/status"), {200, R"({"id":0,"finished":true,"success":true})"});
        fake.setReply(QStringLiteral("core/stats"), {200, "{}"});
        fake.setReply(QStringLiteral("core/transferred"), {200, R"({"transferred":[]})"});
        fake.setReply(QStringLiteral("config/paths"), {200, R"({"config":"/c.conf"})"});
        QVERIFY(fake.listen());
        ConnectionInfo::Fields f;
        f.displayName = QStringLiteral("test");
        f.remoteAddress = fake.address();
        f.useAccount = false;
        f.os = QStringLiteral("linux");
        // The version decides which endpoint a bidirectional job uses, so it must be set on the
        // connection before the start.
        f.rcloneVersion = version;
        selectForTest(ConnectionInfo(f));

        Job job;
        // The job is never saved; its id is made up from the type, 4249 for one-way and 4250 for
        // bidirectional.
        job.id = 4242 + type;
        job.title = QStringLiteral("fake");
        job.type = type;
        job.srcRemote = QStringLiteral("/");
        job.srcPath = QStringLiteral("/s");
        job.dstRemote = QStringLiteral("gd");
        job.dstPath = QStringLiteral("/d");
        job.configJson = configJson;
        // The three bidirectional rows share the id 4250. Without this, the history of an earlier
        // row would still be there and onlyRunOf would abort.
        await(History::deleteAll(*job.id.value()));
        QSignalSpy ended(&SyncJobRunner::instance(), &SyncJobRunner::runEnded);
        QSignalSpy second(&SyncJobRunner::instance(), &SyncJobRunner::secondPassEnded);
        QCOMPARE(await(SyncJobRunner::startSync(job, withResync)), 0);
        QCOMPARE(fake.requestsTo(endpoint).size(), 1);
        QCOMPARE(fake.requestsTo(endpoint).first().body, body);

        // Job 0 is tracked like any other.
        QTRY_VERIFY_WITH_TIMEOUT(emittedFor(ended, *job.id.value()), kRunBound);
        const History row = onlyRunOf(*job.id.value());
        QCOMPARE(row.status.value(), std::optional(History::kStatusCompleted));
        // Empty statistics are recorded as 0 and not left without a value; the same holds for the
        // elapsed time.
        QCOMPARE(row.numBytes.value(), std::optional(qint64(0)));
        QCOMPARE(row.elapsedTime.value(), std::optional(qint64(0)));
        if (type == Job::kTypeBisync) {
            // A short bisync's messages come from its own job: nothing is run a second time.
            QTRY_VERIFY_WITH_TIMEOUT(emittedFor(second, *job.id.value()), 10000);
            // The sum covers both endpoints, so a repeated run would be noticed whichever of them
            // it went through.
            QCOMPARE(fake.requestsTo(QStringLiteral("core/command")).size() + fake.requestsTo(u"sync/bisync"_s).size(),
                     1);
        }
    }

    void bisyncLogResult_data()
    {
        QTest::addColumn<QJsonObject>("status");
        QTest::addColumn<bool>("error");
        QTest::addColumn<QStringList>("details");
        // Builds the reply of job/status. An empty error or log leaves its key out, so the rows
        // also cover replies without them. The log sits one level down, as output inside output.
        const auto status = [](bool success, const QString& error, const QString& log) {
            QJsonObject o{
                {QStringLiteral("id"), 1}, {QStringLiteral("finished"), true}, {QStringLiteral("success"), success}};
            if (!error.isEmpty())
                o.insert(QStringLiteral("error"), error);
            if (!log.isEmpty())
                o.insert(QStringLiteral("output"), QJsonObject{{QStringLiteral("output"), log}});
            return o;
        };
        // ERROR lines lose their date and level, and the NOTICE line is dropped. Its stray brace
        // must not upset the reading. The status's own error is not added, because the log already
        // gives reasons.
        QTest::newRow("rclone 1.60's log of a refused first run")
            << status(false, QStringLiteral("bisync aborted"),
                      QStringLiteral("2026/12/15 15:37:25 ERROR : Bisync critical error: cannot find prior listings\n"
                                     "2026/12/15 15:37:25 NOTICE: a}: kept\n"
                                     "2026/12/15 15:37:25 ERROR : Bisync aborted.\n"))
            << true << QStringList({u"Bisync critical error: cannot find prior listings"_s, u"Bisync aborted."_s});
        // The reply claims success, but one error record in the log is enough to make the result
        // an error.
        QTest::newRow("JSON log records")
            << status(true, QString(), QStringLiteral("{\"level\":\"error\",\"msg\":\"gone\"}\n")) << true
            << QStringList({u"gone"_s});
        QTest::newRow("a clean run") << status(true, QString(), QStringLiteral("x\n")) << false << QStringList();
        // With no log to read, the error of the status itself becomes the one detail.
        QTest::newRow("failed without a log: its error") << status(false, QStringLiteral("context canceled"), QString())
                                                         << true << QStringList({u"context canceled"_s});
    }
    void bisyncLogResult()
    {
        QFETCH(QJsonObject, status);
        QFETCH(bool, error);
        QFETCH(QStringList, details);
        const SyncJobRunner::RunResult r = SyncJobRunner::bisyncLogResult(JobStatus::fromJson(status));
        QCOMPARE(r.error, error);
        QCOMPARE(r.details, details);
    }

    void collectRunResult_data()
    {
        QTest::addColumn<QString>("output");
        QTest::addColumn<bool>("error");
        QTest::addColumn<QStringList>("details");
        QTest::newRow("empty") << QString() << false << QStringList();
        // Warnings and notices are not errors, and neither is the empty object that closes the
        // output.
        QTest::newRow("notices and the closing object of a success")
            << R"({"level":"warning","msg":"bisync is EXPERIMENTAL"}
{"level":"notice","msg":"done"}
{})" << false
            << QStringList();
        // Records are found inside running text, and braces within a quoted message must not be
        // taken for the end of a record. The dated text between them is dropped, since there are
        // error records to show.
        QTest::newRow("error records in order, text between dropped")
            << R"({"level":"error","msg":"first"} 2024/01/01 Failed {"level":"warning","msg":"w"}
{"level":"error","msg":"second {braced}"})"
            << true << QStringList({u"first"_s, u"second {braced}"_s});
        // What was read before the broken span is kept, here "a". The valid record after it is not
        // reached, so "b" does not appear.
        QTest::newRow("a span that is not JSON ends the reading")
            << R"({"level":"error","msg":"a"} {not json} {"level":"error","msg":"b"})" << true << QStringList({u"a"_s});
        // The closing object is spread over several lines and holds a nested object. Its error
        // field is the last resort when there are neither error records nor dated lines.
        QTest::newRow("a failed command without error records")
            << "Error: unknown flag: --bogus\n{\n\t\"error\": \"exit status 1\",\n\t\"input\": {},\n\t\"path\": "
               "\"core/command\",\n\t\"status\": 500\n}"
            << true << QStringList({u"exit status 1"_s});
        // A dated line says more than "exit status 1", so it is preferred to the closing object's
        // error, and its date and time are cut off. The warning record does not stand in its way.
        QTest::newRow("a failed command's own dated lines")
            << "{\"level\":\"warning\",\"msg\":\"w\"}\n2024/05/01 09:30:00 Failed to create file system for "
               "\"nosuch:/x\": didn't find section in config file\n{\"error\":\"exit status 1\",\"path\":"
               "\"core/command\",\"status\":500}"
            << true
            << QStringList({u"Failed to create file system for \"nosuch:/x\": didn't find section in config file"_s});
        // Once an error record has been found, "exit status 3" is left out of the details.
        QTest::newRow("the closing object adds nothing to error records")
            << R"({"level":"error","msg":"gone"}{"error":"exit status 3","path":"core/command","status":500})" << true
            << QStringList({u"gone"_s});
    }

    void collectRunResult()
    {
        QFETCH(QString, output);
        QFETCH(bool, error);
        QFETCH(QStringList, details);
        const SyncJobRunner::RunResult r = SyncJobRunner::collectRunResult(output);
        QCOMPARE(r.error, error);
        QCOMPARE(r.details, details);
        // Details are set apart by a blank line, so "first" and "second {braced}" become two
        // paragraphs after one "Error: ". A result without details gives just that prefix.
        QCOMPARE(SyncJobRunner::alertMessage(r), QStringLiteral("Error: ") + details.join(QStringLiteral("\n\n")));
    }

    void elapsedSeconds()
    {
        // 1 hour, 2 minutes and 5 seconds make 3600 + 120 + 5 = 3725.
        QCOMPARE(SyncJobRunner::elapsedSeconds(QStringLiteral("01:02:05")), qint64(3725));
        // Hours may run past 24 and past two digits: 100 times 3600 is 360000.
        QCOMPARE(SyncJobRunner::elapsedSeconds(QStringLiteral("100:00:00")), qint64(360000));
        // A full date and time is no duration and gives 0; the clock time inside it must not be
        // picked out.
        QCOMPARE(SyncJobRunner::elapsedSeconds(QStringLiteral("2024-05-01 09:30:00.000")), qint64(0));
    }
};

// The class with Q_OBJECT lives in this source file, so the generated moc code is included at the
// end, where the class is already defined.
VANTYX_TEST_MAIN(TestSyncJobRunner)
#include "tst_sync_job_runner.moc"
