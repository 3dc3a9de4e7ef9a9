#include "fake_rc_server.h"

#include <QTcpSocket>

namespace vantyx::test {

QByteArray FakeRcServer::Request::header(const QByteArray& name) const
{
    for (const auto& [n, v] : headers) {
        if (n.compare(name, Qt::CaseInsensitive) == 0)
            return v;
    }
    return {};
}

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
    while (!buffer.isEmpty()) {
        const qsizetype headerEnd = buffer.indexOf("\r\n\r\n");
        if (headerEnd < 0)
            return;
        const QList<QByteArray> lines = buffer.left(headerEnd).split('\n');
        Request request;
        const QList<QByteArray> first = lines.value(0).trimmed().split(' ');
        request.method = first.value(0);
        request.endpoint = QString::fromUtf8(first.value(1)).mid(1);
        qsizetype length = 0;
        for (qsizetype i = 1; i < lines.size(); ++i) {
            const qsizetype colon = lines[i].indexOf(':');
            if (colon < 0)
                continue;
            const QByteArray name = lines[i].left(colon).trimmed();
            QByteArray value = lines[i].mid(colon + 1);
            // Only the separator's blank and the line end go: a value may end in a blank ("Basic ").
            while (value.startsWith(' '))
                value.remove(0, 1);
            if (value.endsWith('\r'))
                value.chop(1);
            request.headers.append({name, value});
            if (name.compare("Content-Length", Qt::CaseInsensitive) == 0)
                length = value.toLongLong();
        }
        if (buffer.size() < headerEnd + 4 + length)
            return;
        request.body = buffer.mid(headerEnd + 4, length);
        buffer.remove(0, headerEnd + 4 + length);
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
