/*
 * Accepts connections on the loopback interface, has them prove a key and then exchanges one-line
 * messages with them. Data runs from a socket's readyRead through the connection's framer into
 * _handleClientData, which answers, emits a signal or refuses the sender. Two maps share the
 * connection id as their key: _connections holds who is there, _pending the questions still
 * awaiting a reply. Handlers carry the id and look the entry up again, because handling a message
 * may erase it. Removal goes through _disconnectClient, where _lock lets one removal run at a
 * time.
 */
#include "core/link/comm_server.h"

#include "core/async/signal_wait.h"
#include "core/base/global.h"
#include "core/log/program_log.h"

#include <QDeadlineTimer>
#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

#include <stdexcept>

namespace {
const QString kAuthPrefix = QStringLiteral("auth_key:");
const QString kChildClosingPrefix = QStringLiteral("child_closing:");
const QString kActivateApp = QStringLiteral("activate_app");
} // namespace

CommServer::CommServer(int port, QObject* parent) : QObject(parent), _port(port) {}

CommServer::~CommServer()
{
    // The signals are cut first, so that a socket closing as it is deleted cannot call a handler
    // on a server that is being destroyed.
    for (auto& child : _connections) {
        if (child.socket) {
            child.socket->disconnect(this);
            delete child.socket;
        }
    }
}

CommServer& CommServer::instance()
{
    // The port is read on the first call only. The object is not deleted at exit, so its
    // destructor does not run among the static ones.
    static auto* server = new CommServer(Global::commPort);
    return *server;
}

QString CommServer::key() const
{
    return _key.value_or(Global::commClientAuthKey);
}

bool CommServer::isListening() const
{
    return _server && _server->isListening();
}

QCoro::Task<bool> CommServer::start()
{
    // A repeated call stops here, which also keeps newConnection from being connected twice.
    if (isListening())
        co_return true;
    if (!_bindWithRetry(_port, kBindRetries))
        co_return false;
    // The bound port may differ from the one asked for, so both copies are taken from the socket
    // itself.
    _port = _server->serverPort();
    Global::commPort = _port;
    appLogDebug(QStringLiteral("Main window started on port %1").arg(_port));
    QObject::connect(_server, &QTcpServer::newConnection, this, &CommServer::onNewConnection);
    co_return true;
}

bool CommServer::_bindWithRetry(int port, int retriesLeft)
{
    // With 10 retries from port p this tries up to eleven ports, p to p + 10. Only a port already
    // in use moves it on; another error would likely repeat, so it ends the search.
    for (;;) {
        auto* server = new QTcpServer(this);
        // Only this machine's own processes may reach the link; "localhost" could also mean ::1.
        if (server->listen(QHostAddress::LocalHost, quint16(port))) {
            _server = server;
            return true;
        }
        // Both values are copied out before the server that holds them is deleted.
        const auto error = server->serverError();
        const QString text = server->errorString();
        delete server;
        if (error != QAbstractSocket::AddressInUseError) {
            appLogError(QStringLiteral("Failed to start the inter-window server on port %1: %2").arg(port).arg(text));
            return false;
        }
        // Stopping at 65535 matters because the cast to quint16 would turn 65536 into 0, which
        // asks the system for an arbitrary port. From 65530 there are thus six attempts, whatever
        // retries are left.
        if (retriesLeft <= 0 || port >= 65535) {
            appLogError(QStringLiteral("Failed to find a free port after multiple attempts."));
            return false;
        }
        ++port;
        --retriesLeft;
    }
}

void CommServer::onNewConnection()
{
    // One newConnection signal can stand for several waiting sockets, so the queue is emptied each
    // time.
    while (QTcpSocket* socket = _server->nextPendingConnection()) {
        const int id = _nextConnectionId++;
        // Sockets start as children of the QTcpServer; from here on their lifetime hangs on this
        // object instead.
        socket->setParent(this);
        ChildWindow child;
        child.socket = socket;
        // As a child of the socket the timer dies with it, and the handler captures the id, not
        // the entry, which may be gone by then.
        auto* deadline = new QTimer(socket);
        deadline->setSingleShot(true);
        QObject::connect(deadline, &QTimer::timeout, this, [this, id] {
            refuse(id, QStringLiteral("Child window %1 did not authenticate in time").arg(id));
        });
        deadline->start(_authTimeout);
        child.authDeadline = deadline;
        // Told once it has authenticated: anyone on this machine can connect, as often as they like.
        _connections.insert(id, std::move(child));

        QObject::connect(socket, &QTcpSocket::readyRead, this, [this, id] { onReadyRead(id); });
        QObject::connect(socket, &QTcpSocket::disconnected, this, [this, id] { _disconnectClient(id); });
        // A close by the peer is left to the disconnected signal. If another error is followed by
        // that signal too, the second removal finds no entry and does nothing.
        QObject::connect(socket, &QTcpSocket::errorOccurred, this, [this, id](QAbstractSocket::SocketError error) {
            if (error != QAbstractSocket::RemoteHostClosedError)
                _disconnectClient(id);
        });
    }
}

