// ctest-label: integration
#include "api_test_util.h"
#include "file_tree_util.h"
#include "job_test_util.h"
#include "rclone_fixture.h"
#include "test_env.h"
#include "work_folder.h"

#include "core/controller/jobs/bisync_check.h"
#include "core/controller/jobs/core_transferred_notifier.h"
#include "core/controller/jobs/sync_dry_run.h"
#include "core/controller/jobs/sync_job_family.h"
#include "core/controller/jobs/sync_job_runner.h"
#include "core/controller/jobs/sync_job_store.h"
#include "core/controller/program/settings_controller.h"
#include "core/controller/provider/alert_notifier.h"
#include "core/db/history.h"
#include "core/db/job.h"
#include "core/l10n/app_localizations.h"
#include "core/text/ansi_parser.h"

#include <QDirIterator>
#include <QFile>
#include <QSignalSpy>
#include <QTest>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;
using namespace vantyx::test;

namespace {

constexpr int kRunBound = 60000;

bool emittedFor(const QSignalSpy& spy, qint64 jobId)
{
    for (const QList<QVariant>& args : spy) {
        if (args.value(0).toLongLong() == jobId)
            return true;
    }
    return false;
}

// Every file below the folder with its content, to see that a dry run changed nothing.
QMap<QString, QByteArray> contentsBelow(const QString& folder)
{
    QMap<QString, QByteArray> files;
    for (const QString& name : filesBelow(folder)) {
        QFile f(folder + u'/' + name);
        if (f.open(QIODevice::ReadOnly))
            files.insert(name, f.readAll());
    }
    return files;
}

} // namespace

// Bidirectional syncs after a first run with --resync, against real rclone: a run stops at the same
// deletion limit as its dry run (rclone's 50 %), and after a failed run rclone is asked what it needs.
class TestBisyncCheck : public QObject {
    Q_OBJECT
    RcloneFixture _rclone;
    WorkFolder _work;

    Job savedJob()
    {
        QDir().mkpath(_work.at(u"p1"_s));
        QDir().mkpath(_work.at(u"p2"_s));
        SyncJobSettings s = SyncJobStore::newJobSettings();
        s.sourceRemote = u"/"_s;
        s.sourcePath = _work.at(u"p1"_s);
        s.targetRemote = u"/"_s;
        s.targetPath = _work.at(u"p2"_s);
        s.syncDirection = SyncDirection::bidirectional;
        return await(Job::get(await(SyncJobStore::save(s))));
    }

    // Runs the job to its end, its reading of rclone's log included; the run's history row.
    History run(const Job& job, bool resync = false, bool force = false)
    {
        const qint64 id = *job.id.value();
        QSignalSpy ended(&SyncJobRunner::instance(), &SyncJobRunner::runEnded);
        QSignalSpy read(&SyncJobRunner::instance(), &SyncJobRunner::secondPassEnded);
        if (!SyncJobRunner::runSync(job, resync, force))
            qFatal("the run did not start");
        if (!QTest::qWaitFor([&] { return emittedFor(ended, id); }, kRunBound))
            qFatal("the run did not end");
        History last = await(History::getLatestHistoryOfJob(id));
        if (last.elapsedTime.valueOr(0) < SyncJobRunner::kSecondPassBelowSeconds) {
            if (!QTest::qWaitFor([&] { return emittedFor(read, id); }, kRunBound))
                qFatal("the run's log was not read");
            last = await(History::getLatestHistoryOfJob(id));
        }
        return last;
    }

    void fill(const QString& side, const QStringList& names)
    {
        for (const QString& name : names)
            QVERIFY(writeTreeFile(_work.at(side + u'/' + name), name.toUtf8()));
    }

