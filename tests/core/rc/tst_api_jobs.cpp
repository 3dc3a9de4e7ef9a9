// ctest-label: integration
#include "api_test_util.h"
#include "fake_rc_server.h"
#include "job_test_util.h"
#include "rclone_fixture.h"
#include "test_env.h"
#include "work_folder.h"

#include "core/model/job_group_type.h"
#include "core/model/job_status.h"
#include "core/model/sync_options.h"
#include "core/rc/api.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <functional>

using namespace Qt::StringLiterals;
using namespace vantyx::test;

namespace {
void writeFile(const QString& path, const QByteArray& data = "data")
{
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(data);
}

bool exists(const QString& path)
{
    return QFileInfo::exists(path);
}

// The path below the local root "/", as the program's locations carry it.
QString rel(const QString& absolute)
{
    return absolute.mid(1);
}

struct JobCase {
    const char* name;
    std::function<QCoro::Task<int>()> run;
    QString jobType;
    QString refusalLine;
    QByteArray body; // as sent, keys in their fixed order
};

SyncOptions someOptions()
{
    SyncOptions o;
    o.Transfers = 2;
    o.Checkers = 3;
    o.MultiThreadStreams = 1;
    o.Retries = 1;
    o.CheckSum = true;
    o.MaxDepth = QStringLiteral("3");
    o.MaxAge = QStringLiteral("1d");
    o.MaxSize = QStringLiteral("100");
    o.ExcludeRule = {QStringLiteral("*.tmp")};
    o.createEmptySrcDirs = true;
    o.resync = true;
    return o;
}

// Every rc job operation, with what it sends to the fake server.
const QList<JobCase>& jobCases()
{
    static const QList<JobCase> cases{
        {"copyFileJob",
         [] { return API::copyFileJob(u"gdrive"_s, u"/a/b.txt"_s, u"/"_s, u"/tmp/b.txt"_s, JobGroupType::download); },
         u"Download"_s, u"Failed to copy file. Status Code: 500"_s,
         R"({"srcFs":"gdrive:","srcRemote":"a/b.txt","dstFs":"/","dstRemote":"tmp/b.txt","_async":true})"},
        {"moveFileJob", [] { return API::moveFileJob(u"gdrive:"_s, u"x"_s, u"other"_s, u"y/x"_s, JobGroupType::move); },
         u"Move"_s, u"Failed to move file. Status Code: 500"_s,
         R"({"srcFs":"gdrive:","srcRemote":"x","dstFs":"other:","dstRemote":"y/x","_async":true})"},
        {"syncCopyJob", [] { return API::syncCopyJob(u"gdrive:a"_s, u"/b"_s, JobGroupType::copy); }, u"Copy"_s,
         u"Failed to sync/copy. Status Code: 500"_s,
         R"({"srcFs":"gdrive:a","dstFs":"/b","createEmptySrcDirs":true,"_async":true})"},
        {"syncMoveJob", [] { return API::syncMoveJob(u"gdrive:a"_s, u"/b"_s, JobGroupType::upload); }, u"Upload"_s,
         u"Failed to sync/move. Status Code: 500"_s,
         R"({"srcFs":"gdrive:a","dstFs":"/b","createEmptySrcDirs":true,"deleteEmptySrcDirs":true,"_async":true})"},
        {"syncSyncJob", [] { return API::syncSyncJob(u"/a"_s, u"gdrive:b"_s, someOptions()); }, u"Sync"_s,
         u"Failed to sync/sync. Status Code: 500"_s,
         R"({"srcFs":"/a","dstFs":"gdrive:b","createEmptySrcDirs":true,"_async":true,)"
         R"("_config":{"Transfers":2,"Checkers":3,"MultiThreadStreams":1,"Retries":1,"CheckSum":true,"MaxDepth":3},)"
         R"("_filter":{"MaxAge":"1d","MaxSize":"100M","ExcludeRule":["*.tmp"]}})"},
        {"syncSyncJob without limits", [] { return API::syncSyncJob(u"/a"_s, u"gdrive:b"_s, SyncOptions()); },
         u"Sync"_s, u"Failed to sync/sync. Status Code: 500"_s,
         R"({"srcFs":"/a","dstFs":"gdrive:b","createEmptySrcDirs":false,"_async":true,)"
         R"("_config":{"Transfers":4,"Checkers":8,"MultiThreadStreams":4,"Retries":3,"CheckSum":false},)"
         R"("_filter":{"ExcludeRule":[]}})"},
        {"syncBisyncJob", [] { return API::syncBisyncJob(u"/a"_s, u"gdrive:b"_s, someOptions()); }, u"Sync"_s,
         u"Failed to sync/bisync. Status Code: 500"_s,
         R"({"path1":"/a","path2":"gdrive:b","resync":true,"createEmptySrcDirs":true,"force":false,)"
         R"("checkSync":"true","_async":true,)"
         R"("_config":{"Transfers":2,"Checkers":3,"MultiThreadStreams":1,"Retries":1,"CheckSum":true,"MaxDepth":3},)"
         R"("_filter":{"MaxAge":"1d","MaxSize":"100M","ExcludeRule":["*.tmp"]}})"},
        {"deleteFileJob", [] { return API::deleteFileJob(u"gdrive:"_s, u"a/b.txt"_s); }, u"Delete"_s,
         u"Failed to delete file. Status Code: 500"_s, R"({"fs":"gdrive:","remote":"a/b.txt","_async":true})"},
        {"deleteDirectoryJob", [] { return API::deleteDirectoryJob(u"gdrive:"_s, u"a"_s); }, u"Delete"_s,
         u"Failed to delete directory. Status Code: 500"_s, R"({"fs":"gdrive:","remote":"a","_async":true})"},
        {"deleteEmptyDirectoryJob", [] { return API::deleteEmptyDirectoryJob(u"gdrive:"_s, u"a"_s); }, u"Delete"_s,
         u"Failed to delete directory. Status Code: 500"_s, R"({"fs":"gdrive:","remote":"a","_async":false})"},
        {"createDirectoryJob",
         [] { return API::createDirectoryJob(u"gdrive:"_s, u"n"_s, JobGroupType::newFolder, true); }, u"New Folder"_s,
         u"Failed to create directory. Status Code: 500"_s, R"({"fs":"gdrive:","remote":"n","_async":true})"},
    };
    return cases;
}

} // namespace

