// ctest-label: integration
#include "api_test_util.h"
#include "fake_rc_server.h"
#include "log_test_util.h"
#include "rclone_fixture.h"
#include "test_env.h"

#include "core/controller/connections/connection_controller.h"
#include "core/controller/provider/job_state_log_notifier.h"
#include "core/log/program_log.h"
#include "core/rc/api.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTest>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;
using vantyx::test::await;
using vantyx::test::FakeRcServer;
using vantyx::test::programLogHas;
using vantyx::test::RcloneFixture;

namespace {

ConnectionInfo connection(const QString& address, const QString& user, const QString& password, bool useAccount = true)
{
    ConnectionInfo::Fields f;
    f.displayName = QStringLiteral("c");
    f.remoteAddress = address;
    f.userName = user;
    f.password = password;
    f.useAccount = useAccount;
    return ConnectionInfo(f);
}

} // namespace

class TestApi : public QObject {
    Q_OBJECT

    RcloneFixture _rclone;

private Q_SLOTS:
    void initTestCase() { QVERIFY(_rclone.start()); }
    void init()
    {
        jobStateLogProvider().clear();
        ProgramLog::instance().clear();
        API::setVersionTimeout(10s);
    }

    // Runs first: nothing has been selected in this process yet.
    void nothingSelected()
    {
        QCOMPARE(API::getCredentials(), QString());
        QCOMPARE(API::serverURL(), QString());
        QCOMPARE(API::headers().value(0), std::make_pair(QByteArray("Authorization"), QByteArray("Basic ")));
        const auto r = await(API::post(QStringLiteral("core/version"), "{}"));
        QCOMPARE(r.status, 0);
        QVERIFY(!r.error.isEmpty());
        QCOMPARE(await(API::getConfigPath()), QString());
    }

    void credentials_data()
    {
        QTest::addColumn<QString>("user");
        QTest::addColumn<QString>("password");
        QTest::addColumn<bool>("useAccount");
        QTest::addColumn<QByteArray>("authorization");
        QTest::newRow("account") << "ann"
                                 << "pw" << true << QByteArray("Basic " + QByteArray("ann:pw").toBase64());
        QTest::newRow("empty password keeps the colon")
            << "ann"
            << "" << true << QByteArray("Basic " + QByteArray("ann:").toBase64());
        QTest::newRow("no account") << "ann"
                                    << "pw" << false << QByteArray("Basic ");
        QTest::newRow("utf-8") << QStringLiteral("jörg") << QStringLiteral("päss") << true
                               << QByteArray("Basic " + QStringLiteral("jörg:päss").toUtf8().toBase64());
    }
    void credentials()
    {
        QFETCH(QString, user);
        QFETCH(QString, password);
        QFETCH(bool, useAccount);
        QFETCH(QByteArray, authorization);
        vantyx::test::selectForTest(connection(QStringLiteral("http://127.0.0.1:1/"), user, password, useAccount));
        const auto headers = API::headers();
        QCOMPARE(headers.size(), 2);
        QCOMPARE(headers[0], std::make_pair(QByteArray("Authorization"), authorization));
        QCOMPARE(headers[1], std::make_pair(QByteArray("Content-Type"), QByteArray("application/json")));
        QCOMPARE(API::getCredentials().toLatin1(), authorization.mid(6));
        QCOMPARE(API::serverURL(), QStringLiteral("http://127.0.0.1:1")); // trailing "/" stripped
    }

    void postReachesTheSelectedRclone()
    {
        ConnectionInfo c = vantyx::test::connectionTo(_rclone);
        c.remoteAddress += QLatin1Char('/'); // would make "//core/version", which rclone answers with 301
        vantyx::test::selectForTest(c);
        const auto r = await(API::post(QStringLiteral("core/version"), "{}"));
        QCOMPARE(r.status, 200);
        QVERIFY(QJsonDocument::fromJson(r.body).object().value(QStringLiteral("version")).toString().startsWith(u'v'));
        QCOMPARE(ConnectionController::instance().selectedConnection()->os(), QStringLiteral("linux"));
    }

    // rc/noop sends its parameters back: a reply of several megabytes is read in many pieces, across
    // turns of the event loop, and must come out whole and in order.
    void replyOfManyPiecesArrivesWhole()
    {
        vantyx::test::selectForTest(vantyx::test::connectionTo(_rclone));
        QString text;
        text.reserve(3 << 20);
        for (int i = 0; text.size() < (3 << 20); ++i)
            text += QString::number(qint64(i) * 7919) + QLatin1Char(i % 3 ? ',' : ';');
        const QByteArray body =
            QJsonDocument(QJsonObject{{QStringLiteral("data"), text}}).toJson(QJsonDocument::Compact);
        const auto r = await(API::post(QStringLiteral("rc/noop"), body));
        QCOMPARE(r.status, 200);
        QVERIFY(r.body.size() > 3 << 20);
        QVERIFY(QJsonDocument::fromJson(r.body).object().value(QStringLiteral("data")).toString() == text);
    }

