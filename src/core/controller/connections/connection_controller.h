#pragma once

#include "core/controller/provider/state_holder.h"
#include "core/model/connection_info.h"
#include "core/rc/api.h"

#include <QCoroTask>
#include <QList>
#include <QSet>

#include <array>
#include <functional>
#include <optional>

class SettingsStore;
template <typename T> class Setting;

// The process's connections: the external ones the user defined, the embedded rclone's, and the
// selected one that every rc request goes to. Stored in AppSettings::connections, internalConnection
// and selectedConnection. Notifies (changed()) when a selection is made.
class ConnectionController : public StateHolderBase {
    Q_OBJECT
public:
    // The data of a connection that other controllers hold, refreshed in this order on each selection.
    enum class Refresh { remoteList, providers, mountOptions };
    // What the saved jobs need when their connection is renamed or removed.
    struct JobStore {
        std::function<QCoro::Task<>(QString oldName, QString newName)> updateConnectionName;
        std::function<QCoro::Task<>(QString name)> deleteJobByConnectionName;
    };

    static ConnectionController& instance();
    explicit ConnectionController(QObject* parent = nullptr);

    // Loads the stored connections (and tests the internal and selected one); no notification.
    QCoro::Task<> init();
    QCoro::Task<> init(SettingsStore& store);

    const QList<ConnectionInfo>& connections() const { return _connections; }
    const std::optional<ConnectionInfo>& selectedConnection() const { return _selected; }
    const std::optional<ConnectionInfo>& internalConnection() const { return _internal; }
    // Whether the selected connection is the embedded rclone, on this machine.
    bool selectedIsInternal() const { return _selected && _selected->isInternal; }

    QCoro::Task<> selectConnection(ConnectionInfo info);
    // false (and nothing stored or kept) for a name that is the embedded rclone's in any letter case,
    // and when its password cannot be sealed.
    QCoro::Task<bool> addConnection(ConnectionInfo info);
    // false (and nothing written) when a password cannot be sealed.
    QCoro::Task<bool> saveConnections();
    // false when the old record is not in the list, the new name is the embedded rclone's, or its
    // password cannot be sealed.
    QCoro::Task<bool> editConnection(ConnectionInfo oldInfo, ConnectionInfo updated);
    // Removes the connection and then its saved jobs; false (and nothing removed) when the list cannot
    // be saved. The selected connection's removal selects the embedded rclone.
    QCoro::Task<bool> removeConnection(ConnectionInfo info);
    QCoro::Task<> setInternalConnection(ConnectionInfo info);
    QCoro::Task<> saveRcloneVersionInternalConnection(ConnectionInfo info);
    QCoro::Task<> updateInternalConnectionInfo();

    // A connection's check: whether its rclone answers (it need not be the selected connection), asked
    // with the address and credentials of its edit texts, and the connection as it answered (`tested`:
    // its os and rclone version filled in when it did).
    struct ConnectionCheck {
        API::VersionCheck result;
        ConnectionInfo tested;
    };
    // The person's test of the connection being edited; its outcome is a line of the job state log.
    static QCoro::Task<ConnectionCheck> testConnection(ConnectionInfo info);
    // The check before a connection is selected; only the embedded rclone's outcome goes into the job
    // state log.
    static QCoro::Task<ConnectionCheck> checkBeforeSelecting(ConnectionInfo info);
    // Whether the selected connection's rclone answers (false with nothing selected); the version the
    // embedded rclone answered with is stored with its record.
    QCoro::Task<bool> checkSelectedConnection();

    bool isWindows() const { return selectedOsIs(u"windows"); }
    bool isMacOS() const { return selectedOsIs(u"macos"); }
    bool isLinux() const { return selectedOsIs(u"linux"); }
    bool isAndroid() const { return selectedOsIs(u"android"); }
    bool isIOS() const { return selectedOsIs(u"ios"); }

    // "Embedded Rclone" in any letter case, blanks around it ignored.
    static bool isReservedName(const QString& displayName);

    void setSelectionRefresh(Refresh which, std::function<void()> start);
    void setJobStore(JobStore store);

    // What the person is told of a stored password that cannot be opened, and why.
    static QString unopenedPasswordNotice(const QString& name, DataProtection::Failure why);

private:
    static bool canBeSealed(ConnectionInfo info);
    bool selectedOsIs(QStringView os) const { return _selected && _selected->os() == os; }
    SettingsStore& store() const;
    // Writes the stored form; false (and nothing written) when the password cannot be sealed.
    bool writeEntry(const Setting<QString>& entry, ConnectionInfo info);
    // Once per connection, in the main window: the connection manager reads the store again each time
    // it opens.
    void tellUnopenedPasswords(const std::optional<ConnectionInfo>& selected);

    SettingsStore* _store = nullptr;
    QList<ConnectionInfo> _connections;
    std::optional<ConnectionInfo> _selected;
    std::optional<ConnectionInfo> _internal;
    // Counted up on every change, so a check that waited can tell whether its record is still current.
    quint64 _selectionSerial = 0;
    quint64 _internalSerial = 0;
    std::array<std::function<void()>, 3> _refresh;
    JobStore _jobs;
    QSet<QString> _toldUnopened;
};

// How views reach the one controller.
inline ConnectionController& connectionControllerProvider()
{
    return ConnectionController::instance();
}