class TestApiJobs : public QObject {
    Q_OBJECT
    RcloneFixture _rclone;
    WorkFolder _work; // a fresh folder per test

    // The one line the operation wrote: "INFO", its job type, success, the reply again as JSON (rclone
    // 1.75 answers an executeId beside the job id).
    void expectStarted(int id, const QString& jobType)
    {
        QVERIFY2(id > 0, qPrintable(errorLines().join(QLatin1Char('\n'))));
        QCOMPARE(stateLog().size(), 1);
        const JobStateLogItem line = stateLog().first();
        QCOMPARE(line.eventType, QStringLiteral("INFO"));
        QCOMPARE(line.jobType, jobType);
        QCOMPARE(line.operationStatus, OperationStatus::success);
        const QJsonObject reply = QJsonDocument::fromJson(line.details.toUtf8()).object();
        QCOMPARE(reply.value(u"jobid"_s), QJsonValue(id));
        QCOMPARE(QJsonDocument(reply).toJson(QJsonDocument::Compact), line.details.toUtf8());
        const JobStatus status = waitForJob(id);
        QCOMPARE(status.finished, std::optional(true));
        QVERIFY2(status.success == std::optional(true), qPrintable(status.error.value_or(QString())));
        resetLogs();
    }

private Q_SLOTS:
    void initTestCase() { QVERIFY(startOwnRclone(_rclone)); }

    void init()
    {
        QVERIFY(_work.renew(_rclone.dataDir(), QStringLiteral("t")));
        connectApiTo(_rclone);
        resetLogs();
    }