    void getVersionOfTheRealRclone()
    {
        ConnectionInfo c = vantyx::test::connectionTo(_rclone);
        QVERIFY(await(API::getVersion(c, true)));
        QCOMPARE(c.os(), QStringLiteral("linux"));
        QVERIFY(c.rcloneVersion.startsWith(QStringLiteral("v1.")));
        const auto lines = jobStateLogProvider().value();
        QCOMPARE(lines.size(), 1);
        QCOMPARE(lines[0].eventType, QStringLiteral("INFO"));
        QCOMPARE(lines[0].jobType, QStringLiteral("getVersion"));
        QCOMPARE(lines[0].operationStatus, OperationStatus::success);
        QVERIFY(lines[0].details.contains(c.rcloneVersion));
    }

    void getVersionUsesTheEditTexts()
    {
        // The record being edited is tested with what its fields show, not what it was stored with.
        ConnectionInfo c = connection(QStringLiteral("http://127.0.0.1:1"), QStringLiteral("x"), QStringLiteral("y"));
        c.remoteAddressText = _rclone.address();
        c.userNameText = _rclone.user();
        c.passwordText = _rclone.password();
        QVERIFY(await(API::getVersion(c)));
        QCOMPARE(c.remoteAddress, QStringLiteral("http://127.0.0.1:1"));
    }

    void wrongPasswordFails()
    {
        ConnectionInfo c = connection(_rclone.address(), _rclone.user(), QStringLiteral("wrong"));
        QVERIFY(!await(API::getVersion(c, true)));
        QVERIFY(c.os().isEmpty());
        QCOMPARE(jobStateLogProvider().value().first().operationStatus, OperationStatus::failed);
        QCOMPARE(jobStateLogProvider().value().first().details, QStringLiteral("Status Code: 401"));
        QVERIFY(programLogHas(QStringLiteral("Failed to getVersion. Status Code: 401")));
        QVERIFY(!programLogHas(_rclone.password()));
    }

    void serverThatNeverAnswersTimesOut()
    {
        FakeRcServer fake;
        QVERIFY(fake.listen());
        fake.setReply(QStringLiteral("core/version"), {200, "{}", true});
        API::setVersionTimeout(300ms);
        ConnectionInfo c = connection(fake.address(), QStringLiteral("u"), QStringLiteral("p"));
        QVERIFY(!await(API::getVersion(c, true), 5s));
        const auto line = jobStateLogProvider().value().first();
        QCOMPARE(line.jobType, QStringLiteral("getVersion timed out"));
        QCOMPARE(line.operationStatus, OperationStatus::exception);
        QVERIFY(programLogHas(QStringLiteral("getVersion - Error: Request timed out")));
        QCOMPARE(fake.requests().first().header("Authorization"), QByteArray("Basic " + QByteArray("u:p").toBase64()));
    }

    // No awaited request is left without a bound, and each bound leaves rclone the time it may need:
    // a status query answers at once, a big listing or a dry run takes minutes before the reply starts.
    void everyRequestHasABoundThatFitsIt_data()
    {
        QTest::addColumn<QString>("endpoint");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<int>("atLeastS");
        QTest::addColumn<int>("atMostS");
        QTest::newRow("job status poll") << u"job/status"_s << QByteArray(R"({"jobid":3})") << 5 << 60;
        QTest::newRow("stats poll, as an address path")
            << u"/core/stats"_s << QByteArray(R"({"group":"job/3"})") << 5 << 60;
        QTest::newRow("job started in the background")
            << u"sync/copy"_s << QByteArray(R"({"srcFs":"a:","dstFs":"b:","_async":true})") << 10 << 300;
        QTest::newRow("listing of a big remote")
            << u"operations/list"_s << QByteArray(R"({"fs":"big:"})") << 300 << 3600;
        QTest::newRow("dry run of a large sync")
            << u"core/command"_s << QByteArray(R"({"command":"sync","_async":false})") << 1800 << 4 * 3600;
        QTest::newRow("new remote waiting for its authorisation")
            << u"config/create"_s << QByteArray(R"({"name":"d","type":"drive"})") << 300 << 3600;
        QTest::newRow("mount") << u"mount/mount"_s << QByteArray("{}") << 60 << 600;
        QTest::newRow("purge while waiting") << u"operations/purge"_s << QByteArray(R"({"fs":"a:"})") << 300 << 3600;
    }
    void everyRequestHasABoundThatFitsIt()
    {
        QFETCH(QString, endpoint);
        QFETCH(QByteArray, body);
        QFETCH(int, atLeastS);
        QFETCH(int, atMostS);
        const auto bound = API::requestBound(endpoint, body);
        QVERIFY2(bound >= std::chrono::seconds(atLeastS) && bound <= std::chrono::seconds(atMostS),
                 qPrintable(QString::number(bound.count())));
    }

