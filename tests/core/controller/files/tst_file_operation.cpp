// ctest-label: integration
#include "api_test_util.h"
#include "explorer_test_util.h"
#include "job_test_util.h"
#include "log_test_util.h"
#include "rclone_fixture.h"
#include "test_env.h"

#include "core/controller/files/file_operation.h"
#include "core/controller/jobs/job_group_registry.h"
#include "core/controller/jobs/job_status_notifier.h"
#include "core/controller/program/settings_controller.h"
#include "core/l10n/app_localizations.h"
#include "core/l10n/locale_notifier.h"
#include "core/model/job_group_type.h"
#include "core/model/job_status.h"

#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

using namespace vantyx::test;

namespace {

// Runs the file operations against a real rclone and checks the outcome in the files on disk, in
// the job registrations and in the logs. Awaiting an operation such as a copy covers the start of
// its jobs, not their end. A typical test therefore prepares files, awaits the operation, collects
// the started job ids, compares their registrations, and waits for the folder's location to be
// published before it reads the disk. init gives every test and data row a new folder, which the
// helpers address in two ways: as a path inside the remote for the operation, and as a path on
// disk for the check.
constexpr int kJobEndTimeoutMs = 30000;

bool exists(const QString& path)
{
    return QFileInfo::exists(path);
}

// Looks the job up under its group name, so id 7 is found as "job/7". The result is null for a job
// that was never registered, as happens when its kind is not shown, so test it before use.
JobGroupInfoPtr registered(int jobId)
{
    return JobGroupRegistry::instance().getJobGroupInfo(QStringLiteral("job/%1").arg(jobId));
}

} // namespace

// Every operation against the fixture's rclone, once through a configured remote (the alias of the data
// folder) and once through the local root "/", where the folder file systems carry no colon.
class FileOperationTest : public QObject {
    Q_OBJECT
    RcloneFixture _rclone;
    QString _remote; // "alias" or "/"
    QString _base;   // the path of the test's folder inside _remote
    QString _disk;   // the same folder on disk

    // An empty name stands for the test's folder itself and adds no trailing slash: with the base
    // "t1", "src" gives "t1/src" and "" gives "t1".
    QString path(const QString& rel) const { return rel.isEmpty() ? _base : _base + u'/' + rel; }
    QString disk(const QString& rel) const { return _disk + u'/' + rel; }
    FileItem folder(const QString& rel) const { return explorerFolder(_remote, path(rel)); }
    FileItem file(const QString& rel) const { return explorerFile(_remote, path(rel)); }
    // The spelling under which the notifier publishes a folder to be reloaded. The waits below
    // compare it as plain text, so it has to come from the same function that the operations
    // offer.
    QString location(const QString& rel) const { return FileOperation::location(_remote, path(rel)); }

    void useRemote()
    {
        QFETCH_GLOBAL(QString, remote);
        // The counter runs on through both remotes and all data rows, so no folder is used twice
        // and leftovers of one test can't satisfy or upset the checks of another.
        static int n = 0;
        const QString name = QStringLiteral("t%1").arg(++n);
        _remote = remote;
        _disk = _rclone.dataDir() + u'/' + name;
        // Paths inside the local root carry no leading slash, so a disk path "/data/t3" becomes
        // "data/t3". The alias already points at the data folder, and there "t3" is enough.
        _base = remote == u"/" ? _disk.mid(1) : name;
        QVERIFY(QDir().mkpath(_disk));
    }

    // Waits until the tracker has published the location (the job that holds it has ended), and takes it up.
    void expectPublished(const QString& location)
    {
        QTRY_VERIFY_WITH_TIMEOUT(jobStatusNotifier().value().contains(location), kJobEndTimeoutMs);
        // Without this the location would stay in the set, and the next wait for the same folder
        // would be satisfied at once by the old entry.
        jobStatusNotifier().removePath(location);
    }

    // Waits for each job by its id, while a published location speaks for a folder. The time limit
    // holds for each id and not for the list as a whole.
    void expectEnded(const QList<int>& ids)
    {
        for (const int id : ids)
            QTRY_VERIFY_WITH_TIMEOUT(!jobStatusNotifier().trackedJobIds().contains(id), kJobEndTimeoutMs);
    }

    void expectRegistered(int jobId, JobGroupType type, const QString& srcRemote, const QString& srcPath,
                          const QString& dstRemote, const QString& dstPath)
    {
        // The pointer is checked first, so an unregistered job fails with its id in the message
        // and is not dereferenced.
        const JobGroupInfoPtr info = registered(jobId);
        QVERIFY2(info, qPrintable(QStringLiteral("job %1 is not registered").arg(jobId)));
        QCOMPARE(info->type, type);
        QCOMPARE(info->srcRemote, srcRemote);
        QCOMPARE(info->srcPath, srcPath);
        QCOMPARE(info->dstRemote, dstRemote);
        QCOMPARE(info->dstPath, dstPath);
    }

