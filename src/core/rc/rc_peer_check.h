#pragma once

#include <QHostAddress>
#include <QList>
#include <QObject>
#include <QString>

#include <optional>

class QTcpSocket;

// Who may be sent our rc credentials on this machine. A port on the loopback interface belongs to
// whichever process binds it first, so an rclone that died leaves its port to anyone, and a request
// to it carries the rc password to them. Before a connection to 127.0.0.1, ::1 or localhost carries a
// request, the process behind it is checked (whatever names this machine: a loopback or wildcard address,
// one of its own addresses, or a host name that resolves to one of those): on a port where this program started rclone
// it must be that very process; elsewhere (an instance an earlier run left, or one the user set up) it must run as the
// same user as this program. Once the program's rclone has ended, nothing more is sent to its port until the program
// starts one there again.
class RcPeerCheck : public QObject {
    Q_OBJECT
public:
    static RcPeerCheck& instance();

    // The rclone this program started (process id) is to listen on that loopback port.
    static void expectProcess(int port, qint64 pid);
    // That process did not come to listen there after all: the port is no longer one the program's rclone has.
    static void forgetProcess(int port, qint64 pid);
    // That rclone has ended: its port is closed to requests until expectProcess names it again.
    static void markEnded(int port);
    static bool hasEnded(int port);
    // As hasEnded, but first notes the end of the process expected on the port when it no longer runs
    // (a further window learns of it only so; the process that started it hears it at once).
    static bool checkEnded(int port);
    // The process expected on the port; none when the port is not one the program started rclone on.
    static std::optional<qint64> expectedProcess(int port);

    // Empty when the other end of this connected socket may be sent a request; otherwise why not. A peer
    // on another machine is beyond what can be checked here and passes.
    static QString verify(const QTcpSocket& socket);
    // A program of another user listens on that port of this address of this machine (or on all its
    // addresses), or, when none listens there now, did at the last check of a connection there (told
    // once): why a request there met a refusal, for the person who has to choose another port.
    static bool listenerIsAnotherUser(const QHostAddress& address, quint16 port);

    // Whether a connection to that address reaches this machine: loopback, the wildcard addresses (which
    // the system takes as this machine) and the addresses of its own interfaces.
    static bool isThisMachine(const QHostAddress& address);

    // One line of /proc/net/tcp or /proc/net/tcp6, as far as the check needs it.
    struct SocketEntry {
        QHostAddress localAddress;
        quint16 localPort = 0;
        QHostAddress remoteAddress;
        quint16 remotePort = 0;
        int state = 0; // 0x0A: listening
        qint64 uid = -1;
        quint64 inode = 0;
    };
    static constexpr int kListenState = 0x0A;
    static constexpr int kTimeWaitState = 0x06;
    // The entries of such a table's text; lines that do not parse are left out.
    static QList<SocketEntry> parseSocketTable(const QByteArray& text, bool ipv6);

Q_SIGNALS:
    // The rclone this program started on that port has ended.
    void ended(int port);
};