    void copyAndMoveFiles()
    {
        writeFile(_work.at(QStringLiteral("src/a.txt")), "alpha");
        expectStarted(
            await(API::copyFileJob(QStringLiteral("/"), rel(_work.at(QStringLiteral("src/a.txt"))), QStringLiteral("/"),
                                   _work.at(QStringLiteral("dst/a.txt")), JobGroupType::copy)),
            QStringLiteral("Copy"));
        QVERIFY(exists(_work.at(QStringLiteral("dst/a.txt"))));
        QVERIFY(exists(_work.at(QStringLiteral("src/a.txt"))));

        expectStarted(
            await(API::moveFileJob(QStringLiteral("/"), _work.at(QStringLiteral("src/a.txt")), QStringLiteral("/"),
                                   _work.at(QStringLiteral("moved/b.txt")), JobGroupType::move)),
            QStringLiteral("Move"));
        QVERIFY(exists(_work.at(QStringLiteral("moved/b.txt"))));
        QVERIFY(!exists(_work.at(QStringLiteral("src/a.txt"))));
    }

    void copyAndMoveFolders()
    {
        writeFile(_work.at(QStringLiteral("src/a.txt")));
        writeFile(_work.at(QStringLiteral("src/sub/b.txt")));
        QDir().mkpath(_work.at(QStringLiteral("src/empty")));

        expectStarted(await(API::syncCopyJob(_work.at(QStringLiteral("src")), _work.at(QStringLiteral("copy")),
                                             JobGroupType::copy)),
                      QStringLiteral("Copy"));
        QVERIFY(exists(_work.at(QStringLiteral("copy/sub/b.txt"))));
        QVERIFY(exists(_work.at(QStringLiteral("copy/empty"))));
        QVERIFY(exists(_work.at(QStringLiteral("src/a.txt"))));

        expectStarted(await(API::syncMoveJob(_work.at(QStringLiteral("src")), _work.at(QStringLiteral("moved")),
                                             JobGroupType::move)),
                      QStringLiteral("Move"));
        QVERIFY(exists(_work.at(QStringLiteral("moved/a.txt"))));
        QVERIFY(exists(_work.at(QStringLiteral("moved/sub/b.txt"))));
        QVERIFY(exists(_work.at(QStringLiteral("moved/empty"))));
        QVERIFY(!exists(_work.at(QStringLiteral("src/a.txt"))));
        QVERIFY(!exists(_work.at(QStringLiteral("src/sub")))); // emptied source folders go too
    }

    void oneWaySyncHonoursItsOptions()
    {
        writeFile(_work.at(QStringLiteral("src/a.txt")));
        writeFile(_work.at(QStringLiteral("src/skip.log")));
        writeFile(_work.at(QStringLiteral("src/big.bin")), QByteArray(2 * 1024 * 1024, 'b'));
        writeFile(_work.at(QStringLiteral("src/one/two/deep.txt")));
        writeFile(_work.at(QStringLiteral("dst/stale.txt")));
        SyncOptions o;
        o.ExcludeRule = {QStringLiteral("*.log")};
        o.MaxDepth = QStringLiteral("2"); // rclone refuses it as text: it goes as a number
        o.MaxSize = QStringLiteral("1");
        o.MaxAge = QStringLiteral("1d");

        expectStarted(await(API::syncSyncJob(_work.at(QStringLiteral("src")), _work.at(QStringLiteral("dst")), o)),
                      QStringLiteral("Sync"));
        QVERIFY(exists(_work.at(QStringLiteral("dst/a.txt"))));
        QVERIFY(!exists(_work.at(QStringLiteral("dst/skip.log"))));
        QVERIFY(!exists(_work.at(QStringLiteral("dst/big.bin"))));
        QVERIFY(!exists(_work.at(QStringLiteral("dst/one/two/deep.txt"))));
        QVERIFY(!exists(_work.at(QStringLiteral("dst/stale.txt"))));
    }

