// ctest-label: integration
#include "api_test_util.h"
#include "explorer_test_util.h"
#include "job_test_util.h"
#include "log_test_util.h"
#include "rclone_fixture.h"
#include "test_env.h"

#include "controller/file_operation.h"
#include "controller/job_group_registry.h"
#include "controller/provider/job_status_provider.h"
#include "controller/settings_controller.h"
#include "model/job_group_type.h"
#include "model/job_status.h"

#include <QTemporaryDir>
#include <QTest>

using namespace vantyx::test;

namespace {

// Runs file operations on real files through rclone and checks them in three places: the jobs
// started, their registration and the disk. A test writes its files with disk(), awaits an
// operation on the items built by file() and folder(), and reads the job ids from the state log.
// It then waits until the job tracker publishes the changed folder and drops the ids, because a
// job may still run when the awaited call is over, and looks at the disk after that. Refused
// operations are checked the other way round: no job, an error line where one is due, and files as
// they were.
constexpr int kJobEndTimeoutMs = 30000;

bool exists(const QString& path)
{
    return QFileInfo::exists(path);
}

// Builds the registry key from the id, "job/12" for 12. The result is null for a job that is not
// registered, which some tests expect and the others check before using it.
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
    QString _remote;   // "alias" or "/"
    // For "alias" this is the folder's name alone, such as t3. For "/" it is the disk path without
    // its leading slash, as the root already stands for that.
    QString _base;     // the path of the test's folder inside _remote
    QString _disk;     // the same folder on disk

    // An empty rel gives the test's folder itself, with no slash at the end.
    QString path(const QString& rel) const { return rel.isEmpty() ? _base : _base + u'/' + rel; }
    QString disk(const QString& rel) const { return _disk + u'/' + rel; }
    FileItem folder(const QString& rel) const { return explorerFolder(_remote, path(rel)); }
    FileItem file(const QString& rel) const { return explorerFile(_remote, path(rel)); }
    // The text under which the tracker publishes a folder, built by the same function the
    // operations offer, so the tests do not repeat its format.
    QString location(const QString& rel) const { return FileOperation::location(_remote, path(rel)); }

    void useRemote()
    {
        QFETCH_GLOBAL(QString, remote);
        // Counts on through the tests, their rows and both remotes, so each run gets a fresh
        // folder t1, t2 and so on, and files of an earlier run cannot satisfy a check.
        static int n = 0;
        const QString name = QStringLiteral("t%1").arg(++n);
        _remote = remote;
        _disk = _rclone.dataDir() + u'/' + name;
        // mid(1) cuts the leading slash: /tmp/data/t3 becomes tmp/data/t3 below the root "/".
        _base = remote == u"/" ? _disk.mid(1) : name;
        QVERIFY(QDir().mkpath(_disk));
    }

    // Waits until the tracker has published the location (the job that holds it has ended), and takes it up.
    void expectPublished(const QString& location)
    {
        QTRY_VERIFY_WITH_TIMEOUT(jobStatusProvider().value().contains(location), kJobEndTimeoutMs);
        // Without this a second wait for the same folder would be met at once by the old entry.
        jobStatusProvider().removePath(location);
    }

    // Waits for one id after the other, each with its own time limit. Ids the tracker never took
    // up pass at once, so this says nothing about an untracked job.
    void expectEnded(const QList<int>& ids)
    {
        for (const int id : ids)
            QTRY_VERIFY_WITH_TIMEOUT(!jobStatusProvider().trackedJobIds().contains(id), kJobEndTimeoutMs);
    }

    void expectRegistered(int jobId, JobGroupType type, const QString& srcRemote, const QString& srcPath,
                          const QString& dstRemote, const QString& dstPath)
    {
        const JobGroupInfoPtr info = registered(jobId);
        // Has to come before the fields are read, as info is null for an unregistered job.
        QVERIFY2(info, qPrintable(QStringLiteral("job %1 is not registered").arg(jobId)));
        QCOMPARE(info->type, type);
        QCOMPARE(info->srcRemote, srcRemote);
        QCOMPARE(info->srcPath, srcPath);
        QCOMPARE(info->dstRemote, dstRemote);
        QCOMPARE(info->dstPath, dstPath);
    }

