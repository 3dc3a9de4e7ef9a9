#pragma once

#include <QByteArray>
#include <QHostAddress>
#include <QObject>
#include <QTcpServer>
#include <QTcpSocket>

namespace vantyx::test {

// A listener of the test's own, on a port of its choosing or one another process let go, that answers
// every request as rclone's core/version would and keeps what it was sent: a stranger on rclone's port.
class PortTaker : public QObject {
public:
    explicit PortTaker(const QHostAddress& address, quint16 port = 0)
    {
        server.listen(address, port);
        connect(&server, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket* s = server.nextPendingConnection()) {
                ++connections;
                connect(s, &QTcpSocket::readyRead, s, [this, s] {
                    received += s->readAll();
                    s->write("HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: 2\r\n\r\n{}");
                });
            }
        });
    }
    QTcpServer server;
    int connections = 0;
    QByteArray received;
};

} // namespace vantyx::test
