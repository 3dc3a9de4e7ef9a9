#include "controller/rc_http_client.h"

#include "controller/http_reply_parser.h"

#include <QCoreApplication>
#include <QFutureWatcher>
#include <QPointer>
#include <QTcpSocket>
#include <QTimer>
#include <QUrl>
#include <QtConcurrent>

#include <algorithm>
#include <utility>
#include <vector>

#ifdef Q_OS_LINUX
#include <sys/socket.h>

#include <cerrno>
#endif

namespace {

QString closedEarly()
{
    return QStringLiteral("The connection closed before the reply was complete");
}

// "POST <target> HTTP/1.1" and the Host header, with its line end.
QByteArray requestHead(const QUrl& url)
{
    QByteArray target = url.path(QUrl::FullyEncoded).toLatin1();
    if (target.isEmpty())
        target = "/";
    if (url.hasQuery())
        target += '?' + url.query(QUrl::FullyEncoded).toLatin1();
    QByteArray host = url.host(QUrl::FullyEncoded).toLatin1();
    if (host.contains(':'))
        host = '[' + host + ']';
    if (url.port() >= 0)
        host += ':' + QByteArray::number(url.port());
    return "POST " + target + " HTTP/1.1\r\nHost: " + host + "\r\n";
}

QByteArray requestBytes(const QByteArray& head, const QByteArray& authorization, const QByteArray& body)
{
    QByteArray out;
    out.reserve(120 + head.size() + authorization.size() + body.size());
    out += head;
    out += "Authorization: " + authorization +
           "\r\nContent-Type: application/json\r\nContent-Length: " + QByteArray::number(body.size()) + "\r\n\r\n";
    out += body;
    return out;
}

// Sends a request on a connected socket. What the kernel takes at once goes to it directly: the
// socket's own write path switches its write notifier on and off for each request, and each switch
// wakes the event loop (two wake-ups and two passes of it per request). Anything left, and every
// failure, goes the socket's own way, which then reports it as before.
void sendRequest(QTcpSocket* socket, const QByteArray& bytes)
{
    qsizetype sent = 0;
#ifdef Q_OS_LINUX
    if (socket->bytesToWrite() == 0 && socket->socketDescriptor() >= 0) {
        const int fd = int(socket->socketDescriptor());
        while (sent < bytes.size()) {
            const ssize_t n =
                ::send(fd, bytes.constData() + sent, size_t(bytes.size() - sent), MSG_NOSIGNAL | MSG_DONTWAIT);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                break;
            sent += n;
        }
    }
#endif
    if (sent == bytes.size())
        return;
    socket->write(bytes.constData() + sent, bytes.size() - sent);
    socket->flush();
}

QByteArray joined(QList<QByteArray> pieces, qint64 size)
{
    QByteArray out;
    out.reserve(qsizetype(size));
    for (const QByteArray& piece : std::as_const(pieces))
        out.append(piece);
    return out;
}

} // namespace

RcTraffic& RcTraffic::instance()
{
    static RcTraffic traffic;
    return traffic;
}

struct RcHttpClient::Call {
    QByteArray request;
    std::weak_ptr<Pool> pool;
    Connection* connection = nullptr; // while it is being served
    QTimer* deadline = nullptr;
    BodySink sink;
    std::coroutine_handle<> waiting;
    Reply reply;
    bool done = false;
    bool freshConnection = false; // sent once more: only on a connection of its own
};

struct RcHttpClient::Pool {
    QString host;
    quint16 port = 0;
    std::deque<CallPtr> queue;
    QList<Connection*> connections;
    bool dispatching = false;
    bool dispatchAgain = false;
};

class RcHttpClient::Connection : public QObject {
public:
    Connection(Pool& pool, QObject* parent) : QObject(parent), pool(pool), socket(new QTcpSocket(this)) {}

    Pool& pool;
    QTcpSocket* socket;
    CallPtr call;
    HttpReplyParser parser;
    int served = 0; // exchanges it completed
    bool connected = false;
    bool dead = false;
};

RcHttpClient::RcHttpClient(QObject* parent) : QObject(parent) {}

