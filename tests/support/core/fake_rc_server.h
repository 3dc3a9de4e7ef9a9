#pragma once

#include "http_request.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QObject>
#include <QString>
#include <QTcpServer>

namespace vantyx::test {

// A small loopback HTTP server standing in for rclone where real rclone cannot be made to misbehave:
// error statuses, odd bodies, replies that never come. Replies are set per endpoint.
class FakeRcServer : public QObject {
    Q_OBJECT
public:
    struct Reply {
        int status = 200;
        QByteArray body = QByteArrayLiteral("{}");
        bool hang = false; // accept the request and never answer
    };
    using Request = HttpRequest;

    explicit FakeRcServer(QObject* parent = nullptr);
    ~FakeRcServer() override;

    bool listen(); // on 127.0.0.1, a free port
    int port() const;
    QString address() const; // "http://127.0.0.1:<port>"

    void setReply(const QString& endpoint, const Reply& reply) { _replies.insert(endpoint, reply); }
    void setDefaultReply(const Reply& reply) { _default = reply; }
    // Keeps connections open between requests, as rclone does; by default each reply closes its
    // connection.
    void setKeepAlive(bool keepAlive) { _keepAlive = keepAlive; }
    const QList<Request>& requests() const { return _requests; }
    QList<Request> requestsTo(const QString& endpoint) const;

Q_SIGNALS:
    void requestReceived();

private:
    void onConnection();
    void onReadyRead(class QTcpSocket* socket);

    QTcpServer _server;
    QHash<QString, Reply> _replies;
    Reply _default{404, QByteArrayLiteral("{\"error\":\"couldn't find method\"}"), false};
    QList<Request> _requests;
    QHash<class QTcpSocket*, QByteArray> _buffers;
    bool _keepAlive = false;
};

} // namespace vantyx::test
