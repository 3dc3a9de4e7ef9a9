/*
 * Checks the rules for a job and the rows that belong to it, from plain text functions up to
 * changes in the database. The first tests work on strings and settings alone: titles for copies,
 * folders that overlap, and limits that rclone accepts. The last two store rows, make the database
 * refuse a change or leave a run unfinished, and then read back both the rows and the log. Those
 * two share the database and the collected logs, so they clear whatever they are about to count or
 * search.
 */
#include "job_test_util.h"
#include "test_env.h"

#include "core/controller/jobs/sync_job_family.h"
#include "core/controller/jobs/sync_job_runner.h"
#include "core/controller/jobs/sync_job_store.h"
#include "core/db/database_provider.h"
#include "core/db/history.h"
#include "core/db/sql_table.h"
#include "core/model/sync_job_document.h"
#include "core/model/sync_job_settings.h"

#include <QTest>

#include <algorithm>

using namespace Qt::StringLiterals;
using namespace vantyx::test;

class TestSyncJobFamily : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void duplicateTitle_data()
    {
        // "taken" holds the titles already in use. The expected title carries the first free
        // number above the title's own, or from 1 when it has none.
        QTest::addColumn<QString>("title");
        QTest::addColumn<QStringList>("taken");
        QTest::addColumn<QString>("expected");
        QTest::newRow("plain") << u"Backup"_s << QStringList{u"Backup"_s} << u"Backup (1)"_s;
        QTest::newRow("plain, next free")
            << u"Backup"_s << QStringList{u"Backup"_s, u"Backup (1)"_s, u"Backup (2)"_s} << u"Backup (3)"_s;
        QTest::newRow("numbered: the number goes up, no second group")
            << u"Report (4)"_s << QStringList{u"Report (4)"_s} << u"Report (5)"_s;
        // Counting starts after the title's own 4. As 5 and 6 are taken the copy gets 7, although
        // 1 to 3 are free.
        QTest::newRow("numbered, next free")
            << u"Report (4)"_s << QStringList{u"Report (5)"_s, u"Report (6)"_s} << u"Report (7)"_s;
        // Only a number at the very end is counted up. The "(1)" in the middle belongs to the
        // name, so a new group is added.
        QTest::newRow("a group not at the end stays") << "a (1) b" << QStringList() << "a (1) b (1)";
    }
    void duplicateTitle()
    {
        QFETCH(QString, title);
        QFETCH(QStringList, taken);
        QTEST(SyncJobFamily::duplicateTitle(title, taken), "expected");
    }

    void overlap_data()
    {
        // This check sees nothing but remote names and path texts and asks no rclone, so it cannot
        // know that two names lead to one folder.
        QTest::addColumn<QString>("r1");
        QTest::addColumn<QString>("p1");
        QTest::addColumn<QString>("r2");
        QTest::addColumn<QString>("p2");
        QTest::addColumn<bool>("overlap");
        // "/a" and "/a/" are one folder, so a trailing slash must not set them apart.
        QTest::newRow("same folder") << "gd"
                                     << "/a"
                                     << "gd"
                                     << "/a/" << true;
        QTest::newRow("destination inside the source") << "/"
                                                       << "/home/me"
                                                       << "/"
                                                       << "/home/me/backup" << true;
        QTest::newRow("source inside the destination") << "gd"
                                                       << "/a/b"
                                                       << "gd"
                                                       << "/a" << true;
        // The root already ends in a slash. A prefix check that added another would look for "//"
        // and miss "/x".
        QTest::newRow("a root holds everything") << "gd"
                                                 << "/"
                                                 << "gd"
                                                 << "/x" << true;
        // "/ab" begins with the text "/a" but is its sibling; the match has to end at a slash or
        // at the end of the path.
        QTest::newRow("a name that only begins alike") << "gd"
                                                       << "/a"
                                                       << "gd"
                                                       << "/ab" << false;
        QTest::newRow("other remote") << "gd"
                                      << "/a"
                                      << "s3"
                                      << "/a" << false;
        // "gd:" and "gd" name the same remote, so the colon has to be ignored when names are
        // compared.
        QTest::newRow("remote with its colon") << "gd:"
                                               << "/a"
                                               << "gd"
                                               << "/a/b" << true;
        // The path cleans to /x/dst/sub, inside /x/dst, though its text begins with /x/other.
        QTest::newRow("a disk path that climbs back inside") << "/"
                                                             << "/x/dst"
                                                             << "/"
                                                             << "/x/other/../dst/./sub" << true;
        // The opposite trap: the text begins with /x/dst/ but cleans to /x/other, so disk paths
        // must be cleaned before prefixes are compared.
        QTest::newRow("a disk path that climbs out") << "/"
                                                     << "/x/dst"
                                                     << "/"
                                                     << "/x/dst/../other" << false;
        // A back end's path is its own: rclone does not resolve it.
        QTest::newRow("a remote's path with dots") << "mem"
                                                   << "/a"
                                                   << "mem"
                                                   << "/z/../a/b" << false;
    }
    void overlap()
    {
        QFETCH(QString, r1);
        QFETCH(QString, p1);
        QFETCH(QString, r2);
        QFETCH(QString, p2);
        // QTEST compares with the "overlap" column. Both orders must give the same answer.
        QTEST(SyncJobSettings::locationsOverlap(r1, p1, r2, p2), "overlap");
        QTEST(SyncJobSettings::locationsOverlap(r2, p2, r1, p1), "overlap");
    }

    void overlappingDestinationNamesTheFirst()
    {
        SyncJobSettings s;
        s.sourceRemote = QStringLiteral("gd");
        s.sourcePath = QStringLiteral("/photos");
        s.targetRemote = QStringLiteral("s3");
        s.targetPath = QStringLiteral("/photos");
        QCOMPARE(s.overlappingDestination(), std::nullopt);
        // The first extra destination is apart from /photos and the second lies inside it, so the
        // answer is the first one that overlaps, not the first in the list. The s3 target has the
        // same path but another remote.
        s.extraDestinations = {{QStringLiteral("gd"), QStringLiteral("/backup"), std::nullopt},
                               {QStringLiteral("gd"), QStringLiteral("/photos/copy"), std::nullopt}};
        QCOMPARE(s.overlappingDestination(), std::optional(QStringLiteral("gd:/photos/copy")));
        // A local one is named by its path, the root as "/", never "/:/srv".
        s.sourceRemote = QStringLiteral("/");
        s.sourcePath = QStringLiteral("/srv");
        s.targetRemote = QStringLiteral("/");
        // With the extras gone, the target is the only destination that can be named.
        s.extraDestinations.clear();
        // Both directions are covered: "/" holds the source /srv, and "/srv/x" lies inside it.
        for (const QString& target : {QStringLiteral("/"), QStringLiteral("/srv/x")}) {
            s.targetPath = target;
            QCOMPARE(s.overlappingDestination(), std::optional(target));
        }
    }

    // What rclone 1.60 takes (checked with its lsf) and what it refuses.
    void limitTexts_data()
    {
        // Each text goes through both checks, since an age and a size take different units and a
        // text may suit one field alone.
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("age");
        QTest::addColumn<bool>("size");
        QTest::newRow("days") << "30d" << true << false;
        QTest::newRow("hours") << "12h" << true << false;
        QTest::newRow("months and years") << "2M" << true << false;
        // Hours, minutes and seconds may be chained because Go's own duration format allows it.
        // Days, months and years are rclone's additions and stand alone after one number, which is
        // why the long mix below is refused.
        QTest::newRow("Go's combination") << "1h30m" << true << false;
        QTest::newRow("a bare number") << "100" << true << true;
        QTest::newRow("a fraction") << "1.5" << true << true;
        QTest::newRow("the old hint, refused by 1.60") << "2y30d12h30m45s" << false << false;
        QTest::newRow("M is months for an age, no size unit") << "100M" << true << false;
        QTest::newRow("a size unit for an age") << "100k" << false << false;
        // Case counts in units: "30d" is taken and "30D" is not, just as "M" means months while
        // "m" means minutes.
        QTest::newRow("upper-case days") << "30D" << false << false;
        QTest::newRow("words") << "old" << false << false;
    }
    void limitTexts()
    {
        QFETCH(QString, text);
        QTEST(SyncJobDocument::isValidMaxAge(text), "age");
        QTEST(SyncJobDocument::isValidMaxSize(text), "size");
    }

    // A limit switched on with nothing in its field limits nothing (no empty depth, no "M" alone).
    void switchedOnEmptyLimitsPassNothing()
    {
        // The age holds a single space, which has to count as nothing just like the empty texts
        // beside it. Each option must come out unset, not as an empty string that would still be
        // handed to rclone.
        const SyncOptions o = SyncJobDocument::syncOptionsOf(
            QStringLiteral(R"({"maxSize":"","maxSizeEnabled":true,"maxAge":" ","maxAgeEnabled":true,)"
                           R"("maxDepth":"","maxDepthEnabled":true})"),
            SyncOptionsDefaults::run);
        QCOMPARE(o.MaxSize, std::nullopt);
        QCOMPARE(o.MaxAge, std::nullopt);
        QCOMPARE(o.MaxDepth, std::nullopt);
    }

    // The job manager's Duplicate and Delete: the copy takes the first free title and the child rows;
    // a file that refuses the change keeps every row as it was and says why in the log.
    void familiesAreDuplicatedAndRemovedWhole()
    {
        // Saves a job and returns the row read back from the database, so that its id and its list
        // of children are the stored ones. Each extra destination becomes a child row of its own.
        const auto save = [](const QString& title, QList<ExtraDestination> extras = {}) {
            SyncJobSettings s = SyncJobStore::newJobSettings();
            s.jobName = title;
            s.sourceRemote = u"/"_s;
            s.sourcePath = u"/src"_s;
            s.targetRemote = u"/"_s;
            s.targetPath = u"/dst"_s;
            s.extraDestinations = std::move(extras);
            return await(Job::get(await(SyncJobStore::save(s))));
        };
        // The statement is captured by value, as it runs inside the database task. Waiting for it
        // ensures that a trigger is in place, or gone, before the next call.
        const auto exec = [](const QString& statement) {
            await(runOnDatabase([statement](QSqlDatabase& db) { SqlTable::exec(db, statement); }));
        };
        // Matches just the beginning of an error line, because the database's own reason follows
        // it.
        const auto failedWith = [](const QString& start) {
            const QStringList lines = errorLines();
            return std::any_of(lines.begin(), lines.end(), [&](const QString& l) { return l.startsWith(start); });
        };
        const Job main = save(u"Daily"_s, {{u"/"_s, u"/two"_s, std::nullopt}});
        // Takes the title that the copy would otherwise get, so the copy has to become "Daily
        // (2)".
        save(u"Daily (1)"_s);
        const qint64 mainId = *main.id.value();
        const QList<qint64> childIds = SyncJobFamily::childIds(main);
        QCOMPARE(childIds.size(), 1);
        // A snapshot taken after both saves. Its size also serves to show that the refused copy
        // left no row behind.
        QList<Job> all = await(Job::getAll());

        resetLogs();
        // The trigger aborts each insert into the job table, which stands in for a database file
        // that refuses to be written.
        exec(u"CREATE TRIGGER refuse BEFORE INSERT ON job BEGIN SELECT RAISE(ABORT, 'refused'); END"_s);
        QCOMPARE(await(SyncJobFamily::duplicateFamily(main, all, u"here"_s)), std::nullopt);
        // Dropped before the next attempt, which has to insert rows itself.
        exec(u"DROP TRIGGER refuse"_s);
        QVERIFY(failedWith(u"Duplicating the job failed: "_s));
        QCOMPARE(await(Job::getAll()).size(), all.size());

        const std::optional<qint64> copyId = await(SyncJobFamily::duplicateFamily(main, all, u"here"_s));
        QVERIFY(copyId);
        const Job copy = await(Job::get(*copyId));
        QCOMPARE(copy.title.value(), std::optional(u"Daily (2)"_s));
        QCOMPARE(copy.connectionName.value(), std::optional(u"here"_s));
        // The copy must have a child of its own. If it listed the original's child, deleting the
        // original family below would take that row from the copy too.
        const QList<qint64> copiedChildren = SyncJobFamily::childIds(copy);
        QCOMPARE(copiedChildren.size(), 1);
        QCOMPARE(await(Job::get(copiedChildren.first())).dstPath.value(), std::optional(u"/two"_s));

        // Read again because the copy has added two rows since the first snapshot.
        all = await(Job::getAll());
        resetLogs();
        // The same device for deletion: a refused delete must leave both the main row and its
        // child, or the job would lose part of its destinations.
        exec(u"CREATE TRIGGER refuse BEFORE DELETE ON job BEGIN SELECT RAISE(ABORT, 'refused'); END"_s);
        QVERIFY(!await(SyncJobFamily::removeFamily(mainId, all)));
        exec(u"DROP TRIGGER refuse"_s);
        QVERIFY(failedWith(u"Deleting the job failed: "_s));
        // An id that no longer exists gives an empty job, so isEmpty() tells whether the row is
        // still there.
        QVERIFY(!await(Job::get(mainId)).isEmpty());
        QVERIFY(!await(Job::get(childIds.first())).isEmpty());

        // The snapshot still holds after the refused attempt, since that changed nothing. This
        // time the original's rows go, and the copy with its child has to stay.
        QVERIFY(await(SyncJobFamily::removeFamily(mainId, all)));
        QVERIFY(await(Job::get(mainId)).isEmpty());
        QVERIFY(await(Job::get(childIds.first())).isEmpty());
        QVERIFY(!await(Job::get(*copyId)).isEmpty());
        QVERIFY(!await(Job::get(copiedChildren.first())).isEmpty());
    }

    // Rows left "running" by a program that ended before its runs did are failed at the next start.
    void interruptedRunsAreResolved()
    {
        // The call below handles the whole history table and returns a count, so rows from
        // elsewhere would spoil the expected 1.
        await(runOnDatabase([](QSqlDatabase& db) { SqlTable::exec(db, QStringLiteral("DELETE FROM history")); }));
        const auto add = [](qint64 jobId, const QString& status) {
            History h;
            h.jobId = jobId;
            h.startTime = QStringLiteral("2024-05-01T09:30:00.000");
            h.status = status;
            return await(History::insert(h));
        };
        // The two runs differ only in their status, so a change to the completed one would show
        // that the status was not looked at.
        const qint64 left = add(5, History::kStatusRunning);
        const qint64 done = add(5, History::kStatusCompleted);
        // Cleared here because the state log must hold exactly one entry, for the one run that was
        // failed.
        resetLogs();
        QCOMPARE(await(SyncJobRunner::resolveInterruptedRuns()), 1);
        QCOMPARE(await(History::getHistory(left))->status.value(), std::optional(History::kStatusError));
        QCOMPARE(await(History::getHistory(done))->status.value(), std::optional(History::kStatusCompleted));
        QCOMPARE(stateLog().size(), 1);
        QCOMPARE(stateLog().first().eventType, QStringLiteral("ERROR"));
        // The entry has to tell which run was cut off, so it must contain that run's start time.
        QVERIFY(stateLog().first().details.contains(QStringLiteral("2024-05-01T09:30:00.000")));
        // A second call finds nothing running, so repeating it neither changes a row nor counts
        // the same run twice.
        QCOMPARE(await(SyncJobRunner::resolveInterruptedRuns()), 0);
    }
};

VANTYX_TEST_MAIN(TestSyncJobFamily)
#include "tst_sync_job_family.moc"
