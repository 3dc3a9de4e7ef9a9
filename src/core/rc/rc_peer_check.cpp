#include "core/rc/rc_peer_check.h"

#include <QDir>
#include <QFile>
#include <QHash>
#include <QNetworkInterface>
#include <QSet>
#include <QTcpSocket>
#include <QtEndian>

#include <algorithm>
#include <cstring>

#ifdef Q_OS_UNIX
#include <cerrno>
#include <csignal>
#include <unistd.h>
#endif

namespace {

struct Ports {
    QHash<int, qint64> expected; // port -> process id of the rclone this program started there
    QSet<int> ended;
    QSet<int> anotherUser; // ports whose last check found a program of another user listening
};

Ports& ports()
{
    static Ports p;
    return p;
}

std::optional<QHostAddress> parseAddress(QByteArrayView hex, bool ipv6)
{
    if (hex.size() != (ipv6 ? 32 : 8))
        return std::nullopt;
    // The kernel prints each 32-bit word of the address as it lies in memory, in network order.
    quint8 bytes[16];
    for (int word = 0; word < (ipv6 ? 4 : 1); ++word) {
        bool ok = false;
        const quint32 value = hex.sliced(word * 8, 8).toUInt(&ok, 16);
        if (!ok)
            return std::nullopt;
        std::memcpy(bytes + word * 4, &value, 4);
    }
    if (!ipv6)
        return QHostAddress(qFromBigEndian<quint32>(bytes));
    return QHostAddress(bytes);
}

bool parseEndpoint(QByteArrayView text, bool ipv6, QHostAddress& address, quint16& port)
{
    const qsizetype colon = text.indexOf(':');
    if (colon < 0)
        return false;
    const std::optional<QHostAddress> a = parseAddress(text.first(colon), ipv6);
    bool ok = false;
    const uint p = text.sliced(colon + 1).toUInt(&ok, 16);
    if (!a || !ok || p > 0xFFFF)
        return false;
    address = *a;
    port = quint16(p);
    return true;
}

bool sameAddress(const QHostAddress& a, const QHostAddress& b)
{
    return a.isEqual(b, QHostAddress::TolerantConversion);
}

bool isWildcard(const QHostAddress& a)
{
    return a == QHostAddress::AnyIPv4 || a == QHostAddress::AnyIPv6;
}

#ifdef Q_OS_LINUX
QList<RcPeerCheck::SocketEntry> readTables()
{
    QList<RcPeerCheck::SocketEntry> all;
    for (const bool ipv6 : {false, true}) {
        QFile f(ipv6 ? QStringLiteral("/proc/net/tcp6") : QStringLiteral("/proc/net/tcp"));
        // /proc files report no size: read to the end.
        if (f.open(QIODevice::ReadOnly))
            all += RcPeerCheck::parseSocketTable(f.readAll(), ipv6);
    }
    return all;
}

// The socket inodes among the open files of that process.
QSet<quint64> socketInodes(qint64 pid)
{
    QSet<quint64> inodes;
    const QString folder = QStringLiteral("/proc/%1/fd").arg(pid);
    const QStringList fds = QDir(folder).entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot);
    for (const QString& fd : fds) {
        char target[64];
        const QByteArray path = QFile::encodeName(folder + QLatin1Char('/') + fd);
        const ssize_t n = ::readlink(path.constData(), target, sizeof target - 1);
        if (n <= 0)
            continue;
        const QByteArrayView link(target, n);
        if (link.startsWith("socket:[") && link.endsWith("]")) {
            bool ok = false;
            const quint64 inode = link.sliced(8, link.size() - 9).toULongLong(&ok);
            if (ok)
                inodes.insert(inode);
        }
    }
    return inodes;
}
#endif

} // namespace

RcPeerCheck& RcPeerCheck::instance()
{
    static auto* check = new RcPeerCheck; // kept for the process's life
    return *check;
}

void RcPeerCheck::expectProcess(int port, qint64 pid)
{
    ports().expected.insert(port, pid);
    ports().ended.remove(port);
}

void RcPeerCheck::forgetProcess(int port, qint64 pid)
{
    if (ports().expected.value(port, -1) == pid)
        ports().expected.remove(port);
}

void RcPeerCheck::markEnded(int port)
{
    ports().expected.remove(port);
    ports().ended.insert(port);
    Q_EMIT instance().ended(port);
}

bool RcPeerCheck::hasEnded(int port)
{
    return ports().ended.contains(port);
}

bool RcPeerCheck::checkEnded(int port)
{
#ifdef Q_OS_UNIX
    if (const std::optional<qint64> pid = expectedProcess(port)) {
        // EPERM: it runs, as another user.
        if (::kill(pid_t(*pid), 0) != 0 && errno == ESRCH)
            markEnded(port);
    }
#endif
    return hasEnded(port);
}