    // The jobs' registrations, whatever order their replies came in: each has the kind and both remotes,
    // the target path, and the source paths between them are the expected ones.
    void expectRegisteredAll(const QList<int>& ids, JobGroupType type, const QString& srcRemote, QStringList srcPaths,
                             const QString& dstRemote, QStringList dstPaths)
    {
        QStringList gotSrc;
        QStringList gotDst;
        for (const int id : ids) {
            const JobGroupInfoPtr info = registered(id);
            QVERIFY2(info, qPrintable(QStringLiteral("job %1 is not registered").arg(id)));
            QCOMPARE(info->type, type);
            QCOMPARE(info->srcRemote, srcRemote);
            QCOMPARE(info->dstRemote, dstRemote);
            gotSrc.append(info->srcPath);
            gotDst.append(info->dstPath);
        }
        // Sources and targets are sorted apart, so which source belongs to which target is not
        // compared. Duplicates do count: three moves into one folder need that folder three times
        // in the expected list.
        gotSrc.sort();
        gotDst.sort();
        srcPaths.sort();
        dstPaths.sort();
        QCOMPARE(gotSrc, srcPaths);
        QCOMPARE(gotDst, dstPaths);
    }

    // Finds a job by what it works on, since the ids needn't follow the order of the items. It
    // suits folders: files from one folder share the same source path, and the first match would
    // be returned. The result is -1 if no job fits.
    int jobWithSource(const QList<int>& ids, const QString& srcPath)
    {
        for (const int id : ids) {
            if (const JobGroupInfoPtr info = registered(id); info && info->srcPath == srcPath)
                return id;
        }
        return -1;
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(startOwnRclone(_rclone));
        // Comes after the start, because the connection is taken from the running fixture.
        connectApiTo(_rclone);
    }

    void initTestCase_data()
    {
        // This is global data: Qt Test runs the whole set of tests once for each row, and
        // useRemote fetches the value. A test with its own data table is run for every pairing of
        // the two.
        QTest::addColumn<QString>("remote");
        QTest::newRow("remote") << QStringLiteral("alias");
        QTest::newRow("local root") << QStringLiteral("/");
    }

    void init()
    {
        useRemote();
        // The tests expect exact numbers of error lines and started jobs, so nothing of the
        // previous test may be left in the logs.
        resetLogs();
        // Both settings outlive a test, and one of the tests turns them off. Tracking, and with it
        // registration and reloading, depends on them for uploads and downloads.
        SettingsController::instance().updateShowUploadJobs(true);
        SettingsController::instance().updateShowDownloadJobs(true);
    }

    void copyFilesAndFolders()
    {
        QVERIFY(writeTestFile(disk(QStringLiteral("src/a.txt")), "alpha"));
        QVERIFY(writeTestFile(disk(QStringLiteral("src/docs/sub/b.txt"))));
        // An empty folder holds no file that would bring it along, so its arrival is checked
        // separately.
        QVERIFY(QDir().mkpath(disk(QStringLiteral("src/docs/empty"))));
        QVERIFY(QDir().mkpath(disk(QStringLiteral("dst"))));

        await(FileOperation::copyFileItems({file(QStringLiteral("src/a.txt")), folder(QStringLiteral("src/docs"))},
                                           folder(QStringLiteral("dst"))));
        const QList<int> ids = startedJobIds(QStringLiteral("Copy"));
        // One job for each selected item, not for each file inside it: the folder docs is a single
        // job.
        QCOMPARE(ids.size(), 2);
        // A file names the folder it was listed from, a folder itself.
        expectRegisteredAll(ids, JobGroupType::copy, _remote,
                            {path(QStringLiteral("src")), path(QStringLiteral("src/docs"))}, _remote,
                            {path(QStringLiteral("dst")), path(QStringLiteral("dst"))});
        expectPublished(location(QStringLiteral("dst")));
        expectEnded(ids);

        QCOMPARE(readTestFile(disk(QStringLiteral("dst/a.txt"))), QByteArray("alpha"));
        QVERIFY(exists(disk(QStringLiteral("dst/docs/sub/b.txt"))));
        QVERIFY(exists(disk(QStringLiteral("dst/docs/empty"))));
        // A copy must leave its sources alone; the same checks are reversed in the move test.
        QVERIFY(exists(disk(QStringLiteral("src/a.txt"))));
        QVERIFY(exists(disk(QStringLiteral("src/docs/sub/b.txt"))));
        QVERIFY(stateLogErrors().isEmpty());
    }

