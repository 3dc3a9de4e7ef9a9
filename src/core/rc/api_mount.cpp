// The rc operations on mounts, and the request that ends a pending browser authorisation.
#include "core/rc/api.h"

#include "core/json/json_body.h"
#include "core/log/program_log.h"
#include "core/model/job_state_log.h"
#include "core/model/mount_point.h"
#include "core/rc/api_reply.h"

#include <QCoroNetworkReply>
#include <QJsonArray>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QUrl>

#include <memory>
#include <stdexcept>

namespace {

const QString kInfo = QStringLiteral("INFO");
const QString kError = QStringLiteral("ERROR");
const QByteArray kEmptyBody = QByteArrayLiteral("{}");

int& authWebServerPort()
{
    static int port = 53682;
    return port;
}

QJsonObject emptyMountTypes()
{
    return QJsonObject{{QStringLiteral("mountTypes"), QJsonArray()}};
}

QString endpointRefusalLine(const QString& endpoint, int status)
{
    return QStringLiteral("Failed to ") + endpoint + QStringLiteral(". Status Code: ") + QString::number(status);
}

struct MountAction {
    QString endpoint;
    QString jobType;
    QString failurePrefix;
    bool bareStatusDetails = false; // the refusal line's details are the code alone
    bool logRefusedBody = false;    // rclone's reason goes to the program log too
};

// rclone's reason in a refusal's body ({"error": "..."}); the body itself when it holds none.
QString refusalReason(const QByteArray& body)
{
    try {
        const QJsonValue error = apireply::decodeObject(body).value(QStringLiteral("error"));
        if (error.isString() && !error.toString().isEmpty())
            return error.toString();
    } catch (const std::exception&) {
    }
    return QString::fromUtf8(body).trimmed();
}

// The uniform mount action: one POST, one job state log line, ok on 200, else why not. Callers hand
// its task back without co_await: a braced temporary inside a co_await expression breaks the GCC 12
// rule (ARCHITECTURE.md).
QCoro::Task<API::MountReply> runMountAction(MountAction action, QByteArray body)
{
    const API::RcResponse r = co_await API::post(action.endpoint, body);
    if (r.status == 200) {
        API::reportJobState(kInfo, action.jobType, OperationStatus::success, QString());
        co_return API::MountReply{true, QString()};
    }
    if (r.status != 0) {
        const QString reason = refusalReason(r.body);
        appLogError(endpointRefusalLine(action.endpoint, r.status) +
                    (action.logRefusedBody && !reason.isEmpty() ? QStringLiteral(": ") + reason : QString()));
        API::reportJobState(kError, action.jobType, OperationStatus::failed,
                            action.bareStatusDetails ? QString::number(r.status)
                                                     : apireply::statusCodeDetails(r.status));
        if (action.logRefusedBody)
            appLogError(QStringLiteral("body: ") + QString::fromUtf8(r.body));
        co_return API::MountReply{false, reason};
    }
    appLogError(action.failurePrefix + r.error);
    API::reportJobState(kError, action.jobType, OperationStatus::exception, r.error);
    co_return API::MountReply{false, r.error};
}

QCoro::Task<bool> succeeded(QCoro::Task<API::MountReply> action)
{
    const API::MountReply reply = co_await std::move(action);
    co_return reply.ok;
}

} // namespace

void API::setAuthWebServerPort(int port)
{
    authWebServerPort() = port;
}

QCoro::Task<QJsonObject> API::fetchMountOptions()
{
    const QString endpoint = QStringLiteral("options/get");
    appLogDebug(QStringLiteral("fetchMountOptions : url = ") + joinUrl(serverURL(), endpoint));
    auto request = apireply::query<std::optional<QJsonObject>>(
        endpoint, kEmptyBody, QStringLiteral("Failed to fetch mount options. Status Code: "),
        QStringLiteral("fetchMountOptions - Error: "),
        [](const QByteArray& body) { return std::optional(apireply::decodeObject(body)); },
        [](const QString&) { return std::optional<QJsonObject>(); });
    std::optional<QJsonObject> options = co_await std::move(request);
    if (!options)
        co_return QJsonObject();
    const QJsonObject types = co_await fetchMountTypes();
    for (auto it = types.begin(); it != types.end(); ++it)
        options->insert(it.key(), it.value());
    co_return *options;
}

QCoro::Task<QJsonObject> API::fetchMountTypes()
{
    return apireply::query<QJsonObject>(
        QStringLiteral("mount/types"), kEmptyBody, QStringLiteral("Failed to fetch fetchMountTypes. Status Code: "),
        QStringLiteral("fetchMountTypes - Error: "),
        [](const QByteArray& body) {
            QJsonObject types = apireply::decodeObject(body);
            if (!types.contains(QStringLiteral("mountTypes")))
                types.insert(QStringLiteral("mountTypes"), QJsonArray());
            return types;
        },
        [](const QString&) { return emptyMountTypes(); });
}

