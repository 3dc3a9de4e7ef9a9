// ctest-label: integration
#include "api_test_util.h"
#include "fake_rc_connection.h"
#include "fake_rc_server.h"
#include "log_test_util.h"
#include "rclone_fixture.h"
#include "test_env.h"

#include "core/controller/files/fetch_child_file_items.h"
#include "core/controller/remotes/fetch_remote_list.h"
#include "core/log/program_log.h"
#include "core/rc/rc_http_client.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTest>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;
using vantyx::test::await;
using vantyx::test::FakeRcServer;
using vantyx::test::RcloneFixture;

namespace {

// Checks how a folder's listing is fetched, partly against a real rclone and partly against a fake
// server whose replies the test dictates. A test builds a folder item, awaits fetchChildFileItems
// and compares the paths, the error text, the log or the request bodies that the server received.
// The log and the selected connection are shared, so init renews both before each test, and a test
// may select another server without undoing it. The retry delay is set once for the whole run, so
// a test that changes it has to put it back.
FileItem folder(const QString& remote, const QString& path)
{
    return FileItem(true, u"inode/directory"_s, QString(), path.section(u'/', -1), path, -1, {.remote = remote});
}

// Sorted, so that a comparison doesn't hang on the order in which the server lists. An expected
// list must therefore be written in sorted order too, such as a.txt, empty, sub.
QStringList paths(const FileItemListing& listing)
{
    QStringList out;
    for (const FileItem& item : listing.items)
        out.append(item.path());
    out.sort();
    return out;
}

QByteArray entry(const QString& path, bool isDir)
{
    // One arg call fills all the places in a single pass, so a percent sign and digit inside the
    // path are not replaced again. Nothing is escaped for JSON: the path must hold no quotes or
    // backslashes. For "docs/x" and false the name is x, the size 3 and the type text/plain.
    return u"{\"Path\":\"%1\",\"Name\":\"%2\",\"Size\":%3,\"MimeType\":\"%4\",\"ModTime\":\"2024-01-01T00:00:00Z\",\"IsDir\":%5}"_s
        .arg(path, path.section(u'/', -1), isDir ? u"-1"_s : u"3"_s, isDir ? u"inode/directory"_s : u"text/plain"_s,
             isDir ? u"true"_s : u"false"_s)
        .toUtf8();
}

} // namespace

class TestFetchChildFileItems : public QObject {
    Q_OBJECT

    RcloneFixture _rclone;

private Q_SLOTS:
    void initTestCase()
    {
        const QString data = _rclone.dataDir();
        QDir().mkpath(data + u"/sub"_s);
        QDir().mkpath(data + u"/empty"_s);
        for (const QString& name : {u"/a.txt"_s, u"/sub/b.txt"_s}) {
            QFile f(data + name);
            QVERIFY(f.open(QIODevice::WriteOnly));
            // Three bytes in each file; the size check on sub/b.txt counts on it.
            f.write("abc");
        }
        QVERIFY(_rclone.start());
        setListingRetryDelay(50ms);
    }
    void init()
    {
        ProgramLog::instance().clear();
        vantyx::test::connectApiTo(_rclone);
    }

    void listsLocalFoldersThroughAlias()
    {
        const FileItem root = folder(u"alias"_s, QString());
        const FileItemListing listing = await(fetchChildFileItems(root));
        QVERIFY(listing.ok());
        QCOMPARE(paths(listing), (QStringList{u"a.txt"_s, u"empty"_s, u"sub"_s}));
        for (const FileItem& item : listing.items) {
            QCOMPARE(item.id(), item.path());
            QCOMPARE(item.remote(), u"alias"_s);
            QVERIFY(item.parent() == root);
        }
        const FileItemListing sub = await(fetchChildFileItems(folder(u"alias"_s, u"sub"_s)));
        QCOMPARE(paths(sub), QStringList{u"sub/b.txt"_s});
        QCOMPARE(sub.items[0].size(), 3);

        // With true as the second argument only folders are left, so a.txt drops out of the same
        // root.
        const FileItemListing dirs = await(fetchChildFileItems(root, true));
        QCOMPARE(paths(dirs), (QStringList{u"empty"_s, u"sub"_s}));

        const FileItemListing empty = await(fetchChildFileItems(folder(u"alias"_s, u"empty"_s)));
        // An empty folder and a failed listing both come without items; only ok() tells them
        // apart.
        QVERIFY(empty.ok());
        QVERIFY(empty.items.isEmpty());
    }