    void moveFilesAndFolders()
    {
        QVERIFY(writeTestFile(disk(QStringLiteral("src/a.txt"))));
        QVERIFY(writeTestFile(disk(QStringLiteral("src/docs/sub/b.txt"))));
        QVERIFY(writeTestFile(disk(QStringLiteral("src/pics/p.png"))));
        // A folder of the same name at the target: rclone merges into it and leaves the emptied source.
        QVERIFY(writeTestFile(disk(QStringLiteral("dst/docs/old.txt")), "old"));

        await(FileOperation::moveFileItems(
            {file(QStringLiteral("src/a.txt")), folder(QStringLiteral("src/docs")), folder(QStringLiteral("src/pics"))},
            folder(QStringLiteral("dst"))));
        const QList<int> ids = startedJobIds(QStringLiteral("Move"));
        QCOMPARE(ids.size(), 3);
        const QString dst = path(QStringLiteral("dst"));
        expectRegisteredAll(
            ids, JobGroupType::move, _remote,
            {path(QStringLiteral("src")), path(QStringLiteral("src/docs")), path(QStringLiteral("src/pics"))}, _remote,
            {dst, dst, dst});
        // The folder's job id is needed for the log line checked at the end, which names the job
        // after which the emptied source was dealt with.
        const int docsJob = jobWithSource(ids, path(QStringLiteral("src/docs")));
        // Both sides are reloaded: the target for every job, the source folder once.
        expectPublished(location(QStringLiteral("dst")));
        expectPublished(location(QStringLiteral("src")));
        expectEnded(ids);

        QVERIFY(exists(disk(QStringLiteral("dst/a.txt"))));
        QVERIFY(exists(disk(QStringLiteral("dst/docs/sub/b.txt"))));
        // The file that was in the target folder before must survive the merge.
        QCOMPARE(readTestFile(disk(QStringLiteral("dst/docs/old.txt"))), QByteArray("old"));
        QVERIFY(exists(disk(QStringLiteral("dst/pics/p.png"))));
        QVERIFY(!exists(disk(QStringLiteral("src/a.txt"))));
        QVERIFY(!exists(disk(QStringLiteral("src/pics"))));
        // Polled, unlike the checks around it, because the source folder may still be there for a
        // moment when its job has left the tracker.
        QTRY_VERIFY(!exists(disk(QStringLiteral("src/docs")))); // removed after its job
        QVERIFY(programLogHas(QStringLiteral("moveFileItem: onJobFinished: %1").arg(docsJob)));
        // The folder rclone had already moved away is not removed a second time.
        QVERIFY2(stateLogErrors().isEmpty(), qPrintable(stateLogErrors().value(0).details));
    }

    void placementsThatWouldLoseOrChangeNothing_data()
    {
        QTest::addColumn<bool>("move");
        QTest::addColumn<QString>("item");
        QTest::addColumn<QString>("target");
        // Two kinds of placement start no job. One that would put a folder into itself is refused
        // with an error line; one whose item already lies in the target is passed over in silence.
        QTest::addColumn<bool>("refused"); // an error line; otherwise silently nothing
        QTest::newRow("move a folder onto itself") << true << "a/b"
                                                   << "a/b" << true;
        QTest::newRow("move a folder into its subfolder") << true << "a/b"
                                                          << "a/b/c" << true;
        QTest::newRow("move an empty folder onto its own folder") << true << "a/empty"
                                                                  << "a" << false;
        QTest::newRow("move a file onto its own folder") << true << "a/b/f.txt"
                                                         << "a/b" << false;
        QTest::newRow("copy a folder into its subfolder") << false << "a/b"
                                                          << "a/b/c" << true;
        QTest::newRow("copy a folder onto its own folder") << false << "a/b"
                                                           << "a" << false;
    }
    void placementsThatWouldLoseOrChangeNothing()
    {
        QFETCH(bool, move);
        QFETCH(QString, item);
        QFETCH(QString, target);
        QFETCH(bool, refused);
        // One tree serves all the rows, so each item and target named in the table must exist
        // here, c and empty as empty folders.
        QVERIFY(writeTestFile(disk(QStringLiteral("a/b/f.txt"))));
        QVERIFY(QDir().mkpath(disk(QStringLiteral("a/b/c"))));
        QVERIFY(QDir().mkpath(disk(QStringLiteral("a/empty"))));
        // The ending decides whether the item is built as a file or a folder, so a new row for a
        // file needs a name in .txt.
        const FileItem it = item.endsWith(u".txt") ? file(item) : folder(item);
        const QList<FileItem> items{it};
        if (move)
            await(FileOperation::moveFileItems(items, folder(target)));
        else
            await(FileOperation::copyFileItems(items, folder(target)));

        expectNoJobStarted();
        QCOMPARE(stateLogErrors().size(), refused ? 1 : 0);
        QVERIFY(exists(disk(QStringLiteral("a/b/f.txt"))));
        QVERIFY(exists(disk(QStringLiteral("a/b/c"))));
        QVERIFY(exists(disk(QStringLiteral("a/empty"))));
        // Where a/b would have landed had it been put into its own subfolder a/b/c.
        QVERIFY(!exists(disk(QStringLiteral("a/b/c/b"))));
    }

    void deleteItems()
    {
        QVERIFY(writeTestFile(disk(QStringLiteral("x/one.txt"))));
        QVERIFY(writeTestFile(disk(QStringLiteral("x/two.txt"))));
        QVERIFY(writeTestFile(disk(QStringLiteral("x/full/deep/three.txt"))));
        QVERIFY(writeTestFile(disk(QStringLiteral("x/keep.txt"))));

        // A folder with content stands between two files, so the selection is mixed and the folder
        // must go with all that is below it.
        await(FileOperation::deleteFileItems(
            {file(QStringLiteral("x/one.txt")), folder(QStringLiteral("x/full")), file(QStringLiteral("x/two.txt"))}));
        const QList<int> ids = startedJobIds(QStringLiteral("Delete"));
        QCOMPARE(ids.size(), 3);
        // Every job is followed, so each shows in the jobs area and each failure would be reported.
        for (const int id : ids)
            expectRegistered(id, JobGroupType::delete_, _remote, path(QStringLiteral("x")), _remote,
                             path(QStringLiteral("x")));
        expectPublished(location(QStringLiteral("x")));
        expectEnded(ids);
        QTRY_VERIFY(!exists(disk(QStringLiteral("x/one.txt"))) && !exists(disk(QStringLiteral("x/two.txt"))) &&
                    !exists(disk(QStringLiteral("x/full"))));
        // The unselected neighbour shows that the items were deleted one by one and not their
        // folder.
        QVERIFY(exists(disk(QStringLiteral("x/keep.txt"))));
    }