    // The jobs' registrations, whatever order their replies came in: each has the kind and both remotes,
    // the target path, and the source paths between them are the expected ones.
    void expectRegisteredAll(const QList<int>& ids, JobGroupType type, const QString& srcRemote,
                             QStringList srcPaths, const QString& dstRemote, QStringList dstPaths)
    {
        // Several items are sent at once and their replies may come in any order, so paths are
        // collected and compared sorted. Repeats count: two jobs into dst need dst twice in the
        // expected list.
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
        gotSrc.sort();
        gotDst.sort();
        // The lists are taken by value, so sorting them here leaves the caller's alone.
        srcPaths.sort();
        dstPaths.sort();
        QCOMPARE(gotSrc, srcPaths);
        QCOMPARE(gotDst, dstPaths);
    }

    // Finds a job by what it works on, since its position in ids says nothing when several were
    // started together. Gives -1 when no registered job has that source.
    int jobWithSource(const QList<int>& ids, const QString& srcPath)
    {
        for (const int id : ids) {
            if (const JobGroupInfoPtr info = registered(id); info && info->srcPath == srcPath)
                return id;
        }
        return -1;
    }

    // A started job leaves an INFO line in the state log. Error lines are let through, because a
    // refusal writes one.
    void expectNothingSent()
    {
        for (const JobStateLogItem& line : stateLog())
            QVERIFY2(line.eventType != u"INFO", qPrintable(line.details));
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(startOwnRclone(_rclone));
        connectApiTo(_rclone);
    }

    // Global data: QtTest runs each test function once for each of these rows, and useRemote()
    // fetches the current one.
    void initTestCase_data()
    {
        QTest::addColumn<QString>("remote");
        QTest::newRow("remote") << QStringLiteral("alias");
        QTest::newRow("local root") << QStringLiteral("/");
    }

    // Runs before each test and data row. The logs are emptied so that startedJobIds() returns
    // this run's jobs alone.
    void init()
    {
        useRemote();
        resetLogs();
        // Switched on again each time, since untrackedWhenTheJobsAreNotShown turns both off and
        // the settings outlive that test.
        SettingsController::instance().updateShowUploadJobs(true);
        SettingsController::instance().updateShowDownloadJobs(true);
    }

    void copyFilesAndFolders()
    {
        QVERIFY(writeTestFile(disk(QStringLiteral("src/a.txt")), "alpha"));
        QVERIFY(writeTestFile(disk(QStringLiteral("src/docs/sub/b.txt"))));
        // An empty folder holds no file to carry it along, so it is checked separately that the
        // copy creates it.
        QVERIFY(QDir().mkpath(disk(QStringLiteral("src/docs/empty"))));
        QVERIFY(QDir().mkpath(disk(QStringLiteral("dst"))));

        await(FileOperation::copyFileItems({file(QStringLiteral("src/a.txt")), folder(QStringLiteral("src/docs"))},
                                           folder(QStringLiteral("dst"))));
        // One job per item: the file and the folder make 2.
        const QList<int> ids = startedJobIds(QStringLiteral("Copy"));
        QCOMPARE(ids.size(), 2);
        // A file names the folder it was listed from, a folder itself.
        expectRegisteredAll(ids, JobGroupType::copy, _remote, {path(QStringLiteral("src")), path(QStringLiteral("src/docs"))},
                            _remote, {path(QStringLiteral("dst")), path(QStringLiteral("dst"))});
        // Both jobs write to dst, so that is the one folder to be reloaded; a copy leaves the
        // source as it was.
        expectPublished(location(QStringLiteral("dst")));
        expectEnded(ids);

        QCOMPARE(readTestFile(disk(QStringLiteral("dst/a.txt"))), QByteArray("alpha"));
        QVERIFY(exists(disk(QStringLiteral("dst/docs/sub/b.txt"))));
        QVERIFY(exists(disk(QStringLiteral("dst/docs/empty"))));
        // The originals must still be there, which is what sets this apart from a move.
        QVERIFY(exists(disk(QStringLiteral("src/a.txt"))));
        QVERIFY(exists(disk(QStringLiteral("src/docs/sub/b.txt"))));
        QVERIFY(stateLogErrors().isEmpty());
    }

