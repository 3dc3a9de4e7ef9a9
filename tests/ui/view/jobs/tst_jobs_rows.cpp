/*
 * Builds job records, statistics and log lines in memory and checks the rows and cell texts the
 * jobs tables make of them. Registry and the small helper functions supply the input;
 * transferringRows() and completedRows() turn it into row contents, which are checked directly,
 * while the model tests hand ready-made rows or log lines to setRows() and read the cells back.
 * Slots that have a twin ending in _data run once per row of that twin. Each slot makes its own
 * registry or model, so nothing carries over from one to the next. Many expected texts are plain
 * English, so the checks need the interface to be in English.
 */
#include "ui_test_env.h"

#include "core/controller/jobs/job_group_registry.h"
#include "core/controller/jobs/job_status_notifier.h"
#include "core/controller/jobs/transferred_job.h"
#include "core/l10n/app_localizations.h"
#include "core/model/job_state_log.h"
#include "core/model/job_stats_item_job_id.h"
#include "core/model/transferred_item.h"
#include "core/text/file_size_formatter.h"
#include "ui/util/font_util.h"
#include "ui/view/jobs/job_completed_model.h"
#include "ui/view/jobs/job_row_text.h"
#include "ui/view/jobs/job_state_log_model.h"
#include "ui/view/jobs/job_stats_item_content.h"
#include "ui/view/jobs/job_transferring_model.h"
#include "ui/view/jobs/job_type_icon.h"
#include "ui/view/jobs/jobs_table_delegate.h"
#include "ui/view/jobs/transferred_job_content.h"

#include <QAbstractItemModelTester>
#include <QImage>
#include <QItemSelectionModel>
#include <QPainter>
#include <QSet>
#include <QSignalSpy>

#include <algorithm>

using namespace Qt::StringLiterals;
using namespace vantyx::test;
using namespace std::chrono_literals;

namespace {

// A registry whose speed calculators run on a clock the test moves.
struct Registry {
    // Declared before registry because members are built in this order and the registry's clock
    // reads this value. It stands still until a test sets it, so speeds come out the same in every
    // run.
    std::chrono::milliseconds now{0};
    // The lambda holds the address of this Registry, so a copied or moved one would go on reading
    // the clock of the original. Keep it as a local variable that stays in place.
    JobGroupRegistry registry{[this] { return now; }};

    // Waits until the entry is stored, so info() can be called right after. Both use the key
    // "job/<id>"; change them together. The start time is fixed at 07:08:09 on 6 May 2024, which
    // completedRowsAndStatus() expects to read back. With visible set to false the job is still
    // registered, but the row builders leave it out.
    void add(int jobId, JobGroupType type, const QString& srcRemote, const QString& srcPath, const QString& dstRemote,
             const QString& dstPath, bool visible = true)
    {
        await(registry.addJobGroupInfo(QStringLiteral("job/%1").arg(jobId), type, srcRemote, srcPath, dstRemote,
                                       dstPath, QDateTime(QDate(2024, 5, 6), QTime(7, 8, 9)), visible));
    }
    // Tests set final figures through this pointer and later fetch it again to pass it on, as with
    // errors of job 9. That works because both calls give the same stored object, not a copy.
    JobGroupInfoPtr info(int jobId) const { return registry.getJobGroupInfo(QStringLiteral("job/%1").arg(jobId)); }
};

// Bytes and speed are independent inputs: nothing here derives one from the other, so a test can
// give a file a speed that its byte counts would not explain.
TransferringItem file(const QString& name, qint64 size, qint64 bytes, double speed)
{
    TransferringItem f;
    f.name = name;
    f.size = size;
    f.bytes = bytes;
    f.speed = speed;
    return f;
}

// The job's own bytes and total are given apart from those of its files and are not summed from
// them. No job speed is set either, so any speed on a job row has to come from its single file or
// from the registry's calculator.
StatsItem stats(qint64 bytes, qint64 total, QList<TransferringItem> files)
{
    StatsItem s;
    s.bytes = bytes;
    s.totalBytes = total;
    s.transferring = std::move(files);
    return s;
}

// A checked file is one that was already in place, so it moved 0 bytes whatever its size. A file
// with an error still gets its full size as bytes, which means the error text alone marks it as
// failed. The default times lie 2.5 s apart, and the expected speed and elapsed time of the
// finished files rest on that.
TransferredItem done(const QString& name, qint64 size, const QString& error, bool checked,
                     const QString& started = QStringLiteral("2024-05-06T07:08:09.000000000Z"),
                     const QString& completed = QStringLiteral("2024-05-06T07:08:11.500000000Z"))
{
    TransferredItem t;
    t.name = name;
    t.size = size;
    t.bytes = checked ? 0 : size;
    t.error = error;
    t.checked = checked;
    t.startedAt = started;
    t.completedAt = completed;
    return t;
}

// Reads one column from top to bottom as texts. A cell without a value turns into an empty string
// here, the same as a cell with empty text, so tests that need to tell the two apart ask the index
// for isValid() instead.
QStringList column(const QAbstractItemModel& model, int column, int role = Qt::DisplayRole)
{
    QStringList out;
    for (int r = 0; r < model.rowCount(); ++r)
        out.append(model.index(r, column).data(role).toString());
    return out;
}

// Draws the glyph by its code. The cast keeps 16 bits, so a code above 0xFFFF would be cut and
// show a different character.
QImage glyphImage(MaterialIcon glyph)
{
    QImage img(48, 48, QImage::Format_ARGB32);
    img.fill(Qt::transparent);
    QPainter p(&img);
    p.setFont(materialIconFont(40));
    p.setPen(Qt::black);
    p.drawText(img.rect(), Qt::AlignCenter, QString(QChar(char16_t(glyph))));
    return img;
}

// Draws the icon by writing its name, which the icon font replaces with one picture through a
// ligature. Canvas, font, size, colour and alignment must equal those in glyphImage(), since
// glyphs() compares the two images pixel by pixel.
QImage nameImage(const QString& name)
{
    QImage img(48, 48, QImage::Format_ARGB32);
    img.fill(Qt::transparent);
    QPainter p(&img);
    p.setFont(materialIconFont(40));
    p.setPen(Qt::black);
    p.drawText(img.rect(), Qt::AlignCenter, name);
    return img;
}

// Both failed and exception become ERROR lines; success alone gives INFO. The 250 ms let the test
// see that the time column writes milliseconds. Keep second within 0 to 59, or the QTime is
// invalid and the line has no usable place in the order.
JobStateLogItem logLine(int second, const QString& jobType, OperationStatus status, const QString& details)
{
    return {QDateTime(QDate(2024, 5, 6), QTime(7, 8, second, 250)),
            status == OperationStatus::success ? QStringLiteral("INFO") : QStringLiteral("ERROR"), jobType, status,
            details};
}

} // namespace

