#include "core/link/comm_client.h"

#include "core/async/signal_wait.h"
#include "core/base/global.h"
#include "core/log/program_log.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QHostAddress>
#include <QTcpSocket>
#include <QTimer>

#include <stdexcept>

namespace {
bool isCount(const QString& message)
{
    bool ok = false;
    message.toInt(&ok);
    return ok;
}
} // namespace

CommClient::CommClient(int port, QObject* parent) : QObject(parent), _port(port) {}

CommClient::~CommClient()
{
    if (_socket) {
        _socket->disconnect(this);
        delete _socket;
    }
}

CommClient& CommClient::instance()
{
    static auto* client = new CommClient(Global::commPort);
    return *client;
}

QString CommClient::keyFromCommandLine(const QString& argument)
{
    if (argument != QLatin1String(kKeyFromEnvironment))
        return argument;
    const QString key = qEnvironmentVariable(kKeyEnvironmentVariable);
    qunsetenv(kKeyEnvironmentVariable);
    return key;
}

bool CommClient::isConnected() const
{
    return _socket && _socket->state() == QAbstractSocket::ConnectedState;
}

QCoro::Task<bool> CommClient::connect(std::optional<QString> key)
{
    disconnect();
    auto* socket = new QTcpSocket(this);
    _socket = socket;
    _framer = CommMessageFramer();
    socket->connectToHost(QHostAddress(QString::fromLatin1(kHost)), quint16(_port));

    QPointer<CommClient> self(this);
    QPointer<QTcpSocket> watched(socket);
    // A refused connection shows as a change of state at once; waiting only for "connected" would sit
    // out the whole bound.
    const QDeadlineTimer deadline(kConnectTimeout);
    while (
        watched && !deadline.hasExpired() &&
        (socket->state() == QAbstractSocket::HostLookupState || socket->state() == QAbstractSocket::ConnectingState)) {
        co_await waitForSignal(socket, &QTcpSocket::stateChanged, std::chrono::milliseconds(deadline.remainingTime()));
    }
    if (!self || !watched)
        co_return false;
    const bool connected = socket->state() == QAbstractSocket::ConnectedState;
    if (_socket != socket) {
        // A newer attempt replaced this one while it waited.
        socket->deleteLater();
        co_return false;
    }
    if (!connected) {
        appLogError(QStringLiteral("Failed to connect to server: %1").arg(socket->errorString()));
        _socket = nullptr;
        socket->deleteLater();
        _retryConnection(key);
        co_return false;
    }

    if (const QString refused = _peerCheck ? _peerCheck(*socket) : QString(); !refused.isEmpty()) {
        // Not the main window: it never hears our key, nor anything else.
        appLogError(QStringLiteral("The inter-window port is not the main window's: %1").arg(refused));
        _socket = nullptr;
        socket->abort();
        socket->deleteLater();
        _retryConnection(key);
        co_return false;
    }
    appLogInfo(QStringLiteral("Connected to main window at %1:%2").arg(host()).arg(_port));
    QObject::connect(socket, &QTcpSocket::readyRead, this, &CommClient::onReadyRead);
    QObject::connect(socket, &QTcpSocket::disconnected, this, [this, key] { onConnectionLost(key); });
    QObject::connect(socket, &QTcpSocket::errorOccurred, this, [this, key](QAbstractSocket::SocketError error) {
        if (error != QAbstractSocket::RemoteHostClosedError)
            onConnectionLost(key);
    });
    if (key)
        sendMessage(QStringLiteral("auth_key:%1:%2").arg(Global::windowId).arg(*key));
    Q_EMIT connectedToServer();
    // Data that arrived with the connection would otherwise wait for the next read.
    if (socket->bytesAvailable() > 0)
        onReadyRead();
    co_return true;
}

void CommClient::onConnectionLost(std::optional<QString> key)
{
    if (!_socket)
        return;
    disconnect();
    _retryConnection(std::move(key));
}

void CommClient::_retryConnection(std::optional<QString> key)
{
    if (_attempts >= kAttemptLimit) {
        appLogError(QStringLiteral("Failed to connect to the main window after %1 attempts").arg(_attempts + 1));
        _attempts = 0;
        if (_onGiveUp)
            _onGiveUp();
        return;
    }
    ++_attempts;
    const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(_retryInterval).count();
    appLogWarning(QStringLiteral("Retrying connection to main window in %1 seconds... (Attempt %2/%3)")
                      .arg(seconds)
                      .arg(_attempts)
                      .arg(kAttemptLimit));
    QTimer::singleShot(_retryInterval, this, [this, key] { connect(key); });
}

void CommClient::disconnect()
{
    if (_pending && !_reply) {
        _replyAborted = true;
        Q_EMIT replyArrived();
    }
    if (!_socket)
        return;
    QTcpSocket* socket = _socket;
    _socket = nullptr;
    socket->disconnect(this);
    // A polite close still delivers what was written last ("child_closing:", a reply).
    socket->disconnectFromHost();
    socket->deleteLater();
}