    void moveFilesAndFolders()
    {
        QVERIFY(writeTestFile(disk(QStringLiteral("src/a.txt"))));
        QVERIFY(writeTestFile(disk(QStringLiteral("src/docs/sub/b.txt"))));
        // dst has no pics, unlike docs, so the same move covers both a folder that is merged and
        // one that is moved whole.
        QVERIFY(writeTestFile(disk(QStringLiteral("src/pics/p.png"))));
        // A folder of the same name at the target: rclone merges into it and leaves the emptied source.
        QVERIFY(writeTestFile(disk(QStringLiteral("dst/docs/old.txt")), "old"));

        await(FileOperation::moveFileItems({file(QStringLiteral("src/a.txt")), folder(QStringLiteral("src/docs")),
                                            folder(QStringLiteral("src/pics"))},
                                           folder(QStringLiteral("dst"))));
        const QList<int> ids = startedJobIds(QStringLiteral("Move"));
        QCOMPARE(ids.size(), 3);
        const QString dst = path(QStringLiteral("dst"));
        expectRegisteredAll(ids, JobGroupType::move, _remote,
                            {path(QStringLiteral("src")), path(QStringLiteral("src/docs")), path(QStringLiteral("src/pics"))},
                            _remote, {dst, dst, dst});
        // Kept for the log check at the end, which names the job of the folder that had to be
        // merged.
        const int docsJob = jobWithSource(ids, path(QStringLiteral("src/docs")));
        // Both sides are reloaded: the target for every job, the source folder once.
        expectPublished(location(QStringLiteral("dst")));
        expectPublished(location(QStringLiteral("src")));
        expectEnded(ids);

        QVERIFY(exists(disk(QStringLiteral("dst/a.txt"))));
        QVERIFY(exists(disk(QStringLiteral("dst/docs/sub/b.txt"))));
        // The file already at the target survives, which shows merging and not replacing.
        QCOMPARE(readTestFile(disk(QStringLiteral("dst/docs/old.txt"))), QByteArray("old"));
        QVERIFY(exists(disk(QStringLiteral("dst/pics/p.png"))));
        QVERIFY(!exists(disk(QStringLiteral("src/a.txt"))));
        // Gone together with its job, so no follow-up removal is needed for this one.
        QVERIFY(!exists(disk(QStringLiteral("src/pics"))));
        // Polled, as this removal follows the job's end and can come after expectEnded() has
        // returned.
        QTRY_VERIFY(!exists(disk(QStringLiteral("src/docs"))));   // removed after its job
        QVERIFY(programLogHas(QStringLiteral("moveFileItem: onJobFinished: %1").arg(docsJob)));
        // The folder rclone had already moved away is not removed a second time.
        QVERIFY2(stateLogErrors().isEmpty(), qPrintable(stateLogErrors().value(0).details));
    }

    // Two kinds of harmless ending. A folder put into itself or below itself is refused with an
    // error line; an item that already lies in the target folder is passed over silently.
    void placementsThatWouldLoseOrChangeNothing_data()
    {
        QTest::addColumn<bool>("move");
        QTest::addColumn<QString>("item");
        QTest::addColumn<QString>("target");
        QTest::addColumn<bool>("refused");   // an error line; otherwise silently nothing
        QTest::newRow("move a folder onto itself") << true << "a/b" << "a/b" << true;
        QTest::newRow("move a folder into its subfolder") << true << "a/b" << "a/b/c" << true;
        // The item a/empty lies in a, and a is the target, so there is nothing to move and nothing
        // to report.
        QTest::newRow("move an empty folder onto its own folder") << true << "a/empty" << "a" << false;
        QTest::newRow("move a file onto its own folder") << true << "a/b/f.txt" << "a/b" << false;
        QTest::newRow("copy a folder into its subfolder") << false << "a/b" << "a/b/c" << true;
        QTest::newRow("copy a folder onto its own folder") << false << "a/b" << "a" << false;
    }
    void placementsThatWouldLoseOrChangeNothing()
    {
        QFETCH(bool, move);
        QFETCH(QString, item);
        QFETCH(QString, target);
        QFETCH(bool, refused);
        QVERIFY(writeTestFile(disk(QStringLiteral("a/b/f.txt"))));
        QVERIFY(QDir().mkpath(disk(QStringLiteral("a/b/c"))));
        QVERIFY(QDir().mkpath(disk(QStringLiteral("a/empty"))));
        // The rows name items by path only; a .txt ending stands for a file and anything else for
        // a folder.
        const FileItem it = item.endsWith(u".txt") ? file(item) : folder(item);
        const QList<FileItem> items{it};
        if (move)
            await(FileOperation::moveFileItems(items, folder(target)));
        else
            await(FileOperation::copyFileItems(items, folder(target)));

        // Needs no waiting beforehand, as no job is meant to have been started.
        expectNothingSent();
        QCOMPARE(stateLogErrors().size(), refused ? 1 : 0);
        QVERIFY(exists(disk(QStringLiteral("a/b/f.txt"))));
        QVERIFY(exists(disk(QStringLiteral("a/b/c"))));
        QVERIFY(exists(disk(QStringLiteral("a/empty"))));
        // Where b would have turned up had it been put into its own subfolder c.
        QVERIFY(!exists(disk(QStringLiteral("a/b/c/b"))));
    }

