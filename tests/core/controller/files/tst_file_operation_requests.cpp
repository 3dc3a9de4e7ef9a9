/*
 * Runs copies, moves, deletions, renames, uploads, downloads and folder creation against a fake rc
 * server and compares the endpoints and JSON bodies that reach it. A test selects the fake as its
 * rclone, scripts the replies, awaits an operation and then reads the recorded requests, the job
 * registry and the log. The notifier, the registry, the logs and the remote list outlive a single
 * test, so init() resets the logs and the list, cleanup() waits for tracked jobs to end, and
 * expectPublished() takes out the locations it has seen.
 */
#include "explorer_test_util.h"
#include "fake_rc_server.h"
#include "job_test_util.h"
#include "test_env.h"

#include "core/controller/files/file_operation.h"
#include "core/controller/jobs/job_group_registry.h"
#include "core/controller/jobs/job_status_notifier.h"
#include "core/controller/remotes/fetch_remote_list.h"
#include "core/model/job_group_type.h"

#include <QTest>

using namespace vantyx::test;

namespace {

// The waiting macros return as soon as their condition holds, so only a failing test takes the
// full 15 seconds.
constexpr int kJobEndTimeoutMs = 15000;

FakeRcServer::Reply json(const QByteArray& body, int status = 200)
{
    return {status, body, false};
}

// Keeps arrival order and duplicates, so comparing the list checks both the sequence and the
// number of requests. How often the tracker polls depends on timing, which would make an
// unfiltered list differ from run to run.
QStringList endpoints(const FakeRcServer& fake)
{
    QStringList out;
    for (const FakeRcServer::Request& r : fake.requests()) {
        // The tracker's own polling is not what these tests look at.
        if (r.endpoint != u"job/status" && !r.endpoint.startsWith(u"core/"))
            out.append(r.endpoint);
    }
    return out;
}

} // namespace

// What the file operations send where real rclone cannot be made to stand in: a Windows rclone, bucket
// storage, refusals. The fake server answers every job as started (job id 7) and, when asked, finished.
class FileOperationRequestsTest : public QObject {
    Q_OBJECT
    std::unique_ptr<FakeRcServer> _fake;

    // A location is written as remote, colon, path, so a remote's root is "box:". Removing it once
    // seen keeps it from satisfying a later test that waits for the same location.
    void expectPublished(const QString& location)
    {
        // A timeout records the failure and leaves this helper only: the location is not removed
        // and the calling test goes on.
        QTRY_VERIFY_WITH_TIMEOUT(jobStatusNotifier().value().contains(location), kJobEndTimeoutMs);
        jobStatusNotifier().removePath(location);
    }

private Q_SLOTS:
    void init()
    {
        // The previous server is destroyed by this assignment, not in cleanup(), so it can still
        // answer the job/status polls that cleanup() waits for.
        _fake = std::make_unique<FakeRcServer>();
        resetLogs();
        // folderRename() gives "bk" a type in this shared list; emptying it keeps that type out of
        // the next test.
        FetchRemoteList::instance().set({});
    }

    // Qt Test calls this after each data row, and after a failed test too.
    void cleanup()
    {
        // Every job the test started ends before the next test's server takes over.
        QTRY_VERIFY_WITH_TIMEOUT(jobStatusNotifier().trackedJobIds().isEmpty(), kJobEndTimeoutMs);
    }