    void bidirectionalSync()
    {
        writeFile(_work.at(QStringLiteral("one/a.txt")));
        writeFile(_work.at(QStringLiteral("two/b.txt")));
        SyncOptions o;
        o.resync = true;
        o.createEmptySrcDirs = true;
        expectStarted(await(API::syncBisyncJob(_work.at(QStringLiteral("one")), _work.at(QStringLiteral("two")), o)),
                      QStringLiteral("Sync"));
        QVERIFY(exists(_work.at(QStringLiteral("one/b.txt"))));
        QVERIFY(exists(_work.at(QStringLiteral("two/a.txt"))));

        // A later run without resync carries a new file across.
        writeFile(_work.at(QStringLiteral("two/c.txt")));
        o.resync = false;
        expectStarted(await(API::syncBisyncJob(_work.at(QStringLiteral("one")), _work.at(QStringLiteral("two")), o)),
                      QStringLiteral("Sync"));
        QVERIFY(exists(_work.at(QStringLiteral("one/c.txt"))));
    }

    void deleteFilesAndFolders()
    {
        writeFile(_work.at(QStringLiteral("f.txt")));
        writeFile(_work.at(QStringLiteral("tree/x/y.txt")));
        expectStarted(await(API::deleteFileJob(QStringLiteral("/"), rel(_work.at(QStringLiteral("f.txt"))))),
                      QStringLiteral("Delete"));
        QVERIFY(!exists(_work.at(QStringLiteral("f.txt"))));
        expectStarted(await(API::deleteDirectoryJob(QStringLiteral("/"), rel(_work.at(QStringLiteral("tree"))))),
                      QStringLiteral("Delete"));
        QVERIFY(!exists(_work.at(QStringLiteral("tree"))));
    }

    void createAndRemoveEmptyFolders()
    {
        // Without async rclone answers when done, with no job id.
        QCOMPARE(await(API::createDirectoryJob(QStringLiteral("/"), rel(_work.at(QStringLiteral("made"))),
                                               JobGroupType::rename)),
                 0);
        QVERIFY(exists(_work.at(QStringLiteral("made"))));
        QCOMPARE(stateLog().first().jobType, QStringLiteral("Rename"));
        QCOMPARE(stateLog().first().details, QStringLiteral("{}"));
        QVERIFY(!debugLines().filter(QRegularExpression(QStringLiteral("^responseString: \\{\\s*\\}\\s*$"))).isEmpty());
        resetLogs();

        expectStarted(await(API::createDirectoryJob(QStringLiteral("/"), rel(_work.at(QStringLiteral("async"))),
                                                    JobGroupType::newFolder, true)),
                      QStringLiteral("New Folder"));
        QVERIFY(exists(_work.at(QStringLiteral("async"))));

        QCOMPARE(await(API::deleteEmptyDirectoryJob(QStringLiteral("/"), rel(_work.at(QStringLiteral("made"))))), 0);
        QVERIFY(!exists(_work.at(QStringLiteral("made"))));
        QCOMPARE(stateLog().first().eventType, QStringLiteral("INFO"));
        QCOMPARE(stateLog().first().details, QStringLiteral("{}"));
        resetLogs();

        // rclone refuses to remove a folder that is not empty.
        writeFile(_work.at(QStringLiteral("full/x.txt")));
        QCOMPARE(await(API::deleteEmptyDirectoryJob(QStringLiteral("/"), rel(_work.at(QStringLiteral("full"))))), -1);
        QVERIFY(exists(_work.at(QStringLiteral("full/x.txt"))));
        QCOMPARE(stateLog().size(), 1);
        QCOMPARE(stateLog().first().eventType, QStringLiteral("ERROR"));
        QCOMPARE(stateLog().first().jobType, QStringLiteral("Delete"));
        QCOMPARE(stateLog().first().operationStatus, OperationStatus::failed);
        QCOMPARE(stateLog().first().details, QStringLiteral("Status Code: 500"));
        QCOMPARE(errorLines(), QStringList{QStringLiteral("Failed to delete directory. Status Code: 500")});
    }