    void listsLocalRootsAndMemory()
    {
        // A local root goes to rclone as it is: "/" with the path below it.
        const FileItemListing local = await(fetchChildFileItems(folder(u"/"_s, _rclone.dataDir() + u"/sub"_s)));
        QVERIFY2(local.ok(), qPrintable(local.error));
        QCOMPARE(local.items.size(), 1);
        QCOMPARE(local.items[0].name(), u"b.txt"_s);
        QCOMPARE(local.items[0].remote(), u"/"_s);

        // The memory remote holds nothing until something is written to it, so a file is copied
        // there through the same rclone that will list it.
        QCOMPARE(_rclone
                     .call(u"operations/copyfile"_s, {{u"srcFs"_s, u"alias:"_s},
                                                      {u"srcRemote"_s, u"a.txt"_s},
                                                      {u"dstFs"_s, u"mem:"_s},
                                                      {u"dstRemote"_s, u"bucket/a.txt"_s}})
                     .status,
                 200);
        const FileItemListing mem = await(fetchChildFileItems(folder(u"mem:"_s, u"bucket"_s)));
        QCOMPARE(paths(mem), QStringList{u"bucket/a.txt"_s});
    }

    void failureIsToldFromAnEmptyFolder()
    {
        QElapsedTimer timer;
        timer.start();
        const FileItemListing missing = await(fetchChildFileItems(folder(u"alias"_s, u"missing"_s)));
        QVERIFY(!missing.ok());
        QVERIFY(missing.items.isEmpty());
        // The user reads what went wrong in the interface language; the log keeps rclone's status.
        QVERIFY2(missing.error.startsWith(u"rclone could not list missing (HTTP status "_s), qPrintable(missing.error));
        // and why, in rclone's words, which tell a missing folder from an unreachable server
        QVERIFY2(missing.error.contains(u")\n"_s) && missing.error.contains(u"directory not found"_s),
                 qPrintable(missing.error));
        QVERIFY(timer.elapsed() >= 135); // waits of 50 ms and 100 ms between the three tries (timers run 5 % coarse)
        QVERIFY(vantyx::test::programLogHas(u"responseString: "_s));
        QVERIFY(vantyx::test::programLogHas(u"fetchChildFileItems - An error occurred: Failed to load file items: "_s));
        // The failure reaches the caller in the listing's error, so the program log must hold
        // nothing above debug level for it.
        for (const LogEntry& e : ProgramLog::instance().history())
            QVERIFY(e.level == LogLevel::debug);

        // An item without a remote has nowhere to be listed from, and comes back as an error with
        // no items.
        const FileItemListing noRemote = await(fetchChildFileItems(FileItem(true, {}, {}, u"x"_s, u"x"_s, -1)));
        QVERIFY(!noRemote.ok());
        QVERIFY(noRemote.items.isEmpty());
    }

    // A remote's root has no path: the remote's name stands for it.
    void failedRootIsNamedByItsRemote()
    {
        // rclone accepts an alias to a folder that doesn't exist, so the creation succeeds and the
        // failure first shows when the root is listed.
        QCOMPARE(_rclone
                     .call(u"config/create"_s,
                           {{u"name"_s, u"gone"_s},
                            {u"type"_s, u"alias"_s},
                            {u"parameters"_s, QJsonObject{{u"remote"_s, _rclone.dataDir() + u"/none"_s}}}})
                     .status,
                 200);
        const FileItemListing root = await(fetchChildFileItems(folder(u"gone"_s, QString())));
        QVERIFY2(root.error.startsWith(u"rclone could not list gone: (HTTP status "_s), qPrintable(root.error));
        QVERIFY2(root.error.contains(u"directory not found"_s), qPrintable(root.error));
        QCOMPARE(_rclone.call(u"config/delete"_s, {{u"name"_s, u"gone"_s}}).status, 200);
    }

    void rcloneDown()
    {
        ConnectionInfo::Fields f;
        // The port is meant to have no listener, so that every try fails at the connection and not
        // with an HTTP status.
        f.remoteAddress = u"http://127.0.0.1:%1"_s.arg(RcloneFixture::freePort());
        f.os = u"linux"_s;
        vantyx::test::selectForTest(ConnectionInfo(f));
        const FileItemListing listing = await(fetchChildFileItems(folder(u"alias"_s, QString())));
        QVERIFY(!listing.ok());
        QVERIFY(listing.items.isEmpty());
        int tries = 0;
        // Each matching entry adds one, as the bool counts as 0 or 1. init has emptied the log, so
        // the sum is the number of tries made by this one listing.
        for (const LogEntry& e : ProgramLog::instance().history())
            tries += e.message.startsWith(u"fetchChildFileItems - An error occurred: "_s);
        QCOMPARE(tries, 3);
    }

