#include "core/controller/program/telemetry.h"
#include "core/controller/program/update_checker.h"
#include "core/controller/remotes/fetch_remote_list.h"
#include "core/settings/settings_registry.h"
#include "fake_rc_server.h"
#include "test_env.h"

#include <QCryptographicHash>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPointer>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using vantyx::test::await;
using vantyx::test::FakeRcServer;

namespace {
// Hands out its replies to the test as well.
class RecordingNetwork : public QNetworkAccessManager {
public:
    QPointer<QNetworkReply> last;

protected:
    QNetworkReply* createRequest(Operation op, const QNetworkRequest& request, QIODevice* data) override
    {
        last = QNetworkAccessManager::createRequest(op, request, data);
        return last;
    }
};

QString md5(const QString& text)
{
    return QString::fromLatin1(QCryptographicHash::hash(text.toUtf8(), QCryptographicHash::Md5).toHex());
}

QStringList keysInOrder(const QByteArray& json)
{
    // QJsonObject sorts its keys, so the order is read off the text itself.
    QStringList keys;
    const QString text = QString::fromUtf8(json);
    for (const QString& key : {QStringLiteral("event"), QStringLiteral("version"), QStringLiteral("os"),
                               QStringLiteral("remotes"), QStringLiteral("security_request_hash")})
        keys.append(QString::number(text.indexOf(QLatin1Char('"') + key + QStringLiteral("\":"))) + QLatin1Char(' ') +
                    key);
    std::sort(keys.begin(), keys.end(), [](const QString& a, const QString& b) {
        return a.section(QLatin1Char(' '), 0, 0).toInt() < b.section(QLatin1Char(' '), 0, 0).toInt();
    });
    for (QString& key : keys)
        key = key.section(QLatin1Char(' '), 1);
    return keys;
}
} // namespace

class TestTelemetry : public QObject {
    Q_OBJECT

    QTemporaryDir dir;
    FakeRcServer server;

    SettingsStore makeStore(const QString& name, const QString& endpoint)
    {
        SettingsStore store(dir.filePath(name));
        if (!endpoint.isNull())
            store.setString(AppSettings::telemetryEndpoint.key(), endpoint);
        return store;
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(server.listen());
        server.setReply(QStringLiteral("telemetry"), {200, QByteArrayLiteral("ok"), false});
        UpdateChecker::setLoopbackHttpAllowed(true);
    }

    void init()
    {
        Telemetry::resetForTest();
        Global::windowId = 0;
        Global::appVersion = QStringLiteral("1.4.2");
        FetchRemoteList::instance().set({});
    }

    void securityHash_data()
    {
        QTest::addColumn<QString>("remotes");
        QTest::addColumn<QString>("signedText");
        QTest::newRow("repeated types in list order") << "drive,s3,drive"
                                                      << "startupwindowsdrive,s3,drive1.4.2K";
        QTest::newRow("no remotes: skipped") << ""
                                             << "startupwindows1.4.2K";
    }
    void securityHash()
    {
        QFETCH(QString, remotes);
        QFETCH(QString, signedText);
        const Telemetry::Members members{{QStringLiteral("event"), QStringLiteral("startup")},
                                         {QStringLiteral("version"), QStringLiteral("1.4.2")},
                                         {QStringLiteral("os"), QStringLiteral("windows")},
                                         {QStringLiteral("remotes"), remotes}};
        const QString hash = Telemetry::generateSecurityHash(members, QStringLiteral("K"));
        QCOMPARE(hash, md5(signedText));
        QVERIFY(QRegularExpression(QStringLiteral("^[0-9a-f]{32}$")).match(hash).hasMatch());
    }

    void signingConstantIsASetting()
    {
        SettingsStore store = makeStore(QStringLiteral("constant.ini"), QString());
        QCOMPARE(Telemetry::signingConstant(store), AppSettings::telemetrySigningConstant.defaultValue());
        QVERIFY(QRegularExpression(QStringLiteral("^[0-9a-f]{32}$"))
                    .match(AppSettings::telemetrySigningConstant.defaultValue())
                    .hasMatch());
        store.setString(AppSettings::telemetrySigningConstant.key(), QStringLiteral("abc"));
        QCOMPARE(Telemetry::signingConstant(store), QStringLiteral("abc"));
    }

