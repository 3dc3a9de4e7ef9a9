#include "core/rc/rc_http_client.h"

#include "core/async/signal_wait.h"
#include "core/log/program_log.h"
#include "core/rc/http_reply_parser.h"
#include "core/rc/rc_peer_check.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFutureWatcher>
#include <QHostAddress>
#include <QHostInfo>
#include <QPointer>
#include <QTcpSocket>
#include <QThread>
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

QString endedThere(quint16 port)
{
    return QStringLiteral("The rclone this program started on port %1 has ended").arg(port);
}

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
    Connection* connection = nullptr;            // while it is being served
    std::optional<Deadlines::iterator> deadline; // its entry while it has one
    BodySink sink;
    std::coroutine_handle<> waiting;
    Reply reply;
    bool readsOnly = false;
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
    bool dispatchQueued = false;
};

class RcHttpClient::Connection : public QObject {
public:
    Connection(Pool& pool, QObject* parent) : QObject(parent), pool(pool), socket(new QTcpSocket(this)) {}

    bool idle() const { return calls.empty(); }

    Pool& pool;
    QTcpSocket* socket;
    // Sent or about to be, in order; the reply being read is the first one's. A call that timed out
    // behind another stays here, done, until its reply has passed.
    std::deque<CallPtr> calls;
    QByteArray unsent; // the requests of `calls` not written yet
    HttpReplyParser parser;
    int served = 0; // exchanges it completed
    bool connected = false;
    bool broken = false; // the server closed it: what it still holds is read, nothing more is sent
    bool dead = false;
    bool gathering = false; // its replies wake the event loop only when the gather time is over
};

RcHttpClient::RcHttpClient(QObject* parent) : QObject(parent), _deadlineTimer(new QTimer(this))
{
    _deadlineTimer->setSingleShot(true);
    connect(_deadlineTimer, &QTimer::timeout, this, &RcHttpClient::deadlinesDue);
    _gatherTimer = new QTimer(this);
    _gatherTimer->setSingleShot(true);
    _gatherTimer->setTimerType(Qt::PreciseTimer);
    _gatherTimer->setInterval(kGatherTime);
    connect(_gatherTimer, &QTimer::timeout, this, &RcHttpClient::endGathering);
    _resumeRest = new QTimer(this);
    _resumeRest->setSingleShot(true);
    _resumeRest->setInterval(0);
    connect(_resumeRest, &QTimer::timeout, this, &RcHttpClient::resumeWaiting);
    connect(&RcPeerCheck::instance(), &RcPeerCheck::ended, this, &RcHttpClient::dropPort);
}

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
    if (url.scheme() != u"http")
        return false;
    // Every address of this machine, so that whatever listens there is checked before it is sent anything.
    const QString host = url.host();
    const QHostAddress address(host);
    if (!address.isNull())
        return RcPeerCheck::isThisMachine(address);
    return host.compare(u"localhost", Qt::CaseInsensitive) == 0;
}

bool RcHttpClient::servesOnceResolved(const QUrl& url)
{
    const QString host = url.host();
    return url.scheme() == u"http" && !host.isEmpty() && QHostAddress(host).isNull() &&
           host.compare(u"localhost", Qt::CaseInsensitive) != 0;
}

namespace {

struct KnownHost {
    QList<QHostAddress> addresses;
    bool here = false; // one of them is this machine's
    QDeadlineTimer until;
};

// A remote connection sends requests every few seconds: its name is not looked up for each.
QCoro::Task<std::optional<KnownHost>> lookUpKept(QString host)
{
    static QHash<QString, KnownHost> known;
    const QString key = host.toLower();
    if (const auto it = known.constFind(key); it != known.cend() && !it->until.hasExpired())
        co_return *it;

    std::optional<QHostInfo> info;
    SignalWait wait(RcHttpClient::kLookupBound);
    const int id = QHostInfo::lookupHost(host, &wait, [&info, w = &wait](const QHostInfo& result) {
        info = result;
        w->end(true);
    });
    if (!wait.isEnded())
        co_await qCoro(&wait, &SignalWait::ended);
    if (!info) {
        QHostInfo::abortHostLookup(id);
        co_return std::nullopt;
    }
    KnownHost entry{info->addresses(), false, QDeadlineTimer(RcHttpClient::kLookupKept)};
    entry.here = std::any_of(entry.addresses.cbegin(), entry.addresses.cend(),
                             [](const QHostAddress& a) { return RcPeerCheck::isThisMachine(a); });
    if (known.size() >= 256)
        known.clear();
    known.insert(key, entry);
    co_return entry;
}

} // namespace