    // The lock file rclone would take for this job: beside the listings of its first run.
    QString lockPathOfJob() const
    {
        QDirIterator it(qEnvironmentVariable("XDG_CACHE_HOME") + u"/rclone/bisync"_s, {u"*.path1.lst"_s});
        const QString marker = QString(_work.path()).replace(u'/', u'_');
        while (it.hasNext()) {
            const QString listing = it.next();
            if (listing.contains(marker.mid(1) + u"_p1.."_s))
                return listing.chopped(QStringLiteral(".path1.lst").size()) + u".lck"_s;
        }
        return QString();
    }

    // A job whose second run rclone refused for a lock its first run's process left: a process id no
    // process has. The first run took a.txt across; b.txt waits in p1.
    struct StoppedByLock {
        Job job;
        qint64 id = 0;
        QString lock;
        qint64 deadPid = 0;
    };
    void stopByAStaleLock(StoppedByLock& out)
    {
        fill(u"p1"_s, {u"a.txt"_s});
        out.job = savedJob();
        out.id = *out.job.id.value();
        QCOMPARE(run(out.job, true).status.value(), std::optional(History::kStatusCompleted));
        out.lock = lockPathOfJob();
        QVERIFY2(!out.lock.isEmpty(), "no listings of the first run");
        out.deadPid = 4194000;
        while (QFileInfo::exists(u"/proc/%1"_s.arg(out.deadPid)))
            ++out.deadPid;
        QVERIFY(writeTreeFile(out.lock, QByteArray::number(out.deadPid)));
        fill(u"p1"_s, {u"b.txt"_s});
        QCOMPARE(run(out.job).status.value(), std::optional(History::kStatusError));
    }

private Q_SLOTS:
    void initTestCase() { QVERIFY(startOwnRclone(_rclone)); }

    void init()
    {
        QVERIFY(_work.renew(_rclone.dataDir(), u"bi"_s));
        connectApiTo(_rclone);
        resetLogs();
        globalAlertProvider().clearAlert();
        SettingsController::instance().updateShowSyncJobs(true);
    }

    // An edit, an addition and a deletion on each side: the dry run lists 2 deletions and 4 transfers
    // and changes nothing; the run then does just that on disk.
    void aRunDoesWhatItsDryRunListed()
    {
        fill(u"p1"_s, {u"a.txt"_s, u"b.txt"_s, u"c.txt"_s, u"d.txt"_s});
        const Job job = savedJob();
        QCOMPARE(run(job, true).status.value(), std::optional(History::kStatusCompleted));
        QVERIFY(writeTreeFile(_work.at(u"p1/a.txt"_s), "edited on 1"));
        QVERIFY(writeTreeFile(_work.at(u"p1/new1.txt"_s), "new on 1"));
        QVERIFY(QFile::remove(_work.at(u"p1/b.txt"_s)));
        QVERIFY(writeTreeFile(_work.at(u"p2/c.txt"_s), "edited on 2"));
        QVERIFY(writeTreeFile(_work.at(u"p2/new2.txt"_s), "new on 2"));
        QVERIFY(QFile::remove(_work.at(u"p2/d.txt"_s)));
        const auto before1 = contentsBelow(_work.at(u"p1"_s));
        const auto before2 = contentsBelow(_work.at(u"p2"_s));

        const API::SyncCommandReply dry = await(SyncDryRun::dryRunOutput(SyncDryRun::prepareSyncSetup(job)), 60s);
        QVERIFY(dry.delivered);
        const SyncDryRun::Result listed = SyncDryRun::collectDryRunResult(dry.output.trimmed(), false);
        QVERIFY2(!listed.error, qPrintable(listed.logDetails.join(u'\n')));
        QCOMPARE(listed.deletes, 2);
        QCOMPARE(listed.transfers, 4);
        QCOMPARE(contentsBelow(_work.at(u"p1"_s)), before1);
        QCOMPARE(contentsBelow(_work.at(u"p2"_s)), before2);
        QCOMPARE(await(BisyncCheck::check(job), 60s).verdict, BisyncCheck::Verdict::ready);

        const History done = run(job);
        QCOMPARE(done.status.value(), std::optional(History::kStatusCompleted));
        QVERIFY2(!globalAlertProvider().value().show, qPrintable(globalAlertProvider().value().message));
        const QMap<QString, QByteArray> expected{{u"a.txt"_s, "edited on 1"},
                                                 {u"c.txt"_s, "edited on 2"},
                                                 {u"new1.txt"_s, "new on 1"},
                                                 {u"new2.txt"_s, "new on 2"}};
        QCOMPARE(contentsBelow(_work.at(u"p1"_s)), expected);
        QCOMPARE(contentsBelow(_work.at(u"p2"_s)), expected);
    }