    // The main window's report as the server sees it: one POST to /telemetry, JSON in the fixed member
    // order, signed over the remote types of the selected connection.
    void mainWindowPostsOncePerStart()
    {
        SettingsStore store = makeStore(QStringLiteral("main.ini"), server.address() + QStringLiteral("/"));
        FetchRemoteList::instance().set({RemoteItem(QStringLiteral("a"), QStringLiteral("drive")),
                                         RemoteItem(QStringLiteral("b"), QStringLiteral("s3")),
                                         RemoteItem(QStringLiteral("c"), QStringLiteral("drive"))});
        const qsizetype before = server.requestsTo(QStringLiteral("telemetry")).size();
        QSignalSpy received(&server, &FakeRcServer::requestReceived);
        QVERIFY(Telemetry::queueStartupReport(store));
        QVERIFY(received.wait(5000));
        const auto requests = server.requestsTo(QStringLiteral("telemetry"));
        QCOMPARE(requests.size(), before + 1);
        const FakeRcServer::Request& request = requests.last();
        QCOMPARE(request.method, QByteArrayLiteral("POST"));
        QCOMPARE(request.header("Content-Type"), QByteArrayLiteral("application/json"));
        QVERIFY(request.header("Authorization").isEmpty());

        QCOMPARE(keysInOrder(request.body),
                 (QStringList{QStringLiteral("event"), QStringLiteral("version"), QStringLiteral("os"),
                              QStringLiteral("remotes"), QStringLiteral("security_request_hash")}));
        const QJsonObject report = QJsonDocument::fromJson(request.body).object();
        QCOMPARE(report.size(), 5);
        QCOMPARE(report.value(QStringLiteral("event")).toString(), QStringLiteral("startup"));
        QCOMPARE(report.value(QStringLiteral("version")).toString(), QStringLiteral("1.4.2"));
        QCOMPARE(report.value(QStringLiteral("os")).toString(), Telemetry::operatingSystem());
        QCOMPARE(report.value(QStringLiteral("remotes")).toString(), QStringLiteral("drive,s3,drive"));
        QCOMPARE(report.value(QStringLiteral("security_request_hash")).toString(),
                 md5(QStringLiteral("startup") + Telemetry::operatingSystem() + QStringLiteral("drive,s3,drive1.4.2") +
                     AppSettings::telemetrySigningConstant.defaultValue()));

        // A second call in the same start sends nothing.
        QVERIFY(!Telemetry::queueStartupReport(store));
        QVERIFY(!received.wait(300));
        QCOMPARE(server.requestsTo(QStringLiteral("telemetry")).size(), before + 1);
    }

    void nothingSent_data()
    {
        QTest::addColumn<int>("windowId");
        QTest::addColumn<QString>("endpoint");
        QTest::newRow("further window") << 2 << server.address();
        QTest::newRow("no endpoint (the default)") << 0 << QString();
        QTest::newRow("plain http elsewhere") << 0 << QStringLiteral("http://example.org");
        QTest::newRow("not an address") << 0 << QStringLiteral("::nonsense");
    }
    void nothingSent()
    {
        QFETCH(int, windowId);
        QFETCH(QString, endpoint);
        Global::windowId = windowId;
        SettingsStore store =
            makeStore(QStringLiteral("none-%1.ini").arg(QString::fromUtf8(QTest::currentDataTag())).replace(u' ', u'_'),
                      endpoint);
        const qsizetype before = server.requests().size();
        Telemetry::queueStartupReport(store);
        await(Telemetry::telemetry({}, store), std::chrono::seconds(5)); // the endpoint rule alone
        if (windowId != 0)
            QCOMPARE(server.requests().size(), before + 1); // the direct call did go out
        else
            QCOMPARE(server.requests().size(), before);
    }

    // Refused connections and error statuses end the report quietly: the call finishes and nothing
    // is retried.
    void failuresEndSilently()
    {
        server.setReply(QStringLiteral("telemetry"), {500, QByteArrayLiteral("boom"), false});
        SettingsStore store = makeStore(QStringLiteral("fail.ini"), server.address());
        const qsizetype before = server.requests().size();
        await(Telemetry::telemetry(Telemetry::startupMembers(QStringLiteral("1"), {}), store), std::chrono::seconds(5));
        QCOMPARE(server.requests().size(), before + 1);
        server.setReply(QStringLiteral("telemetry"), {200, QByteArrayLiteral("ok"), false});

        SettingsStore refused = makeStore(QStringLiteral("refused.ini"), QStringLiteral("http://127.0.0.1:1"));
        await(Telemetry::telemetry(Telemetry::startupMembers(QStringLiteral("1"), {}), refused),
              std::chrono::seconds(5));
    }

    // The report resumes inside its reply's finished signal: the reply must outlive that signal, so
    // that every other receiver of it still runs, and then go.
    void replyOutlivesItsOwnFinishedSignal()
    {
        SettingsStore store = makeStore(QStringLiteral("late.ini"), server.address());
        RecordingNetwork network;
        QCoro::Task<> report =
            Telemetry::telemetry(Telemetry::startupMembers(QStringLiteral("1"), {}), store, &network);
        const QPointer<QNetworkReply> reply = network.last;
        QVERIFY(reply);
        bool laterReceiverRan = false;
        connect(reply, &QNetworkReply::finished, this, [&] { laterReceiverRan = reply != nullptr; });
        await(std::move(report), std::chrono::seconds(5));
        QVERIFY(laterReceiverRan);
        QTRY_VERIFY(!reply);
    }
};

VANTYX_TEST_MAIN(TestTelemetry)
#include "tst_telemetry.moc"
