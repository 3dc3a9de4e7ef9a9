#include "core/base/global.h"
#include "core/link/comm_client.h"
#include "core/link/comm_instance_file.h"
#include "core/link/comm_message_framer.h"
#include "core/link/comm_server.h"
#include "core/log/program_log.h"
#include "core/rc/rc_peer_check.h"
#include "log_test_util.h"
#include "other_user_listener.h"
#include "rclone_fixture.h"
#include "test_env.h"

#include <QFile>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>

#include <memory>
#include <stdexcept>
#include <unistd.h>

using vantyx::test::await;
using vantyx::test::OtherUserListener;
using vantyx::test::programLogHas;
using vantyx::test::RcloneFixture;
using namespace std::chrono_literals;

namespace {
const QString kKey = QStringLiteral("0123456789abcdef0123456789abcdef");

// A raw peer for what our own client never sends.
std::unique_ptr<QTcpSocket> rawPeer(int port)
{
    auto s = std::make_unique<QTcpSocket>();
    s->connectToHost(QStringLiteral("127.0.0.1"), quint16(port));
    if (!s->waitForConnected(5000))
        return nullptr;
    return s;
}

QString readLine(QTcpSocket& s, int timeoutMs = 5000)
{
    // The server runs on this thread: wait with the event loop running, never block the socket.
    if (!QTest::qWaitFor([&] { return s.canReadLine(); }, timeoutMs))
        return {};
    return QString::fromLatin1(s.readLine()).trimmed();
}

// Proves that nothing arrives within a short bound.
bool staysSilent(QTcpSocket& s)
{
    return !QTest::qWaitFor([&] { return s.bytesAvailable() > 0; }, 200);
}
} // namespace

// The inter-window link, server and client in one process over real loopback sockets.
class TestCommLink : public QObject {
    Q_OBJECT

    std::unique_ptr<CommServer> server;
    std::vector<std::unique_ptr<CommClient>> clients;
    QList<int> exits;

    CommClient* newClient(int windowId = 1)
    {
        Global::windowId = windowId;
        auto c = std::make_unique<CommClient>(server->port());
        c->setExitHandler([this](int code) { exits.append(code); });
        c->setRetryInterval(20ms);
        clients.push_back(std::move(c));
        return clients.back().get();
    }

    // Connects and waits until the server counts the window.
    CommClient* authenticatedClient(int windowId)
    {
        CommClient* c = newClient(windowId);
        QSignalSpy auth(server.get(), &CommServer::clientAuthenticated);
        if (!await(c->connect(kKey)) || !auth.wait(5000))
            return nullptr;
        return c;
    }

private Q_SLOTS:
    void init()
    {
        ProgramLog::instance().clear();
        exits.clear();
        Global::commClientAuthKey = kKey;
        server = std::make_unique<CommServer>(0);
        QVERIFY(await(server->start()));
        QVERIFY(server->port() > 0);
        QCOMPARE(Global::commPort, server->port());
        QVERIFY(programLogHas(QStringLiteral("Main window started on port %1").arg(server->port())));
    }

    void cleanup()
    {
        clients.clear();
        server.reset();
        Global::windowId = 0;
    }

    void windowAuthenticatesIsCountedAndLeaves()
    {
        server->setMainWindowVisibleQuery([] { return true; });
        CommClient* a = authenticatedClient(3);
        QVERIFY(a);
        QVERIFY(programLogHas(QStringLiteral("Connected to main window at 127.0.0.1:%1").arg(server->port())));
        CommClient* b = authenticatedClient(4);
        QVERIFY(b);
        QCOMPARE(server->getClients().size(), 2);
        QCOMPARE(server->windowIdOf(server->getClients().first()), std::optional<int>(3));

        // Main window visible and two further windows: three.
        QCOMPARE(await(a->sendMessageAndReceiveResponse()), QStringLiteral("3"));
        server->setMainWindowVisibleQuery([] { return false; });
        QCOMPARE(await(b->sendMessageAndReceiveResponse()), QStringLiteral("2"));

        QSignalSpy removed(server.get(), &CommServer::clientRemoved);
        a->sendMessage(QStringLiteral("child_closing:3"));
        a->disconnect();
        QVERIFY(removed.wait(5000));
        QTRY_VERIFY(programLogHas(QStringLiteral("Child window 3 is closing")));
        QVERIFY(programLogHas(QStringLiteral("Child window 3 has been disconnected and removed.")));
        QCOMPARE(server->getClients().size(), 1);
        QCOMPARE(await(b->sendMessageAndReceiveResponse()), QStringLiteral("1"));
    }

