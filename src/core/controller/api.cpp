#include "controller/api.h"

#include "controller/connection_controller.h"
#include "controller/provider/job_state_log.h"
#include "model/connection_info.h"
#include "util/dprint.h"
#include "util/json_body.h"

#include <QCoreApplication>
#include <QCoroNetworkReply>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPointer>
#include <QTimer>
#include <QUrl>

#include <memory>

using namespace std::chrono_literals;

namespace {

const QString kTimedOut = QStringLiteral("Request timed out");

struct ClientValues {
    std::optional<QString> serverURL;
    std::optional<QList<std::pair<QByteArray, QByteArray>>> headers;
};

ClientValues& values()
{
    static ClientValues v;
    return v;
}

std::chrono::milliseconds& versionTimeoutValue()
{
    static std::chrono::milliseconds t = 10s;
    return t;
}

QString stripTrailingSlashes(QString address)
{
    while (address.endsWith(QLatin1Char('/')))
        address.chop(1);
    return address;
}

const ConnectionInfo* selected()
{
    const auto& s = ConnectionController::instance().selectedConnection();
    return s ? &*s : nullptr;
}

QString computeServerURL()
{
    const ConnectionInfo* s = selected();
    return s ? stripTrailingSlashes(s->remoteAddress) : QString();
}

QList<std::pair<QByteArray, QByteArray>> computeHeaders()
{
    return {{QByteArrayLiteral("Authorization"), "Basic " + API::getCredentials().toLatin1()},
            {QByteArrayLiteral("Content-Type"), QByteArrayLiteral("application/json")}};
}

QByteArray authorizationOf(const QList<std::pair<QByteArray, QByteArray>>& headers)
{
    for (const auto& [name, value] : headers) {
        if (name == "Authorization")
            return value;
    }
    return {};
}

// The path from `rclone config file`'s text: the last non-empty line.
QString pathFromConfigFileText(const QString& text)
{
    const QStringList lines = text.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    for (auto it = lines.crbegin(); it != lines.crend(); ++it) {
        const QString line = it->trimmed();
        if (!line.isEmpty() && !line.endsWith(QLatin1Char(':')))
            return line;
    }
    return {};
}

} // namespace

QString API::serverURL()
{
    auto& v = values();
    if (!v.serverURL)
        v.serverURL = computeServerURL();
    return *v.serverURL;
}

QList<std::pair<QByteArray, QByteArray>> API::headers()
{
    auto& v = values();
    if (!v.headers)
        v.headers = computeHeaders();
    return *v.headers;
}

QString API::getCredentials()
{
    const ConnectionInfo* s = selected();
    if (!s || !s->useAccount)
        return {};
    return QString::fromLatin1((s->userName + QLatin1Char(':') + s->password).toUtf8().toBase64());
}

void API::updateConnectionInfo()
{
    auto& v = values();
    v.serverURL = computeServerURL();
    v.headers = computeHeaders();
}

QNetworkAccessManager& API::network()
{
    // Owned by the application, so it goes before the event loop does.
    static QPointer<QNetworkAccessManager> nam;
    if (!nam)
        nam = new QNetworkAccessManager(QCoreApplication::instance());
    return *nam;
}

QString API::joinUrl(const QString& base, const QString& endpoint)
{
    return stripTrailingSlashes(base) + QLatin1Char('/') + endpoint;
}

QByteArray API::basicAuthorization(bool useAccount, const QString& user, const QString& password)
{
    if (!useAccount)
        return QByteArrayLiteral("Basic ");
    return "Basic " + (user + QLatin1Char(':') + password).toUtf8().toBase64();
}

QCoro::Task<API::RcResponse> API::send(const QString& url, const QByteArray& authorization, const QByteArray& body,
                                       std::optional<std::chrono::milliseconds> timeout)
{
    const QUrl address(url, QUrl::StrictMode);
    const QString scheme = address.scheme();
    if (!address.isValid() || address.host().isEmpty() || (scheme != u"http" && scheme != u"https"))
        co_return RcResponse{0, {}, QStringLiteral("Invalid address: %1").arg(address.toDisplayString()), false};

    QNetworkRequest request(address);
    request.setRawHeader("Authorization", authorization);
    request.setRawHeader("Content-Type", "application/json");
    // A redirect would be followed with our credentials and turn the POST into something else.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    // Deleted later: the reply may still be inside its own finished signal when this coroutine resumes.
    std::unique_ptr<QNetworkReply, void (*)(QNetworkReply*)> reply(network().post(request, body),
                                                                   [](QNetworkReply* r) { r->deleteLater(); });

    bool timedOut = false;
    std::unique_ptr<QTimer> deadline;
    if (timeout) {
        deadline = std::make_unique<QTimer>();
        deadline->setSingleShot(true);
        QNetworkReply* r = reply.get();
        QObject::connect(deadline.get(), &QTimer::timeout, r, [r, &timedOut] {
            timedOut = true;
            r->abort();
        });
        // Once the headers are in, the body may take as long as it needs.
        QObject::connect(r, &QNetworkReply::metaDataChanged, deadline.get(), &QTimer::stop);
        deadline->start(*timeout);
    }
    co_await qCoro(reply.get()).waitForFinished();
    if (deadline)
        deadline->stop();

    RcResponse out;
    if (timedOut) {
        out.error = kTimedOut;
        out.timedOut = true;
        co_return out;
    }
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (!status.isValid()) {
        out.error = reply->errorString();
        co_return out;
    }
    out.status = status.toInt();
    out.body = reply->readAll();
    co_return out;
}

