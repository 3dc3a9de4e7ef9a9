#pragma once

#include "http_request.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTcpServer>
#include <QTcpSocket>

namespace vantyx::test {

// A loopback HTTP server that holds every request until the test answers it, so that a reply can be
// made to arrive after a later request has been answered by another server.
class HeldReplyServer : public QObject {
public:
    explicit HeldReplyServer(QObject* parent = nullptr) : QObject(parent)
    {
        connect(&_server, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket* socket = _server.nextPendingConnection()) {
                socket->setParent(this);
                connect(socket, &QTcpSocket::readyRead, this, [this, socket] { onReadyRead(socket); });
            }
        });
    }

    bool listen() { return _server.listen(QHostAddress::LocalHost, 0); }
    QString address() const { return QStringLiteral("http://127.0.0.1:") + QString::number(_server.serverPort()); }
    // The endpoints of the requests waiting for an answer, oldest first.
    QStringList held() const
    {
        QStringList out;
        for (const Held& h : _held)
            out.append(h.endpoint);
        return out;
    }
    // Answers the oldest waiting request.
    void answer(const QByteArray& body, int status = 200)
    {
        if (_held.isEmpty())
            return;
        const Held h = _held.takeFirst();
        if (!h.socket)
            return;
        QByteArray reply = "HTTP/1.1 " + QByteArray::number(status) +
                           " X\r\nContent-Type: application/json\r\n"
                           "Connection: close\r\nContent-Length: " +
                           QByteArray::number(body.size()) + "\r\n\r\n" + body;
        h.socket->write(reply);
        h.socket->disconnectFromHost();
    }

private:
    struct Held {
        QString endpoint;
        QPointer<QTcpSocket> socket;
    };
    void onReadyRead(QTcpSocket* socket)
    {
        QByteArray& buffer = _buffers[socket];
        buffer += socket->readAll();
        const std::optional<HttpRequest> request = takeHttpRequest(buffer);
        if (!request)
            return;
        _buffers.remove(socket);
        _held.append({request->endpoint, socket});
    }

    QTcpServer _server;
    QHash<QTcpSocket*, QByteArray> _buffers;
    QList<Held> _held;
};

} // namespace vantyx::test
