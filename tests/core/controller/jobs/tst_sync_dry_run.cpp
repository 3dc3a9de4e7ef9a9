/*
 * Checks the text handling at both ends of a dry run without starting rclone. A stored job row is
 * turned into the setup that a run would use, and text of the kind rclone prints is turned into a
 * result, which in turn becomes the lines shown to the user. Two helpers build the job row and a
 * statistics record, and a table pairs raw output with the expected failure flag, counts, time and
 * messages. The tests keep no state between them, so their order does not matter.
 */
#include "test_env.h"

#include "core/controller/jobs/sync_dry_run.h"
#include "core/json/json_type_error.h"
#include "core/model/sync_job_document.h"
#include "core/text/ansi_parser.h"

#include <QTest>

using namespace Qt::StringLiterals;

namespace {

// The source is a remote and the destination a local folder, so one row covers both ways of
// writing a location: "gd:/a" with its colon and plain "/b".
Job job(qint64 type, const QString& configJson)
{
    Job j;
    j.type = type;
    j.srcRemote = QStringLiteral("gd");
    j.srcPath = QStringLiteral("/a");
    j.dstRemote = QStringLiteral("/");
    j.dstPath = QStringLiteral("/b");
    j.configJson = configJson;
    return j;
}

// Builds one record as rclone logs it. Each arg() fills the lowest marker still left, so the calls
// must keep the order of %1 to %6. The level is "warning", which by itself must not make the
// result a failure.
QString stats(int bytes, int transfers, int total, int deletes, int dirs, double elapsed)
{
    return QStringLiteral(R"({"level":"warning","msg":"stats","stats":{"bytes":%1,"transfers":%2,)"
                          R"("totalTransfers":%3,"deletes":%4,"deletedDirs":%5,"elapsedTime":%6}})")
        .arg(bytes)
        .arg(transfers)
        .arg(total)
        .arg(deletes)
        .arg(dirs)
        .arg(elapsed);
}

} // namespace