    void syncThroughCoreCommand()
    {
        writeFile(_work.at(QStringLiteral("src/a.txt")));
        QDir().mkpath(_work.at(QStringLiteral("dst")));

        // A dry run reports what it would do and changes nothing.
        const QString dry =
            await(API::runSyncJobWithCoreCommand(_work.at(QStringLiteral("src")), _work.at(QStringLiteral("dst")),
                                                 SyncOptions(), _rclone.configPath(), false, true));
        QVERIFY2(dry.contains(QStringLiteral("--dry-run is set")), qPrintable(dry));
        QVERIFY(!exists(_work.at(QStringLiteral("dst/a.txt"))));
        QCOMPARE(stateLog().size(), 1);
        QCOMPARE(stateLog().first().jobType, QStringLiteral("Sync"));
        QCOMPARE(stateLog().first().operationStatus, OperationStatus::success);
        QCOMPARE(stateLog().first().details, dry);
        resetLogs();

        // A bisync with empty folders asked for: rclone 1.60's bisync would stop at the flag.
        SyncOptions o;
        o.resync = true;
        o.createEmptySrcDirs = true;
        writeFile(_work.at(QStringLiteral("dst/b.txt")));
        const QString out = await(API::runSyncJobWithCoreCommand(
            _work.at(QStringLiteral("src")), _work.at(QStringLiteral("dst")), o, _rclone.configPath(), true, false));
        QVERIFY2(stateLog().first().operationStatus == OperationStatus::success, qPrintable(out));
        QVERIFY(exists(_work.at(QStringLiteral("dst/a.txt"))));
        QVERIFY(exists(_work.at(QStringLiteral("src/b.txt"))));
        resetLogs();

        // rclone answers 200 for a command that failed; the failure still shows.
        const QString failed =
            await(API::runSyncJobWithCoreCommand(_work.at(QStringLiteral("missing")), _work.at(QStringLiteral("dst")),
                                                 SyncOptions(), _rclone.configPath(), false, false));
        QVERIFY2(failed.contains(QStringLiteral("\"level\":\"error\"")), qPrintable(failed));
        QVERIFY(failed.contains(QStringLiteral("directory not found")));
        QCOMPARE(stateLog().size(), 1);
        QCOMPARE(stateLog().first().eventType, QStringLiteral("ERROR"));
        QCOMPARE(stateLog().first().operationStatus, OperationStatus::failed);
        QVERIFY(stateLog().first().details.contains(QStringLiteral("directory not found")));
        QCOMPARE(errorLines(), QStringList{QStringLiteral("runSyncJobWithCoreCommand - Error: exit status 3")});
    }

    void commandArguments_data()
    {
        QTest::addColumn<bool>("bisync");
        QTest::addColumn<bool>("dryRun");
        QTest::addColumn<QString>("version");
        QTest::addColumn<QStringList>("tail"); // after the six fixed flags, before the locations
        QTest::newRow("bisync dry run, rclone 1.60")
            << true << true << u"v1.60.1"_s
            << QStringList{u"--config=/c.conf"_s, u"--dry-run"_s,       u"--resync"_s,     u"--checksum"_s,
                           u"--force"_s,          u"--max-delete=50"_s, u"--max-age=1d"_s, u"--max-depth=3"_s,
                           u"--max-size=100M"_s,  u"--exclude=*.tmp"_s, u"--exclude=a b"_s};
        QTest::newRow("bisync, rclone 1.64")
            << true << false << u"v1.64.0"_s
            << QStringList{u"--config=/c.conf"_s, u"--resync"_s,        u"--checksum"_s,
                           u"--force"_s,          u"--max-delete=50"_s, u"--create-empty-src-dirs"_s,
                           u"--max-age=1d"_s,     u"--max-depth=3"_s,   u"--max-size=100M"_s,
                           u"--exclude=*.tmp"_s,  u"--exclude=a b"_s};
        QTest::newRow("bisync, version unknown")
            << true << false << u""_s
            << QStringList{u"--config=/c.conf"_s, u"--resync"_s,     u"--checksum"_s,    u"--force"_s,
                           u"--max-delete=50"_s,  u"--max-age=1d"_s, u"--max-depth=3"_s, u"--max-size=100M"_s,
                           u"--exclude=*.tmp"_s,  u"--exclude=a b"_s};
        QTest::newRow("one-way never resyncs or forces")
            << false << true << u"v1.60.1"_s
            << QStringList{u"--config=/c.conf"_s,        u"--dry-run"_s,       u"--checksum"_s,
                           u"--create-empty-src-dirs"_s, u"--max-age=1d"_s,    u"--max-depth=3"_s,
                           u"--max-size=100M"_s,         u"--exclude=*.tmp"_s, u"--exclude=a b"_s};
    }
    void commandArguments()
    {
        QFETCH(bool, bisync);
        QFETCH(bool, dryRun);
        QFETCH(QString, version);
        QFETCH(QStringList, tail);
        SyncOptions o = someOptions();
        o.force = true;
        o.ExcludeRule << QStringLiteral("a b");
        const QStringList args = API::coreCommandArguments(QStringLiteral("/s"), QStringLiteral("r:d"), o,
                                                           QStringLiteral("/c.conf"), bisync, dryRun, version);
        QCOMPARE(args.mid(0, 6), (QStringList{u"--transfers=2"_s, u"--multi-thread-streams=1"_s, u"--checkers=3"_s,
                                              u"--retries=1"_s, u"--use-json-log=true"_s, u"--log-level=NOTICE"_s}));
        // The locations close the list after "--", so a folder named like a flag stays a location.
        QCOMPARE(args.mid(6), (tail + QStringList{u"--"_s, u"/s"_s, u"r:d"_s}));
        const QStringList bare =
            API::coreCommandArguments(u"-s"_s, u"r:d"_s, SyncOptions(), QString(), bisync, false, version);
        // A bisync always names its deletion limit, rclone's own default unless the job sets another.
        const QStringList limit = bisync ? QStringList{u"--max-delete=50"_s} : QStringList();
        QCOMPARE(bare.mid(6), (limit + QStringList{u"--"_s, u"-s"_s, u"r:d"_s}));
    }