QCoro::Task<std::optional<QList<QHostAddress>>> RcHttpClient::lookUp(QString host)
{
    const std::optional<KnownHost> found = co_await lookUpKept(host);
    if (!found)
        co_return std::nullopt;
    co_return found->addresses;
}

QCoro::Task<bool> RcHttpClient::resolvesToThisMachine(QString host)
{
    const std::optional<KnownHost> found = co_await lookUpKept(host);
    // Unknown, so this client takes it: it checks whoever answers once connected, wherever that is.
    co_return !found || found->here;
}

bool RcHttpClient::readsOnly(const QUrl& url)
{
    // rclone answers these from what it holds, changing nothing.
    static const QStringList reading{QStringLiteral("job/status"),   QStringLiteral("job/list"),
                                     QStringLiteral("core/stats"),   QStringLiteral("core/transferred"),
                                     QStringLiteral("core/version"), QStringLiteral("core/pid")};
    const QString path = url.path();
    for (const QString& endpoint : reading) {
        if (path.endsWith(endpoint) && path.size() > endpoint.size() &&
            path.at(path.size() - endpoint.size() - 1) == u'/')
            return true;
    }
    return false;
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
    if (RcPeerCheck::checkEnded(url.port(80))) {
        // Whoever listens there now is not the rclone the request was meant for.
        Reply r;
        r.error = endedThere(quint16(url.port(80)));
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
        target = _targets.insert(url, {slot, requestHead(url), readsOnly(url)});
    }
    const std::shared_ptr<Pool> pool = target->pool;
    auto call = std::make_shared<Call>();
    call->request = requestBytes(target->head, authorization, body);
    call->pool = pool;
    call->sink = std::move(sink);
    call->readsOnly = target->readsOnly && !call->sink;
    if (timeout) {
        const auto at = std::chrono::steady_clock::now() + *timeout;
        // Later than all the others nearly always (most requests have the same bound): the timer then
        // stays as it is.
        const bool soonest = _deadlines.empty() || at < _deadlines.cbegin()->first;
        call->deadline = _deadlines.emplace(at, call);
        if (soonest || !_deadlineTimer->isActive())
            _deadlineTimer->start(*timeout);
    }
    pool->queue.push_back(call);
    _out.insert(call.get());
    // The requests posted until the next turn of the event loop go out together: those for a busy
    // connection in one write (a round of polls posts a hundred at once).
    dispatchSoon(pool);
    // Named, not a temporary awaiter: the GCC 12 rule (ARCHITECTURE.md).
    Wait wait{call};
    co_await wait;
    co_return std::move(call->reply);
}

RcHttpClient::Connection* RcHttpClient::idleConnection(Pool& pool)
{
    // The most recently used one: the others may then go idle long enough to be closed.
    for (auto it = pool.connections.crbegin(); it != pool.connections.crend(); ++it) {
        if ((*it)->idle() && (*it)->connected && !(*it)->dead && !(*it)->broken)
            return *it;
    }
    return nullptr;
}

RcHttpClient::Connection* RcHttpClient::pipelineFor(Pool& pool, const Call& call)
{
    if (!call.readsOnly || call.freshConnection)
        return nullptr;
    // Behind the replies a connection still owes, on the one that owes fewest.
    Connection* best = nullptr;
    for (Connection* c : std::as_const(pool.connections)) {
        // A request that must have a connection to itself, or one sent once more, only ever goes out
        // on a connection that owes nothing, and so stands first.
        if (c->dead || c->broken || c->calls.size() >= size_t(kMaxPipelined) ||
            (!c->calls.empty() && (!c->calls.front()->readsOnly || c->calls.front()->freshConnection)))
            continue;
        if (!best || c->calls.size() < best->calls.size())
            best = c;
    }
    return best;
}

void RcHttpClient::gatherReplies(Connection& c)
{
#ifdef Q_OS_LINUX
    if (c.gathering || !c.connected || c.dead || c.calls.empty() ||
        !std::all_of(c.calls.cbegin(), c.calls.cend(), [](const CallPtr& call) { return call->readsOnly; }))
        return;
    // The socket counts as readable only once this much has come (or it closes): the replies come in
    // one by one as rclone makes them, and each would wake the event loop, which costs far more here
    // than reading them.
    const int fd = int(c.socket->socketDescriptor());
    const int lowWater = int(kReadPiece);
    if (fd < 0 || ::setsockopt(fd, SOL_SOCKET, SO_RCVLOWAT, &lowWater, sizeof lowWater) != 0)
        return;
    c.gathering = true;
    if (!_gatherTimer->isActive())
        _gatherTimer->start();
#else
    Q_UNUSED(c);
#endif
}