void CommServer::onReadyRead(int connectionId)
{
    auto it = _connections.find(connectionId);
    if (it == _connections.end() || !it->socket || it->refused)
        return;
    // The messages are a list of their own, so they outlive the connection's entry; the iterator
    // must not be used once one of them has been handled.
    const QStringList messages = it->framer.feed(it->socket->readAll());
    // Messages completed in the same read as the overflow are dropped too, since both branches
    // return before the loop. An authenticated window is removed without counting as a refusal.
    if (it->framer.overflowed()) {
        if (!it->authenticated) {
            refuse(connectionId, QStringLiteral("Child window %1 sent an overlong message").arg(connectionId));
            return;
        }
        appLogError(QStringLiteral("Child window %1 sent an overlong message").arg(connectionId));
        _disconnectClient(connectionId);
        return;
    }
    for (const QString& message : messages) {
        // A message can remove or refuse the connection; the rest of its data is then not ours to handle.
        const auto current = _connections.constFind(connectionId);
        // A missing entry means the removal is done; a refused one means it may still be waiting
        // for the lock.
        if (current == _connections.cend() || current->refused)
            return;
        _handleClientData(connectionId, message);
    }
}

void CommServer::_handleClientData(int connectionId, const QString& message)
{
    auto it = _connections.find(connectionId);
    if (it == _connections.end())
        return;
    // This reference is good only while the entry stays in the map, so each branch returns once
    // its handler has run.
    ChildWindow& child = *it;

    // The reply to "has_jobs_running" is one of three words; anything else that arrives meanwhile is
    // a message of its own.
    auto pending = _pending.find(connectionId);
    // Only the first such word is taken as the reply. A "yes" that nobody asked for falls through
    // and ends as an unexpected message, or as a refusal if the sender has not authenticated.
    if (pending != _pending.end() && !pending->reply &&
        (message == QLatin1String("yes") || message == QLatin1String("no") || message == QLatin1String("unknown"))) {
        pending->reply = message;
        Q_EMIT pendingChanged();
        return;
    }

    if (message.startsWith(kAuthPrefix)) {
        handleAuthKey(connectionId, child, message);
        return;
    }
    // The colon is part of the test so that a longer word with the same beginning does not match.
    if (message == kActivateApp || message.startsWith(kActivateApp + QLatin1Char(':'))) {
        handleActivateApp(connectionId, message);
        return;
    }
    // This only logs the announcement; the entry stays until the socket disconnects.
    // "child_closing: 7" gives window 7, as the number is trimmed.
    if (child.authenticated && message.startsWith(kChildClosingPrefix)) {
        bool ok = false;
        const int windowId = message.mid(kChildClosingPrefix.size()).trimmed().toInt(&ok);
        if (ok)
            appLogInfo(QStringLiteral("Child window %1 is closing").arg(windowId));
        return;
    }
    if (child.authenticated && message == QLatin1String("restart_rclone")) {
        // A further window does not start an rclone of its own beside this one: this window does.
        appLogInfo(QStringLiteral("Child window %1 asks to start rclone again").arg(connectionId));
        Q_EMIT rcloneRestartRequested();
        return;
    }
    if (child.authenticated && message == QLatin1String("visible_window_count")) {
        sendMessageToClient(connectionId, QString::number(visibleWindowCount()));
        return;
    }
    if (!child.authenticated) {
        // Not one of our windows: whatever else it sends is not read, let alone logged line by line.
        refuse(connectionId, QStringLiteral("Child window %1 sent a message before authenticating").arg(connectionId));
        return;
    }
    appLogInfo(QStringLiteral("Unexpected message from child window %1: %2").arg(connectionId).arg(message));
}