    void badAuthenticationEndsTheWindow_data()
    {
        QTest::addColumn<QString>("message");
        QTest::newRow("wrong key") << QStringLiteral("auth_key:3:ffffffffffffffffffffffffffffffff");
        QTest::newRow("colon in key") << QStringLiteral("auth_key:3:%1:x").arg(kKey);
        QTest::newRow("id not a number") << QStringLiteral("auth_key:three:%1").arg(kKey);
        QTest::newRow("empty key") << QStringLiteral("auth_key:3:");
    }
    void badAuthenticationEndsTheWindow()
    {
        QFETCH(QString, message);
        auto peer = rawPeer(server->port());
        QVERIFY(peer);
        peer->write(CommMessageFramer::frame(message));
        QCOMPARE(readLine(*peer), QStringLiteral("auth_failed"));
        QTRY_COMPARE(peer->state(), QAbstractSocket::UnconnectedState);
        QVERIFY(programLogHas(QStringLiteral("Child window 1 failed authentication")));
        QVERIFY(server->getClients().isEmpty());
    }

    void clientEndsWithOneOnAuthFailed()
    {
        CommClient* c = newClient(5);
        QVERIFY(await(c->connect(QStringLiteral("not-the-key"))));
        QTRY_COMPARE(exits, QList<int>{1});
        QVERIFY(programLogHas(QStringLiteral("Authentication failed")));
        QVERIFY(!c->isConnected());
    }

    // A request before the key is not answered, and the connection goes with it: it is not one of ours.
    void requestsBeforeAuthenticationAreRefused()
    {
        auto peer = rawPeer(server->port());
        QVERIFY(peer);
        peer->write(CommMessageFramer::frame(QStringLiteral("visible_window_count")));
        peer->write(CommMessageFramer::frame(QStringLiteral("child_closing:2")));
        QTRY_COMPARE_WITH_TIMEOUT(peer->state(), QAbstractSocket::UnconnectedState, 5000);
        QCOMPARE(peer->bytesAvailable(), 0);
        QVERIFY(programLogHas(QStringLiteral("Child window 1 sent a message before authenticating")));
        QVERIFY(!programLogHas(QStringLiteral("Unexpected message")));
        QCOMPARE(server->refusedConnections(), 1);
    }

    // Anyone on this machine can reach the port. Connections that send lines without the key are dropped
    // at their first line and counted: the program log gets a line now and then, not one per line or
    // per connection, and keeps what the program wrote before.
    void floodsWithoutTheKeyAreCountedNotLogged()
    {
        server->setRefusalLogInterval(1s);
        for (int i = 0; i < 20; ++i)
            appLogInfo(QStringLiteral("real entry %1").arg(i));
        const int before = int(ProgramLog::instance().history().size());
        constexpr int kConnections = 10;
        QByteArray lines;
        for (int i = 0; i < 20000; ++i)
            lines += "x" + QByteArray::number(i) + '\n';
        std::vector<std::unique_ptr<QTcpSocket>> peers;
        for (int i = 0; i < kConnections; ++i) {
            peers.push_back(rawPeer(server->port()));
            QVERIFY(peers.back());
            peers.back()->write(lines);
        }
        for (const auto& peer : peers)
            QTRY_COMPARE_WITH_TIMEOUT(peer->state(), QAbstractSocket::UnconnectedState, 10000);
        QCOMPARE(server->refusedConnections(), kConnections);
        // The first refusal is told at once, the others once the interval is over.
        const auto told = [] {
            int connections = 0;
            int entries = 0;
            for (const LogEntry& e : ProgramLog::instance().history()) {
                if (e.message.contains(u"before authenticating")) {
                    ++connections;
                    ++entries;
                } else if (e.message.endsWith(u"more connections to the inter-window port failed authentication")) {
                    connections += e.message.section(u' ', 0, 0).toInt();
                    ++entries;
                }
            }
            return std::pair{connections, entries};
        };
        QTRY_COMPARE_WITH_TIMEOUT(told().first, kConnections, 10000);
        QVERIFY2(told().second < kConnections / 2, qPrintable(QString::number(told().second)));
        QCOMPARE(int(ProgramLog::instance().history().size()), before + told().second);
        QVERIFY(programLogHas(QStringLiteral("real entry 0")));
        QVERIFY(!programLogHas(QStringLiteral("Unexpected message")));
        // Our own windows still get in.
        QVERIFY(authenticatedClient(4));
    }