    void refusedJobs_data()
    {
        QTest::addColumn<int>("index");
        for (int i = 0; i < jobCases().size(); ++i)
            QTest::newRow(jobCases()[i].name) << i;
    }
    void refusedJobs()
    {
        QFETCH(int, index);
        const JobCase& c = jobCases()[index];
        FakeRcServer fake;
        fake.setDefaultReply({500, R"({"error":"no"})"});
        selectFake(fake);
        resetLogs();
        QCOMPARE(await(c.run()), -1);
        QCOMPARE(fake.requests().size(), 1);
        QCOMPARE(fake.requests().first().body, c.body);
        QCOMPARE(stateLog().size(), 1);
        QCOMPARE(stateLog().first().eventType, QStringLiteral("ERROR"));
        QCOMPARE(stateLog().first().jobType, c.jobType);
        QCOMPARE(stateLog().first().operationStatus, OperationStatus::failed);
        QCOMPARE(stateLog().first().details, QStringLiteral("Status Code: 500"));
        QCOMPARE(errorLines(), QStringList{c.refusalLine});
    }

    void oddReplies_data()
    {
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<int>("result");
        QTest::addColumn<QString>("details");
        QTest::newRow("no jobid") << QByteArray("{}") << 0 << QStringLiteral("{}");
        QTest::newRow("jobid") << QByteArray(R"({"jobid": 41})") << 41 << QStringLiteral(R"({"jobid":41})");
        QTest::newRow("jobid beside an executeId (rclone 1.75)")
            << QByteArray(R"({"executeId":"a1-b2","jobid":42})") << 42
            << QStringLiteral(R"({"executeId":"a1-b2","jobid":42})");
        QTest::newRow("not json") << QByteArray("<html>") << -1 << QString();
        QTest::newRow("an array") << QByteArray("[1]") << -1 << QString();
        QTest::newRow("jobid a text") << QByteArray(R"({"jobid":"7"})") << -1 << QString();
        QTest::newRow("jobid a fraction") << QByteArray(R"({"jobid":7.5})") << -1 << QString();
    }
    void oddReplies()
    {
        QFETCH(QByteArray, reply);
        QFETCH(int, result);
        QFETCH(QString, details);
        FakeRcServer fake;
        fake.setDefaultReply({200, reply});
        selectFake(fake);
        for (const JobCase& c : jobCases()) {
            resetLogs();
            QCOMPARE(await(c.run()), result);
            QCOMPARE(stateLog().size(), 1);
            QCOMPARE(stateLog().first().jobType, c.jobType);
            if (result >= 0) {
                QCOMPARE(stateLog().first().operationStatus, OperationStatus::success);
                QCOMPARE(stateLog().first().details, details);
            } else {
                QCOMPARE(stateLog().first().operationStatus, OperationStatus::exception);
                QVERIFY(!stateLog().first().details.isEmpty());
                QVERIFY2(errorLines().last().startsWith(QString::fromLatin1(c.name).section(QLatin1Char(' '), 0, 0) +
                                                        QStringLiteral(" - Error: ")),
                         qPrintable(errorLines().last()));
            }
        }
    }

