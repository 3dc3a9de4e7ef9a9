#include "core/controller/program/update_checker.h"

#include "core/base/global.h"
#include "core/controller/program/settings_controller.h"
#include "core/l10n/app_localizations.h"
#include "core/log/program_log.h"
#include "core/rc/api.h"
#include "core/settings/settings_store.h"

#include <QCoroNetworkReply>
#include <QHostAddress>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QVersionNumber>
#include <QXmlStreamReader>

namespace {
bool loopbackHttpAllowed = false;

bool isLoopbackHost(const QString& host)
{
    if (host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0)
        return true;
    const QHostAddress address(host);
    return !address.isNull() && address.isLoopback();
}

// The page the user may be sent to: the same rule as the feed itself.
QUrl acceptableLink(const QString& text)
{
    const QUrl url(text.trimmed(), QUrl::StrictMode);
    if (!url.isValid() || url.host().isEmpty() || !UpdateChecker::refusalReason(url).isEmpty())
        return {};
    return url;
}

// A version text as numbers: "v1.2.3-beta" counts as 1.2.3.
QVersionNumber versionNumber(const QString& text)
{
    QString t = text.trimmed();
    if (t.startsWith(QLatin1Char('v'), Qt::CaseInsensitive))
        t.remove(0, 1);
    // Trailing zeros do not make a version newer: 1.0 and 1.0.0 are the same release.
    return QVersionNumber::fromString(t).normalized();
}

struct ItemReader {
    AppcastItem item;
    QString shortVersion;
    QString buildVersion;
    QString link;
    QString notesLink;

    std::optional<AppcastItem> finish() const
    {
        AppcastItem result = item;
        // The short version is the one people see and the one our own version is written like.
        result.version = !shortVersion.isEmpty() ? shortVersion : buildVersion;
        if (result.version.isEmpty() || versionNumber(result.version).isNull())
            return std::nullopt;
        result.releasePage = acceptableLink(link);
        if (result.releasePage.isEmpty())
            result.releasePage = acceptableLink(notesLink);
        return result;
    }
};
} // namespace

UpdateChecker::UpdateChecker(QObject* parent) : QObject(parent)
{
    QObject::connect(&_schedule, &QTimer::timeout, this, [this] {
        if (!_scheduleEnabled || _scheduleEnabled())
            checkForUpdates(false);
    });
}

UpdateChecker& UpdateChecker::instance()
{
    static auto* checker = new UpdateChecker;
    return *checker;
}

QString UpdateChecker::currentVersion() const
{
    return _currentVersion.value_or(Global::appVersion);
}

void UpdateChecker::setScheduledCheckInterval(std::chrono::seconds interval, std::function<bool()> enabled)
{
    _scheduleEnabled = std::move(enabled);
    _schedule.start(std::chrono::duration_cast<std::chrono::milliseconds>(interval));
}

void UpdateChecker::setLoopbackHttpAllowed(bool allowed)
{
    loopbackHttpAllowed = allowed;
}

QString UpdateChecker::refusalReason(const QUrl& url)
{
    if (!url.isValid() || url.host().isEmpty())
        return AppLocalizations::of().updateFeedAddressInvalid();
    if (url.scheme() == QLatin1String("https"))
        return {};
    if (loopbackHttpAllowed && url.scheme() == QLatin1String("http") && isLoopbackHost(url.host()))
        return {};
    return AppLocalizations::of().updateFeedNotHttps();
}

QNetworkAccessManager& UpdateChecker::network()
{
    // The process's one HTTP client, unless a test hands in another.
    return _network ? *_network : API::network();
}

QCoro::Task<UpdateCheckResult> UpdateChecker::checkForUpdates(bool foreground)
{
    QPointer<UpdateChecker> self(this);
    UpdateCheckResult result = co_await runCheck();
    if (!self)
        co_return result;
    switch (result.outcome) {
    case UpdateCheckResult::Outcome::failed:
        appLogError(QStringLiteral("Update check failed: %1").arg(result.error));
        break;
    case UpdateCheckResult::Outcome::updateAvailable:
        appLogInfo(QStringLiteral("Update available: %1").arg(result.latest->version));
        break;
    default:
        break;
    }
    Q_EMIT checkFinished(result, foreground);
    co_return result;
}

