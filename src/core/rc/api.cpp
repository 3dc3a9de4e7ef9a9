#include "core/rc/api.h"

#include "core/json/json_body.h"
#include "core/log/program_log.h"
#include "core/model/connection_info.h"
#include "core/model/job_state_log.h"
#include "core/rc/rc_http_client.h"
#include "core/rc/rc_peer_check.h"

#include <QCoreApplication>
#include <QCoroFuture>
#include <QCoroNetworkReply>
#include <QCoroTimer>
#include <QHash>
#include <QHostAddress>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPointer>
#include <QTimer>
#include <QUrl>
#include <QtConcurrent>

#include <memory>
#include <utility>
#include <vector>

using namespace std::chrono_literals;

namespace {

const QString kTimedOut = QStringLiteral("Request timed out");
// The most of a reply body the interface thread copies in one turn of its event loop.
constexpr qint64 kReadPiece = qint64(256) << 10;
// Bodies this big are joined from their pieces on a worker.
constexpr qint64 kJoinOnWorkerFrom = qint64(1) << 20;

QByteArray joined(QList<QByteArray> pieces, qint64 size)
{
    QByteArray out;
    out.reserve(size);
    for (const QByteArray& piece : std::as_const(pieces))
        out.append(piece);
    return out;
}

void joinInto(const std::shared_ptr<QByteArray>& out, QList<QByteArray> pieces, qint64 size)
{
    *out = joined(std::move(pieces), size);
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

API::ConnectionSource& connectionSource()
{
    static API::ConnectionSource source;
    return source;
}

struct JobStateReports {
    API::JobStateSink sink;
    std::vector<JobStateLogItem> unsent; // written before the sink was registered, oldest first
};

JobStateReports& jobStateReports()
{
    static JobStateReports reports;
    return reports;
}

const ConnectionInfo* selected()
{
    return API::selectedConnection();
}

// The selected connection's address when `url` goes to it; empty otherwise.
QString selectedBaseOf(const QString& url)
{
    const ConnectionInfo* s = selected();
    if (!s)
        return {};
    QString base = stripTrailingSlashes(s->remoteAddress);
    if (base.isEmpty() || !url.startsWith(base) || url.size() <= base.size() || url.at(base.size()) != QLatin1Char('/'))
        return {};
    return base;
}

// Tells the connection's health how a request to the selected connection went, when the selection is
// still the one the request went to.
void reportToHealth(const QString& base, bool answered)
{
    const ConnectionInfo* s = selected();
    if (base.isEmpty() || !s || stripTrailingSlashes(s->remoteAddress) != base)
        return;
    if (const auto& note = connectionSource().noteAnswer)
        note(answered);
}

struct ParsedAddress {
    QUrl url;
    bool local = false;        // the kept-alive client serves it
    bool resolveFirst = false; // it does when the host name resolves to this machine
};

// Parsing an address, and reading its host as a loopback address, costs about as much as the rest of
// a request to this machine; the few in use are kept.
const ParsedAddress& parsedAddress(const QString& url)
{
    static QHash<QString, ParsedAddress> parsed;
    const auto it = parsed.constFind(url);
    if (it != parsed.cend())
        return *it;
    if (parsed.size() >= 256)
        parsed.clear();
    ParsedAddress address{QUrl(url, QUrl::StrictMode)};
    address.local = RcHttpClient::serves(address.url);
    address.resolveFirst = !address.local && RcHttpClient::servesOnceResolved(address.url);
    return *parsed.insert(url, std::move(address));
}

// The event loop has ended, so no reply can finish by itself any more: aborted, each finishes now and
// its waiter resumes (a waiter left suspended would keep its coroutine frame, and every frame awaiting
// it, for good). A waiter may send again as it resumes; that reply goes the same way.
void abortReplies(QNetworkAccessManager& nam)
{
    for (int round = 0; round < 16; ++round) {
        QList<QPointer<QNetworkReply>> open;
        for (QNetworkReply* reply : nam.findChildren<QNetworkReply*>())
            if (reply->isRunning())
                open.append(reply);
        if (open.isEmpty())
            return;
        for (const QPointer<QNetworkReply>& reply : std::as_const(open))
            if (reply)
                reply->abort();
    }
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

// Takes a reply's body in as it arrives, one bounded piece per turn of the event loop. The network
// layer hands over all it has gathered in one readyRead (a listing of 100,000 entries, about 20 MB,
// mostly comes in one go, whatever read buffer size the reply has), and copying that much at once
// into fresh memory held the interface thread for several hundred milliseconds. The pieces stay
// apart until the end: one growing buffer would be copied whole each time it moves.
class BodyReader {
public:
    explicit BodyReader(QNetworkReply* reply) : _reply(reply)
    {
        _turn.setSingleShot(true);
        _turn.setInterval(0);
        QObject::connect(&_turn, &QTimer::timeout, [this] {
            readPiece();
            if (_reply && _reply->bytesAvailable() > 0)
                _turn.start();
        });
        QObject::connect(reply, &QIODevice::readyRead, &_turn, [this] {
            if (!_turn.isActive())
                _turn.start();
        });
    }

    // The whole body once the reply has finished: what is still buffered comes in a piece per turn.
    QCoro::Task<QByteArray> rest()
    {
        _turn.disconnect();
        _turn.stop();
        if (_reply)
            QObject::disconnect(_reply, nullptr, &_turn, nullptr);
        for (;;) {
            readPiece();
            if (!_reply || _reply->bytesAvailable() <= 0)
                break;
            co_await QCoro::sleepFor(std::chrono::milliseconds(0));
        }
        if (_pieces.size() == 1)
            co_return std::move(_pieces.first());
        if (_size < kJoinOnWorkerFrom)
            co_return joined(std::move(_pieces), _size);
        // As long a copy as taking the body whole; the worker frees the pieces too. (Handed over as
        // arguments, not captured by a lambda in the co_await: the GCC 12 rule, ARCHITECTURE.md.)
        auto out = std::make_shared<QByteArray>();
        co_await QtConcurrent::run(joinInto, out, std::move(_pieces), _size);
        co_return std::move(*out);
    }

private:
    void readPiece()
    {
        if (!_reply)
            return;
        const qint64 n = std::min(_reply->bytesAvailable(), kReadPiece);
        if (n <= 0)
            return;
        QByteArray piece = _reply->read(n);
        _size += piece.size();
        if (!piece.isEmpty())
            _pieces.append(std::move(piece));
    }

    // Guarded: the network manager may take its replies with it when the application ends.
    QPointer<QNetworkReply> _reply;
    QList<QByteArray> _pieces;
    qint64 _size = 0;
    // Lives with the reader: a turn still pending when the request's frame ends is dropped with it.
    QTimer _turn;
};

} // namespace

void API::setConnectionSource(ConnectionSource source)
{
    connectionSource() = std::move(source);
}

void API::setJobStateSink(JobStateSink sink)
{
    JobStateReports& reports = jobStateReports();
    reports.sink = std::move(sink);
    if (!reports.sink)
        return;
    for (const JobStateLogItem& item : std::exchange(reports.unsent, {}))
        reports.sink(item);
}

void API::reportJobState(const QString& eventType, const QString& jobType, OperationStatus operationStatus,
                         const QString& details)
{
    JobStateLogItem item = JobStateLogItem::stamped(eventType, jobType, operationStatus, details);
    JobStateReports& reports = jobStateReports();
    if (reports.sink)
        reports.sink(item);
    else
        reports.unsent.push_back(std::move(item));
}

const ConnectionInfo* API::selectedConnection()
{
    const auto& read = connectionSource().selected;
    return read ? read() : nullptr;
}

API::Endpoint API::endpoint()
{
    // Both from the same record, read now: no cached address can outlive the selection it came from.
    const ConnectionInfo* s = selected();
    if (!s)
        return {QString(), basicAuthorization(false, QString(), QString())};
    return {stripTrailingSlashes(s->remoteAddress), basicAuthorization(s->useAccount, s->userName, s->password)};
}

QString API::serverURL()
{
    return endpoint().base;
}

QList<std::pair<QByteArray, QByteArray>> API::headers()
{
    return {{QByteArrayLiteral("Authorization"), endpoint().authorization},
            {QByteArrayLiteral("Content-Type"), QByteArrayLiteral("application/json")}};
}

QString API::getCredentials()
{
    const ConnectionInfo* s = selected();
    if (!s || !s->useAccount)
        return {};
    return QString::fromLatin1((s->userName + QLatin1Char(':') + s->password).toUtf8().toBase64());
}

QNetworkAccessManager& API::network()
{
    // Owned by the application, so it goes before the event loop does.
    static QPointer<QNetworkAccessManager> nam;
    if (!nam) {
        nam = new QNetworkAccessManager(QCoreApplication::instance());
        QObject::connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, nam, [] { abortReplies(*nam); });
    }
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
    // Asked for again with every request, nearly always with the same account.
    struct Last {
        QString user;
        QString password;
        QByteArray value;
    };
    thread_local Last last;
    if (last.value.isEmpty() || last.user != user || last.password != password)
        last = {user, password, "Basic " + (user + QLatin1Char(':') + password).toUtf8().toBase64()};
    return last.value;
}

std::chrono::milliseconds API::requestBound(QStringView endpoint, const QByteArray& body)
{
    using std::chrono::minutes;
    const auto is = [endpoint](QStringView name) {
        return endpoint == name || (endpoint.endsWith(name) && endpoint.size() > name.size() &&
                                    endpoint.at(endpoint.size() - name.size() - 1) == u'/');
    };
    // The endpoint's group: "config" of "config/create".
    const auto inGroup = [endpoint](QStringView group) {
        const qsizetype slash = endpoint.lastIndexOf(u'/');
        if (slash < 0)
            return false;
        const QStringView head = endpoint.first(slash);
        return head.sliced(head.lastIndexOf(u'/') + 1) == group;
    };
    // A job started in the background is answered with its id at once; only opening its remotes waits.
    if (body.contains("\"_async\":true"))
        return minutes(1);
    // What rclone answers from what it holds.
    static const QStringView quick[] = {
        u"job/status",       u"job/list",         u"job/stop",    u"core/stats",         u"core/transferred",
        u"core/version",     u"core/pid",         u"core/quit",   u"config/listremotes", u"config/get",
        u"config/paths",     u"config/providers", u"config/dump", u"options/get",        u"mount/types",
        u"mount/listmounts", u"rc/noop"};
    for (QStringView name : quick) {
        if (is(name))
            return std::chrono::seconds(30);
    }
    // A folder's whole listing comes in one reply: a big remote may take minutes to list.
    if (is(u"operations/list"))
        return minutes(15);
    // A command run while the request waits: a dry run of a large sync compares every file.
    if (is(u"core/command"))
        return minutes(60);
    // Creating or changing a remote may wait for its authorisation in the browser.
    if (inGroup(u"config"))
        return minutes(10);
    // Mounting waits for the mount to come up; disk usage and a remote's quota ask the remote.
    if (inGroup(u"mount") || is(u"core/du") || is(u"operations/about"))
        return minutes(2);
    // Everything else done while the request waits (a folder made or removed, a file deleted).
    return minutes(10);
}

QCoro::Task<API::RcResponse> API::send(QString url, QByteArray authorization, QByteArray body,
                                       std::optional<std::chrono::milliseconds> timeout, BodySink sink)
{
    const ParsedAddress& parsed = parsedAddress(url);
    QUrl address = parsed.url;
    bool local = parsed.local; // before the next request's address may replace the kept ones
    const bool resolveFirst = parsed.resolveFirst;
    if (!isUsableAddress(address))
        co_return RcResponse{0, {}, QStringLiteral("Invalid address: %1").arg(address.toDisplayString()), false};
    // A name of this machine (its host name, one mapped to 127.0.0.1) reaches the same processes as its
    // address does, and whoever listens there is checked the same way before anything is sent.
    if (resolveFirst)
        local = co_await RcHttpClient::resolvesToThisMachine(address.host());
    if (local && !address.userInfo().isEmpty()) {
        // The account written into the address is what the general layer would answer a challenge with.
        if (authorization.isEmpty() || authorization == basicAuthorization(false, {}, {}))
            authorization = basicAuthorization(true, address.userName(), address.password());
        address.setUserInfo({});
    }
    // No reply is awaited for ever: a hung rclone would hold the waiting code, and what waits on it.
    if (!timeout)
        timeout = requestBound(address.path(), body);

    const QString selectedBase = selectedBaseOf(url);
    if (local) {
        QCoro::Task<RcHttpClient::Reply> exchange =
            RcHttpClient::instance().post(address, authorization, body, timeout, std::move(sink));
        RcHttpClient::Reply r = co_await std::move(exchange);
        Q_EMIT RcTraffic::instance().requestFinished();
        RcResponse out{r.status, std::move(r.body), std::move(r.error), r.timedOut, r.cancelled};
        if (r.timedOut) {
            out.error = kTimedOut;
            reportToHealth(selectedBase, false);
        } else if (r.status == 0) {
            if (!r.cancelled)
                reportToHealth(selectedBase, false);
        } else {
            reportToHealth(selectedBase, true);
        }
        co_return out;
    }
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
    BodyReader reader(reply.get());
    co_await qCoro(reply.get()).waitForFinished();
    if (deadline)
        deadline->stop();
    Q_EMIT RcTraffic::instance().requestFinished();

    RcResponse out;
    if (timedOut) {
        out.error = kTimedOut;
        out.timedOut = true;
        reportToHealth(selectedBase, false);
        co_return out;
    }
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (!status.isValid()) {
        out.error = reply->errorString();
        // Cancelled by someone other than our deadline: that says nothing about rclone.
        out.cancelled = reply->error() == QNetworkReply::OperationCanceledError;
        if (!out.cancelled)
            reportToHealth(selectedBase, false);
        co_return out;
    }
    out.status = status.toInt();
    out.body = co_await reader.rest();
    if (sink && out.status == 200)
        sink(std::exchange(out.body, {}));
    // Any HTTP reply, an error status too, means rclone answers.
    reportToHealth(selectedBase, true);
    co_return out;
}

namespace {
QCoro::Task<API::RcResponse> noConnection()
{
    co_return API::RcResponse{0, {}, QStringLiteral("No connection is selected"), false};
}
} // namespace

QCoro::Task<API::RcResponse> API::post(const QString& endpoint, const QByteArray& body,
                                       std::optional<std::chrono::milliseconds> timeout)
{
    // Taken now: a selection made while this call waits does not redirect it.
    Endpoint target = API::endpoint();
    if (target.base.isEmpty())
        return noConnection();
    // send's own task, not one around it: a coroutine frame less for each of the few hundred requests a
    // second that follow running jobs (send takes its arguments by value).
    return send(target.url(endpoint), std::move(target.authorization), body, timeout);
}

std::chrono::milliseconds API::versionTimeout()
{
    return versionTimeoutValue();
}
void API::setVersionTimeout(std::chrono::milliseconds timeout)
{
    versionTimeoutValue() = timeout;
}

bool API::isUsableAddress(const QUrl& address)
{
    const QString scheme = address.scheme();
    return address.isValid() && !address.host().isEmpty() && (scheme == u"http" || scheme == u"https");
}

namespace {
// Where a request that got no reply went: a program of another user on this machine refuses it before
// anything is sent, which looks like nothing answering unless it is asked for. A host name that resolves
// to this machine leads to the same listeners as its address.
QCoro::Task<bool> refusedForAnotherUser(QUrl address)
{
    const QString host = address.host();
    const quint16 port = quint16(address.port(80));
    QList<QHostAddress> candidates;
    if (host.compare(u"localhost", Qt::CaseInsensitive) == 0) {
        candidates.append(QHostAddress(QHostAddress::LocalHost));
    } else if (const QHostAddress at(host); !at.isNull()) {
        candidates.append(at);
    } else {
        const std::optional<QList<QHostAddress>> resolved = co_await RcHttpClient::lookUp(host);
        if (resolved)
            candidates = *resolved;
    }
    for (const QHostAddress& at : std::as_const(candidates)) {
        if (RcPeerCheck::isThisMachine(at) && RcPeerCheck::listenerIsAnotherUser(at, port))
            co_return true;
    }
    co_return false;
}
} // namespace

QCoro::Task<bool> API::getVersion(ConnectionInfo& info, bool logJobState)
{
    const VersionCheck check = co_await checkVersion(info, logJobState);
    co_return check.ok;
}

QCoro::Task<API::VersionCheck> API::checkVersion(ConnectionInfo& info, bool logJobState)
{
    if (info.lacksItsPassword()) {
        // Sent, it would carry an empty password to a server that may well take it.
        appLogWarning(
            QStringLiteral("getVersion - Not sent: the password of \"%1\" cannot be read").arg(info.displayName));
        co_return VersionCheck{false, ConnectionFailure::passwordUnreadable};
    }
    const QString jobType = QStringLiteral("getVersion");
    const QByteArray authorization = basicAuthorization(info.useAccount, info.userNameText, info.passwordText);
    const QString url = joinUrl(info.remoteAddressText, QStringLiteral("core/version"));
    const RcResponse r = co_await send(url, authorization, QByteArrayLiteral("{}"), versionTimeout());
    if (r.timedOut) {
        appLogError(QStringLiteral("getVersion - Error: ") + r.error);
        if (logJobState)
            reportJobState(QStringLiteral("ERROR"), QStringLiteral("getVersion timed out"), OperationStatus::exception,
                           r.error);
        co_return VersionCheck{false, ConnectionFailure::nothingAnswers};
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
                reportJobState(QStringLiteral("INFO"), jobType, OperationStatus::success, QString::fromUtf8(r.body));
            info.setOs(os.toString());
            info.rcloneVersion = version.toString();
            co_return VersionCheck{true};
        }
    } else if (r.status != 0) {
        const QString code = QString::number(r.status);
        appLogError(QStringLiteral("Failed to getVersion. Status Code: ") + code);
        if (logJobState)
            reportJobState(QStringLiteral("ERROR"), jobType, OperationStatus::failed,
                           QStringLiteral("Status Code: ") + code);
        const bool refused = r.status == 401 || r.status == 403;
        co_return VersionCheck{false, refused ? ConnectionFailure::credentialsRefused : ConnectionFailure::notRclone,
                               r.status};
    }
    appLogError(QStringLiteral("testConnection - Error: ") + error);
    if (logJobState)
        reportJobState(QStringLiteral("ERROR"), jobType, OperationStatus::exception, error);
    if (r.status == 200)
        co_return VersionCheck{false, ConnectionFailure::notRclone, r.status};
    const QUrl address(url, QUrl::StrictMode);
    if (!isUsableAddress(address))
        co_return VersionCheck{false, ConnectionFailure::invalidAddress};
    const bool anotherUser = co_await refusedForAnotherUser(address);
    if (anotherUser)
        co_return VersionCheck{false, ConnectionFailure::anotherUser};
    co_return VersionCheck{false, ConnectionFailure::nothingAnswers};
}