    void driveRootOfAWindowsConnection()
    {
        FakeRcServer fake;
        fake.setDefaultReply({200, R"({"jobid":1})"});
        selectFake(fake, QStringLiteral("windows"));
        QCOMPARE(await(API::copyFileJob(QStringLiteral("gdrive"), QStringLiteral("/a/b.txt"), QStringLiteral("C:/"),
                                        QStringLiteral("C:/tmp/b.txt"), JobGroupType::download)),
                 1);
        QCOMPARE(fake.requestsTo(QStringLiteral("operations/copyfile")).last().body,
                 QByteArray(R"({"srcFs":"gdrive:","srcRemote":"a/b.txt","dstFs":"C:/","dstRemote":"tmp/b.txt",)"
                            R"("_async":true})"));
    }

    void unusableOptionsSendNothing()
    {
        FakeRcServer fake;
        selectFake(fake);
        resetLogs();
        SyncOptions o;
        o.MaxDepth = QStringLiteral("deep");
        QCOMPARE(await(API::syncSyncJob(QStringLiteral("/a"), QStringLiteral("/b"), o)), -1);
        QCOMPARE(await(API::syncBisyncJob(QStringLiteral("/a"), QStringLiteral("/b"), o)), -1);
        QVERIFY(fake.requests().isEmpty());
        QCOMPARE(stateLog().size(), 2);
        QCOMPARE(stateLog().first().operationStatus, OperationStatus::exception);
        QVERIFY(errorLines().first().startsWith(QStringLiteral("syncSyncJob - Error: MaxDepth")));
    }

    void commandRefusedOrUnreachable()
    {
        FakeRcServer fake;
        fake.setDefaultReply({500, "{}"});
        selectFake(fake);
        resetLogs();
        QCOMPARE(await(API::runSyncJobWithCoreCommand(u"/a"_s, u"/b"_s, SyncOptions(), QString(), true, true)),
                 QString());
        QCOMPARE(fake.requests().first().endpoint, QStringLiteral("core/command"));
        QCOMPARE(fake.requests().first().body.left(40), QByteArray("{\"command\":\"bisync\",\"arg\":[\"--transfers="));
        QVERIFY(fake.requests().first().body.endsWith(R"("--","/a","/b"],"_async":false,"returnType":"STREAM"})"));
        QCOMPARE(errorLines(), QStringList{QStringLiteral("Failed to dry run. Status Code: 500")});
        QCOMPARE(stateLog().first().details, QStringLiteral("Status Code: 500"));

        selectUnreachable();
        resetLogs();
        QCOMPARE(await(API::runSyncJobWithCoreCommand(u"/a"_s, u"/b"_s, SyncOptions(), QString(), false, true)),
                 QString());
        QCOMPARE(stateLog().first().operationStatus, OperationStatus::exception);
        QVERIFY(errorLines().first().startsWith(QStringLiteral("runSyncJobWithCoreCommand - Error: ")));
        QCOMPARE(await(API::deleteFileJob(QStringLiteral("/"), QStringLiteral("x"))), -1);
        QCOMPARE(stateLog().first().operationStatus, OperationStatus::exception);
        QVERIFY(errorLines().last().startsWith(QStringLiteral("deleteFileJob - Error: ")));
    }
};

VANTYX_TEST_MAIN(TestApiJobs)
#include "tst_api_jobs.moc"