QCoro::Task<UpdateCheckResult> UpdateChecker::runCheck()
{
    UpdateCheckResult result;
    result.currentVersion = currentVersion();
    if (_feed.isEmpty()) {
        result.outcome = UpdateCheckResult::Outcome::noFeed;
        co_return result;
    }
    result.outcome = UpdateCheckResult::Outcome::failed;
    const QUrl url(_feed, QUrl::StrictMode);
    if (const QString reason = refusalReason(url); !reason.isEmpty()) {
        result.error = reason;
        co_return result;
    }

    QNetworkRequest request(url);
    // Never follow a redirect from HTTPS to plain HTTP.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    request.setTransferTimeout(int(std::chrono::milliseconds(kRequestTimeout).count()));
    request.setHeader(QNetworkRequest::UserAgentHeader, QStringLiteral("Vantyx/%1").arg(result.currentVersion));
    QNetworkReply* reply = network().get(request);
    QPointer<QNetworkReply> guard(reply);
    QObject::connect(reply, &QNetworkReply::downloadProgress, reply, [reply](qint64 received, qint64) {
        if (received > kMaxFeedSize)
            reply->abort();
    });
    co_await qCoro(reply).waitForFinished();
    if (!guard) {
        result.error = AppLocalizations::of().updateCheckCancelled();
        co_return result;
    }
    reply->deleteLater();
    // A redirect may have led elsewhere; the final address must pass the same rule.
    if (const QString reason = refusalReason(reply->url()); !reason.isEmpty()) {
        result.error = reason;
        co_return result;
    }
    if (reply->error() != QNetworkReply::NoError) {
        appLogWarning(QStringLiteral("The update feed could not be downloaded: ") + reply->errorString());
        result.error = AppLocalizations::of().updateFeedDownloadFailed();
        co_return result;
    }
    const QByteArray body = reply->readAll();
    if (body.size() > kMaxFeedSize) {
        result.error = AppLocalizations::of().updateFeedTooLarge();
        co_return result;
    }
    QString error;
    result.latest = parseAppcast(body, &error);
    if (!result.latest) {
        result.error = error;
        co_return result;
    }
    result.outcome = compareVersions(result.latest->version, result.currentVersion) > 0
                         ? UpdateCheckResult::Outcome::updateAvailable
                         : UpdateCheckResult::Outcome::upToDate;
    co_return result;
}

std::optional<AppcastItem> UpdateChecker::parseAppcast(const QByteArray& xml, QString* error)
{
    QXmlStreamReader reader(xml);
    std::optional<AppcastItem> newest;
    std::optional<ItemReader> current;
    bool sawChannel = false;
    while (!reader.atEnd()) {
        reader.readNext();
        // Elements are matched by their local name, so any namespace prefix of the feed's version
        // elements and attributes is accepted.
        const QStringView name = reader.name();
        if (reader.isStartElement()) {
            if (name == QLatin1String("channel")) {
                sawChannel = true;
            } else if (name == QLatin1String("item")) {
                current.emplace();
            } else if (current) {
                if (name == QLatin1String("title") && reader.namespaceUri().isEmpty()) {
                    current->item.title = reader.readElementText().trimmed();
                } else if (name == QLatin1String("shortVersionString")) {
                    current->shortVersion = reader.readElementText().trimmed();
                } else if (name == QLatin1String("version")) {
                    current->buildVersion = reader.readElementText().trimmed();
                } else if (name == QLatin1String("link") && reader.namespaceUri().isEmpty()) {
                    current->link = reader.readElementText();
                } else if (name == QLatin1String("releaseNotesLink")) {
                    current->notesLink = reader.readElementText();
                } else if (name == QLatin1String("enclosure")) {
                    for (const auto& attribute : reader.attributes()) {
                        if (attribute.name() == QLatin1String("shortVersionString") && current->shortVersion.isEmpty())
                            current->shortVersion = attribute.value().trimmed().toString();
                        else if (attribute.name() == QLatin1String("version") && current->buildVersion.isEmpty())
                            current->buildVersion = attribute.value().trimmed().toString();
                    }
                }
            }
        } else if (reader.isEndElement() && name == QLatin1String("item") && current) {
            if (auto item = current->finish()) {
                if (!newest || compareVersions(item->version, newest->version) > 0)
                    newest = item;
            }
            current.reset();
        }
    }
    if (reader.hasError()) {
        if (error)
            *error = AppLocalizations::of().updateFeedNotXml();
        appLogWarning(QStringLiteral("The update feed is not valid XML: ") + reader.errorString());
        return std::nullopt;
    }
    if (!newest && error)
        *error = sawChannel ? AppLocalizations::of().updateFeedNoVersion()
                            : AppLocalizations::of().updateFeedUnknownFormat();
    return newest;
}

int UpdateChecker::compareVersions(const QString& a, const QString& b)
{
    return QVersionNumber::compare(versionNumber(a), versionNumber(b));
}

void setAutoUpdater(int windowId, SettingsStore& store)
{
    auto& checker = UpdateChecker::instance();
    // Every window answers Check for Updates from the same feed; only the main window checks by itself.
    checker.setFeedURL(AppSettings::updateFeedUrl.read(store));
    if (windowId != 0)
        return;
    checker.setScheduledCheckInterval(UpdateChecker::kDefaultCheckInterval, [] {
        return SettingsController::instance().value().checkForUpdatesAutomatically;
    });
}