    void retriesAfterARefusal()
    {
        FakeRcServer fake;
        QVERIFY(fake.listen());
        vantyx::test::selectFakeServer(fake);
        setListingRetryDelay(300ms);
        fake.setReply(u"operations/list"_s, {500, R"({"error":"busy"})", false});
        // The good reply is put in place when a request arrives. The test counts on that first
        // request still being answered with 500, which is why exactly two requests are expected
        // below.
        connect(&fake, &FakeRcServer::requestReceived, &fake, [&] {
            fake.setReply(u"operations/list"_s, {200, "{\"list\":[" + entry(u"docs/x"_s, false) + "]}", false});
        });
        QElapsedTimer timer;
        timer.start();
        const FileItemListing listing = await(fetchChildFileItems(folder(u"gdrive"_s, u"docs"_s), true));
        // Put back before the checks, because a failing check leaves the function at once and the
        // later tests would then wait 300 ms between tries.
        setListingRetryDelay(50ms);
        QVERIFY(listing.ok());
        QCOMPARE(paths(listing), QStringList{u"docs/x"_s});
        QVERIFY(timer.elapsed() >= 270); // the first wait, less the 5 % a coarse timer may fire early
        const auto requests = fake.requestsTo(u"operations/list"_s);
        QCOMPARE(requests.size(), 2);
        QCOMPARE(requests[1].body,
                 QByteArray(R"({"fs":"gdrive:","remote":"docs","opt":{"showOrigIDs":true,"dirsOnly":true}})"));
        // A retry repeats the request unchanged, options included.
        QCOMPARE(requests[0].body, requests[1].body);
    }

    // Cancelled on our side (the application quitting ends every request): no try follows, so no
    // listing waits on a timer that will never fire.
    void cancelledIsNotRetried()
    {
        FakeRcServer fake;
        QVERIFY(fake.listen());
        vantyx::test::selectFakeServer(fake);
        fake.setReply(u"operations/list"_s, {200, "{}", true});
        // Aborting from the arrival signal makes sure that the request is already under way when
        // it is cancelled.
        connect(&fake, &FakeRcServer::requestReceived, &fake, [] { RcHttpClient::instance().abortAll(); });
        const FileItemListing listing = await(fetchChildFileItems(folder(u"gdrive"_s, u"docs"_s), true));
        QVERIFY(!listing.ok());
        QCOMPARE(fake.requestsTo(u"operations/list"_s).size(), 1);
    }

    void dropboxBusinessAndBigReplies()
    {
        FakeRcServer fake;
        QVERIFY(fake.listen());
        vantyx::test::selectFakeServer(fake);
        FetchRemoteList::instance().set(
            {RemoteItem(u"db"_s, u"dropbox"_s, {.options = QJsonObject{{u"dropbox_business"_s, u"true"_s}}}),
             RemoteItem(u"dp"_s, u"dropbox"_s, {.options = QJsonObject{{u"dropbox_business"_s, u"false"_s}}})});
        QByteArray big = "{\"list\":[";
        // No comma before the first entry, and every tenth entry is a folder. An entry takes more
        // than 100 bytes, so 20000 of them make over 2 MB, well past the 1 MiB checked below.
        for (int i = 0; i < 20000; ++i)
            big += (i ? "," : "") + entry(u"team/file%1"_s.arg(i), i % 10 == 0);
        big += "]}";
        QVERIFY(big.size() > (1 << 20)); // read off the interface thread
        fake.setReply(u"operations/list"_s, {200, big, false});

        const FileItem team = folder(u"db"_s, u"team"_s);
        const FileItemListing listing = await(fetchChildFileItems(team));
        QVERIFY(listing.ok());
        QCOMPARE(listing.items.size(), 20000);
        QVERIFY(listing.items.last().parent() == team);
        QCOMPARE(listing.items.last().remote(), u"db"_s);
        // The business option turns the file system from "db:" into "db:/". It is a string, so the
        // second remote shows that the text "false" must not count as set: its file system stays
        // "dp:".
        QCOMPARE(fake.requestsTo(u"operations/list"_s).last().body, QByteArray(R"({"fs":"db:/","remote":"team"})"));

        await(fetchChildFileItems(folder(u"dp"_s, QString())));
        QCOMPARE(fake.requestsTo(u"operations/list"_s).last().body, QByteArray(R"({"fs":"dp:","remote":""})"));
        // The remote list is shared by the whole process, so these two remotes are taken out
        // again.
        FetchRemoteList::instance().set({});
    }
};

VANTYX_TEST_MAIN(TestFetchChildFileItems)
#include "tst_fetch_child_file_items.moc"