    // Deleting 3 of 4 files passes rclone's limit: the run stops and deletes nothing, the check tells
    // rclone's words and what going ahead deletes, and only a forced run deletes.
    void aSafetyAbortOffersForceNotResync()
    {
        fill(u"p1"_s, {u"a.txt"_s, u"b.txt"_s, u"c.txt"_s, u"d.txt"_s});
        const Job job = savedJob();
        QCOMPARE(run(job, true).status.value(), std::optional(History::kStatusCompleted));
        for (const QString& name : {u"a.txt"_s, u"b.txt"_s, u"c.txt"_s})
            QVERIFY(QFile::remove(_work.at(u"p1/"_s + name)));

        QCOMPARE(run(job).status.value(), std::optional(History::kStatusError));
        QVERIFY2(AnsiParser::plainText(globalAlertProvider().value().message).contains(u"too many deletes"_s),
                 qPrintable(globalAlertProvider().value().message));
        QCOMPARE(filesBelow(_work.at(u"p2"_s)), QStringList({u"a.txt"_s, u"b.txt"_s, u"c.txt"_s, u"d.txt"_s}));

        const BisyncCheck::Outcome outcome = await(BisyncCheck::check(job), 60s);
        QCOMPARE(outcome.verdict, BisyncCheck::Verdict::tooManyDeletes);
        QVERIFY2(outcome.messages.join(u'\n').contains(u"too many deletes (>50%"_s),
                 qPrintable(outcome.messages.join(u'\n')));
        QCOMPARE(outcome.deletes, 3);
        QCOMPARE(filesBelow(_work.at(u"p2"_s)).size(), 4);

        QCOMPARE(run(job, false, true).status.value(), std::optional(History::kStatusCompleted));
        QCOMPARE(filesBelow(_work.at(u"p2"_s)), QStringList{u"d.txt"_s});
        QCOMPARE(filesBelow(_work.at(u"p1"_s)), QStringList{u"d.txt"_s});
    }

    // Whether rclone is asked first follows the job's last run; a job without a row of its own is
    // always checked, whatever rows other jobs have.
    void beforeRun_data()
    {
        QTest::addColumn<QString>("lastStatus"); // empty: no row
        QTest::addColumn<bool>("saved");
        QTest::addColumn<int>("step");
        QTest::addColumn<bool>("failedBefore");
        QTest::newRow("no row") << QString() << true << int(BisyncCheck::Step::check) << false;
        QTest::newRow("failed") << History::kStatusError << true << int(BisyncCheck::Step::check) << true;
        QTest::newRow("completed") << History::kStatusCompleted << true << int(BisyncCheck::Step::run) << false;
        QTest::newRow("running") << History::kStatusRunning << true << int(BisyncCheck::Step::run) << false;
        QTest::newRow("never saved") << History::kStatusCompleted << false << int(BisyncCheck::Step::check) << false;
    }
    void beforeRun()
    {
        QFETCH(QString, lastStatus);
        QFETCH(bool, saved);
        QFETCH(int, step);
        QFETCH(bool, failedBefore);
        Job job = savedJob();
        if (!saved)
            job.id = qint64(-1);
        if (!lastStatus.isEmpty()) {
            History h;
            h.jobId = job.id.valueOr(-1);
            h.startTime = u"2024-05-01T09:30:00.000"_s;
            h.status = lastStatus;
            await(History::insert(h));
        }
        const BisyncCheck::Start start = await(BisyncCheck::beforeRun(job));
        QCOMPARE(int(start.step), step);
        QCOMPARE(start.failedBefore, failedBefore);
    }

