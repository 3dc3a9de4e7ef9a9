// ctest-label: integration
#include "http_request.h"
#include "rclone_fixture.h"
#include "test_env.h"

#include "core/rc/http_reply_parser.h"
#include "core/rc/rc_http_client.h"

#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <QTimer>
#include <QUrl>

#include <algorithm>
#include <functional>
#include <iterator>
#include <vector>

using namespace std::chrono_literals;
using vantyx::test::await;
using vantyx::test::HttpRequest;
using vantyx::test::RcloneFixture;
using vantyx::test::takeHttpRequest;

namespace {

QByteArray reply(int status, const QByteArray& body, const QByteArray& extraHeaders = {})
{
    return "HTTP/1.1 " + QByteArray::number(status) + " X\r\nContent-Type: application/json\r\n" + extraHeaders +
           "Content-Length: " + QByteArray::number(body.size()) + "\r\n\r\n" + body;
}

// A loopback server whose every answer the test writes by hand: for what rclone cannot be made to do
// (close a kept-alive connection as a request comes, hang, send no length).
class ScriptedServer : public QObject {
public:
    struct Seen {
        int connection;   // 0 for the first connection made
        int onConnection; // 0 for the first request on that connection
        QByteArray endpoint;
        QByteArray body;
        QTcpSocket* socket;
    };
    std::function<void(QTcpSocket*, const Seen&)> onRequest;
    QList<Seen> seen;

    ScriptedServer()
    {
        connect(&_server, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket* s = _server.nextPendingConnection()) {
                s->setParent(this);
                s->setSocketOption(QAbstractSocket::LowDelayOption, 1);
                const int index = _connections++;
                connect(s, &QTcpSocket::readyRead, this, [this, s, index] { read(s, index); });
            }
        });
        QVERIFY(_server.listen(QHostAddress::LocalHost, 0));
    }
    QUrl url(const QString& endpoint = QStringLiteral("core/version")) const
    {
        return QUrl(QStringLiteral("http://127.0.0.1:%1/%2").arg(_server.serverPort()).arg(endpoint));
    }

private:
    void read(QTcpSocket* s, int index)
    {
        QByteArray& buffer = _buffers[s];
        buffer += s->readAll();
        while (std::optional<HttpRequest> request = takeHttpRequest(buffer)) {
            seen.append({index, _onConnection[s]++, request->endpoint.toUtf8(), request->body, s});
            onRequest(s, seen.last());
        }
    }

    QTcpServer _server;
    int _connections = 0;
    QHash<QTcpSocket*, QByteArray> _buffers;
    QHash<QTcpSocket*, int> _onConnection;
};

RcHttpClient::Reply post(RcHttpClient& client, const QUrl& url, const QByteArray& authorization = "Basic ",
                         std::optional<std::chrono::milliseconds> timeout = std::nullopt, const QByteArray& body = "{}")
{
    return await(client.post(url, authorization, body, timeout), 20s);
}

} // namespace

class TestRcHttpClient : public QObject {
    Q_OBJECT

    RcloneFixture _rclone;
    QByteArray _auth;

