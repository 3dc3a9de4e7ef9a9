#include "controller/connection_controller.h"

#include "controller/api.h"
#include "db/job.h"
#include "util/dprint.h"
#include "util/settings_store.h"

namespace {

QList<ConnectionInfo> readList(const QStringList& texts)
{
    QList<ConnectionInfo> out;
    for (const QString& text : texts) {
        try {
            out.append(ConnectionInfo::fromJsonText(text));
        } catch (const std::exception& e) {
            appLogWarning(QStringLiteral("A stored connection is unreadable and was skipped: %1").arg(QString::fromUtf8(e.what())));
        }
    }
    return out;
}

std::optional<ConnectionInfo> readEntry(const std::optional<QString>& text)
{
    if (!text)
        return std::nullopt;
    try {
        return ConnectionInfo::fromJsonText(*text);
    } catch (const std::exception& e) {
        appLogWarning(QStringLiteral("A stored connection is unreadable and was skipped: %1").arg(QString::fromUtf8(e.what())));
        return std::nullopt;
    }
}

QString logList(const QStringList& texts)
{
    QStringList out;
    for (const QString& t : texts)
        out.append(ConnectionInfo::toLogText(t));
    return QLatin1Char('[') + out.join(QStringLiteral(", ")) + QLatin1Char(']');
}

QString logList(const QList<ConnectionInfo>& list)
{
    QStringList out;
    for (const ConnectionInfo& c : list)
        out.append(c.toLogText());
    return QLatin1Char('[') + out.join(QStringLiteral(", ")) + QLatin1Char(']');
}

} // namespace

ConnectionController& ConnectionController::instance()
{
    static ConnectionController controller;
    return controller;
}

// Saved jobs belong to their connection by name: renaming or deleting a connection must carry its jobs
// along, so the program's own job table is the default and only tests put another in its place.
ConnectionController::ConnectionController(QObject* parent)
    : StateHolderBase(parent), _jobs{&Job::updateConnectionName, &Job::deleteJobByConnectionName}
{
}

SettingsStore& ConnectionController::store() const { return _store ? *_store : SettingsStore::instance(); }

bool ConnectionController::isReservedName(const QString& displayName)
{
    return displayName.trimmed().compare(ConnectionInfo::kEmbeddedName, Qt::CaseInsensitive) == 0;
}

void ConnectionController::setSelectionRefresh(Refresh which, std::function<void()> start)
{
    _refresh[static_cast<size_t>(which)] = std::move(start);
}

void ConnectionController::setJobStore(JobStore store) { _jobs = std::move(store); }

bool ConnectionController::writeEntry(const QString& key, ConnectionInfo info)
{
    try {
        store().setString(key, info.toJson());
        return true;
    } catch (const std::exception&) {
        appLogError(QStringLiteral("The connection \"%1\" was not saved: its password could not be protected")
                        .arg(info.displayName));
        return false;
    }
}

QCoro::Task<> ConnectionController::init() { co_await init(store()); }

QCoro::Task<> ConnectionController::init(SettingsStore& settings)
{
    _store = &settings;
    if (const auto list = settings.getStringList(kConnectionsKey)) {
        appLogDebug(QStringLiteral("connectionsStrList = ") + logList(*list));
        _connections = readList(*list);
    }
    if (const auto text = settings.getString(kInternalKey)) {
        appLogDebug(QStringLiteral("internalConnectionStr = ") + ConnectionInfo::toLogText(*text));
        if (auto internal = readEntry(text)) {
            co_await API::getVersion(*internal);
            _internal = std::move(internal);
        }
    }
    if (auto selectedEntry = readEntry(settings.getString(kSelectedKey))) {
        co_await API::getVersion(*selectedEntry);
        _selected = std::move(selectedEntry);
    }
}

QCoro::Task<> ConnectionController::selectConnection(ConnectionInfo info)
{
    const quint64 serial = ++_selectionSerial;
    _selected = info;
    if (info.os().isEmpty()) {
        co_await API::getVersion(info);
        // A later selection made while this one waited wins.
        if (serial != _selectionSerial)
            co_return;
        _selected = info;
    }
    writeEntry(kSelectedKey, info);
    API::updateConnectionInfo();
    for (const auto& start : _refresh) {
        if (start)
            start();
    }
    Q_EMIT changed();
}

QCoro::Task<bool> ConnectionController::addConnection(ConnectionInfo info)
{
    info.commitTexts();
    if (isReservedName(info.displayName)) {
        appLogWarning(QStringLiteral("A connection cannot be named \"%1\"").arg(info.displayName));
        co_return false;
    }
    _connections.append(info);
    co_await saveConnections();
    if (!_selected)
        selectConnection(info);
    co_return true;
}

QCoro::Task<> ConnectionController::saveConnections()
{
    appLogDebug(QStringLiteral("saveConnections : connectionsStrList = ") + logList(_connections));
    QStringList texts;
    for (ConnectionInfo c : _connections) {
        try {
            texts.append(c.toJson());
        } catch (const std::exception&) {
            appLogError(QStringLiteral("The connections were not saved: the password of \"%1\" could not be protected")
                            .arg(c.displayName));
            co_return;
        }
    }
    store().setStringList(kConnectionsKey, texts);
    co_return;
}

QCoro::Task<bool> ConnectionController::editConnection(ConnectionInfo oldInfo, ConnectionInfo updated)
{
    updated.commitTexts();
    const qsizetype index = _connections.indexOf(oldInfo);
    if (index < 0)
        co_return false;
    if (isReservedName(updated.displayName)) {
        appLogWarning(QStringLiteral("A connection cannot be named \"%1\"").arg(updated.displayName));
        co_return false;
    }
    if (_jobs.updateConnectionName)
        co_await _jobs.updateConnectionName(oldInfo.displayName, updated.displayName);
    // The list may have changed while the jobs were renamed.
    const qsizetype now = _connections.indexOf(oldInfo);
    if (now >= 0)
        _connections[now] = updated;
    co_await saveConnections();
    if (_selected && _selected->displayName == oldInfo.displayName)
        co_await selectConnection(updated);
    co_return true;
}

QCoro::Task<> ConnectionController::removeConnection(ConnectionInfo info)
{
    _connections.removeOne(info);
    if (_jobs.deleteJobByConnectionName)
        co_await _jobs.deleteJobByConnectionName(info.displayName);
    co_await saveConnections();
    if (_selected && _selected->displayName == info.displayName) {
        _selected = ConnectionInfo();
        store().remove(kSelectedKey);
    }
}

QCoro::Task<> ConnectionController::setInternalConnection(ConnectionInfo info)
{
    _internal = info;
    appLogDebug(QStringLiteral("setInternalConnection : conInfoStr  = ") + info.toLogText());
    writeEntry(kInternalKey, info);
    if (!_selected || _selected->displayName.isEmpty() || _selected->isInternal)
        selectConnection(info);
    co_return;
}

QCoro::Task<> ConnectionController::saveRcloneVersionInternalConnection(ConnectionInfo info)
{
    _internal = info;
    writeEntry(kInternalKey, info);
    co_return;
}

QCoro::Task<> ConnectionController::updateInternalConnectionInfo()
{
    if (!_internal)
        co_return;
    ConnectionInfo fresh = ConnectionInfo::copy(*_internal);
    const bool wasSelected = _selected && *_selected == *_internal;
    co_await API::getVersion(fresh);
    saveRcloneVersionInternalConnection(fresh);
    if (wasSelected) {
        _selected = fresh;
        Q_EMIT changed();
    }
}