    void silentConnectionIsDropped()
    {
        server->setAuthTimeout(100ms);
        auto peer = rawPeer(server->port());
        QVERIFY(peer);
        QTRY_COMPARE_WITH_TIMEOUT(peer->state(), QAbstractSocket::UnconnectedState, 5000);
        QVERIFY(programLogHas(QStringLiteral("did not authenticate in time")));
    }

    void coalescedAndSplitMessagesAreAllHandled()
    {
        server->setMainWindowVisibleQuery([] { return false; });
        auto peer = rawPeer(server->port());
        QVERIFY(peer);
        // Two messages in one write, then one message in two writes.
        peer->write(QStringLiteral("auth_key:7:%1\nvisible_window_count\n").arg(kKey).toLatin1());
        QCOMPARE(readLine(*peer), QStringLiteral("1"));
        peer->write("visible_window");
        QVERIFY(staysSilent(*peer));
        peer->write("_count\n");
        QCOMPARE(readLine(*peer), QStringLiteral("1"));
    }

    void overlongMessageDropsTheConnection()
    {
        auto peer = rawPeer(server->port());
        QVERIFY(peer);
        peer->write(QByteArray(CommMessageFramer::kMaxMessageLength + 10, 'x'));
        QTRY_COMPARE_WITH_TIMEOUT(peer->state(), QAbstractSocket::UnconnectedState, 5000);
    }

    // The main window hands its rc account to an authenticated window over the link, whatever the
    // texts hold; the further window's log never shows the password.
    void rcAccountIsToldAndNotLogged_data()
    {
        QTest::addColumn<QString>("user");
        QTest::addColumn<QString>("password");
        QTest::newRow("hexadecimal") << "vantyx"
                                     << "0f1e2d3c4b5a69788796a5b4c3d2e1f0";
        QTest::newRow("colons, blanks and letters of any script") << "ü:ser name"
                                                                  << "p:ss wörd\t密码";
        QTest::newRow("none running") << ""
                                      << "";
    }
    void rcAccountIsToldAndNotLogged()
    {
        QFETCH(QString, user);
        QFETCH(QString, password);
        CommClient* c = authenticatedClient(2);
        QVERIFY(c);
        QSignalSpy told(c, &CommClient::rcAccountTold);
        server->sendMessageToClient(server->getClients().first(), CommClient::rcAccountMessage(user, password));
        QVERIFY(told.wait(5000));
        QCOMPARE(told.first().at(0).toString(), user);
        QCOMPARE(told.first().at(1).toString(), password);
        QVERIFY(programLogHas(QStringLiteral("Received from main window: rc_account")));
        if (!password.isEmpty()) {
            for (const LogEntry& e : ProgramLog::instance().history()) {
                QVERIFY2(!e.message.contains(password), qPrintable(e.message));
                QVERIFY2(!e.message.contains(QString::fromLatin1(password.toUtf8().toBase64())), qPrintable(e.message));
            }
        }
    }