void RcHttpClient::endGathering()
{
#ifdef Q_OS_LINUX
    for (const auto& pool : std::as_const(_pools)) {
        for (Connection* c : std::as_const(pool->connections)) {
            if (!std::exchange(c->gathering, false))
                continue;
            // What came meanwhile is read at the next turn of the event loop, all connections together.
            const int fd = int(c->socket->socketDescriptor());
            const int one = 1;
            if (fd >= 0)
                ::setsockopt(fd, SOL_SOCKET, SO_RCVLOWAT, &one, sizeof one);
        }
    }
#endif
}

void RcHttpClient::dispatchSoon(const std::shared_ptr<Pool>& pool)
{
    if (pool->dispatchQueued)
        return;
    pool->dispatchQueued = true;
    // Every posted event wakes the event loop through a write to its wake-up descriptor: a pass of
    // resumed waiters sends its requests at its end instead. Not from an event loop a waiter runs of
    // its own (a dialog's): what is sent there goes out at once.
    if (_resumeLoopLevel >= 0 && QThread::currentThread()->loopLevel() == _resumeLoopLevel) {
        _dispatchAfterResume.push_back(pool);
        // Should the waiter that sent them go on into an event loop of its own, they go from there.
        if (!_resumeRest->isActive())
            _resumeRest->start();
        return;
    }
    const std::weak_ptr<Pool> weak = pool;
    QMetaObject::invokeMethod(
        this,
        [this, weak] {
            if (const auto p = weak.lock()) {
                p->dispatchQueued = false;
                dispatch(*p);
            }
        },
        Qt::QueuedConnection);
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
            if (call->freshConnection && pool.connections.size() >= kMaxConnections) {
                // Room for a fresh one: an idle connection goes.
                for (Connection* c : std::as_const(pool.connections)) {
                    if (c->idle()) {
                        drop(*c);
                        break;
                    }
                }
            }
            Connection* to = call->freshConnection ? nullptr : idleConnection(pool);
            if (!to && pool.connections.size() < kMaxConnections)
                to = open(pool);
            if (!to)
                to = pipelineFor(pool, *call);
            if (!to)
                break;
            pool.queue.pop_front();
            start(*to, call);
        }
        // Each connection's new requests in one write.
        const QList<Connection*> connections = pool.connections;
        int reading = 0;
        for (Connection* c : connections) {
            if (c->connected && !c->dead && !c->unsent.isEmpty()) {
                reading +=
                    std::all_of(c->calls.cbegin(), c->calls.cend(), [](const CallPtr& call) { return call->readsOnly; })
                        ? int(c->calls.size())
                        : -kGatherFrom;
                sendRequest(c->socket, std::exchange(c->unsent, {}));
            }
        }
        if (reading >= kGatherFrom) {
            for (Connection* c : connections)
                gatherReplies(*c);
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
        // Nothing, our credentials least of all, goes to a process that is not the one meant.
        if (const QString refused = RcPeerCheck::verify(*c->socket); !refused.isEmpty()) {
            appLogWarning(refused + QStringLiteral("; nothing is sent there"));
            Pool& pool = c->pool;
            drop(*c, refused);
            dispatch(pool);
            return;
        }
        c->connected = true;
        c->socket->setSocketOption(QAbstractSocket::LowDelayOption, 1);
        if (!c->unsent.isEmpty())
            sendRequest(c->socket, std::exchange(c->unsent, {}));
        else if (c->idle())
            dispatch(c->pool);
    });
    connect(s, &QTcpSocket::readyRead, c, [this, c] { onReadable(*c); });
    connect(s, &QTcpSocket::disconnected, c, [this, c] { onBroken(*c); });
    connect(s, &QTcpSocket::errorOccurred, c, [this, c] { onBroken(*c); });
    return c;
}

void RcHttpClient::start(Connection& c, const CallPtr& call)
{
    c.calls.push_back(call);
    call->connection = &c;
    // Written when the dispatch is through, with the others for this connection.
    c.unsent += call->request;
    if (!c.connected && c.socket->state() == QAbstractSocket::UnconnectedState) {
        // Only now, with the request in place: a refusal may be reported from inside this call.
        c.socket->connectToHost(c.pool.host, c.pool.port);
    }
}