    void nothingListeningFailsAtOnce()
    {
        ConnectionInfo c = connection(QStringLiteral("http://127.0.0.1:%1").arg(RcloneFixture::freePort()),
                                      QStringLiteral("u"), QStringLiteral("p"));
        QVERIFY(!await(API::getVersion(c, true), 5s));
        const auto line = jobStateLogProvider().value().first();
        QCOMPARE(line.jobType, QStringLiteral("getVersion"));
        QCOMPARE(line.operationStatus, OperationStatus::exception);
        QVERIFY(programLogHas(QStringLiteral("testConnection - Error: ")));
    }

    void oddVersionReplies_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<QString>("os");
        QTest::newRow("darwin is macos") << QByteArray(R"({"os":"darwin","version":"v1.66.0"})") << true << "macos";
        QTest::newRow("missing fields") << QByteArray("{}") << true << "";
        QTest::newRow("not json") << QByteArray("<html>") << false << "";
        QTest::newRow("wrong type") << QByteArray(R"({"os":7})") << false << "";
    }
    void oddVersionReplies()
    {
        QFETCH(QByteArray, body);
        QFETCH(bool, ok);
        QFETCH(QString, os);
        FakeRcServer fake;
        QVERIFY(fake.listen());
        fake.setReply(QStringLiteral("core/version"), {200, body, false});
        ConnectionInfo c = connection(fake.address(), {}, {}, false);
        QCOMPARE(await(API::getVersion(c, true)), ok);
        QCOMPARE(c.os(), os);
        QCOMPARE(jobStateLogProvider().value().first().operationStatus,
                 ok ? OperationStatus::success : OperationStatus::exception);
        QCOMPARE(fake.requests().first().header("Authorization"), QByteArray("Basic "));
        QCOMPARE(fake.requests().first().body, QByteArray("{}"));
    }

    void configPathOfRclone160()
    {
        // 1.60.1 has no config/paths; the daemon's own `config file` names the file it was given.
        vantyx::test::connectApiTo(_rclone);
        QCOMPARE(await(API::getConfigPath()), _rclone.configPath());
    }

    void configPathReplies_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("path");
        QTest::newRow("config/paths") << 200 << QByteArray(R"({"config":"/x/rclone.conf","cache":"/c"})")
                                      << "/x/rclone.conf";
        QTest::newRow("refused") << 500 << QByteArray("{}") << "";
        QTest::newRow("no config field") << 200 << QByteArray("{}") << "";
    }
    void configPathReplies()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(QString, path);
        FakeRcServer fake;
        QVERIFY(fake.listen());
        fake.setReply(QStringLiteral("config/paths"), {status, body, false});
        vantyx::test::selectForTest(connection(fake.address(), {}, {}, false));
        QCOMPARE(await(API::getConfigPath()), path);
    }

    void callUnderWayKeepsItsConnection()
    {
        FakeRcServer first, second;
        QVERIFY(first.listen() && second.listen());
        first.setReply(QStringLiteral("job/list"), {200, "{}", true});
        second.setReply(QStringLiteral("job/list"), {200, R"({"jobids":[]})", false});
        vantyx::test::selectForTest(connection(first.address(), {}, {}, false));
        auto pending = API::post(QStringLiteral("job/list"), "{}", 2s);
        vantyx::test::selectForTest(connection(second.address(), {}, {}, false));
        const QString jobList = QStringLiteral("job/list");
        QTRY_COMPARE(first.requestsTo(jobList).size(), 1);
        const auto r = await(API::post(jobList, "{}"));
        QCOMPARE(r.status, 200);
        QCOMPARE(second.requestsTo(jobList).size(), 1);
        QCOMPARE(await(std::move(pending)).timedOut, true);
        QCOMPARE(first.requestsTo(jobList).size(), 1);
    }
};

VANTYX_TEST_MAIN(TestApi)
#include "tst_api.moc"