    void hasJobsRunningAnswers()
    {
        CommClient* c = authenticatedClient(2);
        QVERIFY(c);
        const int id = server->getClients().first();
        // Before the window has handed over its job list.
        QCOMPARE(await(server->sendMessageAndReceiveResponse(id)), QStringLiteral("unknown"));
        bool running = true;
        c->setJobsRunningQuery([&] { return running; });
        QCOMPARE(await(server->sendMessageAndReceiveResponse(id)), QStringLiteral("yes"));
        running = false;
        QCOMPARE(await(server->sendMessageAndReceiveResponse(id)), QStringLiteral("no"));
    }

    void hasJobsRunningFailures()
    {
        try {
            await(server->sendMessageAndReceiveResponse(42));
            QFAIL("an unknown window must fail");
        } catch (const std::runtime_error& e) {
            QCOMPARE(QString::fromUtf8(e.what()), QStringLiteral("Client 42 not found"));
        }

        // A window that never answers: the second request fails at once, the first ends as "unknown".
        server->setResponseTimeout(300ms);
        auto peer = rawPeer(server->port());
        QVERIFY(peer);
        QSignalSpy auth(server.get(), &CommServer::clientAuthenticated);
        peer->write(CommMessageFramer::frame(QStringLiteral("auth_key:9:%1").arg(kKey)));
        QVERIFY(auth.wait(5000));
        const int id = server->getClients().first();
        auto first = server->sendMessageAndReceiveResponse(id);
        try {
            await(server->sendMessageAndReceiveResponse(id));
            QFAIL("a second request must fail");
        } catch (const std::runtime_error& e) {
            QCOMPARE(QString::fromUtf8(e.what()),
                     QStringLiteral("A pending response already exists for client %1").arg(id));
        }
        QCOMPARE(await(std::move(first)), QStringLiteral("unknown"));

        // A window that goes away while asked.
        server->setResponseTimeout(5s);
        auto gone = server->sendMessageAndReceiveResponse(id);
        peer->abort();
        QVERIFY_THROWS_EXCEPTION(std::runtime_error, await(std::move(gone)));
    }

    void broadcastWhileWaitingStaysABroadcast()
    {
        server->setMainWindowVisibleQuery([] { return true; });
        CommClient* c = authenticatedClient(2);
        QVERIFY(c);
        QSignalSpy shown(c, &CommClient::showWindowRequested);
        // The server's broadcast is written before it reads the request, so it arrives first.
        auto reply = c->sendMessageAndReceiveResponse();
        server->broadcastMessage(QStringLiteral("show_window"));
        QCOMPARE(await(std::move(reply)), QStringLiteral("2"));
        QCOMPARE(shown.count(), 1);

        // A second request while one is out fails; the first still gets its answer (left waiting, it would
        // outlive the client and never end).
        auto first = c->sendMessageAndReceiveResponse();
        QVERIFY_THROWS_EXCEPTION(std::runtime_error, await(c->sendMessageAndReceiveResponse()));
        QCOMPARE(await(std::move(first)), QStringLiteral("2"));
    }

    void terminateEndsEveryWindowWithZero()
    {
        QVERIFY(authenticatedClient(1));
        QVERIFY(authenticatedClient(2));
        // Not yet authenticated connections get no broadcast.
        auto stranger = rawPeer(server->port());
        QVERIFY(stranger);
        server->broadcastMessage(QStringLiteral("terminate"));
        QTRY_COMPARE(exits, (QList<int>{0, 0}));
        QVERIFY(staysSilent(*stranger));
        QVERIFY(programLogHas(QStringLiteral("Received from main window: terminate")));
    }