    void theRootIsNeverDeleted()
    {
        QVERIFY(writeTestFile(disk(QStringLiteral("keep.txt"))));
        // The refusal reaches the jobs area's log in the interface language.
        QVERIFY(LocaleNotifier::instance().setLocale(QLocale(QStringLiteral("de_DE"))));
        // The guard brings English back even when a check below fails and leaves the test early;
        // the locale is shared with the tests that follow.
        const auto english =
            qScopeGuard([] { LocaleNotifier::instance().setLocale(QLocale(QStringLiteral("en_US"))); });
        await(FileOperation::deleteFileItem(explorerFolder(_remote, QString())));
        expectNoJobStarted();
        QCOMPARE(stateLogErrors().size(), 1);
        QCOMPARE(stateLogErrors().first().jobType, QStringLiteral("Delete"));
        // Named as the user reads it: the local root as "/", not "/:".
        const QString root = _remote == QStringLiteral("/") ? _remote : _remote + u':';
        QCOMPARE(stateLogErrors().first().details, AppLocalizations::of().refuseDeleteRoot(u'"' + root + u'"'));
        // The comparison above would hold in any language, since both sides come from the current
        // locale. This one proves that the German text was really used.
        QVERIFY(stateLogErrors().first().details.startsWith(QStringLiteral("Das Stammverzeichnis")));
        QVERIFY(exists(disk(QStringLiteral("keep.txt"))));
    }

    // A folder is reloaded once, when the last job of the operation has ended, not when the first one
    // does; a job that fails is reported as failed.
    void reloadWaitsForEveryJob()
    {
        QVERIFY(writeTestFile(disk(QStringLiteral("w/small.txt")), "s"));
        // The limit is shared: rclone 1.75 lets the small file wait behind each 32 KiB piece that the big
        // one has asked for, some 4 s at 8 KiB/s. At 64 KiB/s that wait is half a second, and the big file
        // still takes 16 s, long past the checks below.
        QVERIFY(writeTestFile(disk(QStringLiteral("w/big.bin")), QByteArray(1024 * 1024, 'b')));
        QVERIFY(QDir().mkpath(disk(QStringLiteral("wdst"))));
        // The limit applies to the whole rclone process and must be in force before the jobs
        // start. The guard below lifts it on every way out, or the later tests would crawl.
        QCOMPARE(_rclone.call(QStringLiteral("core/bwlimit"), {{QStringLiteral("rate"), QStringLiteral("64k")}}).status,
                 200);
        const auto unlimit = qScopeGuard([this] {
            _rclone.call(QStringLiteral("core/bwlimit"), {{QStringLiteral("rate"), QStringLiteral("off")}});
        });

        // The slow job is asked for first, so the quick one is the newest registration.
        await(FileOperation::copyFileItems({file(QStringLiteral("w/big.bin")), file(QStringLiteral("w/small.txt"))},
                                           folder(QStringLiteral("wdst"))));
        const QList<int> ids = startedJobIds(QStringLiteral("Copy"));
        QCOMPARE(ids.size(), 2);
        QTRY_VERIFY_WITH_TIMEOUT(exists(disk(QStringLiteral("wdst/small.txt"))), kJobEndTimeoutMs);
        int bigJob = -1;
        // The lambda runs anew at each poll. It is content only when one tracked job is left and
        // that job is one of the two started here, and it keeps the id. An empty tracker or a job
        // from elsewhere counts as not yet.
        QTRY_VERIFY_WITH_TIMEOUT(
            [&] {
                const QList<int> tracked = jobStatusNotifier().trackedJobIds();
                if (tracked.size() != 1 || !ids.contains(tracked.first()))
                    return false;
                bigJob = tracked.first();
                return true;
            }(),
            kJobEndTimeoutMs);
        // One job has ended; the other still runs, and the folder waits for it.
        QVERIFY(!jobStatusNotifier().value().contains(location(QStringLiteral("wdst"))));

        // Stopping the big job saves the rest of its 16 seconds and supplies the failed job at the
        // same time. The folder has to be published all the same, as the small file did arrive.
        QCOMPARE(_rclone.call(QStringLiteral("job/stop"), {{QStringLiteral("jobid"), bigJob}}).status, 200);
        expectPublished(location(QStringLiteral("wdst")));
        expectEnded(ids);
        // The error count may reach the registration after the job has left the tracker, so it is
        // polled.
        QTRY_VERIFY(registered(bigJob)->errors > 0);
        QVERIFY(!stateLogErrors().isEmpty());
    }