void CommServer::handleAuthKey(int connectionId, ChildWindow& child, const QString& message)
{
    // "auth_key:7:abc" splits into three fields, giving window id 7 and key "abc". Any other
    // number of fields fails, so the key itself must hold no colon.
    const QStringList fields = message.split(QLatin1Char(':'));
    bool idOk = false;
    const int windowId = fields.size() == 3 ? fields.at(1).toInt(&idOk) : 0;
    const bool keyOk = fields.size() == 3 && constantTimeEquals(fields.at(2).toLatin1(), key().toLatin1());
    if (child.authenticated)
        return; // a window authenticates once
    // An empty key on this side refuses everyone; without that test an empty presented key would
    // compare equal to it.
    if (!idOk || !keyOk || key().isEmpty()) {
        // A window of ours with a stale key ends when told so.
        sendMessageToClient(connectionId, QStringLiteral("auth_failed"));
        refuse(connectionId, QStringLiteral("Child window %1 failed authentication").arg(connectionId));
        return;
    }
    child.windowId = windowId;
    child.authenticated = true;
    if (child.authDeadline)
        child.authDeadline->stop();
    appLogInfo(QStringLiteral("Child connected: %1").arg(connectionId));
    // Emitted last, because a slot may remove the connection and leave the child reference
    // dangling.
    Q_EMIT clientAuthenticated(connectionId, windowId);
}

void CommServer::handleActivateApp(int connectionId, const QString& message)
{
    // A second start of the program proves with the key that it is the same user's program; anybody
    // else on this machine could otherwise pull the windows to the front at will.
    const QByteArray presented = message.mid(kActivateApp.size() + 1).toLatin1();
    if (message == kActivateApp || key().isEmpty() || !constantTimeEquals(presented, key().toLatin1())) {
        refuse(connectionId, QStringLiteral("Child window %1 failed authentication").arg(connectionId));
        return;
    }
    appLogDebug(QStringLiteral("Activate app"));
    Q_EMIT activateAppRequested();
    // The sender does not become a window by this, so the broadcast passes it by unless it has
    // authenticated separately.
    broadcastMessage(QStringLiteral("show_window"));
}

int CommServer::visibleWindowCount() const
{
    // Every authenticated connection counts as visible. Two of them and a visible main window make
    // 3; with no query set the main window is left out.
    int count = int(getClients().size());
    if (_mainWindowVisible && _mainWindowVisible())
        ++count;
    return count;
}

bool CommServer::writeLine(QTcpSocket* socket, const QString& message)
{
    if (!socket || socket->state() != QAbstractSocket::ConnectedState)
        return false;
    const QByteArray bytes = CommMessageFramer::frame(message);
    // The write goes into the socket's buffer, so success means the bytes were accepted, not that
    // the peer has read them.
    if (socket->write(bytes) != bytes.size())
        return false;
    // Hand the bytes to the system at once: the process may end right after a broadcast.
    socket->flush();
    return true;
}

void CommServer::sendMessageToClient(int connectionId, const QString& message)
{
    auto it = _connections.find(connectionId);
    if (it == _connections.end())
        return;
    // A failed write is only logged here and the connection stays, whereas a broadcast drops it.
    if (!writeLine(it->socket, message))
        appLogError(QStringLiteral("Error sending to child window %1: %2")
                        .arg(connectionId)
                        .arg(it->socket ? it->socket->errorString() : QStringLiteral("no socket")));
}

void CommServer::broadcastMessage(const QString& message)
{
    // Ids are gathered first because _disconnectClient erases from the map this loop walks
    // through.
    QList<int> failed;
    for (auto it = _connections.begin(); it != _connections.end(); ++it) {
        if (!it->authenticated)
            continue;
        if (!writeLine(it->socket, message)) {
            appLogError(QStringLiteral("Error sending to child window %1: %2")
                            .arg(it.key())
                            .arg(it->socket ? it->socket->errorString() : QStringLiteral("no socket")));
            failed.append(it.key());
        }
    }
    for (int id : failed)
        _disconnectClient(id);
}

QCoro::Task<QString> CommServer::sendMessageAndReceiveResponse(int connectionId)
{
    auto it = _connections.find(connectionId);
    if (it == _connections.end() || !it->authenticated)
        throw std::runtime_error(QStringLiteral("Client %1 not found").arg(connectionId).toStdString());
    // The reply words carry no request number, so two open questions to one window could not be
    // told apart.
    if (_pending.contains(connectionId))
        throw std::runtime_error(
            QStringLiteral("A pending response already exists for client %1").arg(connectionId).toStdString());

    _pending.insert(connectionId, Pending{});
    if (!writeLine(it->socket, QStringLiteral("has_jobs_running"))) {
        _pending.remove(connectionId);
        throw std::runtime_error(QStringLiteral("Error sending to child window %1").arg(connectionId).toStdString());
    }

    QPointer<CommServer> self(this);
    // One deadline covers the whole exchange. pendingChanged fires for any window, so the loop may
    // wake early; woken after 1000 of 3000 ms, it waits only the 2000 left.
    const QDeadlineTimer deadline(_responseTimeout);
    for (;;) {
        const auto pending = _pending.constFind(connectionId);
        // _disconnectClient only marks the entry, and it is removed here by the waiter. This test
        // comes first, so a disconnect outweighs a reply not yet collected.
        if (pending == _pending.constEnd() || pending->aborted) {
            _pending.remove(connectionId);
            throw std::runtime_error(
                QStringLiteral("Client %1 disconnected before it answered").arg(connectionId).toStdString());
        }
        // Looked at before the deadline, so a reply that came just in time still counts.
        if (pending->reply) {
            const QString reply = *pending->reply;
            _pending.remove(connectionId);
            co_return reply;
        }
        if (deadline.hasExpired()) {
            _pending.remove(connectionId);
            appLogWarning(QStringLiteral("Child window %1 did not answer in time").arg(connectionId));
            co_return QStringLiteral("unknown");
        }
        co_await waitForSignal(this, &CommServer::pendingChanged, std::chrono::milliseconds(deadline.remainingTime()));
        // The server may have been destroyed during the wait, so no member may be touched before
        // this test.
        if (!self)
            co_return QStringLiteral("unknown");
    }
}