    void deleteItems()
    {
        QVERIFY(writeTestFile(disk(QStringLiteral("x/one.txt"))));
        QVERIFY(writeTestFile(disk(QStringLiteral("x/two.txt"))));
        QVERIFY(writeTestFile(disk(QStringLiteral("x/full/deep/three.txt"))));
        // Lies beside the deleted items, to show that the folder itself is not cleared.
        QVERIFY(writeTestFile(disk(QStringLiteral("x/keep.txt"))));

        await(FileOperation::deleteFileItems({file(QStringLiteral("x/one.txt")), folder(QStringLiteral("x/full")),
                                              file(QStringLiteral("x/two.txt"))}));
        const QList<int> ids = startedJobIds(QStringLiteral("Delete"));
        QCOMPARE(ids.size(), 3);
        // Only the job whose reply came last is followed.
        int tracked = 0;
        // Which reply comes last is not known beforehand, so the loop looks for the registered job
        // and counts: of the 3 jobs exactly 1 may be found.
        for (const int id : ids) {
            if (registered(id)) {
                ++tracked;
                expectRegistered(id, JobGroupType::delete_, _remote, path(QStringLiteral("x")), _remote,
                                 path(QStringLiteral("x")));
            }
        }
        QCOMPARE(tracked, 1);
        expectPublished(location(QStringLiteral("x")));
        // The published folder speaks for the followed job only. The other two may still be
        // running, so the disk is polled for all three items.
        QTRY_VERIFY(!exists(disk(QStringLiteral("x/one.txt"))) && !exists(disk(QStringLiteral("x/two.txt"))) &&
                    !exists(disk(QStringLiteral("x/full"))));
        QVERIFY(exists(disk(QStringLiteral("x/keep.txt"))));
    }

    void theRootIsNeverDeleted()
    {
        QVERIFY(writeTestFile(disk(QStringLiteral("keep.txt"))));
        // An empty path is the root of the remote, and for "/" that is the root of the file
        // system, so the refusal has to come before anything is sent.
        await(FileOperation::deleteFileItem(explorerFolder(_remote, QString())));
        expectNothingSent();
        QCOMPARE(stateLogErrors().size(), 1);
        QCOMPARE(stateLogErrors().first().jobType, QStringLiteral("Delete"));
        QVERIFY(exists(disk(QStringLiteral("keep.txt"))));
    }