    // Names as rclone lists them that are not one plain path segment never reach a destination path.
    void namesThatAreNotPlainAreRefused_data()
    {
        QTest::addColumn<QString>("operation");
        QTest::addColumn<QString>("name");
        // Three operations with four names make twelve rows, titled for example "move ../escape".
        for (const char* op : {"copy", "move", "download"}) {
            for (const char* name : {"..", ".", "../escape", "a/b"})
                QTest::addRow("%s %s", op, name) << QString::fromLatin1(op) << QString::fromLatin1(name);
        }
    }
    void namesThatAreNotPlainAreRefused()
    {
        QFETCH(QString, operation);
        QFETCH(QString, name);
        QVERIFY(writeTestFile(disk(QStringLiteral("n/f.txt")), "f"));
        QVERIFY(QDir().mkpath(disk(QStringLiteral("n/in/deep"))));
        QTemporaryDir local;
        QVERIFY(QDir().mkpath(local.filePath(QStringLiteral("down"))));
        // A listed entry whose name does not match its path: the name would be used for the copy.
        FileItem odd = file(QStringLiteral("n/f.txt"));
        // Rebuilds the item with everything but the name unchanged. Its path still leads to the
        // real n/f.txt, so a refusal can only come from the name.
        odd = FileItem(false, odd.mimeType(), odd.modTime(), name, odd.path(), odd.size(),
                       {.remote = odd.remote(), .parent = odd.parent()});
        if (operation == u"copy")
            await(FileOperation::copyFileItems({odd}, folder(QStringLiteral("n/in/deep"))));
        else if (operation == u"move")
            await(FileOperation::moveFileItems({odd}, folder(QStringLiteral("n/in/deep"))));
        else
            await(FileOperation::downloadFiles({odd}, local.filePath(QStringLiteral("down"))));
        expectNoJobStarted();
        QCOMPARE(stateLogErrors().size(), 1);
        QCOMPARE(readTestFile(disk(QStringLiteral("n/f.txt"))), QByteArray("f"));
        // The target is n/in/deep, so "../escape" would have shown up as n/in/escape. Only deep
        // may be here.
        QCOMPARE(QDir(disk(QStringLiteral("n/in"))).entryList(QDir::NoDotAndDotDot | QDir::AllEntries),
                 QStringList{QStringLiteral("deep")});
        // The same trap for the download: below down, "../escape" would have become a second entry
        // beside down.
        QCOMPARE(QDir(local.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries),
                 QStringList{QStringLiteral("down")});
    }

    // Names with blanks, quotes, percent signs, non-Latin letters, a backslash (a plain character for a
    // Linux rclone) or a leading dash are copied and moved as they are.
    void oddNamesArrive()
    {
        const QStringList names{QStringLiteral("a b.txt"),
                                QStringLiteral("ünïcødé ☃ 日本.txt"),
                                QStringLiteral("100% #1 &? [x].txt"),
                                QStringLiteral("-leading dash"),
                                QStringLiteral("quote\" 'd'"),
                                QStringLiteral("back\\slash"),
                                QStringLiteral(" trailing blank "),
                                QStringLiteral("plus+%20.txt")};
        QList<FileItem> items;
        for (const QString& name : names) {
            // Each file holds its own name as content, so a file that arrives under another one's
            // name is noticed.
            QVERIFY(writeTestFile(disk(QStringLiteral("o/") + name), name.toUtf8()));
            items.append(file(QStringLiteral("o/") + name));
        }
        QVERIFY(writeTestFile(disk(QStringLiteral("o/dir 100%/in #.txt")), "in"));
        // A folder is sent to rclone in another form than a file, so odd characters are tried in a
        // folder name as well.
        items.append(folder(QStringLiteral("o/dir 100%")));
        QVERIFY(QDir().mkpath(disk(QStringLiteral("copied"))));
        QVERIFY(QDir().mkpath(disk(QStringLiteral("moved"))));

        await(FileOperation::copyFileItems(items, folder(QStringLiteral("copied"))));
        // Wait here before moving: the same items are used for both operations, and a copy still
        // running would lose its source. The location is published only after the last copy has
        // ended.
        expectPublished(location(QStringLiteral("copied")));
        for (const QString& name : names)
            QCOMPARE(readTestFile(disk(QStringLiteral("copied/") + name)), name.toUtf8());
        QCOMPARE(readTestFile(disk(QStringLiteral("copied/dir 100%/in #.txt"))), QByteArray("in"));

        await(FileOperation::moveFileItems(items, folder(QStringLiteral("moved"))));
        // The source folder is the one waited for this time. It too is held back until the last
        // job of the move has ended, so the target can be read straight away.
        expectPublished(location(QStringLiteral("o")));
        for (const QString& name : names) {
            QCOMPARE(readTestFile(disk(QStringLiteral("moved/") + name)), name.toUtf8());
            QVERIFY(!exists(disk(QStringLiteral("o/") + name)));
        }
        QCOMPARE(readTestFile(disk(QStringLiteral("moved/dir 100%/in #.txt"))), QByteArray("in"));
        QTRY_VERIFY(!exists(disk(QStringLiteral("o/dir 100%"))));
        QVERIFY2(stateLogErrors().isEmpty(), qPrintable(stateLogErrors().value(0).details));
    }

