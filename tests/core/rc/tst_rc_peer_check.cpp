// ctest-label: integration
#include "other_user_listener.h"
#include "port_taker.h"
#include "rclone_fixture.h"
#include "test_env.h"

#include "core/rc/api.h"
#include "core/rc/rc_peer_check.h"

#include <QCoreApplication>
#include <QHostInfo>
#include <QNetworkInterface>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>

#include <unistd.h>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;
using vantyx::test::await;
using vantyx::test::OtherUserListener;
using vantyx::test::PortTaker;
using vantyx::test::RcloneFixture;

namespace {

QString url(const QString& host, int port, const QString& endpoint = u"core/version"_s)
{
    return u"http://%1:%2/%3"_s.arg(host).arg(port).arg(endpoint);
}

} // namespace

// Who on this machine is sent a request with our credentials.
class TestRcPeerCheck : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // A process of our own user is sent requests on every loopback form of the address; the tables of
    // both address families are read for it.
    void aListenerOfOurOwnUserIsServed_data()
    {
        QTest::addColumn<QString>("listenOn");
        QTest::addColumn<QString>("host");
        QTest::newRow("IPv4") << u"127.0.0.1"_s << u"127.0.0.1"_s;
        QTest::newRow("IPv6") << u"::1"_s << u"[::1]"_s;
        QTest::newRow("localhost") << u"127.0.0.1"_s << u"localhost"_s;
        QTest::newRow("another loopback address") << u"127.0.0.2"_s << u"127.0.0.2"_s;
        QTest::newRow("this machine's host name") << u"0.0.0.0"_s << QHostInfo::localHostName();
    }
    void aListenerOfOurOwnUserIsServed()
    {
        QFETCH(QString, listenOn);
        QFETCH(QString, host);
        PortTaker taker{QHostAddress(listenOn)};
        if (!taker.server.isListening())
            QSKIP("No such loopback address here");
        const API::RcResponse r =
            await(API::send(url(host, taker.server.serverPort()), "Basic dTpw", "{}", std::chrono::seconds(5)));
        QCOMPARE(r.status, 200);
        QVERIFY(taker.received.contains("Authorization: Basic dTpw"));
    }

    // On a port where the program started rclone, only that very process is sent anything; another
    // process listening there, even the test's own, gets nothing.
    void onlyTheStartedProcessIsServedOnItsPort_data()
    {
        QTest::addColumn<QString>("expected"); // "none", "rclone" or "another"
        QTest::addColumn<int>("status");
        QTest::newRow("no rclone started there: same user suffices") << u"none"_s << 200;
        QTest::newRow("the started rclone") << u"rclone"_s << 200;
        QTest::newRow("another process than the started one") << u"another"_s << 0;
    }
    void onlyTheStartedProcessIsServedOnItsPort()
    {
        QFETCH(QString, expected);
        QFETCH(int, status);
        RcloneFixture rclone;
        QVERIFY(rclone.start());
        if (expected == u"rclone")
            RcPeerCheck::expectProcess(rclone.port(), rclone.pid());
        else if (expected == u"another")
            RcPeerCheck::expectProcess(rclone.port(), QCoreApplication::applicationPid());
        const QByteArray auth = API::basicAuthorization(true, rclone.user(), rclone.password());
        const API::RcResponse r = await(API::send(url(u"127.0.0.1"_s, rclone.port()), auth, "{}", 10s));
        QCOMPARE(r.status, status);
        if (status == 0)
            QVERIFY2(r.error.contains(u"not the rclone this program started"), qPrintable(r.error));
        RcPeerCheck::markEnded(rclone.port());
        // Once it has ended, nothing at all goes to the port.
        const API::RcResponse after = await(API::send(url(u"127.0.0.1"_s, rclone.port()), auth, "{}", 10s));
        QCOMPARE(after.status, 0);
        QCOMPARE(rclone.call(u"core/version"_s).status, 200);
    }

    // A window that was told which process the program's rclone is (a further window is not its parent
    // and hears nothing of its end) sends nothing once that process has ended, not even a connection to
    // whoever has taken its port since.
    void nothingGoesToThePortOfAnEndedRclone()
    {
        RcloneFixture rclone;
        QVERIFY(rclone.start());
        const int port = rclone.port();
        RcPeerCheck::expectProcess(port, rclone.pid());
        const QByteArray auth = API::basicAuthorization(true, rclone.user(), rclone.password());
        QCOMPARE(await(API::send(url(u"127.0.0.1"_s, port), auth, "{}", 10s)).status, 200);
        rclone.kill();
        PortTaker taker{QHostAddress::LocalHost, quint16(port)};
        QVERIFY(taker.server.isListening());
        for (const QString& host : {u"127.0.0.1"_s, u"localhost"_s}) {
            const API::RcResponse r = await(API::send(url(host, port), auth, "{}", 10s));
            QCOMPARE(r.status, 0);
            QVERIFY2(r.error.contains(u"has ended"), qPrintable(r.error));
        }
        QVERIFY(RcPeerCheck::hasEnded(port));
        QCOMPARE(taker.connections, 0);
        QCOMPARE(taker.received, QByteArray());
        // Until the program names a process there again.
        RcPeerCheck::expectProcess(port, QCoreApplication::applicationPid());
        QVERIFY(!RcPeerCheck::hasEnded(port));
        RcPeerCheck::forgetProcess(port, QCoreApplication::applicationPid());
    }

    // A process of another user on this machine is never sent our credentials, even a real rclone that
    // would take them, whichever way the address names this machine.
    void aListenerOfAnotherUserGetsNothing_data()
    {
        QTest::addColumn<QString>("host");
        QTest::newRow("loopback address") << u"127.0.0.1"_s;
        QTest::newRow("wildcard address") << u"0.0.0.0"_s;
        QTest::newRow("this machine's host name") << QHostInfo::localHostName();
        QTest::newRow("localhost") << u"localhost"_s;
        QString own;
        const QList<QHostAddress> addresses = QNetworkInterface::allAddresses();
        for (const QHostAddress& a : addresses) {
            if (a.protocol() == QAbstractSocket::IPv4Protocol && !a.isLoopback()) {
                own = a.toString();
                break;
            }
        }
        QTest::newRow("an address of this machine's network interface") << own;
        QTest::newRow("account written into the address") << u"u:p@127.0.0.1"_s;
    }
    void aListenerOfAnotherUserGetsNothing()
    {
        QFETCH(QString, host);
        if (::geteuid() != 0)
            QSKIP("Needs root to run a listener as another user");
        if (host.isEmpty())
            QSKIP("This machine has no such address");
        const int port = RcloneFixture::freePort();
        OtherUserListener other(port, u"0.0.0.0"_s);
        QVERIFY(other.started());
        const API::RcResponse r = await(API::send(url(host, port), "Basic dTpw", "{}", 10s));
        QCOMPARE(r.status, 0);
        QVERIFY2(r.error.contains(u"another user"), qPrintable(r.error));
        QTRY_VERIFY2_WITH_TIMEOUT(other.gotOnlyEmptyConnections(), other.said().constData(), 10000);
    }
};

VANTYX_TEST_MAIN(TestRcPeerCheck)
#include "tst_rc_peer_check.moc"