void RcHttpClient::onReadable(Connection& c)
{
    if (c.dead)
        return;
    QByteArray piece = c.socket->read(kReadPiece);
    if (piece.isEmpty())
        return;
    consume(c, std::move(piece));
    // A piece larger than the buffer's share leaves more behind, which no new signal announces.
    if (!c.dead && c.socket->bytesAvailable() > 0)
        QMetaObject::invokeMethod(
            &c, [this, &c] { onReadable(c); }, Qt::QueuedConnection);
}

void RcHttpClient::consume(Connection& c, QByteArray bytes)
{
    // Where the reply being read starts: the replies of a round come in one piece, each read in place.
    qsizetype at = 0;
    while (!c.dead) {
        if (c.calls.empty()) {
            // Nothing was asked: a server that talks out of turn is not to be trusted with the next request.
            drop(c);
            dispatch(c.pool);
            return;
        }
        Call& call = *c.calls.front();
        const bool hadHeaders = c.parser.headersDone();
        const HttpReplyParser::Outcome outcome = c.parser.feed(bytes, at);
        if (!hadHeaders && c.parser.headersDone())
            stopDeadline(call);
        deliver(c);
        if (outcome == HttpReplyParser::Outcome::more)
            return;
        if (outcome == HttpReplyParser::Outcome::failed) {
            const CallPtr failed = c.calls.front();
            c.calls.pop_front();
            Reply r;
            r.error = c.parser.error();
            drop(c);
            complete(failed, std::move(r));
            dispatch(c.pool);
            return;
        }
        finishExchange(c, c.parser.keepsAlive() && !c.broken);
        if (at >= bytes.size())
            return;
    }
}
void RcHttpClient::deliver(Connection& c)
{
    if (c.calls.empty() || !c.calls.front()->sink || !c.parser.headersDone() || c.parser.status() != 200)
        return;
    Call& call = *c.calls.front();
    for (QByteArray& piece : c.parser.takePieces())
        call.sink(std::move(piece));
}