    // A remote's root copied to another remote lands in a folder named after that remote; a root is
    // never moved, nor copied into its own remote, nor the local root "/" anywhere (it has no name).
    void roots()
    {
        QVERIFY(writeTestFile(disk(QStringLiteral("rt/x.txt")), "x"));
        QVERIFY(QDir().mkpath(disk(QStringLiteral("rdst"))));
        // Puts r/x.txt into the memory remote through rclone itself, as that remote has no folder
        // on disk to write to. The source is an absolute path below the local root.
        const RcReply put = _rclone.call(QStringLiteral("operations/copyfile"),
                                         {{QStringLiteral("srcFs"), QStringLiteral("/")},
                                          {QStringLiteral("srcRemote"), disk(QStringLiteral("rt/x.txt"))},
                                          {QStringLiteral("dstFs"), QStringLiteral("mem:")},
                                          {QStringLiteral("dstRemote"), QStringLiteral("r/x.txt")}});
        QCOMPARE(put.status, 200);
        const FileItem memRoot = explorerFolder(QStringLiteral("mem"), QString());

        await(FileOperation::moveFileItems({memRoot}, folder(QStringLiteral("rdst"))));
        await(FileOperation::copyFileItems({explorerFolder(_remote, QString())}, folder(QStringLiteral("rdst"))));
        await(FileOperation::copyFileItems({explorerFolder(QStringLiteral("/"), QString())},
                                           explorerFolder(QStringLiteral("mem"), QStringLiteral("r"))));
        expectNoJobStarted();
        // One error line for each of the three refusals above. They are counted before the allowed
        // copy, which must come last because expectNoJobStarted would object to its job.
        QCOMPARE(stateLogErrors().size(), 3);

        await(FileOperation::copyFileItems({memRoot}, folder(QStringLiteral("rdst"))));
        expectPublished(location(QStringLiteral("rdst")));
        // "mem" comes from the remote's name and "r/x.txt" from the path inside it.
        QCOMPARE(readTestFile(disk(QStringLiteral("rdst/mem/r/x.txt"))), QByteArray("x"));
        // The memory remote lives as long as the rclone process, and the test runs again for the
        // other remote, so its content is removed.
        QCOMPARE(_rclone
                     .call(QStringLiteral("operations/purge"), {{QStringLiteral("fs"), QStringLiteral("mem:")},
                                                                {QStringLiteral("remote"), QStringLiteral("r")}})
                     .status,
                 200);
    }

    void renameFileAndFolder()
    {
        QVERIFY(writeTestFile(disk(QStringLiteral("r/a.txt")), "a"));
        QVERIFY(writeTestFile(disk(QStringLiteral("r/docs/in.txt"))));

        await(FileOperation::renameFileItem(file(QStringLiteral("r/a.txt")), QStringLiteral("b.txt")));
        await(FileOperation::renameFileItem(folder(QStringLiteral("r/docs")), QStringLiteral("papers")));
        // Each rename was awaited before the next one was asked for, so the ids stand in the order
        // of the calls and can be taken by index. The copy and move tests can't count on that.
        const QList<int> ids = startedJobIds(QStringLiteral("Rename"));
        QCOMPARE(ids.size(), 2);
        // The item and its new name: the jobs area and a failure name what was renamed.
        expectRegistered(ids[0], JobGroupType::rename, _remote, path(QStringLiteral("r/a.txt")), _remote,
                         path(QStringLiteral("r/b.txt")));
        expectRegistered(ids[1], JobGroupType::rename, _remote, path(QStringLiteral("r/docs")), _remote,
                         path(QStringLiteral("r/papers")));
        // Both items lie in r, so a single published location covers the two renames. It is the
        // parent that needs reloading, not the renamed item.
        expectPublished(location(QStringLiteral("r")));
        expectEnded(ids);
        QCOMPARE(readTestFile(disk(QStringLiteral("r/b.txt"))), QByteArray("a"));
        QVERIFY(!exists(disk(QStringLiteral("r/a.txt"))));
        QVERIFY(exists(disk(QStringLiteral("r/papers/in.txt"))));
        QVERIFY(!exists(disk(QStringLiteral("r/docs"))));
    }

    void renameRefusals_data()
    {
        QTest::addColumn<QString>("item");
        QTest::addColumn<QString>("newName");
        // As with the placements, true means one error line. Giving an item the name it already
        // has is no error and simply does nothing.
        QTest::addColumn<bool>("refused");
        QTest::newRow("onto another file") << "r/a.txt"
                                           << "b.txt" << true;
        QTest::newRow("a folder onto a folder") << "r/docs"
                                                << "other" << true;
        QTest::newRow("a file onto a folder") << "r/a.txt"
                                              << "docs" << true;
        QTest::newRow("a name with a slash") << "r/a.txt"
                                             << "../a.txt" << true;
        QTest::newRow("dot dot") << "r/docs"
                                 << ".." << true;
        QTest::newRow("empty") << "r/a.txt"
                               << "" << true;
        QTest::newRow("the same name") << "r/a.txt"
                                       << "a.txt" << false;
    }
    void renameRefusals()
    {
        QFETCH(QString, item);
        QFETCH(QString, newName);
        QFETCH(bool, refused);
        // Every file holds different text, so if one had replaced another, the content checks
        // below would show it even though all the names were still there.
        QVERIFY(writeTestFile(disk(QStringLiteral("r/a.txt")), "a"));
        QVERIFY(writeTestFile(disk(QStringLiteral("r/b.txt")), "b"));
        QVERIFY(writeTestFile(disk(QStringLiteral("r/docs/d.txt")), "d"));
        QVERIFY(writeTestFile(disk(QStringLiteral("r/other/o.txt")), "o"));
        const FileItem it = item.endsWith(u".txt") ? file(item) : folder(item);
        await(FileOperation::renameFileItem(it, newName));

        expectNoJobStarted();
        QCOMPARE(stateLogErrors().size(), refused ? 1 : 0);
        QCOMPARE(readTestFile(disk(QStringLiteral("r/a.txt"))), QByteArray("a"));
        QCOMPARE(readTestFile(disk(QStringLiteral("r/b.txt"))), QByteArray("b"));
        QCOMPARE(readTestFile(disk(QStringLiteral("r/docs/d.txt"))), QByteArray("d"));
        QCOMPARE(readTestFile(disk(QStringLiteral("r/other/o.txt"))), QByteArray("o"));
        // Where "../a.txt" would have led from r: one level up, into the test's own folder.
        QVERIFY(!exists(_disk + QStringLiteral("/a.txt")));
    }