class TestSyncDryRun : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void collectDryRunResult_data()
    {
        QTest::addColumn<QString>("output");
        QTest::addColumn<bool>("error");
        // The test builds its own list in this same order, so a change here has to be made there
        // too.
        QTest::addColumn<QList<qint64>>("counts"); // bytes, transfers, totalFiles, deletes, deletedDirs
        QTest::addColumn<double>("elapsed");
        QTest::addColumn<QStringList>("details");
        // Without rclone's statistics nothing says what would change: a failure, not "0 B".
        QTest::newRow("nothing: no statistics is a failure")
            << QString() << true << QList<qint64>{0, 0, 0, 0, 0} << 0.0
            << QStringList{QStringLiteral("rclone did not report what the dry run would transfer.")};
        // Statistics are running totals, so a later record replaces the earlier one and is not
        // added to it: 3072 bytes and 2 transfers, not 3082 and 3. The warning between them adds a
        // message but no failure, and the empty object at the end adds nothing.
        QTest::newRow("the last statistics record counts")
            << stats(10, 1, 2, 0, 0, 0.5) + QStringLiteral("\n{\"level\":\"warning\",\"msg\":\"Skipped copy\"}\n") +
                   stats(3072, 2, 3, 1, 1, 1.25) + QStringLiteral("\n{}")
            << false << QList<qint64>{3072, 2, 3, 1, 1} << 1.25
            << QStringList({u"stats"_s, u"Skipped copy"_s, u"stats"_s});
        // "{oops}" opens like a record but does not parse. Reading has to go on behind it, or the
        // statistics that follow on the same line would be lost.
        QTest::newRow("an error record, and reading goes on past text that is not JSON")
            << QStringLiteral(R"({"level":"error","msg":"not found"} {oops} )") + stats(1, 1, 1, 0, 0, 2) << true
            << QList<qint64>{1, 1, 1, 0, 0} << 2.0 << QStringList({u"not found"_s, u"stats"_s});
        // The closing object has no level and no message; its "error" key alone marks the failure
        // and supplies the text. The plain line before it does not appear among the details.
        QTest::newRow("a failed command shows its reason")
            << QStringLiteral(
                   "Error: unknown flag\n{\"error\":\"exit status 1\",\"path\":\"core/command\",\"status\":500}")
            << true << QList<qint64>{0, 0, 0, 0, 0} << 0.0 << QStringList({u"exit status 1"_s});
        // rclone before 1.75 logs a refused run as a fatal error without its reason, which its statistics
        // and its closing line hold.
        const QString fatal =
            QStringLiteral(R"({"level":"error","msg":"Fatal error received - not attempting retries"})"
                           R"({"level":"warning","msg":"stats","stats":{"errors":1,"fatalError":true,)") +
            // Not in a raw literal: moc takes its apostrophe for the start of a character.
            QStringLiteral("\"lastError\":\"can't sync or move files on overlapping remotes\"}}");
        // The reason stands in both the statistics and the closing line but is listed once, in the
        // closing line's form without its time stamp.
        QTest::newRow("a refusal of 1.60 with its closing line")
            << fatal + QStringLiteral("\n2026/12/17 19:32:12 Failed to sync: can't sync or move files on overlapping "
                                      "remotes\n{\"error\":\"exit status 7\",\"path\":\"core/command\"}")
            << true << QList<qint64>{0, 0, 0, 0, 0} << 0.0
            << QStringList({u"Fatal error received - not attempting retries"_s, u"stats"_s,
                            u"Failed to sync: can't sync or move files on overlapping remotes"_s});
        // With no closing line to read, the reason is taken from lastError and follows the other
        // messages.
        QTest::newRow("a refusal of 1.60, its statistics alone")
            << fatal << true << QList<qint64>{0, 0, 0, 0, 0} << 0.0
            << QStringList({u"Fatal error received - not attempting retries"_s, u"stats"_s,
                            u"can't sync or move files on overlapping remotes"_s});
        // Statistics that are all zero still count as a report, so this is no failure, whereas the
        // first row has the same zeros and is one. Records without "msg" leave no blank entry in
        // the details.
        QTest::newRow("records without a message")
            << QStringLiteral(R"({"level":"notice"}{"other":1})") + stats(0, 0, 0, 0, 0, 0) << false
            << QList<qint64>{0, 0, 0, 0, 0} << 0.0 << QStringList({u"stats"_s});
        // A folder named "a}" in one of rclone's plain lines must not hide the records after it.
        QTest::newRow("a brace in a plain line hides nothing")
            << QStringLiteral("2024/05/01 09:30:00 ERROR : a}: not deleted\n") + stats(5, 1, 1, 0, 0, 1) +
                   QStringLiteral("\n{\"level\":\"error\",\"msg\":\"failed\"}")
            << true << QList<qint64>{5, 1, 1, 0, 0} << 1.0 << QStringList({u"stats"_s, u"failed"_s});
    }

    void collectDryRunResult()
    {
        QFETCH(QString, output);
        QFETCH(bool, error);
        QFETCH(QList<qint64>, counts);
        QFETCH(double, elapsed);
        QFETCH(QStringList, details);
        const SyncDryRun::Result r = SyncDryRun::collectDryRunResult(output, false);
        QCOMPARE(r.error, error);
        // The extra parentheses keep the preprocessor from splitting the braced list at its commas
        // into further macro arguments.
        QCOMPARE((QList<qint64>{r.bytes, r.transfers, r.totalFiles, r.deletes, r.deletedDirs}), counts);
        QCOMPARE(r.elapsedTime, elapsed);
        QCOMPARE(r.logDetails, details);
        // Each message is followed by a line break.
        QString shown;
        // One message may be cut into several spans where its colour changes, so the texts are
        // joined before comparing. The details "stats" and "failed" must read "stats", line break,
        // "failed", line break.
        for (const AnsiSpan& s : r.spans)
            shown += s.text;
        QCOMPARE(shown, details.isEmpty() ? QString() : details.join(QLatin1Char('\n')) + QLatin1Char('\n'));
    }

    // The failure's spans keep rclone's colours; the details list, shown as text, has none of its codes.
    void messagesKeepRclonesColours()
    {
        const SyncDryRun::Result r = SyncDryRun::collectDryRunResult(
            QStringLiteral("{\"level\":\"error\",\"msg\":\"\\u001b[31mbad\\u001b[0m ok\"}"), true);
        QVERIFY(r.spans.size() >= 2);
        QCOMPARE(r.spans.first().text, QStringLiteral("bad"));
        QVERIFY(r.spans.first().foreground.has_value());
        QCOMPARE(r.logDetails, QStringList{u"bad ok"_s});
    }

    void unexpectedTypesThrow()
    {
        // A value of the wrong type is an error of its own. Read as missing, the number in "msg"
        // or the text in "bytes" would pass for an empty message or zero bytes.
        QVERIFY_THROWS_EXCEPTION(
            JsonTypeError, SyncDryRun::collectDryRunResult(QStringLiteral(R"({"level":"error","msg":5})"), false));
        QVERIFY_THROWS_EXCEPTION(
            JsonTypeError, SyncDryRun::collectDryRunResult(QStringLiteral(R"({"stats":{"bytes":"many"}})"), false));
    }

    void blockLines()
    {
        // The values are chosen to show the rounding: 1536 * 1024 bytes are 1.5 MB in steps of
        // 1024, 1 of 3 files is 33.3%, and 0.126 seconds become 0.13.
        SyncDryRun::Result r;
        r.bytes = 1536 * 1024;
        r.transfers = 1;
        r.totalFiles = 3;
        r.deletes = 2;
        r.deletedDirs = 1;
        r.elapsedTime = 0.126;
        SyncDryRun::Setup s;
        s.dstFs = QStringLiteral("gd:/b");
        QCOMPARE(SyncDryRun::blockLines(r, s),
                 QStringList({u"On the 'gd:/b"_s, u"1.5 MB will be transferred"_s, u"2 files, 1 dirs will be deleted"_s,
                              u"1/3(33.3%) files will be transferred"_s, u"Elapsed Time: 0.13"_s}));
        // A result with no files must show 0.0% and not divide by zero. mid(1) leaves out the line
        // naming the destination, which is checked above.
        QCOMPARE(SyncDryRun::blockLines(SyncDryRun::Result(), s).mid(1),
                 QStringList({u"0 B will be transferred"_s, u"0 files, 0 dirs will be deleted"_s,
                              u"0/0(0.0%) files will be transferred"_s, u"Elapsed Time: 0.00"_s}));
    }

    void prepareSyncSetup()
    {
        // A document without the keys: the dry run's own defaults; resync and force only for bisync.
        SyncDryRun::Setup one = SyncDryRun::prepareSyncSetup(
            job(Job::kTypeSync, QStringLiteral(R"({"resyncEnabled":true,"forceSync":true,"maxAge":"1d"})")));
        QCOMPARE(one.srcFs, QStringLiteral("gd:/a"));
        QCOMPARE(one.dstFs, QStringLiteral("/b")); // a local root is local also before the explorer lists it
        QVERIFY(!one.isBisync);
        QCOMPARE(one.options.MultiThreadStreams, 4);
        QCOMPARE(one.options.Retries, 1);
        QCOMPARE(one.options.Checkers, 8);
        // The document switches resync and force on, yet both stay off for this one-way job; the
        // bisync job below passes them with the same keys.
        QVERIFY(!one.options.resync && !one.options.force && !one.options.createEmptySrcDirs);
        QCOMPARE(one.options.MaxAge, std::nullopt); // its switch is off
        QVERIFY(one.options.ExcludeRule.isEmpty());

        const SyncDryRun::Setup two = SyncDryRun::prepareSyncSetup(
            job(Job::kTypeBisync, QStringLiteral(R"({"resyncEnabled":true,"forceSync":true,"maxSize":"5",)"
                                                 R"("maxSizeEnabled":true,"maxDepthEnabled":true})")));
        QVERIFY(two.isBisync && two.options.resync && two.options.force);
        // A limit needs both its switch and a value. maxSize has both and is passed, maxAge above
        // has a value but no switch, and maxDepth below has a switch but no value.
        QCOMPARE(two.options.MaxSize, std::optional(QStringLiteral("5")));
        QCOMPARE(two.options.MaxDepth, std::nullopt); // switched on without a value

        // "[1]" is valid JSON but no object, so it cannot hold a job's settings and is refused
        // rather than read as a document without keys.
        QVERIFY_THROWS_EXCEPTION(SyncJobConfigError, SyncDryRun::prepareSyncSetup(job(7, QStringLiteral("[1]"))));
        Job noDocument = job(7, QString());
        // A row with no document at all is refused with the same exception as one whose document
        // is unusable, instead of running on defaults.
        noDocument.configJson.clear();
        QVERIFY_THROWS_EXCEPTION(SyncJobConfigError, SyncDryRun::prepareSyncSetup(noDocument));
        // Here the row itself lacks its source, which is reported by a different exception type
        // than a bad document.
        Job noSource = job(7, QStringLiteral("{}"));
        noSource.srcRemote.clear();
        QVERIFY_THROWS_EXCEPTION(std::invalid_argument, SyncDryRun::prepareSyncSetup(noSource));
    }
};

VANTYX_TEST_MAIN(TestSyncDryRun)
#include "tst_sync_dry_run.moc"
