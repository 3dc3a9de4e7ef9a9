#include "core/controller/remotes/new_remote_controller.h"

#include "core/controller/remotes/fetch_remote_list.h"
#include "core/json/json_body.h"
#include "core/json/json_type_error.h"
#include "core/log/program_log.h"
#include "core/model/connection_info.h"
#include "core/rc/api.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

using namespace Qt::StringLiterals;

namespace {

JsonBody parametersBody(const QList<std::pair<QString, QString>>& parameters)
{
    JsonBody body;
    for (const auto& [name, value] : parameters)
        body.add(name, value);
    return body;
}

QString parameterNames(const QList<std::pair<QString, QString>>& parameters)
{
    QStringList names;
    for (const auto& p : parameters)
        names.append(p.first);
    return u'[' + names.join(u", "_s) + u']';
}

} // namespace

NewRemoteController& NewRemoteController::instance()
{
    static NewRemoteController controller;
    return controller;
}

QCoro::Task<> NewRemoteController::init()
{
    co_await fetchProviders();
}

QCoro::Task<> NewRemoteController::fetchProviders()
{
    const quint64 fetch = ++_fetches;
    const API::RcResponse r = co_await API::post(u"config/providers"_s, "{}");
    if (fetch != _fetches) {
        // Asked for an earlier connection: the descriptions of the one selected now are on their way.
        appLogDebug(u"fetchProviders - a newer fetch is running, this reply is dropped"_s);
        co_return;
    }
    if (r.status == 0) {
        appLogDebug(u"fetchProviders - Error: "_s + r.error);
        co_return;
    }
    if (r.status != 200) {
        appLogDebug(u"Failed to fetch providers. Status Code: "_s + QString::number(r.status));
        co_return;
    }
    try {
        QJsonParseError error;
        const QJsonDocument doc = QJsonDocument::fromJson(r.body, &error);
        if (error.error != QJsonParseError::NoError)
            throw JsonTypeError(u"The reply is not JSON: %1"_s.arg(error.errorString()));
        const QJsonValue list = doc.object().value("providers"_L1);
        if (!list.isArray())
            throw JsonTypeError(u"The reply has no providers list"_s);
        QList<ProviderItem> parsed;
        for (const QJsonValue& v : list.toArray()) {
            if (!v.isObject())
                throw JsonTypeError(u"A provider description is not an object"_s);
            parsed.append(ProviderItem::fromJson(v.toObject()));
        }
        _providers = std::move(parsed);
    } catch (const JsonTypeError& e) {
        appLogDebug(u"fetchProviders - Error: "_s + e.message());
    }
}

QList<std::pair<QString, QString>> NewRemoteController::chooseParameters(const ProviderItem& item, bool forUpdate,
                                                                         const QHash<QString, QString>& baseline)
{
    const QString provider = item.providerValue();
    QList<std::pair<QString, QString>> out;
    for (const Option& o : item.options) {
        if (o.isHiddenFromConfigurator())
            continue;
        const QString filter = o.provider.value_or(QString());
        const bool negated = filter.startsWith(u'!');
        if (negated && filter.mid(1).split(u',').contains(provider))
            continue;
        if (!negated && !filter.isEmpty() && !filter.split(u',').contains(provider))
            continue;
        if (forUpdate) {
            const auto before = baseline.constFind(o.name);
            const bool changed = before == baseline.cend() ? !o.valueText.isEmpty() : *before != o.valueText;
            if (changed)
                out.append({o.name, o.valueText});
        } else if (o.valueText != o.defaultStr) {
            // Set by the person (an emptied default included).
            out.append({o.name, o.valueText});
        } else if (o.required && !o.valueText.isEmpty() && o.exactDefault && !o.exactDefault->isEmpty()) {
            // A required value left at its default goes in rclone's own form, never as its display.
            out.append({o.name, *o.exactDefault});
        }
        // Anything else left as it was shown stays out of the file and follows rclone's default.
    }
    return out;
}