    void renameAtTheRoot()
    {
        // The test's folder lies at the alias's root: its new path is the new name alone, and the jobs
        // area shows the remote, a colon and the name, as every other row does.
        if (_remote != u"alias")
            QSKIP("the test folders lie deep below the local root");
        QVERIFY(writeTestFile(disk(QStringLiteral("in.txt"))));
        // Built from the counted folder name, such as "t9-renamed", so it can't meet a folder of
        // another test in the shared data folder.
        const QString renamed = _base + QStringLiteral("-renamed");
        await(FileOperation::renameFileItem(explorerFolder(_remote, _base), renamed));
        const QList<int> ids = startedJobIds(QStringLiteral("Rename"));
        QCOMPARE(ids.size(), 1);
        expectRegistered(ids[0], JobGroupType::rename, _remote, _base, _remote, renamed);
        // The parent of a folder at the top is the remote's root, which is published with an empty
        // path.
        expectPublished(FileOperation::location(_remote, QString()));
        expectEnded(ids);
        QVERIFY(exists(_disk + QStringLiteral("-renamed/in.txt")));
        QVERIFY(!exists(_disk));
    }

    void createDirectory()
    {
        QVERIFY(QDir().mkpath(disk(QStringLiteral("p"))));
        await(FileOperation::createDirectory(folder(QStringLiteral("p")), QStringLiteral("new")));
        const QList<int> ids = startedJobIds(QStringLiteral("New Folder"));
        QCOMPARE(ids.size(), 1);
        // Source and target both name the parent p, not the folder being made. A rename differs
        // here: it registers the item's own old and new path.
        expectRegistered(ids[0], JobGroupType::newFolder, _remote, path(QStringLiteral("p")), _remote,
                         path(QStringLiteral("p")));
        expectPublished(location(QStringLiteral("p")));
        QVERIFY(QFileInfo(disk(QStringLiteral("p/new"))).isDir());

        // Clears away the job of the first call, which expectNoJobStarted would otherwise find.
        resetLogs();
        await(FileOperation::createDirectory(folder(QStringLiteral("p")), QStringLiteral("../escape")));
        expectNoJobStarted();
        QCOMPARE(stateLogErrors().size(), 1);
        // From p, "../escape" leads to the test's own folder, so that is where it would have
        // appeared.
        QVERIFY(!exists(disk(QStringLiteral("escape"))));
    }

    void namesAreCheckedWithRclone()
    {
        QVERIFY(writeTestFile(disk(QStringLiteral("n/taken.txt"))));
        const QString parent = path(QStringLiteral("n"));
        using Check = FileOperation::NameCheck;
        // The last argument is the name the item has now, and it is empty for a new item. A hit on
        // that very name is not a clash, which is what tells a rename from a creation in the cases
        // below.
        QCOMPARE(await(FileOperation::checkName(_remote, parent, QStringLiteral("taken.txt"), QString())),
                 Check::taken);
        QCOMPARE(await(FileOperation::checkName(_remote, parent, QStringLiteral("free.txt"), QString())), Check::free);
        // A rename onto its own name meets only itself.
        QCOMPARE(
            await(FileOperation::checkName(_remote, parent, QStringLiteral("taken.txt"), QStringLiteral("taken.txt"))),
            Check::free);
        QCOMPARE(
            await(FileOperation::checkName(_remote, parent, QStringLiteral("taken.txt"), QStringLiteral("other.txt"))),
            Check::taken);
        // A remote that can't be asked gives neither free nor taken. The caller gets a third
        // answer and needn't take a failed question for a free name.
        QCOMPARE(
            await(FileOperation::checkName(QStringLiteral("nosuchremote"), QString(), QStringLiteral("x"), QString())),
            Check::unknown);
    }