    void renameFileAndFolder()
    {
        QVERIFY(writeTestFile(disk(QStringLiteral("r/a.txt")), "a"));
        QVERIFY(writeTestFile(disk(QStringLiteral("r/docs/in.txt"))));

        // The renames are awaited one after the other, so ids[0] belongs to the file and ids[1] to
        // the folder, and no search by source is needed.
        await(FileOperation::renameFileItem(file(QStringLiteral("r/a.txt")), QStringLiteral("b.txt")));
        await(FileOperation::renameFileItem(folder(QStringLiteral("r/docs")), QStringLiteral("papers")));
        const QList<int> ids = startedJobIds(QStringLiteral("Rename"));
        QCOMPARE(ids.size(), 2);
        // A rename registers the folder the item lies in as its source, and the full new path as
        // its target.
        expectRegistered(ids[0], JobGroupType::rename, _remote, path(QStringLiteral("r")), _remote,
                         path(QStringLiteral("r/b.txt")));
        expectRegistered(ids[1], JobGroupType::rename, _remote, path(QStringLiteral("r")), _remote,
                         path(QStringLiteral("r/papers")));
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
        QTest::addColumn<bool>("refused");
        QTest::newRow("onto another file") << "r/a.txt" << "b.txt" << true;
        QTest::newRow("a folder onto a folder") << "r/docs" << "other" << true;
        QTest::newRow("a file onto a folder") << "r/a.txt" << "docs" << true;
        // With its slash this is a path and not a name: it would carry the file out of r into the
        // test's folder. The last check of the test looks there.
        QTest::newRow("a name with a slash") << "r/a.txt" << "../a.txt" << true;
        QTest::newRow("dot dot") << "r/docs" << ".." << true;
        QTest::newRow("empty") << "r/a.txt" << "" << true;
        // The name does not change, so this is no error and leaves no line.
        QTest::newRow("the same name") << "r/a.txt" << "a.txt" << false;
    }
    void renameRefusals()
    {
        QFETCH(QString, item);
        QFETCH(QString, newName);
        QFETCH(bool, refused);
        // Each file has its own content, so an overwritten or swapped one is noticed even though
        // its name is still there.
        QVERIFY(writeTestFile(disk(QStringLiteral("r/a.txt")), "a"));
        QVERIFY(writeTestFile(disk(QStringLiteral("r/b.txt")), "b"));
        QVERIFY(writeTestFile(disk(QStringLiteral("r/docs/d.txt")), "d"));
        QVERIFY(writeTestFile(disk(QStringLiteral("r/other/o.txt")), "o"));
        const FileItem it = item.endsWith(u".txt") ? file(item) : folder(item);
        await(FileOperation::renameFileItem(it, newName));

        expectNothingSent();
        QCOMPARE(stateLogErrors().size(), refused ? 1 : 0);
        QCOMPARE(readTestFile(disk(QStringLiteral("r/a.txt"))), QByteArray("a"));
        QCOMPARE(readTestFile(disk(QStringLiteral("r/b.txt"))), QByteArray("b"));
        QCOMPARE(readTestFile(disk(QStringLiteral("r/docs/d.txt"))), QByteArray("d"));
        QCOMPARE(readTestFile(disk(QStringLiteral("r/other/o.txt"))), QByteArray("o"));
        // The place "../a.txt" leads to when taken from r.
        QVERIFY(!exists(_disk + QStringLiteral("/a.txt")));
    }

    void renameAtTheRoot()
    {
        // The test's folder lies at the alias's root: its new path is the new name alone, and the jobs
        // area shows "/" and the name.
        if (_remote != u"alias")
            QSKIP("the test folders lie deep below the local root");
        QVERIFY(writeTestFile(disk(QStringLiteral("in.txt"))));
        // With _base t9 this gives t9-renamed, next to the old folder at the alias's root.
        const QString renamed = _base + QStringLiteral("-renamed");
        await(FileOperation::renameFileItem(explorerFolder(_remote, _base), renamed));
        const QList<int> ids = startedJobIds(QStringLiteral("Rename"));
        QCOMPARE(ids.size(), 1);
        // The parent of a folder at the root is the empty path, so the source is empty and the
        // target is a slash and the new name.
        expectRegistered(ids[0], JobGroupType::rename, _remote, QString(), _remote, u'/' + renamed);
        expectPublished(FileOperation::location(_remote, QString()));
        expectEnded(ids);
        QVERIFY(exists(_disk + QStringLiteral("-renamed/in.txt")));
        // From here _disk points to nothing; the next test gets a new folder from init().
        QVERIFY(!exists(_disk));
    }

    void createDirectory()
    {
        QVERIFY(QDir().mkpath(disk(QStringLiteral("p"))));
        await(FileOperation::createDirectory(folder(QStringLiteral("p")), QStringLiteral("new")));
        const QList<int> ids = startedJobIds(QStringLiteral("New Folder"));
        QCOMPARE(ids.size(), 1);
        // Source and target are both the parent folder, the one whose listing changes; the new
        // name is not part of the registration.
        expectRegistered(ids[0], JobGroupType::newFolder, _remote, path(QStringLiteral("p")), _remote,
                         path(QStringLiteral("p")));
        expectPublished(location(QStringLiteral("p")));
        QVERIFY(QFileInfo(disk(QStringLiteral("p/new"))).isDir());

        // The job above left an INFO line, which expectNothingSent() would take for one of the
        // refused call.
        resetLogs();
        await(FileOperation::createDirectory(folder(QStringLiteral("p")), QStringLiteral("../escape")));
        expectNothingSent();
        QCOMPARE(stateLogErrors().size(), 1);
        // "../escape" from p would end up here, beside p.
        QVERIFY(!exists(disk(QStringLiteral("escape"))));
    }