    QUrl rc(const QString& endpoint) const { return QUrl(_rclone.address() + QLatin1Char('/') + endpoint); }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(_rclone.start());
        _auth = "Basic " + (_rclone.user() + QLatin1Char(':') + _rclone.password()).toUtf8().toBase64();
    }

    void servesOnlyPlainHttpOnThisMachine_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<bool>("served");
        QTest::newRow("127.0.0.1") << "http://127.0.0.1:5572/core/version" << true;
        QTest::newRow("::1") << "http://[::1]:5572/core/version" << true;
        QTest::newRow("localhost") << "http://LocalHost:5572/core/version" << true;
        QTest::newRow("https") << "https://127.0.0.1:5572/core/version" << false;
        QTest::newRow("another host") << "http://192.168.1.2:5572/core/version" << false;
        QTest::newRow("0.0.0.0") << "http://0.0.0.0:5572/core/version" << true;
        QTest::newRow("::") << "http://[::]:5572/core/version" << true;
        QTest::newRow("IPv4 in IPv6") << "http://[::ffff:127.0.0.1]:5572/core/version" << true;
        QTest::newRow("user info") << "http://u:p@127.0.0.1:5572/core/version" << true;
        QTest::newRow("a host name: looked up first") << "http://example.invalid:5572/core/version" << false;
    }
    void servesOnlyPlainHttpOnThisMachine()
    {
        QFETCH(QString, url);
        QFETCH(bool, served);
        QCOMPARE(RcHttpClient::serves(QUrl(url)), served);
    }

    // Every reply in whole, in two pieces split at every byte, and a byte at a time.
    void parserTakesAnySplit_data()
    {
        QTest::addColumn<QByteArray>("raw");
        QTest::addColumn<bool>("closed"); // the connection ends after the bytes
        QTest::addColumn<bool>("complete");
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<bool>("reusable");
        QTest::newRow("length") << reply(200, R"({"a":1})") << false << true << 200 << QByteArray(R"({"a":1})") << true;
        QTest::newRow("chunks with extension and trailer")
            << QByteArray("HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n4;x=y\r\n{\"a\"\r\n"
                          "A\r\n:123456789\r\n1\r\n}\r\n0\r\nX-Trailer: t\r\n\r\n")
            << false << true << 200 << QByteArray(R"({"a":123456789})") << true;
        QTest::newRow("no length: until the end") << QByteArray("HTTP/1.1 200 OK\r\n\r\n{\"b\":2}") << true << true
                                                  << 200 << QByteArray(R"({"b":2})") << false;
        QTest::newRow("HTTP/1.0 closes") << QByteArray("HTTP/1.0 200 OK\r\nContent-Length: 2\r\n\r\nok") << false
                                         << true << 200 << QByteArray("ok") << false;
        QTest::newRow("Connection: close")
            << reply(500, "no", "Connection: close\r\n") << false << true << 500 << QByteArray("no") << false;
        QTest::newRow("interim 100 first")
            << "HTTP/1.1 100 Continue\r\n\r\n" + reply(200, "{}") << false << true << 200 << QByteArray("{}") << true;
        QTest::newRow("204 has no body") << QByteArray("HTTP/1.1 204 No Content\r\n\r\n") << false << true << 204
                                         << QByteArray() << true;
        QTest::newRow("redirect is a reply")
            << reply(301, "", "Location: /core/version\r\n") << false << true << 301 << QByteArray() << true;
        QTest::newRow("bare line feeds") << QByteArray("HTTP/1.1 200 OK\nContent-Length: 2\n\nok") << false << true
                                         << 200 << QByteArray("ok") << true;
        QTest::newRow("bytes beyond the reply")
            << reply(200, "ok") + "junk" << false << true << 200 << QByteArray("ok") << false;
        QTest::newRow("cut short") << reply(200, "0123456789").chopped(4) << true << false << 0 << QByteArray()
                                   << false;
        QTest::newRow("chunks cut short") << QByteArray("HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n5\r\nab")
                                          << true << false << 0 << QByteArray() << false;
        QTest::newRow("not HTTP") << QByteArray("SSH-2.0-x\r\n\r\n") << false << false << 0 << QByteArray() << false;
        QTest::newRow("bad chunk size") << QByteArray("HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\nzz\r\n")
                                        << false << false << 0 << QByteArray() << false;
        QTest::newRow("negative length") << QByteArray("HTTP/1.1 200 OK\r\nContent-Length: -1\r\n\r\n") << false
                                         << false << 0 << QByteArray() << false;
    }
    void parserTakesAnySplit()
    {
        QFETCH(QByteArray, raw);
        QFETCH(bool, closed);
        QFETCH(bool, complete);
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(bool, reusable);
        QList<QList<QByteArray>> splits{{raw}};
        for (qsizetype at = 1; at < raw.size(); ++at)
            splits.append({raw.left(at), raw.mid(at)});
        QList<QByteArray> bytes;
        for (const char c : raw)
            bytes.append(QByteArray(1, c));
        splits.append(bytes);
        for (const QList<QByteArray>& pieces : std::as_const(splits)) {
            HttpReplyParser parser;
            HttpReplyParser::Outcome outcome = HttpReplyParser::Outcome::more;
            // The body is taken as it comes, as a sink takes it, and what is left at the end.
            QByteArray taken;
            // Read in place, as a connection reads a piece that also holds the end of an earlier reply:
            // the same reply, and what comes after it is left where it is.
            HttpReplyParser inPlace;
            HttpReplyParser::Outcome inPlaceOutcome = HttpReplyParser::Outcome::more;
            QByteArray takenInPlace;
            QByteArray leftInPlace;
            for (const QByteArray& piece : pieces) {
                // What comes after the end is fed too, as a connection would deliver it.
                const HttpReplyParser::Outcome next = parser.feed(piece);
                for (const QByteArray& part : parser.takePieces())
                    taken += part;
                if (inPlaceOutcome == HttpReplyParser::Outcome::more) {
                    const QByteArray earlier = &piece == &pieces.first() ? "earlier" : "";
                    const QByteArray buffer = earlier + piece;
                    qsizetype at = earlier.size();
                    inPlaceOutcome = inPlace.feed(buffer, at);
                    for (const QByteArray& part : inPlace.takePieces())
                        takenInPlace += part;
                    if (inPlaceOutcome == HttpReplyParser::Outcome::done)
                        leftInPlace = buffer.mid(at);
                    else
                        QVERIFY(inPlaceOutcome == HttpReplyParser::Outcome::failed || at == buffer.size());
                } else if (inPlaceOutcome == HttpReplyParser::Outcome::done) {
                    leftInPlace += piece;
                }
                if (outcome == HttpReplyParser::Outcome::more)
                    outcome = next;
                if (outcome == HttpReplyParser::Outcome::failed)
                    break;
            }
            if (inPlaceOutcome == HttpReplyParser::Outcome::more && closed)
                inPlaceOutcome = inPlace.end();
            if (outcome == HttpReplyParser::Outcome::more && closed)
                outcome = parser.end();
            const QByteArray where =
                "split into " + QByteArray::number(pieces.size()) + " at " + QByteArray::number(pieces.first().size());
            QVERIFY2(inPlaceOutcome == outcome, where.constData());
            QVERIFY2((outcome == HttpReplyParser::Outcome::done) == complete, where.constData());
            if (!complete) {
                QVERIFY2(outcome == HttpReplyParser::Outcome::failed, where.constData());
                QVERIFY(!parser.error().isEmpty() || closed);
                continue;
            }
            QCOMPARE(parser.status(), status);
            QCOMPARE(parser.reusable(), reusable);
            for (const QByteArray& part : parser.takePieces())
                taken += part;
            QCOMPARE(taken, body);
            QCOMPARE(parser.bodySize(), body.size());
            QCOMPARE(inPlace.status(), status);
            for (const QByteArray& part : inPlace.takePieces())
                takenInPlace += part;
            QCOMPARE(takenInPlace, body);
            QCOMPARE(leftInPlace, parser.takeRest());
        }
    }

    void rcloneKeepsOneConnection()
    {
        RcHttpClient client;
        for (int i = 0; i < 20; ++i) {
            const auto r = post(client, rc(QStringLiteral("core/version")), _auth);
            QCOMPARE(r.status, 200);
            QVERIFY(
                QJsonDocument::fromJson(r.body).object().value(QStringLiteral("version")).toString().startsWith(u'v'));
        }
        // A refusal and an unknown method are replies too, on the same connection.
        QCOMPARE(post(client, rc(QStringLiteral("core/version")), "Basic eDp5").status, 401);
        const auto unknown = post(client, rc(QStringLiteral("no/such")), _auth);
        QCOMPARE(unknown.status, 404);
        QVERIFY(QJsonDocument::fromJson(unknown.body).object().contains(QStringLiteral("error")));
        QCOMPARE(client.connectionsMade(), quint64(1));

        // Many at once: a few connections, each request answered once.
        std::vector<QCoro::Task<RcHttpClient::Reply>> tasks;
        for (int i = 0; i < 40; ++i)
            tasks.push_back(client.post(rc(QStringLiteral("core/pid")), _auth, "{}"));
        for (auto& task : tasks) {
            const auto r = await(std::move(task), 20s);
            QCOMPARE(r.status, 200);
            QCOMPARE(QJsonDocument::fromJson(r.body).object().value(QStringLiteral("pid")).toInteger(), _rclone.pid());
        }
        QVERIFY(client.connectionsMade() <= quint64(RcHttpClient::kMaxConnections));
        QCOMPARE(client.requestsOut(), 0);
    }

    void rcloneListingOfManyMegabytes()
    {
        // rclone sends a long reply in chunks, which arrive in many pieces.
        const QString folder = _rclone.dataDir() + QStringLiteral("/many");
        QVERIFY(QDir().mkpath(folder));
        const QString longName = QString(150, u'n');
        for (int i = 0; i < 6000; ++i) {
            QFile f(folder + QStringLiteral("/%1-%2.txt").arg(longName).arg(i));
            QVERIFY(f.open(QIODevice::WriteOnly));
        }
        const QJsonObject request{{QStringLiteral("fs"), QStringLiteral("alias:")},
                                  {QStringLiteral("remote"), QStringLiteral("many")}};
        RcHttpClient client;
        const auto r = post(client, rc(QStringLiteral("operations/list")), _auth, std::nullopt,
                            QJsonDocument(request).toJson(QJsonDocument::Compact));
        QCOMPARE(r.status, 200);
        QVERIFY(r.body.size() > 2 * RcHttpClient::kReadPiece);
        const QJsonArray list = QJsonDocument::fromJson(r.body).object().value(QStringLiteral("list")).toArray();
        QCOMPARE(list.size(), 6000);
        QCOMPARE(QJsonDocument::fromJson(r.body).object(),
                 _rclone.call(QStringLiteral("operations/list"), request).body);
        // The connection carries the next request.
        QCOMPARE(post(client, rc(QStringLiteral("core/version")), _auth).status, 200);
        QCOMPARE(client.connectionsMade(), quint64(1));
    }

    void rcloneRestartedBetweenRequests()
    {
        RcHttpClient client;
        QCOMPARE(post(client, rc(QStringLiteral("core/pid")), _auth).status, 200);
        const qint64 before = _rclone.pid();
        QVERIFY(_rclone.restartOnSamePort());
        const auto r = post(client, rc(QStringLiteral("core/pid")), _auth);
        QCOMPARE(r.status, 200);
        QCOMPARE(QJsonDocument::fromJson(r.body).object().value(QStringLiteral("pid")).toInteger(), _rclone.pid());
        QVERIFY(_rclone.pid() != before);
    }

    void nothingListening()
    {
        RcHttpClient client;
        const auto r =
            post(client, QUrl(QStringLiteral("http://127.0.0.1:%1/core/version").arg(RcloneFixture::freePort())));
        QCOMPARE(r.status, 0);
        QVERIFY(!r.error.isEmpty());
        QVERIFY(!r.timedOut);
    }

    // The server closes a kept-alive connection as the next request arrives, before any of its reply.
    void closedKeptAliveConnection_data()
    {
        QTest::addColumn<int>("closeOnConnections"); // connections whose second and later requests are closed on
        QTest::addColumn<int>("status");
        QTest::addColumn<int>("requests");
        QTest::newRow("sent again on a fresh connection") << 1 << 200 << 3;
        QTest::newRow("only once") << 99 << 0 << 3;
    }
    void closedKeptAliveConnection()
    {
        QFETCH(int, closeOnConnections);
        QFETCH(int, status);
        QFETCH(int, requests);
        ScriptedServer server;
        // The retry's fresh connection is closed on too when the row says so: it then answers nothing.
        server.onRequest = [&](QTcpSocket* s, const ScriptedServer::Seen& seen) {
            const bool close = seen.onConnection > 0 || (seen.connection > 0 && seen.connection < closeOnConnections);
            if (close)
                s->disconnectFromHost();
            else
                s->write(reply(200, R"({"n":)" + QByteArray::number(server.seen.size()) + "}"));
        };
        RcHttpClient client;
        QCOMPARE(post(client, server.url()).status, 200);
        const auto r = post(client, server.url());
        QCOMPARE(r.status, status);
        QCOMPARE(server.seen.size(), requests);
        if (status == 200) {
            QCOMPARE(r.body, QByteArray(R"({"n":3})"));
            QCOMPARE(server.seen.last().connection, 1);
        } else {
            QVERIFY(!r.error.isEmpty());
        }
    }

    // Not sent again: the first request of a connection, and a request some of whose reply came.
    void closedWithoutRetry_data()
    {
        QTest::addColumn<bool>("onSecondRequest");
        QTest::addColumn<QByteArray>("sent");
        QTest::newRow("fresh connection") << false << QByteArray();
        QTest::newRow("part of the headers came") << true << QByteArray("HTTP/1.1 200 OK\r\nContent-");
        QTest::newRow("part of the body came") << true << reply(200, "0123456789").chopped(3);
    }
    void closedWithoutRetry()
    {
        QFETCH(bool, onSecondRequest);
        QFETCH(QByteArray, sent);
        ScriptedServer server;
        server.onRequest = [&](QTcpSocket* s, const ScriptedServer::Seen& seen) {
            if (onSecondRequest && seen.onConnection == 0) {
                s->write(reply(200, "{}"));
                return;
            }
            s->write(sent);
            s->disconnectFromHost();
        };
        RcHttpClient client;
        if (onSecondRequest)
            QCOMPARE(post(client, server.url()).status, 200);
        const auto r = post(client, server.url());
        QCOMPARE(r.status, 0);
        QVERIFY(!r.error.isEmpty());
        QCOMPARE(server.seen.size(), onSecondRequest ? 2 : 1);
    }

    void timeOut()
    {
        ScriptedServer server;
        // Headers at once and the body long after the bound for one endpoint, nothing for the other. The
        // server answers on this thread's own event loop, so on a busy machine even its headers can be a
        // few hundred milliseconds late: the slow request's bound leaves room for them, and its body comes
        // well after that bound.
        server.onRequest = [&](QTcpSocket* s, const ScriptedServer::Seen& seen) {
            if (seen.endpoint != "slow/body")
                return;
            s->write("HTTP/1.1 200 OK\r\nContent-Length: 7\r\n\r\n{\"a\"");
            s->flush();
            QTimer::singleShot(2500ms, s, [s] { s->write(":1}"); });
        };
        RcHttpClient client;
        QElapsedTimer clock;
        clock.start();
        const auto silent = post(client, server.url(QStringLiteral("no/answer")), "Basic ", 150ms);
        QVERIFY(silent.timedOut);
        QCOMPARE(silent.status, 0);
        QVERIFY(clock.elapsed() < vantyx::test::scaled(3000));
        QCOMPARE(client.openConnections(), 0); // half an exchange: that connection is gone

        const auto slow = post(client, server.url(QStringLiteral("slow/body")), "Basic ", 1000ms);
        QVERIFY(!slow.timedOut);
        QCOMPARE(slow.status, 200);
        QCOMPARE(slow.body, QByteArray(R"({"a":1})"));
        QCOMPARE(client.requestsOut(), 0);
    }

    // The requests out share one timer: a shorter bound than those already running still ends its
    // request in time, and the longer ones keep theirs.
    void shorterBoundAmongLongerOnes()
    {
        ScriptedServer server;
        server.onRequest = [](QTcpSocket*, const ScriptedServer::Seen&) {};
        RcHttpClient client;
        auto longer = client.post(server.url(QStringLiteral("no/answer")), "Basic ", "{}", 60s);
        QElapsedTimer clock;
        clock.start();
        const auto shorter = post(client, server.url(QStringLiteral("no/answer")), "Basic ", 150ms);
        QVERIFY(shorter.timedOut);
        QVERIFY(clock.elapsed() < vantyx::test::scaled(3000));
        const auto next = post(client, server.url(QStringLiteral("no/answer")), "Basic ", 150ms);
        QVERIFY(next.timedOut);
        QCOMPARE(client.requestsOut(), 1);
        client.abortAll();
        QVERIFY(await(std::move(longer), 20s).cancelled);
    }

    // As the application quits: no event loop runs after it, so the waiters resume inside the call.
    void closeDownEndsEveryRequestAtOnce()
    {
        ScriptedServer server;
        server.onRequest = [](QTcpSocket*, const ScriptedServer::Seen&) {};
        RcHttpClient client;
        std::vector<RcHttpClient::Reply> replies;
        const auto waiter = [](RcHttpClient* c, QUrl url, std::vector<RcHttpClient::Reply>* out) -> QCoro::Task<> {
            out->push_back(co_await c->post(url, "Basic ", "{}"));
        };
        // As many as there are connections go out and stay unanswered; two more wait for a connection.
        const int count = RcHttpClient::kMaxConnections + 2;
        for (int i = 0; i < count; ++i)
            waiter(&client, server.url(QStringLiteral("n/%1").arg(i)), &replies);
        QTRY_COMPARE(server.seen.size(), RcHttpClient::kMaxConnections);
        QCOMPARE(client.requestsOut(), count);

        client.closeDown();
        QCOMPARE(int(replies.size()), count);
        for (const auto& r : replies) {
            QCOMPARE(r.status, 0);
            QVERIFY(r.cancelled);
        }
        QCOMPARE(client.requestsOut(), 0);
        QCOMPARE(client.openConnections(), 0);
        // One sent now ends before it suspends.
        waiter(&client, server.url(), &replies);
        QCOMPARE(int(replies.size()), count + 1);
        QVERIFY(replies.back().cancelled);
    }

    void replyWithoutLength()
    {
        ScriptedServer server;
        server.onRequest = [&](QTcpSocket* s, const ScriptedServer::Seen& seen) {
            s->write("HTTP/1.1 200 OK\r\nContent-Type: application/json\r\n\r\n{\"n\":" +
                     QByteArray::number(seen.connection) + "}");
            s->disconnectFromHost();
        };
        RcHttpClient client;
        const auto first = post(client, server.url());
        QCOMPARE(first.status, 200);
        QCOMPARE(first.body, QByteArray(R"({"n":0})"));
        // Its connection ended with it; the next goes on a new one.
        const auto second = post(client, server.url());
        QCOMPARE(second.body, QByteArray(R"({"n":1})"));
    }

    void chunksOfAnySizeOverTheWire()
    {
        // A body larger than the piece a handler takes, in chunks of odd sizes written as they come.
        QByteArray body;
        for (int i = 0; body.size() < 3 * RcHttpClient::kReadPiece; ++i)
            body += QByteArray::number(i) + ',';
        ScriptedServer server;
        server.onRequest = [&](QTcpSocket* s, const ScriptedServer::Seen&) {
            s->write("HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n");
            const qsizetype sizes[] = {1, 7, 4095, 4096, 65537, 3, 100000, 2};
            qsizetype at = 0;
            for (int i = 0; at < body.size(); ++i) {
                const QByteArray part = body.mid(at, sizes[i % std::size(sizes)]);
                s->write(QByteArray::number(part.size(), 16) + "\r\n" + part + "\r\n");
                at += part.size();
            }
            s->write("0\r\n\r\n");
        };
        RcHttpClient client;
        const auto r = post(client, server.url());
        QCOMPARE(r.status, 200);
        QCOMPARE(r.body.size(), body.size());
        QVERIFY(r.body == body);
        QCOMPARE(post(client, server.url()).body.size(), body.size());
        QCOMPARE(client.connectionsMade(), quint64(1));

        // Given a sink, the body goes there in order as it comes, and the reply holds none.
        QByteArray sunk;
        int pieces = 0;
        const auto streamed = await(client.post(server.url(), "Basic ", "{}", std::nullopt,
                                                [&](QByteArray piece) {
                                                    sunk += piece;
                                                    ++pieces;
                                                }),
                                    20s);
        QCOMPARE(streamed.status, 200);
        QVERIFY(streamed.body.isEmpty());
        QVERIFY(sunk == body);
        QVERIFY(pieces > 1);
    }

    // Requests that only read rclone's state follow one another on a busy connection before their
    // replies come; the replies still reach their own requests. Others wait for a connection of their own.
    void readingRequestsShareBusyConnections()
    {
        ScriptedServer server;
        // Nothing is answered until every request has come: without sharing, only one per connection would.
        constexpr int kReads = 60;
        QHash<QTcpSocket*, int> answered; // per connection
        const auto answerAll = [&] {
            for (const ScriptedServer::Seen& seen : std::as_const(server.seen)) {
                if (seen.onConnection == answered.value(seen.socket)) {
                    seen.socket->write(reply(200, seen.body));
                    ++answered[seen.socket];
                }
            }
        };
        QList<int> owedOnArrival; // replies its connection still owed when each request came
        server.onRequest = [&](QTcpSocket* s, const ScriptedServer::Seen& seen) {
            owedOnArrival.append(seen.onConnection - answered.value(s));
            if (server.seen.size() == kReads)
                answerAll();
        };
        RcHttpClient client;
        std::vector<QCoro::Task<RcHttpClient::Reply>> tasks;
        for (int i = 0; i < kReads; ++i)
            tasks.push_back(client.post(server.url(QStringLiteral("core/stats")), "Basic ",
                                        R"({"n":)" + QByteArray::number(i) + "}"));
        for (int i = 0; i < kReads; ++i) {
            const auto r = await(std::move(tasks[size_t(i)]), 20s);
            QCOMPARE(r.status, 200);
            QCOMPARE(r.body, R"({"n":)" + QByteArray::number(i) + "}");
        }
        QVERIFY(client.connectionsMade() <= quint64(RcHttpClient::kMaxConnections));

        // A request that changes something goes out only on a connection that owes nothing, and those
        // behind it wait their turn.
        server.seen.clear();
        owedOnArrival.clear();
        server.onRequest = [&](QTcpSocket* s, const ScriptedServer::Seen& seen) {
            owedOnArrival.append(seen.onConnection - answered.value(s));
            if (server.seen.size() > RcHttpClient::kMaxConnections)
                answerAll();
        };
        tasks.clear();
        for (int i = 0; i < 2 * RcHttpClient::kMaxConnections; ++i) {
            const QString endpoint =
                i == RcHttpClient::kMaxConnections + 1 ? QStringLiteral("sync/copy") : QStringLiteral("core/stats");
            tasks.push_back(client.post(server.url(endpoint), "Basic ", QByteArray::number(i)));
        }
        for (auto& task : tasks)
            QCOMPARE(await(std::move(task), 20s).status, 200);
        QCOMPARE(server.seen.size(), 2 * RcHttpClient::kMaxConnections);
        const ScriptedServer::Seen copy = server.seen.at(RcHttpClient::kMaxConnections + 1);
        QCOMPARE(copy.endpoint, QByteArray("sync/copy"));
        QCOMPARE(owedOnArrival.at(RcHttpClient::kMaxConnections + 1), 0);
        QCOMPARE(client.requestsOut(), 0);
    }

    // The server answers the first request on each connection and closes it, with more sent behind: those
    // go once more, each on a fresh connection, and only once.
    void closedWhileOwingReplies_data()
    {
        QTest::addColumn<bool>("answerAgain"); // whether the requests sent again are answered
        QTest::newRow("sent again and answered") << true;
        QTest::newRow("sent again and closed on") << false;
    }
    void closedWhileOwingReplies()
    {
        QFETCH(bool, answerAgain);
        constexpr int kReads = 20;
        ScriptedServer server;
        QList<ScriptedServer::Seen> held;
        const auto answer = [&](const ScriptedServer::Seen& seen) {
            if (seen.onConnection == 0 && (answerAgain || seen.connection < RcHttpClient::kMaxConnections))
                seen.socket->write(reply(200, seen.body, "Connection: close\r\n"));
            seen.socket->disconnectFromHost();
        };
        server.onRequest = [&](QTcpSocket*, const ScriptedServer::Seen& seen) {
            // Held until all have come, so that most wait behind another on their connection.
            if (server.seen.size() < kReads) {
                held.append(seen);
                return;
            }
            for (const ScriptedServer::Seen& h : std::as_const(held))
                answer(h);
            held.clear();
            answer(seen);
        };
        RcHttpClient client;
        std::vector<QCoro::Task<RcHttpClient::Reply>> tasks;
        for (int i = 0; i < kReads; ++i)
            tasks.push_back(client.post(server.url(QStringLiteral("job/status")), "Basic ", QByteArray::number(i)));
        int answered = 0;
        for (int i = 0; i < kReads; ++i) {
            const auto r = await(std::move(tasks[size_t(i)]), 20s);
            if (r.status == 200) {
                QCOMPARE(r.body, QByteArray::number(i));
                ++answered;
            } else {
                QCOMPARE(r.status, 0);
                QVERIFY(!r.error.isEmpty());
            }
        }
        const int sentAgain = kReads - RcHttpClient::kMaxConnections;
        QCOMPARE(answered, answerAgain ? kReads : RcHttpClient::kMaxConnections);
        QCOMPARE(server.seen.size(), kReads + sentAgain);
        QCOMPARE(client.requestsOut(), 0);
    }

    // A request that times out behind another keeps its place until its reply has passed: the next
    // replies still reach their own requests.
    void timeOutBehindAnother()
    {
        ScriptedServer server;
        QList<ScriptedServer::Seen> held;
        bool holding = true;
        server.onRequest = [&](QTcpSocket*, const ScriptedServer::Seen& seen) {
            if (holding) {
                held.append(seen);
                return;
            }
            seen.socket->write(reply(200, seen.body));
        };
        RcHttpClient client;
        std::vector<QCoro::Task<RcHttpClient::Reply>> busy;
        for (int i = 0; i < RcHttpClient::kMaxConnections; ++i)
            busy.push_back(client.post(server.url(QStringLiteral("core/stats")), "Basic ", QByteArray::number(i)));
        QTRY_COMPARE(held.size(), RcHttpClient::kMaxConnections);
        const auto late = await(client.post(server.url(QStringLiteral("core/stats")), "Basic ", "late", 100ms), 20s);
        QVERIFY(late.timedOut);
        QTRY_COMPARE(held.size(), RcHttpClient::kMaxConnections + 1); // it went out, behind one of the others
        holding = false;
        for (const ScriptedServer::Seen& h : std::as_const(held))
            h.socket->write(reply(200, h.body));
        for (int i = 0; i < RcHttpClient::kMaxConnections; ++i)
            QCOMPARE(await(std::move(busy[size_t(i)]), 20s).body, QByteArray::number(i));
        for (int i = 0; i < 2 * RcHttpClient::kMaxConnections; ++i) {
            const QByteArray body = "after " + QByteArray::number(i);
            QCOMPARE(post(client, server.url(QStringLiteral("core/stats")), "Basic ", std::nullopt, body).body, body);
        }
        QCOMPARE(client.connectionsMade(), quint64(RcHttpClient::kMaxConnections));
    }

    // The replies to a round of reading requests on open connections wait in the kernel for a moment,
    // to be read together: those that come in that moment and those that come well after it are read,
    // and a request that changes something goes and comes back as ever.
    void repliesOfARoundComeEarlyAndLate()
    {
        ScriptedServer server;
        constexpr int kReads = 2 * RcHttpClient::kGatherFrom;
        bool holding = false;
        QList<ScriptedServer::Seen> held;
        QSet<QTcpSocket*> answered; // connections that answered once in the held round
        server.onRequest = [&](QTcpSocket* s, const ScriptedServer::Seen& seen) {
            // In order on each connection: its first reply at once, the rest well after the moment.
            const bool behindHeld =
                std::any_of(held.cbegin(), held.cend(), [s](const ScriptedServer::Seen& h) { return h.socket == s; });
            if (holding && (behindHeld || answered.contains(s))) {
                held.append(seen);
                return;
            }
            if (holding)
                answered.insert(s);
            s->write(reply(200, seen.body));
        };
        RcHttpClient client;
        const auto round = [&](const QByteArray& tag) {
            std::vector<QCoro::Task<RcHttpClient::Reply>> tasks;
            for (int i = 0; i < kReads; ++i)
                tasks.push_back(
                    client.post(server.url(QStringLiteral("core/stats")), "Basic ", tag + QByteArray::number(i)));
            return tasks;
        };
        // The connections are opened by a first round.
        for (auto& task : round("open "))
            QCOMPARE(await(std::move(task), 20s).status, 200);
        holding = true;
        auto tasks = round("held ");
        QTRY_COMPARE(server.seen.size(), 2 * kReads);
        QVERIFY(!held.isEmpty());
        QTimer::singleShot(5 * RcHttpClient::kGatherTime, this, [&] {
            holding = false;
            for (const ScriptedServer::Seen& h : std::as_const(held))
                h.socket->write(reply(200, h.body));
        });
        for (int i = 0; i < kReads; ++i)
            QCOMPARE(await(std::move(tasks[size_t(i)]), 20s).body, "held " + QByteArray::number(i));
        const auto copy = post(client, server.url(QStringLiteral("sync/copy")), "Basic ", std::nullopt, "copy");
        QCOMPARE(copy.body, QByteArray("copy"));
        QCOMPARE(client.requestsOut(), 0);
    }

    // A waiter that goes on into an event loop of its own (as a dialog's exec() does) holds up neither
    // the waiters resumed with it nor a request it sent just before.
    void waiterWithAnEventLoopOfItsOwn_data()
    {
        QTest::addColumn<int>("reads"); // requests of the first round, the waiter's among them
        QTest::newRow("alone") << 1;
        QTest::newRow("with others") << 8;
    }
    void waiterWithAnEventLoopOfItsOwn()
    {
        QFETCH(const int, reads);
        const int kReads = reads;
        ScriptedServer server;
        // The first round is answered only once all of it came, so that its replies come in together.
        server.onRequest = [&](QTcpSocket* s, const ScriptedServer::Seen& seen) {
            if (server.seen.size() < kReads)
                return;
            if (server.seen.size() > kReads) {
                s->write(reply(200, seen.body));
                return;
            }
            for (const ScriptedServer::Seen& held : std::as_const(server.seen))
                held.socket->write(reply(200, held.body));
        };
        RcHttpClient client;
        int resumed = 0;
        int innerStatus = 0;
        bool loopTimedOut = false;
        QEventLoop* ownLoop = nullptr;
        const auto check = [&] {
            if (ownLoop && resumed == kReads && innerStatus != 0)
                ownLoop->quit();
        };
        const auto other = [](RcHttpClient* c, QUrl url, int* count, std::function<void()> done) -> QCoro::Task<> {
            co_await c->post(url, "Basic ", "{}");
            ++*count;
            done();
        };
        const auto first = [&]() -> QCoro::Task<> {
            co_await client.post(server.url(QStringLiteral("core/stats")), "Basic ", "first");
            ++resumed;
            const auto inner = [](RcHttpClient* c, QUrl url, int* status, std::function<void()> done) -> QCoro::Task<> {
                *status = (co_await c->post(url, "Basic ", "inner")).status;
                done();
            };
            inner(&client, server.url(QStringLiteral("core/stats")), &innerStatus, check);
            QEventLoop loop;
            ownLoop = &loop;
            QTimer::singleShot(10s, &loop, [&] {
                loopTimedOut = true;
                loop.quit();
            });
            loop.exec();
            ownLoop = nullptr;
        };
        QCoro::Task<> firstTask = first();
        for (int i = 1; i < kReads; ++i)
            other(&client, server.url(QStringLiteral("core/stats")), &resumed, check);
        await(std::move(firstTask), 20s);
        QVERIFY(!loopTimedOut);
        QCOMPARE(resumed, kReads);
        QCOMPARE(innerStatus, 200);
        QCOMPARE(client.requestsOut(), 0);
    }

    void sinkTakesOnlyTheBodyOfA200()
    {
        ScriptedServer server;
        server.onRequest = [&](QTcpSocket* s, const ScriptedServer::Seen& seen) {
            s->write(seen.onConnection == 0 ? reply(500, R"({"error":"no"})") : reply(200, R"({"a":1})"));
        };
        RcHttpClient client;
        QByteArray sunk;
        const auto sink = [&](QByteArray piece) { sunk += piece; };
        const auto refused = await(client.post(server.url(), "Basic ", "{}", std::nullopt, sink), 20s);
        QCOMPARE(refused.status, 500);
        QCOMPARE(refused.body, QByteArray(R"({"error":"no"})"));
        QVERIFY(sunk.isEmpty());
        const auto answered = await(client.post(server.url(), "Basic ", "{}", std::nullopt, sink), 20s);
        QCOMPARE(answered.status, 200);
        QVERIFY(answered.body.isEmpty());
        QCOMPARE(sunk, QByteArray(R"({"a":1})"));
    }
};

VANTYX_TEST_MAIN(TestRcHttpClient)
#include "tst_rc_http_client.moc"
