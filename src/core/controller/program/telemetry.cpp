#include "core/controller/program/telemetry.h"

#include "core/base/global.h"
#include "core/controller/program/update_checker.h"
#include "core/controller/remotes/fetch_remote_list.h"
#include "core/json/json_body.h"
#include "core/log/program_log.h"
#include "core/rc/api.h"
#include "core/settings/settings_registry.h"
#include "core/settings/settings_store.h"

#include <QCoroNetworkReply>
#include <QCryptographicHash>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSysInfo>
#include <QUrl>

#include <algorithm>

namespace {
bool startupReportQueued = false;
}

QString Telemetry::generateSecurityHash(const Members& members, const QString& signingConstant)
{
    Members sorted = members;
    std::stable_sort(sorted.begin(), sorted.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    QString signedText;
    for (const auto& [key, value] : sorted) {
        if (!value.isEmpty())
            signedText += value;
    }
    signedText += signingConstant;
    return QString::fromLatin1(QCryptographicHash::hash(signedText.toUtf8(), QCryptographicHash::Md5).toHex());
}

QString Telemetry::signingConstant(SettingsStore& store)
{
    const QString stored = AppSettings::telemetrySigningConstant.stored(store).value_or(QString()).trimmed();
    return stored.isEmpty() ? AppSettings::telemetrySigningConstant.defaultValue() : stored;
}

QString Telemetry::operatingSystem()
{
#if defined(Q_OS_WIN)
    return QStringLiteral("windows");
#elif defined(Q_OS_MACOS)
    return QStringLiteral("macos");
#elif defined(Q_OS_LINUX)
    return QStringLiteral("linux");
#else
    return QSysInfo::kernelType();
#endif
}

Telemetry::Members Telemetry::startupMembers(const QString& version, const QStringList& remoteTypes)
{
    return {
        {QStringLiteral("version"), version},
        {QStringLiteral("os"), operatingSystem()},
        {QStringLiteral("remotes"), remoteTypes.join(QLatin1Char(','))},
    };
}

QByteArray Telemetry::reportBody(const Members& members, const QString& signingConstant)
{
    Members signedMembers{{QStringLiteral("event"), QStringLiteral("startup")}};
    signedMembers += members;
    JsonBody body;
    for (const auto& [key, value] : signedMembers)
        body.add(key, value);
    body.add(QStringLiteral("security_request_hash"), generateSecurityHash(signedMembers, signingConstant));
    return body.toJson();
}

QCoro::Task<> Telemetry::telemetry(Members members, SettingsStore& store, QNetworkAccessManager* network)
{
    const QString base = AppSettings::telemetryEndpoint.read(store).trimmed();
    if (base.isEmpty())
        co_return;
    QString address = base;
    while (address.endsWith(QLatin1Char('/')))
        address.chop(1);
    const QUrl url(address + QString::fromLatin1(kPath), QUrl::StrictMode);
    // The same rule as every other address the program reads on its own: HTTPS only.
    if (const QString reason = UpdateChecker::refusalReason(url); !reason.isEmpty()) {
        appLogWarning(QStringLiteral("Usage report not sent: the endpoint must be a valid HTTPS address"));
        co_return;
    }
    QNetworkRequest request(url);
    request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json"));
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    QNetworkAccessManager& client = network ? *network : API::network();
    // Deleted later: this coroutine resumes inside the reply's own finished signal.
    std::unique_ptr<QNetworkReply, void (*)(QNetworkReply*)> reply(
        client.post(request, reportBody(members, signingConstant(store))), [](QNetworkReply* r) { r->deleteLater(); });
    co_await reply.get();
    // Whatever came back, the report is done: it is neither repeated nor shown.
    if (reply->error() != QNetworkReply::NoError)
        appLogDebug(QStringLiteral("Usage report: %1").arg(reply->errorString()));
}

bool Telemetry::queueStartupReport(SettingsStore& store, QNetworkAccessManager* network)
{
    if (startupReportQueued || !Global::isMainWindow())
        return false;
    startupReportQueued = true;
    QStringList types;
    for (const RemoteItem& item : FetchRemoteList::instance().remoteItems())
        types.append(item.type);
    telemetry(startupMembers(Global::appVersion, types), store, network);
    return true;
}

void Telemetry::resetForTest()
{
    startupReportQueued = false;
}
