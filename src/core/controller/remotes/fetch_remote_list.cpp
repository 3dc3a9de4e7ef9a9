#include "core/controller/remotes/fetch_remote_list.h"

#include "core/json/json_body.h"
#include "core/json/json_type_error.h"
#include "core/log/program_log.h"
#include "core/rc/api.h"

#include <QJsonArray>
#include <QJsonDocument>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace {

std::chrono::milliseconds& aboutTimeoutValue()
{
    static std::chrono::milliseconds t = 10s;
    return t;
}

QJsonObject objectOf(const QByteArray& body)
{
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(body, &error);
    if (error.error != QJsonParseError::NoError)
        throw JsonTypeError(u"The reply is not JSON: %1"_s.arg(error.errorString()));
    if (!doc.isObject())
        throw JsonTypeError(u"The reply is not a JSON object"_s);
    return doc.object();
}

QString statusText(const API::RcResponse& r)
{
    return QString::number(r.status);
}

} // namespace

FetchRemoteList& FetchRemoteList::instance()
{
    static FetchRemoteList* list = new FetchRemoteList; // kept for the process's life
    return *list;
}

FetchRemoteList::FetchRemoteList(QObject* parent) : StateHolder<QList<RemoteItem>>({}, parent) {}

std::chrono::milliseconds FetchRemoteList::aboutTimeout()
{
    return aboutTimeoutValue();
}
void FetchRemoteList::setAboutTimeout(std::chrono::milliseconds timeout)
{
    aboutTimeoutValue() = timeout;
}

QCoro::Task<> FetchRemoteList::init()
{
    co_await fetchAllRemoteDetails();
}

QCoro::Task<QStringList> FetchRemoteList::fetchRemoteItems()
{
    const Names listed = co_await fetchRemoteNames();
    co_return listed.names;
}

QCoro::Task<std::optional<QStringList>> FetchRemoteList::currentRemoteNames()
{
    Names listed = co_await fetchRemoteNames();
    if (!listed.error.isEmpty())
        co_return std::nullopt;
    co_return std::move(listed.names);
}

QCoro::Task<FetchRemoteList::Names> FetchRemoteList::fetchRemoteNames()
{
    const API::RcResponse r = co_await API::post(u"config/listremotes"_s, "{}");
    if (r.status == 0) {
        appLogDebug(u"fetchRemoteItems - Error: "_s + r.error);
        co_return Names{{}, r.error.isEmpty() ? u"No reply"_s : r.error};
    }
    if (r.status != 200) {
        appLogDebug(u"fetchRemoteItems - Failed to fetch remote items. Status Code: "_s + statusText(r));
        co_return Names{{}, u"Status Code: "_s + statusText(r)};
    }
    try {
        const QJsonValue remotes = objectOf(r.body).value("remotes"_L1);
        // rclone sends null when there are none.
        if (remotes.isNull() || remotes.isUndefined())
            co_return Names{};
        if (!remotes.isArray())
            throw JsonTypeError(u"remotes is not a list"_s);
        QStringList names;
        for (const QJsonValue& v : remotes.toArray()) {
            if (!v.isString())
                throw JsonTypeError(u"a remote name is not a text"_s);
            names.append(v.toString());
        }
        co_return Names{names, QString()};
    } catch (const JsonTypeError& e) {
        appLogDebug(u"fetchRemoteItems - Error: "_s + e.message());
        co_return Names{{}, e.message()};
    }
}

QCoro::Task<QJsonObject> FetchRemoteList::fetchRemoteDetails(QString name)
{
    const API::RcResponse r = co_await API::post(u"config/get"_s, JsonBody().add(u"name"_s, name).toJson());
    if (r.status == 0) {
        appLogError(u"fetchRemoteDetails - Error: "_s + r.error);
        co_return {};
    }
    if (r.status != 200) {
        appLogError(u"Failed to fetch details for "_s + name + u". Status Code: "_s + statusText(r));
        co_return {};
    }
    try {
        QJsonObject config = objectOf(r.body);
        config.insert(u"remoteName"_s, name);
        co_return config;
    } catch (const JsonTypeError& e) {
        appLogError(u"fetchRemoteDetails - Error: "_s + e.message());
        co_return {};
    }
}