QCoro::Task<QList<MountPoint>> API::fetchMountList()
{
    const QString endpoint = QStringLiteral("mount/listmounts");
    return apireply::query<QList<MountPoint>>(
        endpoint, kEmptyBody, QStringLiteral("Failed to ") + endpoint + QStringLiteral(". Status Code: "),
        QStringLiteral("fetchMountList - Error: "),
        [](const QByteArray& body) {
            return apireply::readObjectList(body, QStringLiteral("mountPoints"), &MountPoint::fromJson);
        },
        [](const QString&) { return QList<MountPoint>(); });
}

QCoro::Task<API::MountReply> API::mount(QString fs, QString mountPoint, QString mountType, JsonBody mountOpt,
                                        JsonBody vfsOpt)
{
    const QByteArray body = JsonBody()
                                .add(QStringLiteral("fs"), fs)
                                .add(QStringLiteral("mountPoint"), mountPoint)
                                .add(QStringLiteral("mountType"), mountType)
                                .add(QStringLiteral("mountOpt"), mountOpt)
                                .add(QStringLiteral("vfsOpt"), vfsOpt)
                                .toJson();
    return runMountAction(
        {QStringLiteral("mount/mount"), QStringLiteral("Mount"), QStringLiteral("mount - Error: "), false, true}, body);
}

QCoro::Task<bool> API::unmount(QString mountPoint)
{
    const QByteArray body = JsonBody().add(QStringLiteral("mountPoint"), mountPoint).toJson();
    return succeeded(runMountAction(
        {QStringLiteral("mount/unmount"), QStringLiteral("Unmount"), QStringLiteral("unmount - Error: "), true}, body));
}

QCoro::Task<bool> API::unmountAllActiveMounts()
{
    return succeeded(runMountAction({QStringLiteral("mount/unmountall"), QStringLiteral("Unmount"),
                                     QStringLiteral("unmountAllActiveMounts - Error: ")},
                                    kEmptyBody));
}

QCoro::Task<API::MountPointState> API::probeMountPoint(QString path)
{
    // Asked of the root of the rclone machine's file system, where the mount folder is also made.
    QString remote = path;
    while (remote.startsWith(QLatin1Char('/')))
        remote.remove(0, 1);
    const QByteArray where =
        JsonBody().add(QStringLiteral("fs"), QStringLiteral("/")).add(QStringLiteral("remote"), remote).toJson();
    const QString statEndpoint = QStringLiteral("operations/stat");
    const RcResponse stat = co_await post(statEndpoint, where);
    if (stat.status != 200) {
        appLogError(QStringLiteral("probeMountPoint - stat of ") + path + QStringLiteral(" failed: ") +
                    (stat.status != 0 ? refusalReason(stat.body) : stat.error));
        co_return MountPointState::unknown;
    }
    QJsonValue item;
    try {
        item = apireply::decodeObject(stat.body).value(QStringLiteral("item"));
    } catch (const std::exception& e) {
        appLogError(QStringLiteral("probeMountPoint - ") + QString::fromUtf8(e.what()));
        co_return MountPointState::unknown;
    }
    if (item.isNull() || item.isUndefined())
        co_return MountPointState::absent;
    if (!item.toObject().value(QStringLiteral("IsDir")).toBool())
        co_return MountPointState::notFolder;
    const QString listEndpoint = QStringLiteral("operations/list");
    const RcResponse list = co_await post(listEndpoint, where);
    if (list.status != 200) {
        appLogError(QStringLiteral("probeMountPoint - listing of ") + path + QStringLiteral(" failed: ") +
                    (list.status != 0 ? refusalReason(list.body) : list.error));
        co_return MountPointState::unknown;
    }
    try {
        const QJsonValue entries = apireply::decodeObject(list.body).value(QStringLiteral("list"));
        co_return entries.toArray().isEmpty() ? MountPointState::emptyFolder : MountPointState::nonEmptyFolder;
    } catch (const std::exception& e) {
        appLogError(QStringLiteral("probeMountPoint - ") + QString::fromUtf8(e.what()));
        co_return MountPointState::unknown;
    }
}

QCoro::Task<> API::getRequestOnAuthWebServer()
{
    QUrl url;
    url.setScheme(QStringLiteral("http"));
    url.setHost(QStringLiteral("localhost"));
    url.setPort(authWebServerPort());
    // Deleted later: the reply may still be inside its own finished signal when this coroutine resumes.
    std::unique_ptr<QNetworkReply, void (*)(QNetworkReply*)> reply(network().get(QNetworkRequest(url)),
                                                                   [](QNetworkReply* r) { r->deleteLater(); });
    co_await qCoro(reply.get()).waitForFinished();
    if (!reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).isValid()) {
        appLogError(QStringLiteral("getRequestOnAuthWebServer - Error: ") + reply->errorString());
        co_return;
    }
    appLogError(QString::fromUtf8(reply->readAll()));
}