namespace {

// The texts of one configuration change, as the program log gives them.
struct ChangeTexts {
    QString failedCall; // the request failed
    QString refused;    // rclone answered with another status
    QString done;       // empty: nothing is logged on success
};

// Sends the change and, when rclone took it, rebuilds the remote list. Only statuses are logged:
// rclone's error replies repeat the parameters, secrets included.
QCoro::Task<bool> changeConfig(QString endpoint, QByteArray body, ChangeTexts texts)
{
    // No time-out: for back ends that authorise in a browser rclone answers once that has ended.
    const API::RcResponse r = co_await API::post(endpoint, body);
    if (r.status == 0) {
        appLogDebug(texts.failedCall + r.error);
        co_return false;
    }
    if (r.status != 200) {
        appLogDebug(texts.refused + QString::number(r.status));
        co_return false;
    }
    if (!texts.done.isEmpty())
        appLogDebug(texts.done);
    // rclone keeps the remotes it has opened by name and would go on serving a changed or deleted one
    // as it was: a sync could then write into the folder the remote named before the edit.
    const API::RcResponse cleared = co_await API::post(u"fscache/clear"_s, QByteArrayLiteral("{}"));
    if (cleared.status != 200)
        appLogWarning(u"Could not clear rclone's remote cache. Status Code: "_s + QString::number(cleared.status));
    co_await FetchRemoteList::instance().fetchAllRemoteDetails();
    co_return true;
}

} // namespace

QCoro::Task<NewRemoteController::CreateOutcome> NewRemoteController::createRemote(QString name, ProviderItem item)
{
    const std::optional<QStringList> names = co_await FetchRemoteList::instance().currentRemoteNames();
    if (!names) {
        appLogDebug(u"Remote not created: the remotes rclone has could not be read"_s);
        co_return CreateOutcome::failed;
    }
    if (names->contains(name)) {
        appLogDebug(u"Remote not created: rclone already has a remote named "_s + name);
        co_return CreateOutcome::nameTaken;
    }
    const QByteArray body = JsonBody()
                                .add(u"name"_s, name)
                                .add(u"type"_s, item.name)
                                .add(u"parameters"_s, parametersBody(chooseParameters(item, false)))
                                // Every password of a new remote is typed in clear. Without this rclone
                                // guesses, and stores as it stands a typed password that merely looks
                                // obscured (22 or more base64 characters), which then never works.
                                .add(u"opt"_s, QJsonObject{{u"obscure"_s, true}})
                                .toJson();
    const bool created = co_await changeConfig(
        u"config/create"_s, body,
        {u"Error during remote creation: "_s, u"Failed to create new remote. Status Code: "_s, QString()});
    co_return created ? CreateOutcome::created : CreateOutcome::failed;
}

QCoro::Task<bool> NewRemoteController::updateRemote(QString name, ProviderItem item, QHash<QString, QString> baseline,
                                                    std::optional<QString> newType)
{
    auto parameters = chooseParameters(item, true, baseline);
    if (newType)
        parameters.prepend({u"type"_s, *newType});
    appLogDebug(u"updateRemote body = "_s + name + u' ' + parameterNames(parameters));
    const QByteArray body = JsonBody()
                                .add(u"name"_s, name)
                                .add(u"parameters"_s, parametersBody(parameters))
                                // Only passwords typed in this edit are sent, all of them in clear.
                                .add(u"opt"_s, QJsonObject{{u"obscure"_s, true}})
                                .toJson();
    co_return co_await changeConfig(
        u"config/update"_s, body,
        {u"Error during remote edit: "_s, u"Failed to edit remote. Status Code: "_s, u"Remote edited successfully"_s});
}

QCoro::Task<bool> NewRemoteController::deleteRemote(QString name)
{
    co_return co_await changeConfig(u"config/delete"_s, JsonBody().add(u"name"_s, name).toJson(),
                                    {u"Error during remote delete: "_s, u"Failed to delete remote. Status Code: "_s,
                                     u"Remote delete successfully"_s});
}

bool NewRemoteController::canEndAuthorisation()
{
    const ConnectionInfo* selected = API::selectedConnection();
    return selected && selected->isInternal;
}

QCoro::Task<> NewRemoteController::endAuthorisation()
{
    if (!canEndAuthorisation())
        co_return;
    co_await API::getRequestOnAuthWebServer();
}