QCoro::Task<API::RcResponse> API::post(const QString& endpoint, const QByteArray& body,
                                       std::optional<std::chrono::milliseconds> timeout)
{
    // Taken now: a selection made while this call waits does not redirect it.
    const QString base = serverURL();
    const QByteArray authorization = authorizationOf(headers());
    if (base.isEmpty())
        co_return RcResponse{0, {}, QStringLiteral("No connection is selected"), false};
    co_return co_await send(base + QLatin1Char('/') + endpoint, authorization, body, timeout);
}

std::chrono::milliseconds API::versionTimeout() { return versionTimeoutValue(); }
void API::setVersionTimeout(std::chrono::milliseconds timeout) { versionTimeoutValue() = timeout; }

QCoro::Task<bool> API::getVersion(ConnectionInfo& info, bool logJobState)
{
    const QString jobType = QStringLiteral("getVersion");
    const QByteArray authorization = basicAuthorization(info.useAccount, info.userNameText, info.passwordText);
    const RcResponse r = co_await send(joinUrl(info.remoteAddressText, QStringLiteral("core/version")), authorization,
                                       QByteArrayLiteral("{}"), versionTimeout());
    if (r.timedOut) {
        appLogError(QStringLiteral("getVersion - Error: ") + r.error);
        if (logJobState)
            addJobStateLog(QStringLiteral("ERROR"), QStringLiteral("getVersion timed out"), OperationStatus::exception, r.error);
        co_return false;
    }
    QString error = r.error;
    if (r.status == 200) {
        const QJsonDocument doc = QJsonDocument::fromJson(r.body);
        const QJsonValue os = doc.object().value(QStringLiteral("os"));
        const QJsonValue version = doc.object().value(QStringLiteral("version"));
        if (!doc.isObject())
            error = QStringLiteral("The reply is not a JSON object");
        else if (!(os.isString() || os.isUndefined()) || !(version.isString() || version.isUndefined()))
            error = QStringLiteral("The reply's os or version is not a text");
        else {
            if (logJobState)
                addJobStateLog(QStringLiteral("INFO"), jobType, OperationStatus::success, QString::fromUtf8(r.body));
            info.setOs(os.toString());
            info.rcloneVersion = version.toString();
            co_return true;
        }
    } else if (r.status != 0) {
        const QString code = QString::number(r.status);
        appLogError(QStringLiteral("Failed to getVersion. Status Code: ") + code);
        if (logJobState)
            addJobStateLog(QStringLiteral("ERROR"), jobType, OperationStatus::failed, QStringLiteral("Status Code: ") + code);
        co_return false;
    }
    appLogError(QStringLiteral("testConnection - Error: ") + error);
    if (logJobState)
        addJobStateLog(QStringLiteral("ERROR"), jobType, OperationStatus::exception, error);
    co_return false;
}

QCoro::Task<QString> API::getConfigPath()
{
    co_return co_await configPathFrom(serverURL(), authorizationOf(headers()));
}

QCoro::Task<QString> API::getConfigPath(const ConnectionInfo& info)
{
    co_return co_await configPathFrom(info.remoteAddress,
                                      basicAuthorization(info.useAccount, info.userName, info.password));
}

QCoro::Task<QString> API::configPathFrom(QString base, QByteArray authorization)
{
    if (base.isEmpty()) {
        appLogError(QStringLiteral("getConfig - Error: No connection is selected"));
        co_return QString();
    }
    RcResponse r = co_await send(joinUrl(base, QStringLiteral("config/paths")), authorization, QByteArrayLiteral("{}"));
    bool fromCommand = false;
    if (r.status == 404) {
        // rclone before 1.61 has no config/paths; `rclone config file`, run by the daemon as a child
        // with the daemon's environment, names the same file.
        const QByteArray body = JsonBody()
                                    .add(QStringLiteral("command"), QStringLiteral("config"))
                                    .add(QStringLiteral("arg"), QJsonArray{QStringLiteral("file")})
                                    .toJson();
        r = co_await send(joinUrl(base, QStringLiteral("core/command")), authorization, body);
        fromCommand = true;
    }
    if (r.status == 0) {
        appLogError(QStringLiteral("getConfig - Error: ") + r.error);
        co_return QString();
    }
    if (r.status != 200) {
        appLogError(QStringLiteral("Failed to fetch config path. Status Code: ") + QString::number(r.status));
        co_return QString();
    }
    const QJsonDocument doc = QJsonDocument::fromJson(r.body);
    const QJsonValue value = doc.object().value(fromCommand ? QStringLiteral("result") : QStringLiteral("config"));
    if (!doc.isObject() || !value.isString() || (fromCommand && doc.object().value(QStringLiteral("error")).toBool())) {
        appLogError(QStringLiteral("getConfig - Error: The reply holds no config path"));
        co_return QString();
    }
    co_return fromCommand ? pathFromConfigFileText(value.toString()) : value.toString();
}