    void windowsLocations()
    {
        selectFake(*_fake, QStringLiteral("windows"));
        _fake->setDefaultReply(json(R"({"jobid":7})"));
        _fake->setReply(QStringLiteral("job/status"), json(R"({"id":7,"finished":true,"success":true})"));

        // The fake names every job 7, which a real rclone never does while one of them runs: each
        // operation's job ends before the next starts, so that each is tracked on its own.
        const auto jobsEnded = [] {
            // This waits for a job's end only if the job is already tracked when await() returns;
            // with nothing tracked yet, the empty list would pass at once.
            QTRY_VERIFY_WITH_TIMEOUT(jobStatusNotifier().trackedJobIds().isEmpty(), kJobEndTimeoutMs);
        };
        const FileItem meFolder = explorerFolder(QStringLiteral("C:/"), QStringLiteral("Users/me"));
        await(FileOperation::copyFileItems({explorerFolder(QStringLiteral("gd"), QStringLiteral("Docs"))}, meFolder));
        jobsEnded();
        // The target is the root of "box", an empty path: dstRemote must come out as "a.txt",
        // without a leading slash.
        await(FileOperation::copyFileItems({explorerFile(QStringLiteral("gd"), QStringLiteral("x/a.txt"))},
                                           explorerFolder(QStringLiteral("box"), QString())));
        jobsEnded();
        // The native path is split at the drive root: "C:/" becomes the Fs, and
        // "Users/me/Downloads/a.txt", with its backslashes turned, the remote part.
        await(FileOperation::downloadFiles({explorerFile(QStringLiteral("gd"), QStringLiteral("x/a.txt"))},
                                           QStringLiteral("C:\\Users\\me\\Downloads")));
        jobsEnded();
        await(FileOperation::uploadFiles(explorerFolder(QStringLiteral("gd"), QStringLiteral("in")),
                                         {QStringLiteral("C:\\a\\b.txt")}));

        QCOMPARE(endpoints(*_fake),
                 (QStringList{QStringLiteral("sync/copy"), QStringLiteral("operations/copyfile"),
                              QStringLiteral("operations/copyfile"), QStringLiteral("operations/copyfile")}));
        // A folder into a drive folder: no colon after the drive root.
        QCOMPARE(
            _fake->requestsTo(QStringLiteral("sync/copy")).first().body,
            QByteArray(R"({"srcFs":"gd:Docs","dstFs":"C:/Users/me/Docs","createEmptySrcDirs":true,"_async":true})"));
        // In order of the calls: the copy between remotes, the download, the upload. The endpoint
        // comparison above ends the test unless there are three, so the indexes are valid.
        const QList<FakeRcServer::Request> files = _fake->requestsTo(QStringLiteral("operations/copyfile"));
        QCOMPARE(
            files[0].body,
            QByteArray(R"({"srcFs":"gd:","srcRemote":"x/a.txt","dstFs":"box:","dstRemote":"a.txt","_async":true})"));
        QCOMPARE(files[1].body, QByteArray(R"({"srcFs":"gd:","srcRemote":"x/a.txt","dstFs":"C:/",)"
                                           R"("dstRemote":"Users/me/Downloads/a.txt","_async":true})"));
        QCOMPARE(
            files[2].body,
            QByteArray(R"({"srcFs":"C:/","srcRemote":"a/b.txt","dstFs":"gd:","dstRemote":"in/b.txt","_async":true})"));

        // The same job id registered four times: the registry holds the newest, the upload.
        jobsEnded();
        const JobGroupInfoPtr info = JobGroupRegistry::instance().getJobGroupInfo(QStringLiteral("job/7"));
        QVERIFY(info);
        QCOMPARE(info->type, JobGroupType::upload);
        // The folder that held the uploaded file, not the file: C:\a\b.txt gives "C:/a".
        QCOMPARE(info->srcPath, QStringLiteral("C:/a"));
        expectPublished(QStringLiteral("C:/:Users/me"));
        expectPublished(QStringLiteral("box:"));
        // A download's target is published under the remote "/" with the whole path behind it,
        // whereas the folder copied to above has the drive root "C:/" as its remote.
        expectPublished(QStringLiteral("/:C:/Users/me/Downloads"));
        expectPublished(QStringLiteral("gd:in"));
    }