    void aFolderIsMadeAndWaitedFor()
    {
        QVERIFY(writeTestFile(disk(QStringLiteral("m/file.txt"))));
        // Unlike createDirectory, this call hands its outcome back in the reply, as ok and an
        // error text, so no job ids or published locations are needed here.
        const API::MakeFolderReply made =
            await(FileOperation::makeFolder(_remote, path(QStringLiteral("m")), QStringLiteral("new")));
        QVERIFY2(made.ok, qPrintable(made.error));
        // Waited for: the folder stands when the answer comes.
        QVERIFY(QFileInfo(disk(QStringLiteral("m/new"))).isDir());
        // Below a file there is no folder to make: rclone says why.
        const API::MakeFolderReply refused =
            await(FileOperation::makeFolder(_remote, path(QStringLiteral("m/file.txt")), QStringLiteral("new")));
        QVERIFY(!refused.ok);
        QVERIFY(!refused.error.isEmpty());
        // The failed attempt must leave the file that stood in the way as it was.
        QVERIFY(QFileInfo(disk(QStringLiteral("m/file.txt"))).isFile());
    }

    void uploadAndDownload()
    {
        QTemporaryDir local;
        QVERIFY(writeTestFile(local.filePath(QStringLiteral("up/one.txt")), "one"));
        QVERIFY(writeTestFile(local.filePath(QStringLiteral("up/two.txt")), "two"));
        QVERIFY(QDir().mkpath(disk(QStringLiteral("in"))));

        await(FileOperation::uploadFiles(folder(QStringLiteral("in")), {local.filePath(QStringLiteral("up/one.txt")),
                                                                        local.filePath(QStringLiteral("up/two.txt"))}));
        QList<int> ids = startedJobIds(QStringLiteral("Upload"));
        QCOMPARE(ids.size(), 2);
        const QString up = local.filePath(QStringLiteral("up"));
        // The local side of an upload is registered with an empty remote. As in a copy, a file is
        // named by the folder it lies in, so both jobs have up as their source.
        expectRegisteredAll(ids, JobGroupType::upload, QString(), {up, up}, _remote,
                            {path(QStringLiteral("in")), path(QStringLiteral("in"))});
        expectPublished(location(QStringLiteral("in")));
        expectEnded(ids);
        QCOMPARE(readTestFile(disk(QStringLiteral("in/one.txt"))), QByteArray("one"));
        QCOMPARE(readTestFile(disk(QStringLiteral("in/two.txt"))), QByteArray("two"));

        const QString downloads = local.filePath(QStringLiteral("downloads"));
        QVERIFY(QDir().mkpath(downloads));
        // Made after the upload has been checked, so that the download gets a folder as well as a
        // file.
        QVERIFY(writeTestFile(disk(QStringLiteral("in/sub/three.txt")), "three"));
        resetLogs();
        await(FileOperation::downloadFiles({file(QStringLiteral("in/one.txt")), folder(QStringLiteral("in/sub"))},
                                           downloads));
        ids = startedJobIds(QStringLiteral("Download"));
        QCOMPARE(ids.size(), 2);
        // A download is registered in another way than a copy. The folder in/sub has its parent as
        // source and not itself, and each target is the full local path with the item's name, not
        // just the chosen folder.
        expectRegisteredAll(ids, JobGroupType::download, _remote,
                            {path(QStringLiteral("in")), path(QStringLiteral("in"))}, QString(),
                            {downloads + QStringLiteral("/one.txt"), downloads + QStringLiteral("/sub")});
        QVERIFY(programLogHas(QStringLiteral("Selected directory: ") + downloads));
        // The local folder is published as the root "/", a colon and the absolute path, so the
        // text starts with "/:/".
        expectPublished(QStringLiteral("/:") + downloads);
        expectEnded(ids);
        QCOMPARE(readTestFile(downloads + QStringLiteral("/one.txt")), QByteArray("one"));
        QCOMPARE(readTestFile(downloads + QStringLiteral("/sub/three.txt")), QByteArray("three"));
    }

    void untrackedWhenTheJobsAreNotShown()
    {
        SettingsController::instance().updateShowUploadJobs(false);
        SettingsController::instance().updateShowDownloadJobs(false);
        QTemporaryDir local;
        QVERIFY(writeTestFile(local.filePath(QStringLiteral("u.txt")), "u"));
        QVERIFY(writeTestFile(disk(QStringLiteral("d.txt")), "d"));
        // The empty name makes the test's own folder the target, so the upload lands right beside
        // d.txt.
        await(FileOperation::uploadFiles(folder(QString()), {local.filePath(QStringLiteral("u.txt"))}));
        await(FileOperation::downloadFiles({file(QStringLiteral("d.txt"))}, local.path()));
        // The operations still report the jobs they start when the jobs are not shown; only the
        // tracking is left out.
        const QList<int> ids = startedJobIds(QStringLiteral("Upload")) + startedJobIds(QStringLiteral("Download"));
        QCOMPARE(ids.size(), 2);
        for (const int id : ids) {
            QVERIFY(!registered(id));
            QVERIFY(!jobStatusNotifier().trackedJobIds().contains(id));
            // The tracker knows nothing of these jobs, so their end is waited for by id. The
            // success value is optional, and comparing it with a set true also fails if no result
            // is known. Only after this may the files be read.
            QCOMPARE(waitForJob(id).success, std::optional(true));
        }
        QCOMPARE(readTestFile(disk(QStringLiteral("u.txt"))), QByteArray("u"));
        QCOMPARE(readTestFile(local.filePath(QStringLiteral("d.txt"))), QByteArray("d"));
    }
};

VANTYX_TEST_MAIN(FileOperationTest)
#include "tst_file_operation.moc"
