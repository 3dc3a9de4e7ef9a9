#include "core/controller/connections/connection_controller.h"

#include "core/base/global.h"
#include "core/controller/connections/connection_health.h"
#include "core/controller/provider/alert_notifier.h"
#include "core/db/job.h"
#include "core/l10n/app_localizations.h"
#include "core/log/program_log.h"
#include "core/rc/api.h"
#include "core/settings/settings_registry.h"
#include "core/settings/settings_store.h"

namespace {

QList<ConnectionInfo> readList(const QStringList& texts, const SettingsStore& store)
{
    QList<ConnectionInfo> out;
    for (const QString& text : texts) {
        try {
            out.append(ConnectionInfo::fromJsonText(text));
        } catch (const std::exception& e) {
            appLogWarning(QStringLiteral("A stored connection is unreadable and was skipped: %1")
                              .arg(QString::fromUtf8(e.what())));
            // The next save of the list goes without it: the file keeps it in a copy.
            store.noteUnreadable(AppSettings::connections.key());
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
        appLogWarning(
            QStringLiteral("A stored connection is unreadable and was skipped: %1").arg(QString::fromUtf8(e.what())));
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
    static ConnectionController& controller = []() -> ConnectionController& {
        static ConnectionController c;
        // The rc client sends every request to this selection and tells the connection's health how
        // it went.
        API::setConnectionSource({[] {
                                      const auto& s = c.selectedConnection();
                                      return s ? &*s : nullptr;
                                  },
                                  [](bool answered) {
                                      if (answered)
                                          ConnectionHealth::instance().noteAnswered();
                                      else
                                          ConnectionHealth::instance().noteNoAnswer();
                                  }});
        return c;
    }();
    return controller;
}

// Saved jobs belong to their connection by name: renaming or deleting a connection must carry its jobs
// along, so the program's own job table is the default and only tests put another in its place.
ConnectionController::ConnectionController(QObject* parent)
    : StateHolderBase(parent), _jobs{&Job::updateConnectionName, &Job::deleteJobByConnectionName}
{
}

SettingsStore& ConnectionController::store() const
{
    return _store ? *_store : SettingsStore::instance();
}

bool ConnectionController::isReservedName(const QString& displayName)
{
    return displayName.trimmed().compare(ConnectionInfo::kEmbeddedName, Qt::CaseInsensitive) == 0;
}

void ConnectionController::setSelectionRefresh(Refresh which, std::function<void()> start)
{
    _refresh[static_cast<size_t>(which)] = std::move(start);
}

void ConnectionController::setJobStore(JobStore store)
{
    _jobs = std::move(store);
}

bool ConnectionController::writeEntry(const Setting<QString>& entry, ConnectionInfo info)
{
    try {
        // A store that cannot be written tells the user itself, once.
        return entry.write(store(), info.toJson());
    } catch (const std::exception&) {
        // Only the program's own records go this way (the embedded rclone's, the selection), which the
        // person did not ask to save: the stored entry stays as it was, and this process goes on with
        // the record in memory. A damaged key file is told with the passwords it cannot open.
        appLogError(QStringLiteral("The connection \"%1\" was not stored under %2: its password could not be protected")
                        .arg(info.displayName, entry.key()));
        return false;
    }
}

QString ConnectionController::unopenedPasswordNotice(const QString& name, DataProtection::Failure why)
{
    const AppLocalizations& l = AppLocalizations::of();
    const QString key = DataProtection::keyPath();
    switch (why) {
    case DataProtection::Failure::keyMissing:
        return l.passwordUnopenedKeyMissing(name, key);
    case DataProtection::Failure::keyDamaged:
        return l.passwordUnopenedKeyDamaged(name, key);
    case DataProtection::Failure::notOpened:
        break;
    }
    return l.passwordUnopenedOtherKey(name, key);
}

void ConnectionController::tellUnopenedPasswords(const std::optional<ConnectionInfo>& selected)
{
    // The main window tells it; further windows read the same store, and would only tell it again.
    if (!Global::isMainWindow())
        return;
    QList<const ConnectionInfo*> records;
    for (const ConnectionInfo& c : std::as_const(_connections))
        records.append(&c);
    // The embedded rclone's record is stored anew with its password at every start.
    if (selected && !selected->isInternal)
        records.append(&*selected);
    for (const ConnectionInfo* c : std::as_const(records)) {
        const auto& unopened = c->unopenedPassword();
        if (!unopened || _toldUnopened.contains(c->displayName))
            continue;
        _toldUnopened.insert(c->displayName);
        globalAlertProvider().addAlert(unopenedPasswordNotice(c->displayName, unopened->why));
    }
}

QCoro::Task<> ConnectionController::init()
{
    co_await init(store());
}

QCoro::Task<> ConnectionController::init(SettingsStore& settings)
{
    _store = &settings;
    // The checks below may wait up to the version time-out each; whatever the user selects (or the
    // embedded rclone records) meanwhile is newer than what was stored and stays.
    const quint64 selectionAtStart = _selectionSerial;
    const quint64 internalAtStart = _internalSerial;
    if (const auto list = AppSettings::connections.stored(settings)) {
        appLogDebug(QStringLiteral("connectionsStrList = ") + logList(*list));
        _connections = readList(*list, settings);
    }
    std::optional<ConnectionInfo> internal;
    if (const auto text = AppSettings::internalConnection.stored(settings)) {
        appLogDebug(QStringLiteral("internalConnectionStr = ") + ConnectionInfo::toLogText(*text));
        internal = readEntry(text);
    }
    std::optional<ConnectionInfo> selectedEntry = readEntry(AppSettings::selectedConnection.stored(settings));
    tellUnopenedPasswords(selectedEntry);
    if (selectedEntry && selectedEntry->lacksItsPassword()) {
        // Not even checked: the check would send the empty password. The embedded rclone is selected
        // in its place once it runs.
        appLogWarning(QStringLiteral("The connection \"%1\" is not selected: its password cannot be read")
                          .arg(selectedEntry->displayName));
        selectedEntry.reset();
    }
    // Both checks at once: usually they ask the same rclone, and the start waits for them.
    std::optional<QCoro::Task<bool>> internalCheck;
    std::optional<QCoro::Task<bool>> selectedCheck;
    if (internal)
        internalCheck.emplace(API::getVersion(*internal));
    if (selectedEntry)
        selectedCheck.emplace(API::getVersion(*selectedEntry));
    if (internalCheck) {
        co_await std::move(*internalCheck);
        if (internalAtStart == _internalSerial)
            _internal = std::move(internal);
    }
    if (selectedCheck) {
        co_await std::move(*selectedCheck);
        if (selectionAtStart == _selectionSerial)
            _selected = std::move(selectedEntry);
        else
            appLogInfo(QStringLiteral("A connection was selected while the stored one was checked; it stays"));
    }
}

QCoro::Task<> ConnectionController::selectConnection(ConnectionInfo info)
{
    if (info.lacksItsPassword()) {
        // Its requests would carry an empty password; the selection stays as it is.
        appLogWarning(
            QStringLiteral("The connection \"%1\" is not selected: its password cannot be read").arg(info.displayName));
        co_return;
    }
    const quint64 serial = ++_selectionSerial;
    // The selection changes only once it is complete: requests meanwhile keep going to the previous
    // connection with its own credentials.
    if (info.os().isEmpty()) {
        co_await API::getVersion(info);
        // A later selection made while this one waited wins.
        if (serial != _selectionSerial)
            co_return;
    }
    _selected = info;
    writeEntry(AppSettings::selectedConnection, info);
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
    const bool saved = co_await saveConnections();
    if (!saved) {
        // Kept only in memory it would vanish at the next start: the user must hear it was not saved.
        _connections.removeOne(info);
        co_return false;
    }
    if (!_selected)
        selectConnection(info);
    co_return true;
}

QCoro::Task<bool> ConnectionController::saveConnections()
{
    appLogDebug(QStringLiteral("saveConnections : connectionsStrList = ") + logList(_connections));
    QStringList texts;
    for (ConnectionInfo c : _connections) {
        try {
            texts.append(c.toJson());
        } catch (const std::exception&) {
            appLogError(QStringLiteral("The connections were not saved: the password of \"%1\" could not be protected")
                            .arg(c.displayName));
            co_return false;
        }
    }
    co_return AppSettings::connections.write(store(), texts);
}

bool ConnectionController::canBeSealed(ConnectionInfo info)
{
    try {
        info.toJson();
        return true;
    } catch (const std::exception&) {
        appLogError(QStringLiteral("The connection \"%1\" was not saved: its password could not be protected")
                        .arg(info.displayName));
        return false;
    }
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
    // Checked before the jobs follow the new name: a record that cannot be stored changes nothing.
    if (!canBeSealed(updated))
        co_return false;
    if (_jobs.updateConnectionName)
        co_await _jobs.updateConnectionName(oldInfo.displayName, updated.displayName);
    // The list may have changed while the jobs were renamed.
    const qsizetype now = _connections.indexOf(oldInfo);
    if (now >= 0)
        _connections[now] = updated;
    const bool saved = co_await saveConnections();
    if (!saved)
        co_return false;
    if (_selected && _selected->displayName == oldInfo.displayName)
        co_await selectConnection(updated);
    co_return true;
}

QCoro::Task<bool> ConnectionController::removeConnection(ConnectionInfo info)
{
    // The list is saved first: when that fails the connection stays, with its jobs. Jobs left behind
    // by a deletion that stopped halfway belong to no connection and harm nothing.
    const qsizetype at = _connections.indexOf(info);
    if (at >= 0)
        _connections.removeAt(at);
    if (!co_await saveConnections()) {
        appLogError(
            QStringLiteral("The connection \"%1\" was not deleted: the list could not be saved").arg(info.displayName));
        if (at >= 0)
            _connections.insert(std::min(at, _connections.size()), info);
        co_return false;
    }
    if (_jobs.deleteJobByConnectionName) {
        try {
            co_await _jobs.deleteJobByConnectionName(info.displayName);
        } catch (const std::exception& e) {
            appLogError(QStringLiteral("The saved jobs of \"%1\" were not deleted: %2")
                            .arg(info.displayName, QString::fromUtf8(e.what())));
        }
    }
    if (_selected && _selected->displayName == info.displayName && !_selected->isInternal) {
        // Requests go on to the embedded rclone, never to an address with no credentials.
        AppSettings::selectedConnection.remove(store());
        if (_internal) {
            co_await selectConnection(*_internal);
        } else {
            ++_selectionSerial;
            _selected.reset();
            Q_EMIT changed();
        }
    }
    co_return true;
}

QCoro::Task<> ConnectionController::setInternalConnection(ConnectionInfo info)
{
    ++_internalSerial;
    _internal = info;
    appLogDebug(QStringLiteral("setInternalConnection : conInfoStr  = ") + info.toLogText());
    writeEntry(AppSettings::internalConnection, info);
    if (!_selected || _selected->displayName.isEmpty() || _selected->isInternal)
        selectConnection(info);
    co_return;
}

QCoro::Task<> ConnectionController::saveRcloneVersionInternalConnection(ConnectionInfo info)
{
    ++_internalSerial;
    _internal = info;
    writeEntry(AppSettings::internalConnection, info);
    co_return;
}

QCoro::Task<ConnectionController::ConnectionCheck> ConnectionController::testConnection(ConnectionInfo info)
{
    const API::VersionCheck result = co_await API::checkVersion(info, true);
    co_return ConnectionCheck{result, std::move(info)};
}

QCoro::Task<ConnectionController::ConnectionCheck> ConnectionController::checkBeforeSelecting(ConnectionInfo info)
{
    const bool logJobState = info.isInternal;
    const API::VersionCheck result = co_await API::checkVersion(info, logJobState);
    co_return ConnectionCheck{result, std::move(info)};
}

QCoro::Task<bool> ConnectionController::checkSelectedConnection()
{
    if (!_selected)
        co_return false;
    ConnectionInfo info = *_selected;
    const bool answered = co_await API::getVersion(info);
    if (info.isInternal)
        co_await saveRcloneVersionInternalConnection(info);
    co_return answered;
}

QCoro::Task<> ConnectionController::updateInternalConnectionInfo()
{
    if (!_internal)
        co_return;
    ConnectionInfo fresh = ConnectionInfo::copy(*_internal);
    const bool wasSelected = _selected && *_selected == *_internal;
    const quint64 selection = _selectionSerial;
    const quint64 internal = _internalSerial;
    co_await API::getVersion(fresh);
    // Only what is still current is refreshed; a newer record or selection stays.
    if (internal != _internalSerial)
        co_return;
    saveRcloneVersionInternalConnection(fresh);
    if (wasSelected && selection == _selectionSerial) {
        _selected = fresh;
        Q_EMIT changed();
    }
}