    // A copy of a job that ran has no runs of its own, but rclone has the listings of its two paths: the
    // check finds it ready, and the run keeps a deletion made on one side, on both sides.
    void aCopyOfAJobThatRanIsReady()
    {
        fill(u"p1"_s, {u"a.txt"_s, u"b.txt"_s, u"c.txt"_s});
        const Job job = savedJob();
        QCOMPARE(run(job, true).status.value(), std::optional(History::kStatusCompleted));
        const qint64 copyId = await(SyncJobFamily::duplicate(job, {}, u"copy"_s, std::nullopt));
        const Job copy = await(Job::get(copyId));
        QVERIFY(QFile::remove(_work.at(u"p1/b.txt"_s)));

        QCOMPARE(await(BisyncCheck::beforeRun(copy)).step, BisyncCheck::Step::check);
        const BisyncCheck::Outcome outcome = await(BisyncCheck::check(copy), 60s);
        QCOMPARE(outcome.verdict, BisyncCheck::Verdict::ready);
        QCOMPARE(run(copy).status.value(), std::optional(History::kStatusCompleted));
        QCOMPARE(filesBelow(_work.at(u"p1"_s)), QStringList({u"a.txt"_s, u"c.txt"_s}));
        QCOMPARE(filesBelow(_work.at(u"p2"_s)), QStringList({u"a.txt"_s, u"c.txt"_s}));
    }

    // A run that rclone refuses (here: no listings, and no --resync) is a failed run wherever it is
    // shown: its history row, and the finished jobs with rclone's reason, on every version (before
    // rclone 1.63 it runs as a command, whose job rclone reports a success).
    void aRefusedRunIsListedAsFailed()
    {
        fill(u"p1"_s, {u"a.txt"_s});
        Job job = savedJob();
        job.id = qint64(-1); // as the editor runs it, unsaved
        QSignalSpy accepted(&SyncJobRunner::instance(), &SyncJobRunner::runAccepted);
        QCOMPARE(run(job).status.value(), std::optional(History::kStatusError));
        QCOMPARE(accepted.size(), 1);
        const int rcJobId = accepted.first().value(2).toInt();
        QTRY_VERIFY_WITH_TIMEOUT(
            [rcJobId] {
                for (const TransferredJob& entry : coreTransferredJobProvider().value()) {
                    if (entry.jobId == rcJobId && entry.jobGroupInfo &&
                        entry.jobGroupInfo->outcome == JobGroupInfo::Outcome::failed)
                        return !entry.jobGroupInfo->failure.isEmpty();
                }
                return false;
            }(),
            10000);
        QCOMPARE(filesBelow(_work.at(u"p2"_s)), QStringList());
    }

    // Without the listings of a first run rclone asks for --resync, and only then is it offered.
    void aJobWithoutListingsNeedsResync()
    {
        fill(u"p1"_s, {u"a.txt"_s});
        const BisyncCheck::Outcome outcome = await(BisyncCheck::check(savedJob()), 60s);
        QCOMPARE(outcome.verdict, BisyncCheck::Verdict::needsResync);
        QVERIFY2(outcome.messages.join(u'\n').contains(u"cannot find prior Path1 or Path2 listings"_s),
                 qPrintable(outcome.messages.join(u'\n')));
        QCOMPARE(filesBelow(_work.at(u"p2"_s)), QStringList());
    }

