#pragma once

#include "core/link/comm_message_framer.h"

#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <QString>

#include <chrono>
#include <functional>
#include <optional>

class QTcpSocket;

// A further window's end of the inter-window link (also used once by a second start of the program).
class CommClient : public QObject {
    Q_OBJECT
public:
    static constexpr int kAttemptLimit = 10;
    static constexpr std::chrono::milliseconds kDefaultRetryInterval{10000};
    static constexpr std::chrono::milliseconds kDefaultResponseTimeout{2000};
    static constexpr std::chrono::milliseconds kConnectTimeout{5000};
    // The host of the main process: the IPv4 loopback address its server listens on.
    static constexpr auto kHost = "127.0.0.1";

    // The further window's key travels in this environment variable, never on the command line.
    static constexpr auto kKeyEnvironmentVariable = "VANTYX_COMM_KEY";
    // The fourth argument of a further window's command line when the key is in the environment.
    static constexpr auto kKeyFromEnvironment = "--key-from-environment";

    explicit CommClient(int port, QObject* parent = nullptr);
    ~CommClient() override;

    // The client of this process, made on first use on the inter-window port.
    static CommClient& instance();

    // The main window's message that hands an authenticated window the rc account of its embedded
    // rclone ("rc_account:" and both texts in Base64); empty texts say that it has none running.
    static QString rcAccountMessage(const QString& user, const QString& password);

    // The key that a further window's fourth argument stands for: the environment's key for the
    // placeholder (the variable is then removed, so programs this window starts do not inherit it),
    // otherwise the argument itself.
    static QString keyFromCommandLine(const QString& argument);

    QString host() const { return QString::fromLatin1(kHost); }
    int port() const { return _port; }
    int attempts() const { return _attempts; }
    bool isConnected() const;

    // Called when the link cannot be (re)established after the attempt limit, to tell the user.
    void setGiveUpHandler(std::function<void()> handler) { _onGiveUp = std::move(handler); }
    // Answers whether this process tracks jobs; without it "has_jobs_running" is answered "unknown".
    void setJobsRunningQuery(std::function<bool()> query) { _jobsRunning = std::move(query); }
    // Ends the process when the main window says so ("terminate") or refuses the key. The program gives
    // its own; without one the request is only logged, since core never ends the process itself.
    void setExitHandler(std::function<void(int)> handler) { _exit = std::move(handler); }
    // Who may be sent the key: empty when the process listening at the other end of the connected socket
    // may, otherwise why not. The program gives its owner check; a port left by a main window that ended
    // is anyone's to take.
    void setPeerCheck(std::function<QString(const QTcpSocket&)> check) { _peerCheck = std::move(check); }
    void setRetryInterval(std::chrono::milliseconds interval) { _retryInterval = interval; }
    void setResponseTimeout(std::chrono::milliseconds timeout) { _responseTimeout = timeout; }

    // Opens the link; with a key, authenticates as this window. A failure (or a later loss of the
    // link) schedules the next attempt. Answers whether this attempt connected.
    QCoro::Task<bool> connect(std::optional<QString> key);
    void disconnect();
    void sendMessage(const QString& message);
    // Asks the main process "visible_window_count" and answers its reply. Throws std::runtime_error while
    // a request is pending, when not connected, when no reply comes in time or the link ends first.
    QCoro::Task<QString> sendMessageAndReceiveResponse();

Q_SIGNALS:
    // The main process asked every window to show itself.
    void showWindowRequested();
    void connectedToServer();
    // The main window's embedded rclone: the process it started on that port, the end of it, or a start
    // it tried that failed. Nothing but that process is to be sent requests on its port.
    void rcloneStarted(int port, qint64 pid);
    void rcloneEnded(int port);
    void rcloneStartFailed();
    // The rc account the main window's embedded rclone takes; both empty when it runs none.
    void rcAccountTold(const QString& user, const QString& password);
    void replyArrived();

private:
    void _retryConnection(std::optional<QString> key);
    void _handleServerMessage(const QString& message);
    void onReadyRead();
    void onConnectionLost(std::optional<QString> key);
    void endProcess(int code);

    int _port;
    QPointer<QTcpSocket> _socket;
    CommMessageFramer _framer;
    int _attempts = 0;
    bool _pending = false;
    std::optional<QString> _reply;
    bool _replyAborted = false;
    std::function<void()> _onGiveUp;
    std::function<bool()> _jobsRunning;
    std::function<void(int)> _exit;
    std::function<QString(const QTcpSocket&)> _peerCheck;
    std::chrono::milliseconds _retryInterval = kDefaultRetryInterval;
    std::chrono::milliseconds _responseTimeout = kDefaultResponseTimeout;
};