    void uploadAndDownload()
    {
        // Removed with its content when the test returns, so the jobs that read from it or write
        // to it are waited for before that.
        QTemporaryDir local;
        QVERIFY(writeTestFile(local.filePath(QStringLiteral("up/one.txt")), "one"));
        QVERIFY(writeTestFile(local.filePath(QStringLiteral("up/two.txt")), "two"));
        QVERIFY(QDir().mkpath(disk(QStringLiteral("in"))));

        await(FileOperation::uploadFiles(folder(QStringLiteral("in")), {local.filePath(QStringLiteral("up/one.txt")),
                                                                        local.filePath(QStringLiteral("up/two.txt"))}));
        QList<int> ids = startedJobIds(QStringLiteral("Upload"));
        QCOMPARE(ids.size(), 2);
        const QString up = local.filePath(QStringLiteral("up"));
        // The local side has no remote name, and each upload is registered with the folder its
        // file came from.
        expectRegisteredAll(ids, JobGroupType::upload, QString(), {up, up}, _remote,
                            {path(QStringLiteral("in")), path(QStringLiteral("in"))});
        expectPublished(location(QStringLiteral("in")));
        expectEnded(ids);
        QCOMPARE(readTestFile(disk(QStringLiteral("in/one.txt"))), QByteArray("one"));
        QCOMPARE(readTestFile(disk(QStringLiteral("in/two.txt"))), QByteArray("two"));

        const QString downloads = local.filePath(QStringLiteral("downloads"));
        QVERIFY(QDir().mkpath(downloads));
        QVERIFY(writeTestFile(disk(QStringLiteral("in/sub/three.txt")), "three"));
        // Leaves the uploads out of the log, so the next ids are those of the downloads.
        resetLogs();
        await(FileOperation::downloadFiles({file(QStringLiteral("in/one.txt")), folder(QStringLiteral("in/sub"))},
                                           downloads));
        ids = startedJobIds(QStringLiteral("Download"));
        QCOMPARE(ids.size(), 2);
        // Unlike a copy, a download registers the containing folder as the source for a folder
        // too. The target is the full local path with the item's name.
        expectRegisteredAll(ids, JobGroupType::download, _remote, {path(QStringLiteral("in")), path(QStringLiteral("in"))},
                            QString(), {downloads + QStringLiteral("/one.txt"), downloads + QStringLiteral("/sub")});
        QVERIFY(programLogHas(QStringLiteral("Selected directory: ") + downloads));
        // Local folders are published under "/:" followed by the absolute path.
        expectPublished(QStringLiteral("/:") + downloads);
        expectEnded(ids);
        QCOMPARE(readTestFile(downloads + QStringLiteral("/one.txt")), QByteArray("one"));
        QCOMPARE(readTestFile(downloads + QStringLiteral("/sub/three.txt")), QByteArray("three"));
    }

    void untrackedWhenTheJobsAreNotShown()
    {
        // init() has just switched both settings on; from here jobs should run without being
        // followed.
        SettingsController::instance().updateShowUploadJobs(false);
        SettingsController::instance().updateShowDownloadJobs(false);
        QTemporaryDir local;
        QVERIFY(writeTestFile(local.filePath(QStringLiteral("u.txt")), "u"));
        QVERIFY(writeTestFile(disk(QStringLiteral("d.txt")), "d"));
        // An empty rel is the test's folder itself, so the file arrives as u.txt directly in it.
        await(FileOperation::uploadFiles(folder(QString()), {local.filePath(QStringLiteral("u.txt"))}));
        await(FileOperation::downloadFiles({file(QStringLiteral("d.txt"))}, local.path()));
        const QList<int> ids = startedJobIds(QStringLiteral("Upload")) + startedJobIds(QStringLiteral("Download"));
        QCOMPARE(ids.size(), 2);
        for (const int id : ids) {
            // Neither registered nor tracked, yet the job was started, as its id in the state log
            // shows.
            QVERIFY(!registered(id));
            QVERIFY(!jobStatusProvider().trackedJobIds().contains(id));
            // expectEnded() would return at once for untracked jobs, so the job itself is waited
            // for before the files are read. The result must be known and true; an unset one
            // fails.
            QCOMPARE(waitForJob(id).success, std::optional(true));
        }
        QCOMPARE(readTestFile(disk(QStringLiteral("u.txt"))), QByteArray("u"));
        QCOMPARE(readTestFile(local.filePath(QStringLiteral("d.txt"))), QByteArray("d"));
    }
};

// Q_OBJECT in a source file needs its generated .moc included at the end, after the class.
VANTYX_TEST_MAIN(FileOperationTest)
#include "tst_file_operation.moc"