RcHttpClient::~RcHttpClient()
{
    // Requests still out here are never answered, and nothing is resumed from here (the process-wide
    // client has ended its requests when the application quit).
    _closing = true;
    for (const auto& pool : std::as_const(_pools)) {
        for (Connection* c : std::as_const(pool->connections))
            c->socket->disconnect();
    }
}

RcHttpClient& RcHttpClient::instance()
{
    // Owned by the application, so it goes before the event loop does.
    static QPointer<RcHttpClient> client;
    if (!client) {
        client = new RcHttpClient(QCoreApplication::instance());
        // After the event loop no reply comes back: a waiter left suspended would keep its coroutine
        // frame, and every frame awaiting it, for good.
        connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, client, &RcHttpClient::closeDown);
    }
    return *client;
}

bool RcHttpClient::serves(const QUrl& url)
{
    if (url.scheme() != u"http" || !url.userInfo().isEmpty())
        return false;
    const QString host = url.host();
    return host == u"127.0.0.1" || host == u"::1" || host.compare(u"localhost", Qt::CaseInsensitive) == 0;
}

int RcHttpClient::openConnections() const
{
    int n = 0;
    for (const auto& pool : _pools)
        n += int(pool->connections.size());
    return n;
}

bool RcHttpClient::Wait::await_ready() const noexcept
{
    return call->done;
}
void RcHttpClient::Wait::await_suspend(std::coroutine_handle<> waiting)
{
    call->waiting = waiting;
}

QCoro::Task<RcHttpClient::Reply> RcHttpClient::post(QUrl url, QByteArray authorization, QByteArray body,
                                                    std::optional<std::chrono::milliseconds> timeout, BodySink sink)
{
    if (_closing) {
        Reply r;
        r.error = QStringLiteral("Operation canceled");
        r.cancelled = true;
        co_return r;
    }
    // The few addresses in use, each with its pool and the start of its requests.
    auto target = _targets.constFind(url);
    if (target == _targets.cend()) {
        const QString key = url.host() + QLatin1Char(':') + QString::number(url.port(80));
        std::shared_ptr<Pool>& slot = _pools[key];
        if (!slot) {
            slot = std::make_shared<Pool>();
            slot->host = url.host();
            slot->port = quint16(url.port(80));
        }
        if (_targets.size() >= 256)
            _targets.clear();
        target = _targets.insert(url, {slot, requestHead(url)});
    }
    const std::shared_ptr<Pool> pool = target->pool;
    auto call = std::make_shared<Call>();
    call->request = requestBytes(target->head, authorization, body);
    call->pool = pool;
    call->sink = std::move(sink);
    if (timeout) {
        call->deadline = new QTimer(this);
        call->deadline->setSingleShot(true);
        const std::weak_ptr<Call> weak = call;
        connect(call->deadline, &QTimer::timeout, this, [this, weak] {
            if (const CallPtr c = weak.lock())
                onDeadline(c);
        });
        call->deadline->start(*timeout);
    }
    pool->queue.push_back(call);
    _out.insert(call.get());
    dispatch(*pool);
    // Named: g++ 12 destroys a temporary awaiter of a co_await twice.
    Wait wait{call};
    co_await wait;
    co_return std::move(call->reply);
}

void RcHttpClient::dispatch(Pool& pool)
{
    // A connection may fail inside the calls below and dispatch again; that turn runs here instead.
    if (pool.dispatching) {
        pool.dispatchAgain = true;
        return;
    }
    pool.dispatching = true;
    do {
        pool.dispatchAgain = false;
        while (!pool.queue.empty()) {
            const CallPtr call = pool.queue.front();
            Connection* idle = nullptr;
            if (!call->freshConnection) {
                // The most recently used one: the others may then go idle long enough to be closed.
                for (auto it = pool.connections.crbegin(); it != pool.connections.crend(); ++it) {
                    if (!(*it)->call && (*it)->connected && !(*it)->dead) {
                        idle = *it;
                        break;
                    }
                }
            }
            if (!idle && pool.connections.size() >= kMaxConnections && call->freshConnection) {
                // Room for a fresh one: an idle connection goes.
                for (Connection* c : std::as_const(pool.connections)) {
                    if (!c->call) {
                        drop(*c);
                        break;
                    }
                }
            }
            if (!idle && pool.connections.size() >= kMaxConnections)
                break;
            pool.queue.pop_front();
            start(idle ? *idle : *open(pool), call);
        }
    } while (pool.dispatchAgain);
    pool.dispatching = false;
}