    // Ending the process tears the link down (the program's exit destroys it with everything else). That
    // must come after the link's own socket handler has returned, never from inside it.
    void terminateEndsTheProcessOutsideTheLinksHandler_data()
    {
        QTest::addColumn<QStringList>("messages");
        QTest::addColumn<int>("code");
        QTest::newRow("terminate") << QStringList{QStringLiteral("terminate")} << 0;
        QTest::newRow("terminate, then more")
            << QStringList{QStringLiteral("terminate"), QStringLiteral("show_window")} << 0;
        QTest::newRow("auth_failed") << QStringList{QStringLiteral("auth_failed")} << 1;
    }
    void terminateEndsTheProcessOutsideTheLinksHandler()
    {
        QFETCH(QStringList, messages);
        QFETCH(int, code);
        QVERIFY(authenticatedClient(1));
        clients.back()->setExitHandler([this](int exitCode) {
            exits.append(exitCode);
            clients.clear();
        });
        for (const QString& message : messages)
            server->broadcastMessage(message);
        QTRY_COMPARE(exits, QList<int>{code});
        QVERIFY(clients.empty());
        QCoreApplication::processEvents();
        QCOMPARE(exits, QList<int>{code});
    }

    void unexpectedMessageFromMainWindowIsLogged()
    {
        QVERIFY(authenticatedClient(1));
        server->broadcastMessage(QStringLiteral("dance"));
        QTRY_VERIFY(programLogHas(QStringLiteral("Unexpected message from main window: dance")));
        QVERIFY(exits.isEmpty());
    }

    void activateAppNeedsTheKey()
    {
        CommClient* w = authenticatedClient(1);
        QVERIFY(w);
        QSignalSpy shown(w, &CommClient::showWindowRequested);
        QSignalSpy activate(server.get(), &CommServer::activateAppRequested);

        auto noKey = rawPeer(server->port());
        noKey->write(CommMessageFramer::frame(QStringLiteral("activate_app")));
        QTRY_COMPARE(noKey->state(), QAbstractSocket::UnconnectedState);
        auto wrongKey = rawPeer(server->port());
        wrongKey->write(CommMessageFramer::frame(QStringLiteral("activate_app:0000")));
        QTRY_COMPARE(wrongKey->state(), QAbstractSocket::UnconnectedState);
        QCOMPARE(activate.count(), 0);

        Global::windowId = 0;
        CommClient second(server->port());
        QVERIFY(await(second.connect(std::nullopt)));
        second.sendMessage(QStringLiteral("activate_app:%1").arg(kKey));
        QVERIFY(activate.wait(5000));
        QVERIFY(programLogHas(QStringLiteral("Activate app")));
        QTRY_COMPARE(shown.count(), 1);
        // The second start is no window.
        QCOMPARE(server->getClients().size(), 1);
    }

    void reconnectGivesUpAfterTheLimit()
    {
        // A port with nobody behind it.
        const int port = RcloneFixture::freePort();

        CommClient c(port);
        c.setRetryInterval(10ms);
        int gaveUp = 0;
        c.setGiveUpHandler([&] { ++gaveUp; });
        QVERIFY(!await(c.connect(kKey)));
        QTRY_COMPARE_WITH_TIMEOUT(gaveUp, 1, 20000);
        QCOMPARE(c.attempts(), 0);
        QVERIFY(programLogHas(QStringLiteral("Retrying connection to main window in 0 seconds... (Attempt 10/10)")));
        QVERIFY(!programLogHas(QStringLiteral("(Attempt 11/10)")));
        int failures = 0;
        for (const auto& e : ProgramLog::instance().history())
            failures += e.message.startsWith(QLatin1String("Failed to connect to server: "));
        QCOMPARE(failures, 11);
        // No further attempt follows the alert.
        QTest::qWait(100);
        QCOMPARE(gaveUp, 1);
        QCOMPARE(c.attempts(), 0);
    }