    // A run killed while it held its lock leaves the file behind: the next run names it, the lock's
    // process is found gone, the file is removed through rclone, and the run goes through.
    void aStaleLockIsFoundAndRemoved()
    {
        StoppedByLock stopped;
        stopByAStaleLock(stopped);
        if (QTest::currentTestFailed())
            return;
        const auto& [job, id, lock, dead] = stopped;
        QCOMPARE(SyncJobRunner::lockThatStopped(id), std::optional(lock));
        QCOMPARE(filesBelow(_work.at(u"p2"_s)), QStringList{u"a.txt"_s});

        BisyncCheck::Lock found = await(BisyncCheck::inspectLock(lock));
        QCOMPARE(found.state, BisyncCheck::LockState::stale);
        QCOMPARE(found.pid, std::optional(dead));
        // rclone itself holds the lock of a bisync it runs over rc: that one is never stale.
        QVERIFY(writeTreeFile(lock, QByteArray::number(_rclone.pid())));
        QCOMPARE(await(BisyncCheck::inspectLock(lock)).state, BisyncCheck::LockState::held);
        QVERIFY(writeTreeFile(lock, R"({"Session":"s","PID":")" + QByteArray::number(dead) + R"("})"));
        QCOMPARE(await(BisyncCheck::inspectLock(lock)).state, BisyncCheck::LockState::stale);

        QCOMPARE(await(BisyncCheck::removeLock(lock)), std::nullopt);
        QVERIFY(!QFileInfo::exists(lock));
        const QList<JobStateLogItem> lines = stateLog();
        QVERIFY(std::any_of(lines.cbegin(), lines.cend(), [&lock](const JobStateLogItem& line) {
            return line.details == AppLocalizations::of().bisyncLockRemoved(lock);
        }));
        QCOMPARE(await(BisyncCheck::inspectLock(lock)).state, BisyncCheck::LockState::gone);
        QCOMPARE(run(job).status.value(), std::optional(History::kStatusCompleted));
        QCOMPARE(SyncJobRunner::lockThatStopped(id), std::nullopt);
        QCOMPARE(filesBelow(_work.at(u"p2"_s)), QStringList({u"a.txt"_s, u"b.txt"_s}));
    }

    // The decision the person is asked from: rclone's dry run only where the last run does not settle
    // it, announced first (a false answer there leaves it), and then what rclone asks for.
    void decideAsksOnlyWhatRcloneNeeds()
    {
        fill(u"p1"_s, {u"a.txt"_s});
        const Job job = savedJob();
        QList<bool> announced;
        const auto recordAnd = [&announced](bool answer) {
            return [&announced, answer](bool failedBefore) {
                announced.append(failedBefore);
                return answer;
            };
        };
        QCOMPARE(await(BisyncCheck::decide(job, recordAnd(false)), 60s).ask, BisyncCheck::Ask::abandoned);
        QCOMPARE(announced, QList<bool>{false});
        const BisyncCheck::Decision first = await(BisyncCheck::decide(job, recordAnd(true)), 60s);
        QCOMPARE(first.ask, BisyncCheck::Ask::resync);
        QVERIFY2(first.messages.join(u'\n').contains(u"cannot find prior Path1 or Path2 listings"_s),
                 qPrintable(first.messages.join(u'\n')));
        QCOMPARE(filesBelow(_work.at(u"p2"_s)), QStringList());

        QCOMPARE(run(job, true).status.value(), std::optional(History::kStatusCompleted));
        announced.clear();
        QCOMPARE(await(BisyncCheck::decide(job, recordAnd(true)), 60s).ask, BisyncCheck::Ask::run);
        QVERIFY(announced.isEmpty());
    }