// The rows of the jobs tables: what each cell shows, and models that keep their rows' identity.
class TestJobsRows : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // The values of each row must follow the order of the columns declared here. The percentage
    // has one decimal as soon as a size is known ("0.0%"), but reads "0%" when the size is 0 and
    // there is nothing to divide by.
    void figures_data()
    {
        QTest::addColumn<qint64>("bytes");
        QTest::addColumn<qint64>("size");
        QTest::addColumn<double>("speed");
        QTest::addColumn<QString>("percentage");
        QTest::addColumn<double>("progress");
        QTest::addColumn<QString>("remaining");
        QTest::addColumn<QString>("shownSpeed");
        // A rename on the server sends no byte and may take minutes: no time left that reads as done.
        QTest::newRow("nothing to move") << qint64(0) << qint64(0) << 0.0 << "0%" << 0.0 << "-"
                                         << "0 B/s";
        QTest::newRow("no byte moved yet") << qint64(0) << qint64(10) << 0.0 << "0.0%" << 0.0 << "-"
                                           << "0 B/s";
        // 1 of 3 bytes is 33.3%, and the 2 bytes left take 2 s at 1 B/s.
        QTest::newRow("a third") << qint64(1) << qint64(3) << 1.0 << "33.3%" << 1.0 / 3 << "00:00:02"
                                 << "1 B/s";
        // 4096 - 1000 leaves 3096 bytes, which at 2048 B/s take 1.51 s and read as 00:00:01. 1000
        // / 4096 is 0.244, and 2048 B/s divided by 1024 gives 2 KB/s.
        QTest::newRow("KB/s as sizes write it, fraction of a second left is dropped")
            << qint64(1000) << qint64(4096) << 2048.0 << "24.4%" << 1000.0 / 4096 << "00:00:01"
            << "2 KB/s";
        // The size is 100 * 3600 seconds' worth of data at 1 MiB/s, so 360000 s remain. The hours
        // field grows to three digits instead of starting again after 24.
        QTest::newRow("hours are not wrapped")
            << qint64(0) << qint64(100LL * 3600 * 1048576) << 1048576.0 << "0.0%" << 0.0 << "100:00:00"
            << "1 MB/s";
        // With 10 of 5 bytes the remainder would be -5 bytes, or -1 s; the text stops at 00:00:00.
        // The raw progress is still 2.0, so only the text is limited at this level.
        QTest::newRow("more done than announced: the text stops at 100 like the bar")
            << qint64(10) << qint64(5) << 5.0 << "100.0%" << 2.0 << "00:00:00"
            << "5 B/s";
        // 2^40 bytes at 1e-300 B/s exceed what a double can hold, so the division gives infinity,
        // and turning that into an integer is undefined. The expected text equals 10^15 seconds
        // (277777777777 * 3600 + 46 * 60 + 40), which shows that the time has to be limited before
        // it is converted.
        QTest::newRow("a crawl far below a byte a second")
            << qint64(0) << qint64(1LL << 40) << 1e-300 << "0.0%" << 0.0 << "277777777777:46:40"
            << "0 B/s";
    }
    // Sets just the three fields the figures depend on. All four results are computed from them on
    // request, so no model or registry is needed.
    void figures()
    {
        QFETCH(qint64, bytes);
        QFETCH(qint64, size);
        QFETCH(double, speed);
        JobStatsItemContent row;
        row.bytes = bytes;
        row.size = size;
        row.speed = speed;
        QTEST(row.displayPercentage(), "percentage");
        QFETCH(double, progress);
        // Progress is the plain ratio of bytes to size, with 0 for an empty size. QCOMPARE allows
        // for rounding between doubles, which a value such as 1/3 needs.
        QCOMPARE(row.getProgress(), progress);
        QTEST(row.getRemainingTime(), "remaining");
        QTEST(row.displaySpeed(), "shownSpeed");
    }

    // Each row gives one job as recorded, then four expected texts: source and destination of the
    // job's own row, and source and destination of the row for its file.
    void locations_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("src");
        QTest::addColumn<QString>("dst");
        QTest::addColumn<QString>("fileName");
        QTest::addColumn<QString>("jobSrc");
        QTest::addColumn<QString>("jobDst");
        QTest::addColumn<QString>("childSrc");
        QTest::addColumn<QString>("childDst");
        // The file name is already relative to the source folder, so it is shown unchanged. A file
        // row does not repeat the destination; "(New)" stands there instead.
        QTest::newRow("copy between remotes") << "Copy"
                                              << "gdrive:photos"
                                              << "box:backup"
                                              << "2024/a.jpg"
                                              << "gdrive:photos"
                                              << "box:backup"
                                              << "2024/a.jpg"
                                              << "(New)";
        // A local path recorded without a remote starts with a bare colon, which must not be
        // shown. The recorded destination includes the file name, so the job row cuts it back to
        // the folder /home/me/Downloads and the file row shows the name report.pdf.
        QTest::newRow("download to a local folder") << "Download"
                                                    << "gdrive:docs/report.pdf"
                                                    << ":/home/me/Downloads/report.pdf"
                                                    << "report.pdf"
                                                    << "gdrive:docs/report.pdf"
                                                    << "/home/me/Downloads"
                                                    << "report.pdf"
                                                    << "report.pdf";
        // Here the bare colon is on the source. The file name is a full local path, and the file
        // row shortens it to cat.png because the folder already stands in the job row.
        QTest::newRow("upload from a local folder") << "Upload"
                                                    << ":/home/me/pics/cat.png"
                                                    << "gdrive:pics"
                                                    << "/home/me/pics/cat.png"
                                                    << "/home/me/pics/cat.png"
                                                    << "gdrive:pics"
                                                    << "cat.png"
                                                    << "(New)";
        // Source and destination are the same for a delete. The file name starts with the folder
        // of the source, so "old/x.txt" loses "old/" in the file row, and "(Delete)" takes the
        // place of a destination.
        QTest::newRow("delete") << "Delete"
                                << "gdrive:old"
                                << "gdrive:old"
                                << "old/x.txt"
                                << "gdrive:old"
                                << "gdrive:old"
                                << "x.txt"
                                << "(Delete)";
        // A file row of a rename leaves the source empty and shows the new name alone, the last
        // part of the destination: "gdrive:a/c.txt" gives "c.txt".
        QTest::newRow("rename") << "Rename"
                                << "gdrive:a/b.txt"
                                << "gdrive:a/c.txt"
                                << "a/b.txt"
                                << "gdrive:a/b.txt"
                                << "gdrive:a/c.txt"
                                << ""
                                << "c.txt";
        // At a remote's root too: the remote and the new name, never the remote with a bare colon.
        QTest::newRow("rename at the root") << "Rename"
                                            << "sf:old"
                                            << "sf:new"
                                            << "old"
                                            << "sf:old"
                                            << "sf:new"
                                            << ""
                                            << "new";
        // The name "dst/sub/f.txt" starts with the destination's folder and not with the source's.
        // The destination column therefore drops "dst/", while the source column finds nothing of
        // "/data/src" to remove and keeps the name whole.
        QTest::newRow("sync names its files under the destination") << "Sync"
                                                                    << "/data/src"
                                                                    << "box:dst"
                                                                    << "dst/sub/f.txt"
                                                                    << "/data/src"
                                                                    << "box:dst"
                                                                    << "dst/sub/f.txt"
                                                                    << "sub/f.txt";
        // The source has a remote name in front, the file name does not. The prefix has to be
        // compared by path alone, so "/data/src/deep/f" under "local:/data/src" becomes "deep/f".
        QTest::newRow("file below the source folder") << "Move"
                                                      << "local:/data/src"
                                                      << "mem:x"
                                                      << "/data/src/deep/f"
                                                      << "local:/data/src"
                                                      << "mem:x"
                                                      << "deep/f"
                                                      << "(New)";
    }
    // Runs every row twice, as the job's own row and as a file row, on both content types. The two
    // tabs must write the same location for the same job, so the completed row is compared with
    // the transferring one as well as with the table.
    void locations()
    {
        QFETCH(QString, type);
        QFETCH(QString, src);
        QFETCH(QString, dst);
        QFETCH(QString, fileName);
        for (bool isChild : {false, true}) {
            JobStatsItemContent transferring;
            transferring.jobTypeName = type;
            transferring.srcRemotePath = src;
            transferring.dstRemotePath = dst;
            transferring.fileName = isChild ? fileName : QString();
            transferring.isChild = isChild;
            TransferredJobContent completed;
            completed.jobTypeName = type;
            completed.srcRemotePath = src;
            completed.dstRemotePath = dst;
            completed.fileName = transferring.fileName;
            completed.isChild = isChild;
            QTEST(transferring.getSrcRemotePath(), isChild ? "childSrc" : "jobSrc");
            QTEST(transferring.getDstRemotePath(), isChild ? "childDst" : "jobDst");
            QCOMPARE(completed.getSrcRemotePath(), transferring.getSrcRemotePath());
            QCOMPARE(completed.getDstRemotePath(), transferring.getDstRemotePath());
        }
    }

    // Passes four jobs through transferringRows(): one with two files, an invisible one, one with
    // a single file and one the registry does not know.
    void transferringRowsFollowTheStatistics()
    {
        Registry r;
        r.add(1, JobGroupType::copy, QStringLiteral("local"), QStringLiteral("/src"), QStringLiteral("mem"),
              QStringLiteral("dst"));
        r.add(2, JobGroupType::sync, QStringLiteral("mem"), QStringLiteral("a"), QStringLiteral("mem"),
              QStringLiteral("b"), false);
        r.add(3, JobGroupType::download, QStringLiteral("mem"), QStringLiteral("f.bin"), QString(),
              QStringLiteral("/home/me/f.bin"));
        const QList<JobStatsItemJobId> list{
            {1, stats(300, 1000, {file(u"a"_s, 500, 200, 40.0), file(u"b"_s, 500, 100, 60.0)}), true},
            {2, stats(1, 2, {file(u"hidden"_s, 2, 1, 1.0)}), true},
            {3, stats(10, 100, {file(u"f.bin"_s, 100, 10, 77.0)}), true},
            {4, stats(5, 10, {}), false}, // no registry entry: shown, with what the registry answers
        };
        const QList<JobStatsItemContent> rows = transferringRows(list, r.registry);
        QStringList shape;
        // Writes a job row as "1" and a file row as "1/a", so that order, nesting and missing rows
        // can be compared in one list.
        for (const JobStatsItemContent& row : rows)
            shape.append(QStringLiteral("%1%2").arg(row.jobId).arg(row.isChild ? QStringLiteral("/") + row.fileName
                                                                               : QString()));
        // Each job comes right before its files. Job 2 is missing together with its file, although
        // it is expanded, because it was added as not visible. Job 4 stays in the list without a
        // registry entry.
        QCOMPARE(shape, (QStringList{u"1"_s, u"1/a"_s, u"1/b"_s, u"3"_s, u"3/f.bin"_s, u"4"_s}));

        QCOMPARE(rows[0].jobTypeName, QStringLiteral("Copy"));
        QCOMPARE(rows[0].srcRemotePath, QStringLiteral("local:/src"));
        QCOMPARE(rows[0].dstRemotePath, QStringLiteral("mem:dst"));
        QCOMPARE(rows[0].bytes, 300);
        QCOMPARE(rows[0].size, 1000);
        QVERIFY(rows[0].expanded);
        // Several files: each its own speed; the job's is the smoothed one (still warming up here).
        QCOMPARE(rows[0].speed, 0.0);
        // With more than one file in transfer, each file row keeps the speed reported for that
        // file, 40 and 60, and these are not added up for the job.
        QCOMPARE(rows[1].speed, 40.0);
        QCOMPARE(rows[2].speed, 60.0);
        QCOMPARE(rows[1].bytes, 200);
        QCOMPARE(rows[1].size, 500);
        QVERIFY(rows[1].expanded);
        // One file in transfer: the job and the file show rclone's speed of it.
        QCOMPARE(rows[3].speed, 77.0);
        QCOMPARE(rows[4].speed, 77.0);
        // The registry holds the full target "/home/me/f.bin" with an empty remote. The job row
        // shows its folder and the file row its name, the same split as for the download in
        // locations_data().
        QCOMPARE(rows[3].getDstRemotePath(), QStringLiteral("/home/me"));
        QCOMPARE(rows[4].getDstRemotePath(), QStringLiteral("f.bin"));
        // Without a registry entry the type reads "None" instead of the row being dropped.
        QCOMPARE(rows[5].jobTypeName, QStringLiteral("None"));
        QVERIFY(!rows[5].expanded);

        // The rebuilds feed the job's smoothed speed.
        for (int second = 4; second <= 6; ++second) {
            // The clock has to move before the rebuild, because the calculator reads it while the
            // rows are built. Bytes go 300, 1300, 2300 at 4, 5 and 6 s, a steady 1000 B/s.
            r.now = std::chrono::seconds(second);
            transferringRows(
                {{1, stats(300 + (second - 4) * 1000, 10000, {file(u"a"_s, 1, 0, 0), file(u"b"_s, 1, 0, 0)}), false}},
                r.registry);
        }
        // Same second and same byte count as the last pass of the loop: a rebuild in which no time
        // has passed must not lose the speed. The two files report a speed of 0, so a positive
        // value can come from nowhere but the calculator. The job is collapsed, hence one row.
        const QList<JobStatsItemContent> later = transferringRows(
            {{1, stats(2300, 10000, {file(u"a"_s, 1, 0, 0), file(u"b"_s, 1, 0, 0)}), false}}, r.registry);
        QVERIFY2(later[0].speed > 0, qPrintable(QString::number(later[0].speed)));
        QCOMPARE(later.size(), 1);
    }

    // Lists jobs in each state a finished table can hold and reads status, files, size and reason
    // of every resulting row. Expected lists are in row order, so a job added in the middle shifts
    // all entries after it.
    void completedRowsAndStatus()
    {
        Registry r;
        r.add(7, JobGroupType::copy, QStringLiteral("local"), QStringLiteral("/src"), QStringLiteral("mem"),
              QStringLiteral("dst"));
        JobGroupInfoPtr info = r.info(7);
        // These are the job's own figures, set apart from its files: 3 MiB in 2 s gives the 1.5
        // MB/s checked below, and 1 of 2 transfers gives "1/2". They deliberately differ from the
        // sum of the listed files, so the test shows which source a job row uses.
        info->totalBytes = 3 * 1048576;
        info->transferTime = 2.0;
        info->transfers = 1;
        info->totalTransfers = 2;
        r.add(8, JobGroupType::sync, QStringLiteral("mem"), QStringLiteral("a"), QStringLiteral("mem"),
              QStringLiteral("b"), false);
        r.add(9, JobGroupType::copy, QStringLiteral("mem"), QStringLiteral("a"), QStringLiteral("mem"),
              QStringLiteral("b"));
        r.info(9)->errors = 2; // rclone counted errors that no listed item carries
        r.add(10, JobGroupType::copy, QStringLiteral("mem"), QString(), QStringLiteral("mem"), QString());
        // Job 9 ends as a success but has 2 errors counted, and its status must still read
        // "Error". Job 10 has the same outcome without errors and reads "Success".
        for (const int id : {9, 10})
            r.info(id)->outcome = JobGroupInfo::Outcome::success;
        // Still running; and two that ended without success after a late reply counted no error.
        for (const int id : {12, 13, 14})
            r.add(id, JobGroupType::copy, QStringLiteral("mem"), QString(), QStringLiteral("mem"), QString());
        // Three jobs without errors differ in outcome alone: 12 keeps the initial one and reads
        // "Running", 13 reads "Unknown" and 14 "Error".
        r.info(13)->outcome = JobGroupInfo::Outcome::unknown;
        r.info(14)->outcome = JobGroupInfo::Outcome::failed;
        // Job 14 has no files at all and is not expanded, yet its failure text still gets a reason
        // row of its own.
        r.info(14)->failure = u"directory not found"_s;

        // Each entry holds the job id, its files, its registry info and whether it is expanded.
        // Collapsed jobs list no files, so "c" to "g" produce no rows. Job 11 has no info, and its
        // status reads "N/A".
        const QList<TransferredJob> list{
            {7,
             {done(QStringLiteral("ok.bin"), 5 * 1048576, QString(), false),
              done(QStringLiteral("bad.bin"), 10, QStringLiteral("mkdir /x: not a directory"), false),
              done(QStringLiteral("same.txt"), 4, QString(), true)},
             info,
             true},
            {8, {done(QStringLiteral("hidden"), 1, QString(), false)}, r.info(8), true},
            {9, {done(QStringLiteral("c"), 1, QString(), false)}, r.info(9), false},
            {10, {done(QStringLiteral("d"), 0, QString(), false)}, r.info(10), false},
            {11, {done(QStringLiteral("e"), 1, QString(), false)}, nullptr, false},
            {12, {done(QStringLiteral("f"), 1, QString(), false)}, r.info(12), false},
            {13, {done(QStringLiteral("g"), 1, QString(), false)}, r.info(13), false},
            {14, {}, r.info(14), false},
        };
        const QList<TransferredJobContent> rows = completedRows(list, r.registry);
        QStringList status;
        QStringList files;
        QStringList sizes;
        // A failed file and a failed job are each followed by their reason, whole.
        QStringList reasons;
        // Reason rows are set aside here, so the three lists below hold job and file rows alone. A
        // reason must come directly after the row it explains, with the same job id and marked as
        // a child. For job 14 that row is the job itself, which has no file name, so its entry
        // starts with a colon.
        for (qsizetype i = 0; i < rows.size(); ++i) {
            const TransferredJobContent& row = rows.at(i);
            if (row.isReason) {
                QVERIFY(i > 0 && row.jobId == rows.at(i - 1).jobId && row.isChild);
                reasons.append(rows.at(i - 1).fileName + u": "_s + row.failure);
                continue;
            }
            status.append(row.displayStatus());
            files.append(row.getFiles());
            sizes.append(row.displaySize());
        }
        // In order: job 7 and its three files, then jobs 9 to 14. Job 7 reads "Error" because one
        // of its files failed, while the file row shows the error text itself.
        QCOMPARE(status, (QStringList{u"Error"_s, u"Success"_s, u"mkdir /x: not a directory"_s, u"Success"_s,
                                      u"Error"_s, u"Success"_s, u"N/A"_s, u"Running"_s, u"Unknown"_s, u"Error"_s}));
        // A failed file is 0 of 1 done, 1 failed.
        QCOMPARE(files, (QStringList{u"1/2"_s, u"1/1"_s, u"0/1, 1 failed"_s, u"-"_s, u"0/2, 2 failed"_s, u"-"_s, u"-"_s,
                                     u"-"_s, u"-"_s, u"-"_s}));
        // Nothing moved is written as a bare "0" without a unit, also for same.txt, which has a
        // size of 4 but was merely checked. Job 7 shows its own total of 3 MB, not the sum of its
        // files.
        QCOMPARE(sizes, (QStringList{u"3 MB"_s, u"5 MB"_s, u"10 B"_s, u"0"_s, u"0"_s, u"0"_s, u"0"_s, u"0"_s, u"0"_s,
                                     u"0"_s}));
        QCOMPARE(reasons, (QStringList{u"bad.bin: mkdir /x: not a directory"_s, u": directory not found"_s}));

        // A job the person stopped reads so, without a reason line, whatever its file in transfer says.
        r.add(15, JobGroupType::copy, QStringLiteral("local"), QStringLiteral("/src"), QStringLiteral("mem"),
              QString());
        // The outcome is failed, as for job 14, but both the job's failure and the file's error
        // end in "context canceled". With these texts the row must read as stopped and no reason
        // row may follow, hence a single row.
        r.info(15)->outcome = JobGroupInfo::Outcome::failed;
        r.info(15)->failure = u"Update mkParentDir failed: Mkcol \"http://127.0.0.1:1/d/\": context canceled"_s;
        const QList<TransferredJobContent> stopped = completedRows(
            {{15, {done(QStringLiteral("part.bin"), 1, QStringLiteral("context canceled"), false)}, r.info(15), false}},
            r.registry);
        QCOMPARE(stopped.size(), 1);
        QCOMPARE(stopped[0].displayStatus(), AppLocalizations::of().jobStoppedStatus());
        QCOMPARE(rows[0].getFormattedStartTime(), QStringLiteral("2024/05/06 07:08:09"));
        // rows[3] is the reason of bad.bin.
        QCOMPARE(rows[4].getFormattedStartTime(), rows[0].getFormattedStartTime());
        // Job 7 takes its 2 s from transferTime. The file ran from 07:08:09 to 07:08:11.5, and the
        // half second is dropped from the text but not from the speed below.
        QCOMPARE(rows[0].elapsedTime, QStringLiteral("00:00:02"));
        QCOMPARE(rows[1].elapsedTime, QStringLiteral("00:00:02"));
        QCOMPARE(rows[0].displaySpeed(), QStringLiteral("1.5 MB/s"));
        // 5 MiB in 2.5 s.
        QCOMPARE(rows[1].displaySpeed(), QStringLiteral("2 MB/s"));
        QCOMPARE(rows[0].getSrcRemotePath(), QStringLiteral("local:/src"));
        QCOMPARE(rows[1].getDstRemotePath(), QStringLiteral("(New)"));
        // rows[5] is job 9, after the five rows of job 7 including the reason. No bytes and no
        // time were set for it, and it must read as 0 B/s rather than as the result of a division
        // by zero.
        QCOMPARE(rows[5].displaySpeed(), QStringLiteral("0 B/s"));
    }

    void transferringModelCells()
    {
        JobTransferringModel model;
        // Checks the model's structure and signals at every change and turns a breach into a test
        // failure. It is attached before the first setRows() so that this insertion is checked
        // too.
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        // Filled by position: id, type, source, destination, bytes, size, speed, file name, child,
        // expanded. A field added to the struct in between would shift these values. 512 of 2048
        // bytes is 25%, and the 1536 left at 1536 B/s take 1 s.
        JobStatsItemContent job{42,
                                QStringLiteral("Move"),
                                QStringLiteral("mem:a"),
                                QStringLiteral("mem:b"),
                                512,
                                2048,
                                1536.0,
                                QString(),
                                false,
                                true};
        JobStatsItemContent child = job;
        child.isChild = true;
        child.fileName = QStringLiteral("a/x.bin");
        model.setRows({job, child});
        QCOMPARE(model.columnCount(), 11);
        QCOMPARE(model.headerData(JobTransferringModel::receivedSize, Qt::Horizontal).toString(),
                 QStringLiteral("Received Size"));
        QCOMPARE(model.headerData(JobTransferringModel::expander, Qt::Horizontal).toString(), QString());
        // A file row leaves job type and job id empty, so those texts appear once per job.
        QCOMPARE(column(model, JobTransferringModel::job), (QStringList{u"Move"_s, u""_s}));
        QCOMPARE(column(model, JobTransferringModel::receivedSize), (QStringList{u"512 B/ 2 KB"_s, u"512 B/ 2 KB"_s}));
        // 1536 B/s is 1.5 KB/s and is rounded to "2 KB/s"; KB are written without a decimal,
        // unlike the "1.5 MB/s" in completedSpeedsUseTheSizeUnits().
        QCOMPARE(column(model, JobTransferringModel::speed), (QStringList{u"2 KB/s"_s, u"2 KB/s"_s}));
        QCOMPARE(column(model, JobTransferringModel::percentage), (QStringList{u"25.0%"_s, u"25.0%"_s}));
        QCOMPARE(column(model, JobTransferringModel::timeLeft), (QStringList{u"00:00:01"_s, u"00:00:01"_s}));
        QCOMPARE(column(model, JobTransferringModel::jobId), (QStringList{u"42"_s, u""_s}));
        QCOMPARE(column(model, JobTransferringModel::destination), (QStringList{u"mem:b"_s, u"(New)"_s}));
        QCOMPARE(model.index(0, JobTransferringModel::progress).data(JobsTableRole::progress).toDouble(), 0.25);
        // Expanding and cancelling act on a job, so its row has both button glyphs. File rows must
        // give no value at all, which is why they are checked with isValid() below. The glyph
        // shows the state: a minus for an expanded job, a plus for a collapsed one.
        QCOMPARE(model.index(0, JobTransferringModel::expander).data(JobsTableRole::buttonGlyph).toInt(),
                 int(JobsGlyph::removeCircleOutline));
        QCOMPARE(model.index(0, JobTransferringModel::cancel).data(JobsTableRole::buttonGlyph).toInt(),
                 int(MaterialIcon::cancel));
        QVERIFY(!model.index(1, JobTransferringModel::expander).data(JobsTableRole::buttonGlyph).isValid());
        QVERIFY(!model.index(1, JobTransferringModel::cancel).data(JobsTableRole::buttonGlyph).isValid());
        QVERIFY(!model.index(0, JobTransferringModel::job).data(Qt::DecorationRole).value<QIcon>().isNull());
        QVERIFY(model.index(1, JobTransferringModel::job).data(Qt::DecorationRole).value<QIcon>().isNull());
        QCOMPARE(Qt::Alignment(model.index(0, JobTransferringModel::speed).data(Qt::TextAlignmentRole).toInt()),
                 Qt::AlignRight | Qt::AlignVCenter);
        job.expanded = false;
        model.setRows({job});
        QCOMPARE(model.index(0, JobTransferringModel::expander).data(JobsTableRole::buttonGlyph).toInt(),
                 int(JobsGlyph::addCircleOutline));

        // A rebuild tells of each cell that shows something else, on its own, so that a view repaints
        // only those; an equal row tells of nothing.
        QSignalSpy changes(&model, &QAbstractItemModel::dataChanged);
        model.setRows({job});
        QCOMPARE(changes.size(), 0);
        // Collects the columns announced since the last call and empties the spy, so each check
        // sees the effect of one setRows(). It requires every signal to cover a single cell of row
        // 0; a signal for a range of cells fails even if the range is correct.
        const auto changedColumns = [&changes] {
            QSet<int> columns;
            for (const QList<QVariant>& change : std::as_const(changes)) {
                const QModelIndex from = change.at(0).toModelIndex();
                // QCOMPARE leaves the enclosing function with a plain return when it fails, which
                // a lambda returning a QSet cannot do. The inner lambda returns nothing and so can
                // hold the checks.
                [&] {
                    QCOMPARE(change.at(1).toModelIndex(), from);
                    QCOMPARE(from.row(), 0);
                }();
                columns.insert(from.column());
            }
            changes.clear();
            return columns;
        };
        // From 512 to 1024 of 2048 bytes: the share goes from 25% to 50% and the time left from 1
        // s to 0.67 s, shown as 00:00:00. The speed text is the same, so its cell must not be
        // announced.
        job.bytes = 1024;
        model.setRows({job});
        QCOMPARE(changedColumns(), (QSet<int>{JobTransferringModel::receivedSize, JobTransferringModel::progress,
                                              JobTransferringModel::percentage, JobTransferringModel::timeLeft}));
        // 1024 bytes left at 256 B/s take 4 s, so speed and time left change together while the
        // byte figures stay.
        job.speed = 256.0;
        model.setRows({job});
        QCOMPARE(changedColumns(), (QSet<int>{JobTransferringModel::speed, JobTransferringModel::timeLeft}));
        // A change beside the figures shows wherever it shows, figures unchanged or not.
        job.expanded = true;
        model.setRows({job});
        QCOMPARE(changedColumns(), (QSet<int>{JobTransferringModel::expander}));
        job.dstRemotePath = QStringLiteral("mem:c");
        job.bytes = 1536;
        // Two changes in one rebuild, one of them outside the figures. 1536 of 2048 bytes is the
        // 75% that the condition checks below rely on, and the time left drops from 4 s to 2 s.
        model.setRows({job});
        QCOMPARE(changedColumns(), (QSet<int>{JobTransferringModel::destination, JobTransferringModel::receivedSize,
                                              JobTransferringModel::progress, JobTransferringModel::percentage,
                                              JobTransferringModel::timeLeft}));
        QCOMPARE(column(model, JobTransferringModel::destination), (QStringList{u"mem:c"_s}));

        // A job rclone is retrying, or does not answer for, says so where its speed and time left were.
        const AppLocalizations& l10n = AppLocalizations::of();
        const struct {
            JobStatsItemJobId::Condition condition;
            QString speed;
            QString tip;
        } conditions[] = {
            {JobStatsItemJobId::Condition::retrying, l10n.jobRetrying(), l10n.jobRetryingTip()},
            {JobStatsItemJobId::Condition::waitingForRclone, l10n.jobWaitingForRclone(), l10n.jobWaitingForRcloneTip()},
            {JobStatsItemJobId::Condition::waitingForServer, l10n.jobWaitingForServer(), l10n.jobWaitingForServerTip()},
            // Checks or renames go on, bytes do not: no figure that only decays.
            {JobStatsItemJobId::Condition::noBytesMoving, u"-"_s, QString()}};
        // The file row is copied from the job after the condition is set, so both rows carry it
        // and both must show the same text and tip. The speed is still 256 in each pass, which
        // shows that the condition takes its place.
        for (const auto& c : conditions) {
            job.condition = c.condition;
            child = job;
            child.isChild = true;
            child.fileName = QStringLiteral("a/x.bin");
            model.setRows({job, child});
            QCOMPARE(column(model, JobTransferringModel::speed), (QStringList{c.speed, c.speed}));
            QCOMPARE(column(model, JobTransferringModel::timeLeft), (QStringList{u"-"_s, u"-"_s}));
            QCOMPARE(column(model, JobTransferringModel::speed, Qt::ToolTipRole), (QStringList{c.tip, c.tip}));
            // What was done stays shown.
            QCOMPARE(column(model, JobTransferringModel::percentage), (QStringList{u"75.0%"_s, u"75.0%"_s}));
        }
        // Back to moving, the stored speed shows again and the tip is gone, so nothing of the
        // earlier condition may stick to the row.
        job.condition = JobStatsItemJobId::Condition::moving;
        model.setRows({job});
        QCOMPARE(column(model, JobTransferringModel::speed), (QStringList{u"256 B/s"_s}));
        QCOMPARE(column(model, JobTransferringModel::speed, Qt::ToolTipRole), (QStringList{QString()}));
    }

    // The Files cell of a job row: rclone's errors beside what was done. rclone counts a file that
    // failed before its transfer began (a rename of a folder that left some files behind) in its errors
    // only, so the total takes them in.
    void completedFiles_data()
    {
        QTest::addColumn<qint64>("transfers");
        QTest::addColumn<qint64>("totalTransfers");
        QTest::addColumn<qint64>("errors");
        // The outcome travels through the table as an int and is turned back into the enum in
        // completedFiles().
        QTest::addColumn<int>("outcome");
        QTest::addColumn<QString>("files");
        using O = JobGroupInfo::Outcome;
        QTest::newRow("all done") << qint64(140) << qint64(140) << qint64(0) << int(O::success) << u"140/140"_s;
        // 138 done and 2 failed are more than the 138 transfers rclone announced, so the total
        // rises to 140.
        QTest::newRow("two failed before their transfer")
            << qint64(138) << qint64(138) << qint64(2) << int(O::failed) << u"138/140, 2 failed"_s;
        // Here 9 done and 1 failed already fit the total of 10, so the error is not added a second
        // time.
        QTest::newRow("one failed in its transfer")
            << qint64(9) << qint64(10) << qint64(1) << int(O::failed) << u"9/10, 1 failed"_s;
        QTest::newRow("failed before anything")
            << qint64(0) << qint64(0) << qint64(1) << int(O::failed) << u"0/1, 1 failed"_s;
        // 3 done and 1 failed stay below the 5 announced, and the larger total is kept.
        QTest::newRow("running, an error so far")
            << qint64(3) << qint64(5) << qint64(1) << int(O::running) << u"3/5, 1 failed"_s;
        QTest::newRow("outcome unknown: the error mark is the program's, no file's")
            << qint64(0) << qint64(10) << qint64(1) << int(O::unknown) << u"0/10"_s;
        QTest::newRow("nothing to do") << qint64(0) << qint64(0) << qint64(0) << int(O::success) << u"-"_s;
    }

    // A move counts what it moved: rclone counts a copy whose source it then could not delete as done,
    // and before 1.61 a move on the server only as a rename.
    void completedMoveFiles_data()
    {
        QTest::addColumn<qint64>("transfers");
        QTest::addColumn<qint64>("totalTransfers");
        QTest::addColumn<qint64>("errors");
        QTest::addColumn<qint64>("deletes");
        QTest::addColumn<qint64>("renames");
        QTest::addColumn<qint64>("serverSideMoves");
        // When the number of files is known, it replaces rclone's total and also limits the
        // failures: with 40 files and 16 moved, 24 can have failed, even though 64 errors were
        // counted over 80 transfers.
        QTest::addColumn<qint64>("asked"); // the files in the folder when the move started; -1: not counted
        QTest::addColumn<QString>("files");
        // 20 files were copied but only 16 sources deleted, so 4 exist in both places. They are
        // named apart, because counting them as moved would hide that the source still holds them.
        QTest::newRow("server killed midway: 16 moved, 4 copied, 1 failed")
            << qint64(20) << qint64(136) << qint64(1) << qint64(16) << qint64(0) << qint64(0) << qint64(-1)
            << u"16 of 136 moved, 4 copied but still in the source, 1 failed"_s;
        // Same counts as the row before; the 140 files counted at the start take the place of the
        // 136 transfers rclone had announced by then.
        QTest::newRow("server killed midway, the folder counted first")
            << qint64(20) << qint64(136) << qint64(1) << qint64(16) << qint64(0) << qint64(0) << qint64(140)
            << u"16 of 140 moved, 4 copied but still in the source, 1 failed"_s;
        // rclone's errors of a move between remotes count a failed copy and its failed delete apart.
        QTest::newRow("between remotes, killed: 16 moved, 24 never moved, errors counted twice")
            << qint64(16) << qint64(80) << qint64(64) << qint64(16) << qint64(0) << qint64(0) << qint64(40)
            << u"16 of 40 moved, 24 failed"_s;
        // What rclone 1.60.1 and 1.75.2 answer for 8 files moved between remotes: each a rename as well.
        QTest::newRow("between remotes, as rclone counts it")
            << qint64(8) << qint64(8) << qint64(0) << qint64(8) << qint64(8) << qint64(0) << qint64(8) << u"8/8"_s;
        QTest::newRow("all moved by copy and delete")
            << qint64(3) << qint64(3) << qint64(0) << qint64(3) << qint64(0) << qint64(0) << qint64(3) << u"3/3"_s;
        // Neither transfers nor deletes were counted, so the 3 renames are all that shows the
        // files were moved.
        QTest::newRow("moved on the server, rclone 1.60")
            << qint64(0) << qint64(0) << qint64(0) << qint64(0) << qint64(3) << qint64(0) << qint64(3) << u"3/3"_s;
        // The same 3 files appear under transfers, renames and server-side moves. They must be
        // counted once, not added up.
        QTest::newRow("moved on the server, rclone 1.75")
            << qint64(3) << qint64(3) << qint64(0) << qint64(0) << qint64(3) << qint64(3) << qint64(-1) << u"3/3"_s;
        // No counter moved and the number of files is not known, so there is no honest figure and
        // the cell shows a dash.
        QTest::newRow("a folder moved whole")
            << qint64(0) << qint64(0) << qint64(0) << qint64(0) << qint64(0) << qint64(0) << qint64(-1) << u"-"_s;
    }
    // Writes the counts into the job's info, settles them and reads the Files cell of the single
    // job row. The job is a rename within one remote in all cases, so the counts alone decide the
    // text.
    void completedMoveFiles()
    {
        QFETCH(qint64, transfers);
        QFETCH(qint64, totalTransfers);
        QFETCH(qint64, errors);
        QFETCH(qint64, deletes);
        QFETCH(qint64, renames);
        QFETCH(qint64, serverSideMoves);
        Registry r;
        r.add(6, JobGroupType::rename, QStringLiteral("s3a"), QStringLiteral("bucket1/old"), QStringLiteral("s3a"),
              QStringLiteral("bucket1/new"));
        const JobGroupInfoPtr info = r.info(6);
        info->transfers = transfers;
        info->totalTransfers = totalTransfers;
        info->errors = errors;
        info->deletes = deletes;
        info->renames = renames;
        info->serverSideMoves = serverSideMoves;
        QFETCH(qint64, asked);
        // A value of -1 leaves askedFiles unset, which differs from 0: an unset count must not be
        // taken for an empty folder.
        if (asked >= 0)
            info->askedFiles = asked;
        info->outcome = errors > 0 ? JobGroupInfo::Outcome::failed : JobGroupInfo::Outcome::success;
        // Works on the info in place, so it has to come after the counts and the outcome and
        // before completedRows() reads them.
        settleFinalFigures(*info, {});
        const QList<TransferredJobContent> rows = completedRows({{6, {}, info, false}}, r.registry);
        QCOMPARE(rows.size(), 1);
        QTEST(rows[0].getFiles(), "files");
        // The row names the folder and its new name.
        QCOMPARE(rows[0].getSrcRemotePath(), u"s3a:bucket1/old"_s);
        QCOMPARE(rows[0].getDstRemotePath(), u"s3a:bucket1/new"_s);
    }

    // A file that failed did not arrive; what arrived is the size of the files that did, whatever rclone
    // sent again after retries.
    void completedFailedFileAndSize()
    {
        // Two files of 30,000,000 bytes each, of which one arrives, while rclone reports
        // 62,048,000 bytes sent. The size shown must be 30,000,000, the size of the file without
        // an error.
        Registry r;
        r.add(7, JobGroupType::copy, QStringLiteral("local"), QStringLiteral("/src"), QStringLiteral("dav"), QString());
        const JobGroupInfoPtr info = r.info(7);
        info->transfers = 1;
        info->totalTransfers = 2;
        info->totalBytes = 62'048'000;
        info->bytes = 62'048'000;
        info->errors = 1;
        info->outcome = JobGroupInfo::Outcome::failed;
        TransferredItem ok;
        ok.name = u"a.bin"_s;
        ok.size = 30'000'000;
        ok.bytes = 30'000'000;
        ok.checked = false;
        // A copy of the good file, so size and bytes are equal and the error text is the one thing
        // that keeps it out of the transferred size.
        TransferredItem bad = ok;
        bad.name = u"b.bin"_s;
        bad.error = u"connection refused"_s;
        settleFinalFigures(*info, {ok, bad});
        QCOMPARE(info->transferredSize, std::optional<qint64>(30'000'000));
        const QList<TransferredJobContent> rows = completedRows({{7, {ok, bad}, info, true}}, r.registry);
        // The job, a.bin, b.bin and the reason that follows b.bin.
        QCOMPARE(rows.size(), 4);
        QCOMPARE(rows[0].getFiles(), u"1/2, 1 failed"_s);
        // The expected text comes from the same formatter, so this checks which byte count is
        // shown and not how it is rounded.
        QCOMPARE(rows[0].displaySize(), FileSizeFormatter::readableFileSize(qint64(30'000'000)));
        QCOMPARE(rows[1].getFiles(), u"1/1"_s);
        QCOMPARE(rows[2].getFiles(), u"0/1, 1 failed"_s);
        QVERIFY(rows[3].isReason);
        QCOMPARE(rows[3].failure, u"connection refused"_s);
    }
    // Unlike completedMoveFiles(), this does not call settleFinalFigures(), so the counts reach
    // the row as they were set. The failed cases have no failure text, which is why a single row
    // is expected for them too.
    void completedFiles()
    {
        QFETCH(qint64, transfers);
        QFETCH(qint64, totalTransfers);
        QFETCH(qint64, errors);
        QFETCH(int, outcome);
        Registry r;
        r.add(5, JobGroupType::rename, QStringLiteral("s3"), QStringLiteral("b/old"), QStringLiteral("s3"),
              QStringLiteral("b/new"));
        const JobGroupInfoPtr info = r.info(5);
        info->transfers = transfers;
        info->totalTransfers = totalTransfers;
        info->errors = errors;
        info->outcome = JobGroupInfo::Outcome(outcome);
        const QList<TransferredJobContent> rows = completedRows({{5, {}, info, false}}, r.registry);
        QCOMPARE(rows.size(), 1);
        QTEST(rows[0].getFiles(), "files");
    }

    // The Completed tab writes a speed in the units its sizes use ("KB", never "kB").
    void completedSpeedsUseTheSizeUnits()
    {
        // Speeds are set directly, so this checks the text alone. 1536 B/s rounds to 2 KB/s, while
        // 1.5 * 1048576 B/s keeps its decimal.
        JobCompletedModel model;
        TransferredJobContent job;
        job.jobId = 3;
        job.totalBytes = 3 * 1024;
        job.speed = 1536.0;
        TransferredJobContent fast = job;
        fast.jobId = 4;
        fast.speed = 1.5 * 1048576;
        model.setRows({job, fast});
        QCOMPARE(column(model, JobCompletedModel::speed), (QStringList{u"2 KB/s"_s, u"1.5 MB/s"_s}));
        QCOMPARE(column(model, JobCompletedModel::size), (QStringList{u"3 KB"_s, u"3 KB"_s}));
    }

    // A rebuild announces only what changed, so a selected row stays selected wherever it moves.
    void rebuildsKeepTheSelectedRow()
    {
        JobCompletedModel model;
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        QItemSelectionModel selection(&model);
        // A row is told apart by job id and file name. An empty name makes the job's own row, any
        // other name a file row below it.
        auto row = [](qint64 id, const QString& file = QString()) {
            TransferredJobContent r;
            r.jobId = id;
            r.fileName = file;
            r.isChild = !file.isEmpty();
            return r;
        };
        // Index 3 is file "b" of job 2, the row that is selected and followed from here on.
        model.setRows({row(3), row(2), row(2, u"a"_s), row(2, u"b"_s), row(1)});
        selection.select(model.index(3, 0), QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        // A persistent index moves along with inserted and removed rows and turns invalid when its
        // own row is removed. It can therefore tell a row that moved from one that was dropped and
        // built anew.
        QPersistentModelIndex selected = model.index(3, 0);

        TransferredJobContent changed = row(2, u"b"_s);
        changed.bytes = 99;
        // A new job in front, job 3 gone, a file added before the selected one, job 1 unchanged.
        model.setRows({row(4), row(2), row(2, u"a"_s), row(2, u"a2"_s), changed, row(1)});
        QCOMPARE(model.rowCount(), 6);
        // "b" was at 3: job 4 in front adds one, job 3 leaving takes one away, and "a2" adds one,
        // which makes 4. Its bytes changed in the same rebuild, and this must update the row in
        // place rather than replace it.
        QCOMPARE(selected.row(), 4);
        QVERIFY(selection.isRowSelected(4));
        QCOMPARE(model.rowAt(4).bytes, 99);
        QCOMPARE(selection.selectedRows().size(), 1);

        // Equal names stay apart by their order; removing everything empties the model.
        model.setRows({row(4), row(4, u"same"_s), row(4, u"same"_s)});
        // Two files with the same name in one job remain two rows. Job 2 is gone, so the index
        // that followed "b" must now be invalid.
        QCOMPARE(model.rowCount(), 3);
        QVERIFY(!selected.isValid());
        // Another file in the same place is another row, not the old one changed.
        const QPersistentModelIndex file = model.index(2, 0);
        model.setRows({row(4), row(4, u"same"_s), row(4, u"other"_s)});
        QVERIFY(!file.isValid());
        QCOMPARE(model.rowAt(2).fileName, u"other"_s);
        model.setRows({});
        QCOMPARE(model.rowCount(), 0);
    }

    // Runs one model through a series of growing logs and changes of order, with the "Mount" line
    // selected throughout. After each step the position of the selection shows whether the model
    // inserted lines or rebuilt itself.
    void logModel()
    {
        JobStateLogModel model;
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        QItemSelectionModel selection(&model);
        // withLine() returns a longer log and leaves the one it is called on as it was, which is
        // why log can be constant and still be extended later. Lines are written oldest first.
        const JobStateLog log =
            JobStateLog()
                .withLine(logLine(1, QStringLiteral("Copy"), OperationStatus::success, QStringLiteral("{\"jobid\":5}")))
                .withLine(
                    logLine(2, QStringLiteral("Copy"), OperationStatus::failed, QStringLiteral("Status Code: 500")))
                .withLine(logLine(3, QStringLiteral("Mount"), OperationStatus::exception,
                                  QStringLiteral("connection refused")));
        model.setRows(log);
        // Without any call to sort() the newest line comes first.
        QCOMPARE(model.sortOrder(), Qt::DescendingOrder);
        QCOMPARE(
            column(model, JobStateLogModel::time),
            (QStringList{u"2024-05-06 07:08:03.250"_s, u"2024-05-06 07:08:02.250"_s, u"2024-05-06 07:08:01.250"_s}));
        QCOMPARE(column(model, JobStateLogModel::eventType), (QStringList{u"ERROR"_s, u"ERROR"_s, u"INFO"_s}));
        // The message is made from job type and status: a failed request and one that ended in an
        // exception get different sentences, though both are ERROR lines.
        QCOMPARE(column(model, JobStateLogModel::message),
                 (QStringList{u"Mount request could not be completed."_s, u"Copy request failed."_s,
                              u"Copy request completed successfully."_s}));
        QCOMPARE(column(model, JobStateLogModel::details, Qt::ToolTipRole),
                 (QStringList{u"connection refused"_s, u"Status Code: 500"_s, u"{\"jobid\":5}"_s}));
        // Message and details repeat their text as a tooltip, while the time column gives none.
        QCOMPARE(column(model, JobStateLogModel::message, Qt::ToolTipRole), column(model, JobStateLogModel::message));
        QVERIFY(!model.index(0, JobStateLogModel::time).data(Qt::ToolTipRole).isValid());

        // Only Time sorts; the selection goes with its line.
        selection.select(model.index(0, 0), QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        // Sorting by another column must change nothing, not even the direction: the lines are
        // still newest first although ascending order was asked for.
        model.sort(JobStateLogModel::jobType, Qt::AscendingOrder);
        QCOMPARE(column(model, JobStateLogModel::jobType), (QStringList{u"Mount"_s, u"Copy"_s, u"Copy"_s}));
        model.sort(JobStateLogModel::time, Qt::AscendingOrder);
        QCOMPARE(column(model, JobStateLogModel::details),
                 (QStringList{u"{\"jobid\":5}"_s, u"Status Code: 500"_s, u"connection refused"_s}));
        // The Mount line at second 3 is the newest of three, so turning the order round takes it
        // and the selection from row 0 to row 2.
        QVERIFY(selection.isRowSelected(2));
        // New lines arrive in the chosen order, as inserted rows: the selection stays with its line.
        QSignalSpy resets(&model, &QAbstractItemModel::modelReset);
        // The spy is created before this and must still be empty after all the steps up to the
        // clearing of the log, since a model reset would drop the selection.
        const JobStateLog longer =
            log.withLine(logLine(4, QStringLiteral("Delete"), OperationStatus::success, QStringLiteral("{}")));
        model.setRows(longer);
        QCOMPARE(column(model, JobStateLogModel::jobType),
                 (QStringList{u"Copy"_s, u"Copy"_s, u"Mount"_s, u"Delete"_s}));
        QVERIFY(selection.isRowSelected(2));
        // A clock set back: the line still goes to its place by time, and ties keep the written order.
        model.setRows(
            longer.withLine(logLine(2, QStringLiteral("Rename"), OperationStatus::success, QStringLiteral("{}"))));
        // Rename has second 2, the same as the second Copy, and was written later, so it goes
        // behind that Copy and in front of Mount at second 3.
        QCOMPARE(column(model, JobStateLogModel::jobType),
                 (QStringList{u"Copy"_s, u"Copy"_s, u"Rename"_s, u"Mount"_s, u"Delete"_s}));
        model.sort(JobStateLogModel::time, Qt::DescendingOrder);
        // The exact reverse of the list above, ties included: Rename now comes before the Copy of
        // the same second.
        QCOMPARE(column(model, JobStateLogModel::jobType),
                 (QStringList{u"Delete"_s, u"Mount"_s, u"Rename"_s, u"Copy"_s, u"Copy"_s}));
        QVERIFY(selection.isRowSelected(1));
        // Lines that the table takes in together, one of them behind the clock: each goes to its place.
        auto line = [](int second, const char* jobType) {
            return logLine(second, QString::fromLatin1(jobType), OperationStatus::success, QStringLiteral("{}"));
        };
        // The lines are written with seconds 6, 7 and 5 and must appear as 7, 6, 5. All three go
        // in front of Mount, which moves from row 1 to row 4.
        model.setRows(model.log().withLine(line(6, "Sync")).withLine(line(7, "Copy")).withLine(line(5, "Move")));
        QCOMPARE(
            column(model, JobStateLogModel::jobType),
            (QStringList{u"Copy"_s, u"Sync"_s, u"Move"_s, u"Delete"_s, u"Mount"_s, u"Rename"_s, u"Copy"_s, u"Copy"_s}));
        QVERIFY(selection.isRowSelected(4));
        model.sort(JobStateLogModel::time, Qt::AscendingOrder);
        // In ascending order both new lines belong at the end, so Mount keeps the place that the
        // change of order gave it, row 3.
        model.setRows(model.log().withLine(line(8, "Purge")).withLine(line(9, "Mkdir")));
        QCOMPARE(column(model, JobStateLogModel::jobType),
                 (QStringList{u"Copy"_s, u"Copy"_s, u"Rename"_s, u"Mount"_s, u"Delete"_s, u"Move"_s, u"Sync"_s,
                              u"Copy"_s, u"Purge"_s, u"Mkdir"_s}));
        QVERIFY(selection.isRowSelected(3));
        model.sort(JobStateLogModel::time, Qt::DescendingOrder);
        QCOMPARE(resets.count(), 0);
        // A cleared log starts again.
        model.setRows({});
        QCOMPARE(model.rowCount(), 0);
        model.setRows(
            JobStateLog().withLine(logLine(5, QStringLiteral("Sync"), OperationStatus::success, QStringLiteral("{}"))));
        // After clearing, the new log must not be taken for a continuation of the old one: just
        // its single line shows.
        QCOMPARE(column(model, JobStateLogModel::jobType), QStringList{u"Sync"_s});
    }

    // The shade depends on the row number and on the dark flag, with two neighbouring rows checked
    // for each theme.
    void rowShades()
    {
        QCOMPARE(JobsTableDelegate::rowColor(0, false), QColor(0xFA, 0xFA, 0xFA));
        QCOMPARE(JobsTableDelegate::rowColor(1, false), QColor(0xF5, 0xF5, 0xF5));
        QCOMPARE(JobsTableDelegate::rowColor(2, true), QColor(0x21, 0x21, 0x21));
        QCOMPARE(JobsTableDelegate::rowColor(3, true), QColor(0x42, 0x42, 0x42));
    }

    // The glyphs the jobs area adds are the font's named icons, and every kind has its own picture.
    void glyphs_data()
    {
        // Pairs each code with the name the icon font knows it by. A wrong code would still draw
        // some picture, and this pairing is what reveals it.
        QTest::addColumn<int>("glyph");
        QTest::addColumn<QString>("name");
        QTest::newRow("expanded") << int(JobsGlyph::removeCircleOutline) << "remove_circle_outline";
        QTest::newRow("collapsed") << int(JobsGlyph::addCircleOutline) << "add_circle_outline";
        QTest::newRow("move") << int(JobsGlyph::driveFileMove) << "drive_file_move";
        QTest::newRow("rename") << int(JobsGlyph::driveFileRenameOutline) << "drive_file_rename_outline";
    }
    void glyphs()
    {
        QFETCH(int, glyph);
        QFETCH(QString, name);
        const QImage byCode = glyphImage(MaterialIcon(char16_t(glyph)));
        // If neither drawing produced anything, two empty images would be equal and the comparison
        // below would pass. Checking against a blank image of the same size and format rules that
        // out.
        QImage blank(byCode.size(), byCode.format());
        blank.fill(Qt::transparent);
        QVERIFY(byCode != blank);
        QCOMPARE(byCode, nameImage(name));
    }
    void typePictures()
    {
        const QStringList kinds{u"Copy"_s, u"Move"_s, u"Download"_s, u"Delete"_s, u"Sync"_s, u"Upload"_s, u"Rename"_s};
        QSet<int> seen;
        // Each kind adds its glyph to a set, so two kinds sharing a picture make the set smaller
        // than the list of seven.
        for (const QString& kind : kinds)
            seen.insert(int(jobTypeGlyph(kind)));
        QCOMPARE(seen.size(), kinds.size());
        // "New Folder" has no picture of its own and uses the one for copying, as does "None", the
        // type given to a job without a registry entry.
        QCOMPARE(jobTypeGlyph(QStringLiteral("New Folder")), jobTypeGlyph(QStringLiteral("Copy")));
        QCOMPARE(jobTypeGlyph(QStringLiteral("None")), MaterialIcon::contentCopy);
    }
};

// The class with Q_OBJECT is declared in a source file and not in a header, so the .moc file has
// to be included after it; without that, its meta-object code is missing at link time.
VANTYX_UI_TEST_MAIN(TestJobsRows)
#include "tst_jobs_rows.moc"