QList<int> CommServer::getClients() const
{
    QList<int> ids;
    // Connection ids grow with every accept, so the map's order is the order of connecting.
    for (auto it = _connections.cbegin(); it != _connections.cend(); ++it) {
        if (it->authenticated)
            ids.append(it.key());
    }
    return ids;
}

std::optional<int> CommServer::windowIdOf(int connectionId) const
{
    const auto it = _connections.constFind(connectionId);
    if (it == _connections.cend() || !it->authenticated)
        return std::nullopt;
    return it->windowId;
}

void CommServer::flush()
{
    for (auto& child : _connections) {
        // This blocks for up to a second per socket with queued bytes, so three stalled peers can
        // hold the caller for about three seconds.
        if (child.socket && child.socket->bytesToWrite() > 0)
            child.socket->waitForBytesWritten(1000);
    }
}

QCoro::Task<> CommServer::_disconnectClient(int connectionId)
{
    QPointer<CommServer> self(this);
    // The entry is looked up after the lock is held. When two removals of one id queue up, the
    // second finds nothing, so clientRemoved is emitted once.
    auto guard = co_await _lock.lock();
    if (!self)
        co_return;
    auto it = _connections.find(connectionId);
    if (it == _connections.end())
        co_return;
    // The entry leaves the map before any signal goes out, so slots that ask for the clients no
    // longer see it.
    ChildWindow child = std::move(*it);
    _connections.erase(it);
    if (_pending.contains(connectionId)) {
        _pending[connectionId].aborted = true;
        Q_EMIT pendingChanged();
    }
    if (child.socket) {
        child.socket->disconnect(this);
        // Close politely so that a last message (such as "auth_failed") still reaches the window.
        child.socket->disconnectFromHost();
        // Deletion is deferred because this can run inside a handler of the socket's own signal.
        child.socket->deleteLater();
    }
    // A connection that never authenticated was told (or counted) when it was refused.
    if (child.authenticated)
        appLogInfo(QStringLiteral("Child window %1 has been disconnected and removed.").arg(child.windowId));
    // Refused connections are reported as well, so a listener can get this without an earlier
    // clientAuthenticated.
    Q_EMIT clientRemoved(connectionId);
}

void CommServer::refuse(int connectionId, const QString& why)
{
    auto it = _connections.find(connectionId);
    if (it == _connections.end() || it->refused)
        return;
    // Set before the removal, which may have to wait for the lock: until then it stops further
    // reading and keeps the connection from being counted twice.
    it->refused = true;
    if (it->authDeadline)
        it->authDeadline->stop();
    ++_refusedTotal;
    // With three refusals inside one interval the first is logged at once, and the other two come
    // as "2 more" when the timer ends.
    if (_refusalLog && _refusalLog->isActive()) {
        ++_refusedUntold;
    } else {
        appLogError(why);
        if (!_refusalLog) {
            _refusalLog = new QTimer(this);
            _refusalLog->setSingleShot(true);
            QObject::connect(_refusalLog, &QTimer::timeout, this, &CommServer::logRefusals);
        }
        _refusalLog->start(_refusalLogInterval);
    }
    _disconnectClient(connectionId);
}

void CommServer::logRefusals()
{
    if (_refusedUntold == 0)
        return; // the next refusal is told at once
    appLogError(
        QStringLiteral("%1 more connections to the inter-window port failed authentication").arg(_refusedUntold));
    _refusedUntold = 0;
    // Running the timer again keeps a steady stream of refusals at one line per interval.
    _refusalLog->start(_refusalLogInterval);
}
