#include "fake_rc_server.h"

#include <QTcpSocket>

namespace vantyx::test {

QList<FakeRcServer::Request> FakeRcServer::requestsTo(const QString& endpoint) const
{
    QList<Request> out;
    for (const Request& r : _requests) {
        if (r.endpoint == endpoint)
            out.append(r);
    }
    return out;
}

FakeRcServer::FakeRcServer(QObject* parent) : QObject(parent)
{
    connect(&_server, &QTcpServer::newConnection, this, &FakeRcServer::onConnection);
}

FakeRcServer::~FakeRcServer()
{
    _server.close();
}

bool FakeRcServer::listen()
{
    return _server.listen(QHostAddress::LocalHost, 0);
}
int FakeRcServer::port() const
{
    return _server.serverPort();
}
QString FakeRcServer::address() const
{
    return QStringLiteral("http://127.0.0.1:%1").arg(port());
}

void FakeRcServer::onConnection()
{
    while (QTcpSocket* socket = _server.nextPendingConnection()) {
        socket->setParent(this);
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] { onReadyRead(socket); });
        connect(socket, &QTcpSocket::disconnected, this, [this, socket] {
            _buffers.remove(socket);
            socket->deleteLater();
        });
    }
}

void FakeRcServer::onReadyRead(QTcpSocket* socket)
{
    QByteArray& buffer = _buffers[socket];
    buffer += socket->readAll();
    // A kept-alive connection may carry the next request right behind this one.
    while (std::optional<Request> taken = takeHttpRequest(buffer)) {
        const Request request = std::move(*taken);
        if (!_keepAlive)
            buffer.clear();
        _requests.append(request);
        const Reply reply = _replies.value(request.endpoint, _default);
        Q_EMIT requestReceived();
        if (reply.hang)
            return;
        QByteArray out = "HTTP/1.1 " + QByteArray::number(reply.status) + " Fake\r\n";
        out += "Content-Type: application/json\r\nContent-Length: " + QByteArray::number(reply.body.size()) +
               (_keepAlive ? "\r\n\r\n" : "\r\nConnection: close\r\n\r\n") + reply.body;
        socket->write(out);
        if (!_keepAlive) {
            socket->disconnectFromHost();
            return;
        }
    }
}

} // namespace vantyx::test