QCoro::Task<> FetchRemoteList::fetchAllRemoteDetails()
{
    const quint64 rebuild = ++_rebuilds;
    const QString address = API::serverURL();
    try {
        const Names listed = co_await fetchRemoteNames();
        if (!listed.error.isEmpty()) {
            if (rebuild != _rebuilds)
                co_return;
            // "No remotes" would be a lie: keep what this connection was last known to hold.
            _failure = listed.error;
            if (address == _listAddress) {
                Q_EMIT changed();
            } else {
                _listAddress = address;
                set({});
            }
            co_return;
        }
        QList<QJsonObject> configs;
        for (const QString& name : listed.names) {
            QJsonObject config = co_await fetchRemoteDetails(name);
            // A remote whose configuration could not be read still belongs in the list.
            if (!config.value("remoteName"_L1).isString())
                config = QJsonObject{{u"remoteName"_s, name}};
            configs.append(config);
        }
        if (rebuild != _rebuilds) {
            appLogDebug(u"A newer remote list rebuild is under way; this one is dropped"_s);
            co_return;
        }
        QList<RemoteItem> items;
        items.reserve(configs.size());
        for (const QJsonObject& config : std::as_const(configs)) {
            const QJsonValue type = config.value("type"_L1);
            const QJsonValue provider = config.value("provider"_L1);
            items.append(RemoteItem(config.value("remoteName"_L1).toString(),
                                    type.isString() ? type.toString() : QString(),
                                    {.isLocal = false,
                                     .path = QString(),
                                     .provider = provider.isString() ? provider.toString() : QString(),
                                     .options = config}));
        }
        _failure.clear();
        _listAddress = address;
        set(std::move(items));
    } catch (const std::exception& e) {
        appLogDebug(u"Error fetching all remote details: "_s + QString::fromUtf8(e.what()));
    }
}

QCoro::Task<FetchRemoteList::AboutResult> FetchRemoteList::fetchRemoteAbout(QString name)
{
    const API::RcResponse r =
        co_await API::post(u"operations/about"_s, JsonBody().add(u"fs"_s, name + u':').toJson(), aboutTimeout());
    AboutResult out;
    if (r.timedOut) {
        appLogDebug(u"Timeout exception occurred: "_s + r.error);
        out.timeoutError = u"Failed to fetch data for "_s + name + u" within the given time"_s;
        co_return out;
    }
    if (r.status == 0) {
        appLogDebug(u"fetchRemoteAbout - Error: "_s + r.error);
        co_return out;
    }
    try {
        const QJsonObject reply = objectOf(r.body);
        const QString error = reply.value("error"_L1).toString();
        // rclone 1.60 answers 500 where newer versions answer 200 with "error" set.
        const bool unsupported =
            reply.contains("error"_L1) && (r.status == 200 || error.endsWith(u"doesn't support about"_s));
        if (unsupported) {
            appLogDebug(name + u" doesn't support about"_s);
            co_return out;
        }
        if (r.status != 200) {
            appLogError(u"Failed to fetch details for "_s + name + u". Status Code: "_s + statusText(r));
            co_return out;
        }
        out.about = RemoteAbout::fromJson(reply);
    } catch (const JsonTypeError& e) {
        if (r.status != 200)
            appLogError(u"Failed to fetch details for "_s + name + u". Status Code: "_s + statusText(r));
        else
            appLogDebug(u"fetchRemoteAbout - Error: "_s + e.message());
    }
    co_return out;
}

RemoteItem FetchRemoteList::getRemoteItem(const QString& name) const
{
    for (const RemoteItem& item : value()) {
        if (item.remoteName == name)
            return item;
    }
    return RemoteItem(QString(), QString());
}