RcHttpClient::Connection* RcHttpClient::open(Pool& pool)
{
    auto* c = new Connection(pool, this);
    ++_connectionsMade;
    pool.connections.append(c);
    QTcpSocket* s = c->socket;
    s->setReadBufferSize(kReadPiece);
    connect(s, &QTcpSocket::connected, c, [this, c] {
        c->connected = true;
        c->socket->setSocketOption(QAbstractSocket::LowDelayOption, 1);
        if (c->call) {
            sendRequest(c->socket, c->call->request);
        } else {
            dispatch(c->pool);
        }
    });
    connect(s, &QTcpSocket::readyRead, c, [this, c] { onReadable(*c); });
    connect(s, &QTcpSocket::disconnected, c, [this, c] { onBroken(*c); });
    connect(s, &QTcpSocket::errorOccurred, c, [this, c] { onBroken(*c); });
    return c;
}

void RcHttpClient::start(Connection& c, const CallPtr& call)
{
    c.call = call;
    c.parser = HttpReplyParser();
    call->connection = &c;
    if (c.connected) {
        sendRequest(c.socket, call->request);
    } else if (c.socket->state() == QAbstractSocket::UnconnectedState) {
        // Only now, with the request in place: a refusal may be reported from inside this call.
        c.socket->connectToHost(c.pool.host, c.pool.port);
    }
}

void RcHttpClient::onReadable(Connection& c)
{
    if (c.dead)
        return;
    const QByteArray piece = c.socket->read(kReadPiece);
    if (piece.isEmpty())
        return;
    if (!c.call) {
        // Nothing was asked: a server that talks out of turn is not to be trusted with the next request.
        drop(c);
        dispatch(c.pool);
        return;
    }
    const bool hadHeaders = c.parser.headersDone();
    const HttpReplyParser::Outcome outcome = c.parser.feed(piece);
    if (!hadHeaders && c.parser.headersDone())
        stopDeadline(*c.call);
    deliver(c);
    if (outcome == HttpReplyParser::Outcome::more) {
        // A piece larger than the buffer's share leaves more behind, which no new signal announces.
        if (c.socket->bytesAvailable() > 0)
            QMetaObject::invokeMethod(
                &c, [this, &c] { onReadable(c); }, Qt::QueuedConnection);
        return;
    }
    if (outcome == HttpReplyParser::Outcome::failed) {
        const CallPtr call = c.call;
        Reply r;
        r.error = c.parser.error();
        drop(c);
        complete(call, std::move(r));
        dispatch(c.pool);
        return;
    }
    finishExchange(c, c.parser.reusable() && c.socket->bytesAvailable() == 0);
}

void RcHttpClient::deliver(Connection& c)
{
    if (!c.call || !c.call->sink || !c.parser.headersDone() || c.parser.status() != 200)
        return;
    for (QByteArray& piece : c.parser.takePieces())
        c.call->sink(std::move(piece));
}

void RcHttpClient::finishExchange(Connection& c, bool reusable)
{
    deliver(c);
    const CallPtr call = std::exchange(c.call, {});
    call->connection = nullptr;
    Reply r;
    r.status = c.parser.status();
    const qint64 size = c.parser.bodySize();
    QList<QByteArray> pieces = c.parser.takePieces();
    ++c.served;
    Pool& pool = c.pool;
    if (!reusable)
        drop(c);
    if (pieces.size() > 1 && size >= kJoinOnWorkerFrom) {
        // As long a copy as taking the body whole; the worker frees the pieces too.
        _joining.append(call);
        auto* watcher = new QFutureWatcher<QByteArray>(this);
        connect(watcher, &QFutureWatcher<QByteArray>::finished, this, [this, watcher, call, r]() mutable {
            watcher->deleteLater();
            _joining.removeOne(call);
            r.body = watcher->result();
            complete(call, std::move(r));
        });
        watcher->setFuture(QtConcurrent::run(joined, std::move(pieces), size));
    } else {
        if (!pieces.isEmpty())
            r.body = pieces.size() == 1 ? std::move(pieces.first()) : joined(std::move(pieces), size);
        complete(call, std::move(r));
    }
    dispatch(pool);
}