    void folderRename_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<bool>("jobSucceeds");
        QTest::addColumn<QStringList>("before"); // requests until the move has started
        QTest::addColumn<QStringList>("after");  // requests once the job has ended
        const QString stat = QStringLiteral("operations/stat");
        const QString mkdir = QStringLiteral("operations/mkdir");
        const QString move = QStringLiteral("sync/move");
        const QString rmdir = QStringLiteral("operations/rmdir");
        // The folder's files are counted before the move: what the person asked to move.
        const QString size = QStringLiteral("operations/size");
        // The bucket types need the target folder made before the move and the old one removed
        // after it. In the failed row nothing follows the move, so the old folder stays.
        QTest::newRow("s3") << "s3" << true << QStringList{stat, mkdir, size, move} << QStringList{stat, rmdir};
        QTest::newRow("swift") << "swift" << true << QStringList{stat, mkdir, size, move} << QStringList{stat, rmdir};
        QTest::newRow("s3, the move failed") << "s3" << false << QStringList{stat, mkdir, size, move} << QStringList();
        QTest::newRow("another type") << "drive" << true << QStringList{stat, size, move} << QStringList();
    }
    void folderRename()
    {
        QFETCH(QString, type);
        QFETCH(bool, jobSucceeds);
        QFETCH(QStringList, before);
        QFETCH(QStringList, after);
        selectFake(*_fake);
        // The remote's type is what separates the "s3" row from the "drive" row; the rename call
        // itself is the same.
        FetchRemoteList::instance().set({RemoteItem(QStringLiteral("bk"), type)});
        _fake->setDefaultReply(json("{}"));
        _fake->setReply(QStringLiteral("operations/stat"), json(R"({"item":null})"));
        _fake->setReply(QStringLiteral("sync/move"), json(R"({"jobid":7})"));
        _fake->setReply(QStringLiteral("job/status"),
                        json(jobSucceeds ? R"({"id":7,"finished":true,"success":true})"
                                         : R"({"id":7,"finished":true,"success":false,"error":"boom"})"));

        // The new name replaces only the last part of the path: "photos/2020" becomes
        // "photos/2021".
        await(FileOperation::renameFileItem(explorerFolder(QStringLiteral("bk"), QStringLiteral("photos/2020")),
                                            QStringLiteral("2021")));
        QCOMPARE(endpoints(*_fake), before);
        if (before.contains(QStringLiteral("operations/mkdir"))) {
            // With _async false rclone answers when mkdir is done, so the move can follow it
            // directly. createDirectory() sends the same endpoint with _async true, as a job to
            // track.
            QCOMPARE(_fake->requestsTo(QStringLiteral("operations/mkdir")).first().body,
                     QByteArray(R"({"fs":"bk:","remote":"photos/2021","_async":false})"));
        }
        QCOMPARE(_fake->requestsTo(QStringLiteral("sync/move")).first().body,
                 QByteArray(R"({"srcFs":"bk:photos/2020","dstFs":"bk:photos/2021","createEmptySrcDirs":true,)"
                            R"("deleteEmptySrcDirs":true,"_async":true})"));
        // From now on the old folder is still there, emptied by the move.
        _fake->setReply(QStringLiteral("operations/stat"), json(R"({"item":{"Name":"2020","IsDir":true}})"));
        // The parent of the renamed folder is published in every row, the one whose job failed
        // included.
        expectPublished(QStringLiteral("bk:photos"));
        // The later requests are sent only after a poll has reported the job's end, hence the
        // wait. The "s3" row ends as stat, mkdir, size, move, stat, rmdir.
        QTRY_COMPARE_WITH_TIMEOUT(endpoints(*_fake), before + after, kJobEndTimeoutMs);
        if (after.contains(QStringLiteral("operations/rmdir"))) {
            // operations/rmdir removes only an empty folder, so files the move left behind would
            // not be lost with it.
            QCOMPARE(_fake->requestsTo(QStringLiteral("operations/rmdir")).first().body,
                     QByteArray(R"({"fs":"bk:","remote":"photos/2020","_async":false})"));
        }
        const JobGroupInfoPtr info = JobGroupRegistry::instance().getJobGroupInfo(QStringLiteral("job/7"));
        // The row names the folder renamed and its new path, not the folder they are in.
        QCOMPARE(info->srcPath, QStringLiteral("photos/2020"));
        QCOMPARE(info->dstPath, QStringLiteral("photos/2021"));
    }

    // The default reply would start a job for any further request, so a rename sent despite the
    // failed stat would show up in the endpoint list.
    void renameWhenTheCheckFails()
    {
        selectFake(*_fake);
        _fake->setDefaultReply(json(R"({"jobid":7})"));
        _fake->setReply(QStringLiteral("operations/stat"), json(R"({"error":"boom"})", 500));
        await(FileOperation::renameFileItem(explorerFile(QStringLiteral("gd"), QStringLiteral("a.txt")),
                                            QStringLiteral("b.txt")));
        QCOMPARE(endpoints(*_fake), QStringList{QStringLiteral("operations/stat")});
        QCOMPARE(stateLogErrors().size(), 1);
        QCOMPARE(stateLogErrors().first().jobType, QStringLiteral("Rename"));
    }

    void refusedRequestsRegisterNothing_data()
    {
        QTest::addColumn<int>("status");
        QTest::newRow("refused") << 500;
        QTest::newRow("not found") << 404;
    }
    void refusedRequestsRegisterNothing()
    {
        QFETCH(int, status);
        selectFake(*_fake);
        _fake->setDefaultReply(json(R"({"error":"no"})", status));
        // One file and one folder make two jobs each for copy, move, delete and download; the new
        // folder and the upload add one each: 4 × 2 + 2 = 10.
        const QList<FileItem> items{explorerFile(QStringLiteral("gd"), QStringLiteral("a/one.txt")),
                                    explorerFolder(QStringLiteral("gd"), QStringLiteral("a/two"))};
        const FileItem target = explorerFolder(QStringLiteral("box"), QStringLiteral("in"));
        // Locations published by earlier tests may still be in the notifier, so the end is
        // compared with this snapshot and not with an empty list.
        const QStringList published = jobStatusNotifier().value();
        await(FileOperation::copyFileItems(items, target));
        // The refused count of "a/two" does not hold back its move: both requests are among the
        // eleven. Nor is it logged, which leaves ten errors.
        await(FileOperation::moveFileItems(items, target));
        await(FileOperation::deleteFileItems(items));
        await(FileOperation::createDirectory(target, QStringLiteral("new")));
        await(FileOperation::uploadFiles(target, {QStringLiteral("/tmp/x.txt")}));
        await(FileOperation::downloadFiles(items, QStringLiteral("/tmp")));
        // Ten refused jobs, and the count of the folder to move, which starts no job.
        QCOMPARE(endpoints(*_fake).size(), 11);
        QVERIFY(jobStatusNotifier().trackedJobIds().isEmpty());
        QCOMPARE(stateLogErrors().size(), 10);
        QCOMPARE(jobStatusNotifier().value(), published);
    }

    // A backslash separates paths for a Windows rclone: a listed name holding one is no plain name there,
    // and an ordinary character elsewhere.
    void aBackslashInANameOnWindows_data()
    {
        QTest::addColumn<QString>("os");
        QTest::addColumn<bool>("sent");
        QTest::newRow("windows") << "windows" << false;
        QTest::newRow("linux") << "linux" << true;
    }
    void aBackslashInANameOnWindows()
    {
        QFETCH(QString, os);
        QFETCH(bool, sent);
        selectFake(*_fake, os);
        _fake->setDefaultReply(json(R"({"jobid":7})"));
        _fake->setReply(QStringLiteral("job/status"), json(R"({"id":7,"finished":true,"success":true})"));
        FileItem odd = explorerFile(QStringLiteral("gd"), QStringLiteral("x/a.txt"));
        // Only the name changes; the path stays "x/a.txt". Joined to C:\Users\me, this name would
        // lead Windows to C:\Users\evil.txt, outside the chosen folder.
        odd = FileItem(false, odd.mimeType(), odd.modTime(), QStringLiteral("..\\evil.txt"), odd.path(), odd.size(),
                       {.remote = odd.remote(), .parent = odd.parent()});
        // Both operations may run as job 7 at the same time here, since only requests and errors
        // are counted, not tracked jobs.
        await(FileOperation::copyFileItems({odd}, explorerFolder(QStringLiteral("box"), QStringLiteral("in"))));
        await(FileOperation::downloadFiles({odd}, QStringLiteral("C:\\Users\\me")));
        // Two stands for the copy and the download: each is either sent without an error or held
        // back with one error logged.
        QCOMPARE(endpoints(*_fake).size(), sent ? 2 : 0);
        QCOMPARE(stateLogErrors().size(), sent ? 0 : 2);
    }

    // A missing "jobid" reads as 0, and the job is still registered, as "job/0", and its location
    // published like that of any other job.
    void aReplyWithoutJobIdCountsAsJobZero()
    {
        selectFake(*_fake);
        _fake->setDefaultReply(json("{}"));
        _fake->setReply(QStringLiteral("job/status"), json(R"({"id":0,"finished":true,"success":true})"));
        await(FileOperation::createDirectory(explorerFolder(QStringLiteral("gd"), QString()), QStringLiteral("n")));
        const JobGroupInfoPtr info = JobGroupRegistry::instance().getJobGroupInfo(QStringLiteral("job/0"));
        QVERIFY(info);
        QCOMPARE(info->type, JobGroupType::newFolder);
        QCOMPARE(_fake->requestsTo(QStringLiteral("operations/mkdir")).first().body,
                 QByteArray(R"({"fs":"gd:","remote":"n","_async":true})"));
        expectPublished(QStringLiteral("gd:"));
    }
};

// The class with Q_OBJECT is defined in this source file, so the moc output has to be included
// after it.
VANTYX_TEST_MAIN(FileOperationRequestsTest)
#include "tst_file_operation_requests.moc"