    // A main window that ended leaves its port to anyone: a further window retrying there sends its key
    // only to a process of its own user (another user's listener gets nothing, not even one byte).
    void theKeyGoesOnlyToAListenerOfOurUser()
    {
        if (::geteuid() != 0)
            QSKIP("Needs root to run a listener as another user");
        const int port = RcloneFixture::freePort();
        OtherUserListener other(port);
        QVERIFY(other.started());

        CommClient c(port);
        c.setRetryInterval(1h); // one attempt is what is looked at
        c.setPeerCheck(&RcPeerCheck::verify);
        QVERIFY(!await(c.connect(kKey)));
        QVERIFY(programLogHas(QStringLiteral("The inter-window port is not the main window's: ")));
        QTRY_VERIFY2_WITH_TIMEOUT(other.gotOnlyEmptyConnections(), other.said().constData(), 10000);
    }

    void lostLinkIsRetried()
    {
        CommClient* c = authenticatedClient(1);
        QVERIFY(c);
        QSignalSpy reconnected(c, &CommClient::connectedToServer);
        // The main process goes away and comes back on the same port.
        const int port = server->port();
        server.reset();
        QTRY_VERIFY(programLogHas(QStringLiteral("(Attempt 1/10)")));
        server = std::make_unique<CommServer>(port);
        QVERIFY(await(server->start()));
        QVERIFY(reconnected.wait(5000));
        QTRY_COMPARE(server->getClients().size(), 1);
        // The counter is not reset by the successful connection.
        QVERIFY(c->attempts() >= 1);
    }

    void bindMovesToTheNextFreePort()
    {
        const int base = server->port();
        server.reset();
        // Keep the first port busy, as another program would.
        QTcpServer other;
        QVERIFY(other.listen(QHostAddress::LocalHost, quint16(base)));
        server = std::make_unique<CommServer>(base);
        QVERIFY(await(server->start()));
        QVERIFY(server->port() > base && server->port() <= base + CommServer::kBindRetries);
        QCOMPARE(Global::commPort, server->port());
    }

    void bindGivesUpWhenAllPortsAreTaken()
    {
        const int base = server->port();
        server.reset();
        std::vector<std::unique_ptr<QTcpServer>> taken;
        for (int p = base; p <= base + CommServer::kBindRetries; ++p) {
            auto s = std::make_unique<QTcpServer>();
            if (!s->listen(QHostAddress::LocalHost, quint16(p)))
                QSKIP("a port of the range is in use by something else");
            taken.push_back(std::move(s));
        }
        server = std::make_unique<CommServer>(base);
        QVERIFY(!await(server->start()));
        QVERIFY(programLogHas(QStringLiteral("Failed to find a free port after multiple attempts.")));
    }

    void instanceFileIsOwnerOnly()
    {
        QTemporaryDir dir;
        CommInstanceFile file(dir.filePath(QStringLiteral("link")));
        QVERIFY(!file.read());
        QVERIFY(file.write({4321, kKey}));
        QCOMPARE(QFile::permissions(file.path()) & 0x0077, QFileDevice::Permissions());
        const auto entry = file.read();
        QVERIFY(entry);
        QCOMPARE(entry->port, 4321);
        QCOMPARE(entry->key, kKey);
        // A key that others could read is no secret: such a file is not used.
        QFile::setPermissions(file.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadOther);
        QVERIFY(!file.read());
    }

    void keyFromTheEnvironment()
    {
        qputenv(CommClient::kKeyEnvironmentVariable, kKey.toLatin1());
        QCOMPARE(CommClient::keyFromCommandLine(QStringLiteral("plainkey")), QStringLiteral("plainkey"));
        QCOMPARE(CommClient::keyFromCommandLine(QString::fromLatin1(CommClient::kKeyFromEnvironment)), kKey);
        QVERIFY(qEnvironmentVariableIsEmpty(CommClient::kKeyEnvironmentVariable));
    }

    void keysCompare()
    {
        QVERIFY(constantTimeEquals("abc", "abc"));
        QVERIFY(!constantTimeEquals("abc", "abd"));
        QVERIFY(!constantTimeEquals("abc", "abcd"));
        QVERIFY(!constantTimeEquals("", "a"));
    }
};

VANTYX_TEST_MAIN(TestCommLink)
#include "tst_comm_link.moc"