void RcHttpClient::onBroken(Connection& c)
{
    if (c.dead)
        return;
    if (!c.call) {
        drop(c);
        dispatch(c.pool);
        return;
    }
    // What was read before the end may still hold the rest of the reply.
    if (c.socket->bytesAvailable() > 0) {
        const QByteArray rest = c.socket->readAll();
        const bool hadHeaders = c.parser.headersDone();
        const HttpReplyParser::Outcome outcome = c.parser.feed(rest);
        if (!hadHeaders && c.parser.headersDone())
            stopDeadline(*c.call);
        deliver(c);
        if (outcome == HttpReplyParser::Outcome::done) {
            finishExchange(c, false);
            return;
        }
    }
    if (c.parser.end() == HttpReplyParser::Outcome::done) {
        finishExchange(c, false);
        return;
    }
    const CallPtr call = std::exchange(c.call, {});
    call->connection = nullptr;
    const bool stale = c.served > 0 && !c.parser.anythingCame();
    const QString error = c.parser.anythingCame() && c.parser.error().isEmpty() ? closedEarly()
                          : !c.parser.error().isEmpty()                         ? c.parser.error()
                                                                                : c.socket->errorString();
    drop(c);
    if (stale && !call->freshConnection) {
        // The server closed a kept-alive connection as the request went out: nothing of it was
        // answered, so it goes once more, on a connection made for it.
        call->freshConnection = true;
        c.pool.queue.push_front(call);
    } else {
        Reply r;
        r.error = error;
        complete(call, std::move(r));
    }
    dispatch(c.pool);
}

void RcHttpClient::onDeadline(const CallPtr& call)
{
    if (call->done)
        return;
    if (Connection* c = std::exchange(call->connection, nullptr)) {
        // Half an exchange: the connection cannot carry another.
        c->call.reset();
        drop(*c);
        if (const auto pool = call->pool.lock())
            dispatch(*pool);
    } else if (const auto pool = call->pool.lock()) {
        pool->queue.erase(std::remove(pool->queue.begin(), pool->queue.end(), call), pool->queue.end());
    }
    Reply r;
    r.timedOut = true;
    complete(call, std::move(r));
}

void RcHttpClient::abortAll()
{
    for (const CallPtr& call : std::exchange(_joining, {})) {
        Reply r;
        r.error = QStringLiteral("Operation canceled");
        r.cancelled = true;
        complete(call, std::move(r));
    }
    for (const auto& pool : std::as_const(_pools)) {
        std::vector<CallPtr> calls(pool->queue.begin(), pool->queue.end());
        pool->queue.clear();
        for (Connection* c : QList<Connection*>(pool->connections)) {
            if (c->call)
                calls.push_back(std::exchange(c->call, {}));
            drop(*c);
        }
        for (const CallPtr& call : calls) {
            Reply r;
            r.error = QStringLiteral("Operation canceled");
            r.cancelled = true;
            complete(call, std::move(r));
        }
    }
}

void RcHttpClient::closeDown()
{
    _closing = true;
    abortAll();
    // No turn of the event loop is left to run the resumptions that complete() queued.
    QCoreApplication::sendPostedEvents(this, QEvent::MetaCall);
}

void RcHttpClient::stopDeadline(Call& call)
{
    if (call.deadline) {
        call.deadline->stop();
        call.deadline->deleteLater();
        call.deadline = nullptr;
    }
}

void RcHttpClient::drop(Connection& c)
{
    if (c.dead)
        return;
    c.dead = true;
    c.pool.connections.removeOne(&c);
    c.socket->disconnect(&c);
    c.socket->abort();
    c.deleteLater();
}

void RcHttpClient::complete(const CallPtr& call, Reply reply)
{
    if (call->done)
        return;
    stopDeadline(*call);
    call->connection = nullptr;
    call->reply = std::move(reply);
    call->done = true;
    _out.remove(call.get());
    if (!call->waiting)
        return;
    // From the event loop, as the general layer does: the waiting code may send the next request, or
    // wait in an event loop of its own, and must not do so inside this connection's signal.
    QMetaObject::invokeMethod(
        this, [call] { std::exchange(call->waiting, {}).resume(); }, Qt::QueuedConnection);
}