std::optional<qint64> RcPeerCheck::expectedProcess(int port)
{
    const auto it = ports().expected.constFind(port);
    if (it == ports().expected.cend())
        return std::nullopt;
    return *it;
}

QList<RcPeerCheck::SocketEntry> RcPeerCheck::parseSocketTable(const QByteArray& text, bool ipv6)
{
    QList<SocketEntry> entries;
    const QList<QByteArray> lines = text.split('\n');
    for (const QByteArray& line : lines) {
        // sl local_address rem_address st tx_queue:rx_queue tr:tm->when retrnsmt uid timeout inode ...
        const QList<QByteArray> f = line.simplified().split(' ');
        if (f.size() < 10 || !f.at(0).endsWith(':'))
            continue;
        SocketEntry e;
        bool stateOk = false;
        bool uidOk = false;
        bool inodeOk = false;
        e.state = f.at(3).toInt(&stateOk, 16);
        e.uid = f.at(7).toLongLong(&uidOk);
        e.inode = f.at(9).toULongLong(&inodeOk);
        if (!stateOk || !uidOk || !inodeOk || !parseEndpoint(f.at(1), ipv6, e.localAddress, e.localPort) ||
            !parseEndpoint(f.at(2), ipv6, e.remoteAddress, e.remotePort))
            continue;
        entries.append(e);
    }
    return entries;
}

bool RcPeerCheck::isThisMachine(const QHostAddress& address)
{
    if (address.isNull())
        return false;
    bool mapped = false;
    const QHostAddress v4(address.toIPv4Address(&mapped));
    const QHostAddress& a = mapped ? v4 : address;
    if (a.isLoopback() || isWildcard(a))
        return true;
    const QList<QHostAddress> own = QNetworkInterface::allAddresses();
    return std::any_of(own.cbegin(), own.cend(), [&a](const QHostAddress& o) {
        // A link-local address names this machine whichever interface's scope it carries.
        QHostAddress plain(o);
        plain.setScopeId({});
        QHostAddress asked(a);
        asked.setScopeId({});
        return sameAddress(plain, asked);
    });
}

bool RcPeerCheck::listenerIsAnotherUser(const QHostAddress& address, quint16 port)
{
    // Told once: a later failure there has its own cause.
    const bool seen = ports().anotherUser.remove(port);
#ifdef Q_OS_LINUX
    bool listening = false;
    bool another = false;
    for (const SocketEntry& e : readTables()) {
        if (e.state != kListenState || e.localPort != port ||
            !(sameAddress(e.localAddress, address) || isWildcard(e.localAddress) || isWildcard(address)))
            continue;
        listening = true;
        another = another || e.uid != qint64(::geteuid());
    }
    // What listens now decides; what the check saw as it refused counts for a program that has gone
    // since.
    return listening ? another : seen;
#else
    Q_UNUSED(address);
    return seen;
#endif
}

QString RcPeerCheck::verify(const QTcpSocket& socket)
{
#ifdef Q_OS_LINUX
    const QHostAddress peer = socket.peerAddress();
    if (!isThisMachine(peer))
        return {};
    const quint16 peerPort = socket.peerPort();
    const QHostAddress local = socket.localAddress();
    const quint16 localPort = socket.localPort();
    const QString where = QStringLiteral("port %1").arg(peerPort);
    const QList<SocketEntry> table = readTables();

    // The server's end of this very connection: it carries the user of the process that listens.
    const SocketEntry* serverEnd = nullptr;
    for (const SocketEntry& e : table) {
        // A closed connection that left the same ports behind (TIME_WAIT) names no process.
        if (e.state != kListenState && e.state != kTimeWaitState && e.localPort == peerPort &&
            e.remotePort == localPort && sameAddress(e.localAddress, peer) && sameAddress(e.remoteAddress, local)) {
            serverEnd = &e;
            break;
        }
    }
    if (!serverEnd)
        return QStringLiteral("The program listening on %1 could not be identified").arg(where);
    if (serverEnd->uid != qint64(::geteuid())) {
        ports().anotherUser.insert(peerPort);
        return QStringLiteral("The program listening on %1 runs as another user").arg(where);
    }
    ports().anotherUser.remove(peerPort);

    const std::optional<qint64> pid = expectedProcess(peerPort);
    if (!pid)
        return {};
    // Where this program started rclone, every socket listening there must be that rclone's.
    const QSet<quint64> ours = socketInodes(*pid);
    bool listens = false;
    for (const SocketEntry& e : table) {
        if (e.state != kListenState || e.localPort != peerPort ||
            !(sameAddress(e.localAddress, peer) || isWildcard(e.localAddress)))
            continue;
        if (!ours.contains(e.inode))
            return QStringLiteral("The program listening on %1 is not the rclone this program started").arg(where);
        listens = true;
    }
    if (!listens)
        return QStringLiteral("The rclone this program started does not listen on %1").arg(where);
#else
    Q_UNUSED(socket);
#endif
    return {};
}
