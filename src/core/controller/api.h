#pragma once

#include <QByteArray>
#include <QCoroTask>
#include <QList>
#include <QString>

#include <chrono>
#include <optional>
#include <utility>

class ConnectionInfo;
class QNetworkAccessManager;

// The remote-control client: stateless operations over the selected connection. Every call is one POST
// to serverURL() + "/" + endpoint with headers(); nothing here throws to its caller.
class API {
public:
    struct RcResponse {
        int status = 0;   // HTTP status; 0 with `error` set when no reply came
        QByteArray body;
        QString error;
        bool timedOut = false;
    };

    // The selected connection's address without a trailing "/"; empty when nothing is selected.
    static QString serverURL();
    // "Authorization" ("Basic " + getCredentials()) and "Content-Type", in this order.
    static QList<std::pair<QByteArray, QByteArray>> headers();
    // Base64 of "user:password" of the selected connection; empty without a selection or an account.
    static QString getCredentials();
    // Takes address and headers afresh from the selection; the connection controller calls it.
    static void updateConnectionInfo();

    // The uniform call. `body` is JsonBody::toJson() or "{}". The optional time-out bounds the wait for
    // the reply's headers, not the reading of its body. Never retried.
    static QCoro::Task<RcResponse> post(const QString& endpoint, const QByteArray& body,
                                        std::optional<std::chrono::milliseconds> timeout = std::nullopt);

    // The one HTTP client of the process, made on first use on the interface thread.
    static QNetworkAccessManager& network();

    // --- connections, version and config path ---

    // Tests the given connection (it need not be the selected one) with the address and credentials of
    // its edit texts; on success fills in its os and rclone version. With `logJobState` the outcome is
    // also a line in the job state log. The caller keeps `info` alive until the task ends.
    static QCoro::Task<bool> getVersion(ConnectionInfo& info, bool logJobState = false);
    static std::chrono::milliseconds versionTimeout();
    static void setVersionTimeout(std::chrono::milliseconds timeout);   // 10 s; tests make it short

    // The rclone config file that the selected connection's rclone uses; empty on any failure.
    static QCoro::Task<QString> getConfigPath();
    // The same, asked of the given connection's rclone (the embedded instance asks itself).
    static QCoro::Task<QString> getConfigPath(const ConnectionInfo& info);

    // Helpers shared by the operations of this client.
    static QString joinUrl(const QString& base, const QString& endpoint);
    static QByteArray basicAuthorization(bool useAccount, const QString& user, const QString& password);
    // One POST to a full address with the given Authorization value.
    static QCoro::Task<RcResponse> send(const QString& url, const QByteArray& authorization, const QByteArray& body,
                                        std::optional<std::chrono::milliseconds> timeout = std::nullopt);

private:
    static QCoro::Task<QString> configPathFrom(QString base, QByteArray authorization);
};