QCoro::Task<QString> API::getConfigPath()
{
    const Endpoint target = endpoint();
    co_return co_await configPathFrom(target.base, target.authorization, std::nullopt);
}

QCoro::Task<QString> API::getConfigPath(const ConnectionInfo& info, std::optional<std::chrono::milliseconds> timeout)
{
    co_return co_await configPathFrom(info.remoteAddress,
                                      basicAuthorization(info.useAccount, info.userName, info.password), timeout);
}

QCoro::Task<QString> API::configPathFrom(QString base, QByteArray authorization,
                                         std::optional<std::chrono::milliseconds> timeout)
{
    if (base.isEmpty()) {
        appLogError(QStringLiteral("getConfig - Error: No connection is selected"));
        co_return QString();
    }
    const auto deadline = std::chrono::steady_clock::now() + timeout.value_or(std::chrono::milliseconds::zero());
    RcResponse r =
        co_await send(joinUrl(base, QStringLiteral("config/paths")), authorization, QByteArrayLiteral("{}"), timeout);
    bool fromCommand = false;
    if (r.status == 404) {
        // rclone before 1.61 has no config/paths; `rclone config file`, run by the daemon as a child
        // with the daemon's environment, names the same file.
        const QByteArray body = JsonBody()
                                    .add(QStringLiteral("command"), QStringLiteral("config"))
                                    .add(QStringLiteral("arg"), QJsonArray{QStringLiteral("file")})
                                    .toJson();
        // One bound for both requests together.
        std::optional<std::chrono::milliseconds> left;
        if (timeout)
            left = std::max(std::chrono::milliseconds(1), std::chrono::duration_cast<std::chrono::milliseconds>(
                                                              deadline - std::chrono::steady_clock::now()));
        r = co_await send(joinUrl(base, QStringLiteral("core/command")), authorization, body, left);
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
