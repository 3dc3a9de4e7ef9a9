#pragma once

#include "core/async/async_mutex.h"
#include "core/link/comm_message_framer.h"

#include <QByteArray>
#include <QCoroTask>
#include <QList>
#include <QMap>
#include <QObject>
#include <QPointer>
#include <QString>

#include <chrono>
#include <functional>
#include <optional>

class QTcpServer;
class QTcpSocket;
class QTimer;

// One accepted connection of the inter-window server. It counts as a window only once its auth_key
// message matched; until then windowId is 0.
struct ChildWindow {
    QPointer<QTcpSocket> socket;
    int windowId = 0;
    bool authenticated = false;
    bool refused = false; // failed to authenticate: nothing more it sends is read
    CommMessageFramer framer;
    QPointer<QTimer> authDeadline; // drops a connection that never authenticates
};

// The main process's end of the inter-window link: further windows (and a second start of the program)
// connect to it over the IPv4 loopback interface. Messages are lines of ASCII text.
class CommServer : public QObject {
    Q_OBJECT
public:
    static constexpr int kBindRetries = 10;
    static constexpr std::chrono::milliseconds kDefaultAuthTimeout{5000};
    static constexpr std::chrono::milliseconds kDefaultResponseTimeout{3000};
    // Connections that fail to authenticate are told in the program log at most once in this time.
    static constexpr std::chrono::milliseconds kDefaultRefusalLogInterval{60000};

    explicit CommServer(int port, QObject* parent = nullptr);
    ~CommServer() override;

    // The server of this process, made on first use on the inter-window port.
    static CommServer& instance();

    // Binds 127.0.0.1 at the port or one of the next kBindRetries ports, makes the bound port the
    // process's inter-window port and accepts connections. False when no port could be bound.
    QCoro::Task<bool> start();
    bool isListening() const;
    int port() const { return _port; }

    // The key a window must present; the process's key unless a test sets another.
    void setKey(const QString& key) { _key = key; }
    QString key() const;
    // Answers whether the main window is visible, for "visible_window_count".
    void setMainWindowVisibleQuery(std::function<bool()> query) { _mainWindowVisible = std::move(query); }
    void setAuthTimeout(std::chrono::milliseconds timeout) { _authTimeout = timeout; }
    void setResponseTimeout(std::chrono::milliseconds timeout) { _responseTimeout = timeout; }
    void setRefusalLogInterval(std::chrono::milliseconds interval) { _refusalLogInterval = interval; }
    // How many connections failed to authenticate (a wrong key, a message before the key, silence, an
    // overlong line) since the server was made.
    qint64 refusedConnections() const { return _refusedTotal; }

    // Writes the message to that connection; nothing when no connection has that id.
    void sendMessageToClient(int connectionId, const QString& message);
    // Writes the message to every authenticated window; windows whose write failed are dropped afterwards.
    void broadcastMessage(const QString& message);
    // Asks one window "has_jobs_running" and answers its reply ("yes", "no" or "unknown"); a window that
    // does not answer in time counts as "unknown". Throws std::runtime_error for an id that is not an
    // authenticated window, while a request to it is pending, or when it goes away before answering.
    QCoro::Task<QString> sendMessageAndReceiveResponse(int connectionId);
    // The connection ids of the authenticated windows, in the order they connected.
    QList<int> getClients() const;
    // The window id an authenticated connection stated; nothing for an unknown id.
    std::optional<int> windowIdOf(int connectionId) const;

    // Writes what is still queued on every connection, so that a message sent just before the process
    // ends is not lost.
    void flush();

Q_SIGNALS:
    // A second start of the program asked (with the key) to bring the program to view.
    void activateAppRequested();
    void clientAuthenticated(int connectionId, int windowId);
    // A further window's "Start rclone again".
    void rcloneRestartRequested();
    void clientRemoved(int connectionId);
    // Emitted whenever a pending reply was completed or abandoned.
    void pendingChanged();

private:
    struct Pending {
        std::optional<QString> reply;
        bool aborted = false;
    };

    bool _bindWithRetry(int port, int retriesLeft);
    void onNewConnection();
    void onReadyRead(int connectionId);
    void _handleClientData(int connectionId, const QString& message);
    void handleAuthKey(int connectionId, ChildWindow& child, const QString& message);
    void handleActivateApp(int connectionId, const QString& message);
    QCoro::Task<> _disconnectClient(int connectionId);
    // Drops a connection that did not authenticate; its first refusal in a while is logged, the rest are
    // counted and told in one line.
    void refuse(int connectionId, const QString& why);
    void logRefusals();
    bool writeLine(QTcpSocket* socket, const QString& message);
    int visibleWindowCount() const;

    int _port;
    int _nextConnectionId = 1;
    QMap<int, ChildWindow> _connections;
    QMap<int, Pending> _pending;
    QTcpServer* _server = nullptr;
    AsyncMutex _lock;
    std::optional<QString> _key;
    std::function<bool()> _mainWindowVisible;
    std::chrono::milliseconds _authTimeout = kDefaultAuthTimeout;
    std::chrono::milliseconds _responseTimeout = kDefaultResponseTimeout;
    std::chrono::milliseconds _refusalLogInterval = kDefaultRefusalLogInterval;
    qint64 _refusedTotal = 0;
    qint64 _refusedUntold = 0;
    QTimer* _refusalLog = nullptr;
};