void CommClient::sendMessage(const QString& message)
{
    if (!isConnected())
        return;
    _socket->write(CommMessageFramer::frame(message));
    // The process may end right after this message ("child_closing:", a second start's request).
    _socket->flush();
}

QCoro::Task<QString> CommClient::sendMessageAndReceiveResponse()
{
    if (_pending)
        throw std::runtime_error("A pending response already exists");
    if (!isConnected())
        throw std::runtime_error("Not connected to the main window");
    _pending = true;
    _reply.reset();
    _replyAborted = false;
    sendMessage(QStringLiteral("visible_window_count"));

    QPointer<CommClient> self(this);
    const QDeadlineTimer deadline(_responseTimeout);
    while (!_reply && !_replyAborted && !deadline.hasExpired()) {
        co_await waitForSignal(this, &CommClient::replyArrived, std::chrono::milliseconds(deadline.remainingTime()));
        if (!self)
            throw std::runtime_error("The link to the main window was destroyed");
    }
    _pending = false;
    if (_reply)
        co_return *std::exchange(_reply, std::nullopt);
    if (_replyAborted)
        throw std::runtime_error("The link to the main window ended before the reply");
    throw std::runtime_error("No reply from the main window in time");
}

void CommClient::onReadyRead()
{
    if (!_socket)
        return;
    const QStringList messages = _framer.feed(_socket->readAll());
    if (_framer.overflowed()) {
        appLogError(QStringLiteral("Overlong message from main window"));
        disconnect();
        return;
    }
    for (const QString& message : messages)
        _handleServerMessage(message);
}

QString CommClient::rcAccountMessage(const QString& user, const QString& password)
{
    return QStringLiteral("rc_account:%1:%2")
        .arg(QString::fromLatin1(user.toUtf8().toBase64()), QString::fromLatin1(password.toUtf8().toBase64()));
}

void CommClient::_handleServerMessage(const QString& message)
{
    static const QString accountPrefix = QStringLiteral("rc_account:");
    if (message.startsWith(accountPrefix)) {
        // The password stays out of the log.
        appLogInfo(QStringLiteral("Received from main window: rc_account"));
        const QStringList fields = message.split(QLatin1Char(':'));
        if (fields.size() == 3) {
            Q_EMIT rcAccountTold(QString::fromUtf8(QByteArray::fromBase64(fields.at(1).toLatin1())),
                                 QString::fromUtf8(QByteArray::fromBase64(fields.at(2).toLatin1())));
        }
        return;
    }
    appLogInfo(QStringLiteral("Received from main window: %1").arg(message));
    // Only a count answers "visible_window_count": a broadcast that arrives meanwhile stays a broadcast.
    if (_pending && !_reply && isCount(message)) {
        _reply = message;
        Q_EMIT replyArrived();
        return;
    }
    if (message == QLatin1String("has_jobs_running")) {
        sendMessage(!_jobsRunning    ? QStringLiteral("unknown")
                    : _jobsRunning() ? QStringLiteral("yes")
                                     : QStringLiteral("no"));
    } else if (message == QLatin1String("terminate")) {
        disconnect();
        endProcess(0);
    } else if (message.startsWith(QLatin1String("rclone_started:"))) {
        const QStringList fields = message.split(QLatin1Char(':'));
        bool portOk = false;
        bool pidOk = false;
        const int port = fields.value(1).toInt(&portOk);
        const qint64 pid = fields.value(2).toLongLong(&pidOk);
        if (fields.size() == 3 && portOk && pidOk && port > 0 && port < 65536 && pid > 0)
            Q_EMIT rcloneStarted(port, pid);
    } else if (message.startsWith(QLatin1String("rclone_ended:"))) {
        bool ok = false;
        const int port = message.mid(13).toInt(&ok);
        if (ok && port > 0 && port < 65536)
            Q_EMIT rcloneEnded(port);
    } else if (message == QLatin1String("rclone_start_failed")) {
        Q_EMIT rcloneStartFailed();
    } else if (message == QLatin1String("show_window")) {
        Q_EMIT showWindowRequested();
    } else if (message == QLatin1String("auth_failed")) {
        appLogError(QStringLiteral("Authentication failed"));
        disconnect();
        endProcess(1);
    } else {
        appLogInfo(QStringLiteral("Unexpected message from main window: %1").arg(message));
    }
}

void CommClient::endProcess(int code)
{
    // Never from inside the socket's own handler: ending the process there tears down objects that the
    // handler is still using. The event loop ends it once the handler has returned.
    std::function<void(int)> exit = _exit;
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [exit, code] {
            if (exit)
                exit(code);
            else
                appLogWarning(QStringLiteral("Asked to end with code %1, but nothing ends this process").arg(code));
        },
        Qt::QueuedConnection);
}