    // A run stopped by a lock: the decision names the lock and its process, held or stale; once the
    // person had the stale one removed, the job's last run (failed) sends it to rclone's dry run.
    void decideOffersTheRemovalOfAStaleLock()
    {
        StoppedByLock stopped;
        stopByAStaleLock(stopped);
        if (QTest::currentTestFailed())
            return;
        const auto& [job, id, lock, dead] = stopped;

        BisyncCheck::Decision d = await(BisyncCheck::decide(job), 60s);
        QCOMPARE(d.ask, BisyncCheck::Ask::staleLock);
        QCOMPARE(d.lockPath, lock);
        QCOMPARE(d.pid, dead);
        QVERIFY(writeTreeFile(lock, QByteArray::number(_rclone.pid())));
        d = await(BisyncCheck::decide(job), 60s);
        QCOMPARE(d.ask, BisyncCheck::Ask::lockHeld);
        QCOMPARE(d.pid, _rclone.pid());
        QVERIFY(writeTreeFile(lock, QByteArray::number(dead)));

        QCOMPARE(await(BisyncCheck::removeStaleLock(job, lock)), std::nullopt);
        QVERIFY(!QFileInfo::exists(lock));
        QCOMPARE(SyncJobRunner::lockThatStopped(id), std::nullopt);
        QList<bool> announced;
        d = await(BisyncCheck::decide(job,
                                      [&announced](bool failedBefore) {
                                          announced.append(failedBefore);
                                          return true;
                                      }),
                  60s);
        QCOMPARE(d.ask, BisyncCheck::Ask::run);
        QCOMPARE(announced, QList<bool>{true});
    }

    // rclone's words on both versions (1.75 colours them).
    void verdicts_data()
    {
        QTest::addColumn<bool>("error");
        QTest::addColumn<QStringList>("messages");
        QTest::addColumn<int>("verdict");
        QTest::newRow("clean") << false << QStringList() << int(BisyncCheck::Verdict::ready);
        QTest::newRow("critical, 1.60")
            << true
            << QStringList{u"Bisync critical error: cannot find prior Path1 or Path2 listings, likely due to "
                           "critical error on prior run"_s,
                           u"Bisync aborted. Must run --resync to recover."_s}
            << int(BisyncCheck::Verdict::needsResync);
        QTest::newRow("critical, 1.75")
            << true << QStringList{u"\x1b[31mBisync aborted. Must run --resync to recover.\x1b[0m"_s}
            << int(BisyncCheck::Verdict::needsResync);
        QTest::newRow("safety abort")
            << true << QStringList{u"too many deletes (>50%, 3 of 4) on Path1 \"/a/\". Run with --force if desired."_s}
            << int(BisyncCheck::Verdict::tooManyDeletes);
        QTest::newRow("anything else") << true << QStringList{u"directory not found"_s}
                                       << int(BisyncCheck::Verdict::failed);
    }
    void verdicts()
    {
        QFETCH(bool, error);
        QFETCH(QStringList, messages);
        QFETCH(int, verdict);
        QCOMPARE(int(BisyncCheck::verdictOf(error, messages)), verdict);
    }

    void lockFiles_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("path");
        QTest::newRow("1.60") << u"prior lock file found: /c/rclone/bisync/a..b.lck"_s
                              << u"/c/rclone/bisync/a..b.lck"_s;
        QTest::newRow("1.75, coloured, with a tip")
            << u"\x1b[31mprior lock file found: \x1b[93m/c/my dir/a..b.lck\x1b[0m \n\x1b[35mTip: this indicates"_s
            << u"/c/my dir/a..b.lck"_s;
        QTest::newRow("no lock") << u"too many deletes"_s << QString();
    }
    void lockFiles()
    {
        QFETCH(QString, text);
        QFETCH(QString, path);
        QCOMPARE(BisyncCheck::lockFileIn({u"other"_s, text}).value_or(QString()), path);
    }

    // rclone before 1.66 writes the bare process id, later versions a JSON record.
    void lockPids()
    {
        QCOMPARE(BisyncCheck::lockPid(u"28252\n"_s), std::optional<qint64>(28252));
        QCOMPARE(BisyncCheck::lockPid(u"{\"Session\":\"x\",\"PID\":\"28693\",\"TimeRenewed\":\"t\"}"_s),
                 std::optional<qint64>(28693));
        QCOMPARE(BisyncCheck::lockPid(u"{}"_s), std::nullopt);
        QCOMPARE(BisyncCheck::lockPid(u"-3"_s), std::nullopt);
        QCOMPARE(BisyncCheck::lockPid(QString()), std::nullopt);
    }
};

VANTYX_TEST_MAIN(TestBisyncCheck)
#include "tst_bisync_check.moc"