void RcHttpClient::finishExchange(Connection& c, bool reusable)
{
    deliver(c);
    const CallPtr call = c.calls.front();
    c.calls.pop_front();
    call->connection = nullptr;
    Reply r;
    r.status = c.parser.status();
    const qint64 size = c.parser.bodySize();
    QList<QByteArray> pieces = c.parser.takePieces();
    c.parser = HttpReplyParser(); // for the next reply it owes
    ++c.served;
    Pool& pool = c.pool;
    // A connection the server closed is dropped once all that came on it is read.
    if (!reusable && !c.broken)
        drop(c);
    if (call->done) {
        // It timed out behind another; its reply only had to pass.
    } else if (pieces.size() > 1 && size >= kJoinOnWorkerFrom) {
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
    c.broken = true;
    // What was read before the end may still hold the rest of the replies.
    if (!c.calls.empty() && c.socket->bytesAvailable() > 0)
        consume(c, c.socket->readAll());
    if (c.dead)
        return;
    if (c.calls.empty()) {
        drop(c);
        dispatch(c.pool);
        return;
    }
    if (c.parser.end() == HttpReplyParser::Outcome::done) {
        finishExchange(c, false);
        return;
    }
    const CallPtr call = c.calls.front();
    c.calls.pop_front();
    const bool stale = c.served > 0 && !c.parser.anythingCame();
    const QString error = c.parser.anythingCame() && c.parser.error().isEmpty() ? closedEarly()
                          : !c.parser.error().isEmpty()                         ? c.parser.error()
                                                                                : c.socket->errorString();
    // Never connected: what waited behind the first request met the same refusal.
    drop(c, c.connected ? QString() : error);
    if (stale && !call->freshConnection && !call->done) {
        // The server closed a kept-alive connection as the request went out: nothing of it was
        // answered, so it goes once more, on a connection made for it.
        call->freshConnection = true;
        call->connection = nullptr;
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
    Connection* c = call->connection;
    if (c && !c->calls.empty() && c->calls.front() == call) {
        // Half an exchange: the connection cannot carry another.
        c->calls.pop_front();
        call->connection = nullptr;
        drop(*c);
        if (const auto pool = call->pool.lock())
            dispatch(*pool);
    } else if (!c) {
        if (const auto pool = call->pool.lock())
            pool->queue.erase(std::remove(pool->queue.begin(), pool->queue.end(), call), pool->queue.end());
    }
    // Behind another on its connection, it stays there until its reply has passed, so that the replies
    // still match their requests.
    Reply r;
    r.timedOut = true;
    complete(call, std::move(r));
}

void RcHttpClient::abortAll()
{
    std::vector<CallPtr> calls(_joining.begin(), _joining.end());
    _joining.clear();
    for (const auto& pool : std::as_const(_pools)) {
        std::vector<CallPtr> owed = takeEverything(*pool);
        calls.insert(calls.end(), owed.begin(), owed.end());
    }
    for (const CallPtr& call : calls) {
        Reply r;
        r.error = QStringLiteral("Operation canceled");
        r.cancelled = true;
        complete(call, std::move(r));
    }
}

std::vector<RcHttpClient::CallPtr> RcHttpClient::takeEverything(Pool& pool)
{
    std::vector<CallPtr> calls(pool.queue.begin(), pool.queue.end());
    pool.queue.clear();
    for (Connection* c : QList<Connection*>(pool.connections)) {
        calls.insert(calls.end(), c->calls.begin(), c->calls.end());
        c->calls.clear();
        drop(*c);
    }
    return calls;
}

void RcHttpClient::dropPort(int port)
{
    for (const auto& pool : std::as_const(_pools)) {
        if (pool->port != port)
            continue;
        for (const CallPtr& call : takeEverything(*pool)) {
            Reply r;
            r.error = endedThere(quint16(port));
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
    // The timer stays set for it: the one wake-up that finds nothing due sets it for the next.
    if (call.deadline)
        _deadlines.erase(*std::exchange(call.deadline, std::nullopt));
}

void RcHttpClient::deadlinesDue()
{
    // A call ended here may end others (its connection's); each is taken out before it is ended.
    while (!_deadlines.empty()) {
        const auto first = _deadlines.begin();
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(first->first - std::chrono::steady_clock::now());
        if (left.count() > 0) {
            _deadlineTimer->start(left);
            return;
        }
        const CallPtr call = first->second.lock();
        _deadlines.erase(first);
        if (call) {
            call->deadline.reset();
            onDeadline(call);
        }
    }
}

void RcHttpClient::drop(Connection& c, const QString& error)
{
    if (c.dead)
        return;
    c.dead = true;
    c.pool.connections.removeOne(&c);
    c.socket->disconnect(&c);
    c.socket->abort();
    c.deleteLater();
    // Nothing of their replies came: the first one's was read to its end or taken by the caller.
    const std::deque<CallPtr> owed = std::exchange(c.calls, {});
    std::vector<CallPtr> again;
    for (const CallPtr& call : owed) {
        call->connection = nullptr;
        if (call->done)
            continue;
        if (error.isEmpty() && !call->freshConnection) {
            call->freshConnection = true;
            again.push_back(call);
        } else {
            Reply r;
            r.error = error.isEmpty() ? closedEarly() : error;
            complete(call, std::move(r));
        }
    }
    c.pool.queue.insert(c.pool.queue.begin(), again.begin(), again.end());
}

void RcHttpClient::complete(const CallPtr& call, Reply reply)
{
    if (call->done)
        return;
    stopDeadline(*call);
    call->reply = std::move(reply);
    call->done = true;
    _out.remove(call.get());
    if (!call->waiting)
        return;
    // From the event loop, as the general layer does: the waiting code may send the next request, or
    // wait in an event loop of its own, and must not do so inside this connection's signal. The calls
    // completed in one pass resume in one turn of it.
    _resumable.push_back(call);
    if (!_resumeQueued) {
        _resumeQueued = true;
        QMetaObject::invokeMethod(this, &RcHttpClient::resumeWaiting, Qt::QueuedConnection);
    }
}

void RcHttpClient::resumeWaiting()
{
    _resumeQueued = false;
    const int outerLevel = std::exchange(_resumeLoopLevel, QThread::currentThread()->loopLevel());
    while (!_resumable.empty()) {
        const CallPtr call = _resumable.front();
        _resumable.pop_front();
        // A waiter may run an event loop of its own: the rest are then resumed from there.
        if (!_resumable.empty() && !_resumeRest->isActive())
            _resumeRest->start();
        if (call->waiting)
            std::exchange(call->waiting, {}).resume();
    }
    _resumeLoopLevel = outerLevel;
    for (const std::weak_ptr<Pool>& weak : std::exchange(_dispatchAfterResume, {})) {
        if (const auto pool = weak.lock()) {
            pool->dispatchQueued = false;
            dispatch(*pool);
        }
    }
    _resumeRest->stop();
}
