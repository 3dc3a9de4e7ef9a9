#pragma once

#include "core/model/connection_info.h"
#include "core/model/mount_point.h"

#include <QCoroTask>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QProcess>
#include <QString>
#include <QStringList>

#include <chrono>
#include <optional>
#include <utility>

class SettingsStore;

// Keeps one rclone remote-control daemon for the program, on 127.0.0.1 only: reuses the one an earlier
// run left (after it accepted our credentials), or starts one on the first free port from 5582 and
// waits until it listens. Restarts, ends and updates it.
class EmbeddedRcloneManager : public QObject {
    Q_OBJECT
public:
    // A mount of the embedded rclone that stayed mounted when asked to go, with rclone's reason.
    struct UnmountFailure {
        MountPoint mount;
        QString reason;
    };
    struct StartSettings {
        QString configPath;  // empty: rclone's own default
        QString globalFlags; // separated by ";"
        bool logEnabled = false;
        QString logFilePath;
        QString logLevel;
        QString rclonePath; // empty: the executable that comes with the program
    };
    // The waits, named so tests can make them short.
    struct Timing {
        int readinessChecks = 10;
        std::chrono::milliseconds readinessInterval = std::chrono::seconds(1);
        // The pause between the first checks, after the check at once; after quickReadinessPeriod the
        // pauses double up to readinessInterval.
        std::chrono::milliseconds firstReadinessPause = std::chrono::milliseconds(20);
        std::chrono::milliseconds quickReadinessPeriod = std::chrono::seconds(1);
        std::chrono::milliseconds pauseAfterKill = std::chrono::seconds(1);
        std::chrono::milliseconds endWait = std::chrono::seconds(10);
        std::chrono::milliseconds selfUpdateWait = std::chrono::minutes(10);
        // How long a start waits for an instance's config path before it goes on with the stored one.
        std::chrono::milliseconds configPathWait = std::chrono::seconds(10);
    };
    static constexpr int kFirstPort = 5582;
    static constexpr int kPortRetries = 5;
    static inline const QString kDirectoryMarkersFlag = QStringLiteral("--s3-directory-markers");

    static EmbeddedRcloneManager& instance();
    explicit EmbeddedRcloneManager(QObject* parent = nullptr);
    // A process that is still ours keeps running on purpose: it is detached and the next run reuses it.
    ~EmbeddedRcloneManager() override;

    int port() const { return _port; }
    // The rclone this manager started; none for a reused instance.
    QProcess* process() const { return _process; }
    const StartSettings& startSettings() const { return _settings; }
    // The rclone this manager started ends when the program does, whatever the setting says now: the
    // setting in force at its start decided that, and it cannot be undone for a running process.
    bool endsWithProgram() const { return _process && _port != -1 && _endsWithProgram; }
    void setTiming(const Timing& timing) { _timing = timing; }
    // Where the port search begins (5582, or VANTYX_RCLONE_FIRST_PORT); tests move it to steer an instance elsewhere.
    void setFirstPort(int port) { _firstPort = port; }
    int firstPort() const { return _firstPort; }

    QCoro::Task<bool> start(StartSettings settings);
    // What rclone said when the last start attempt ended before it listened ("Error: unknown flag:
    // ..."), for the person who has to mend the flags or the executable; empty otherwise.
    QString lastStartError() const { return _lastStartError; }
    // The last start attempt found no executable file at the rclone path it was to run.
    bool rcloneNotFound() const { return _rcloneNotFound; }
    // Where an rclone is looked for when no location is set, as the person is told: the file beside the
    // program, then every folder of PATH.
    static QStringList rcloneSearchPlaces();
    QCoro::Task<bool> checkCurrentRcloneProcess();
    QCoro::Task<> executeEmbeddedRclone(StartSettings settings);
    QCoro::Task<> stop();
    // false when the instance could not be ended; it then stays recorded as running. Its mounts are
    // unmounted first: ending rclone under a mount leaves the mount point dead ("Transport endpoint is
    // not connected") until someone unmounts it by hand. A mount that stays (busy) keeps rclone running,
    // so that it stays usable; lastUnmountFailures() names it.
    QCoro::Task<bool> kill();
    // The mounts of the embedded rclone; nothing when none runs or it does not answer.
    QCoro::Task<std::optional<QList<MountPoint>>> mounts();
    // Unmounts every mount of the embedded rclone, one after the other; answers those that are still
    // mounted afterwards.
    QCoro::Task<QList<UnmountFailure>> unmountAll();
    const QList<UnmountFailure>& lastUnmountFailures() const { return _unmountFailures; }
    // false, with nothing started or reused, when the running instance could not be ended.
    QCoro::Task<bool> restart(StartSettings settings);
    // 0 when the update ran and ended well and rclone runs again; -1 when it did not run or failed;
    // -3 when rclone could not be started afterwards.
    QCoro::Task<int> selfUpdate();

    // The file an executable path leads to, with its size and time of change: an rclone updated or
    // replaced at that path is another one. Empty when there is no such file.
    static QString executableIdentity(const QString& executable);

    static bool isPortInUse(int port);
    static int getAvailablePort(int from = kFirstPort);
    // `rclone` beside the program, else the one on PATH; the path is given even when nothing is there.
    static QString getRcloneExecutablPath();
    static void setBundledExecutableForTesting(const QString& path);

    // The start settings as the settings store holds them (log file only when logging is on).
    static StartSettings startSettingsFrom(const SettingsStore& store);

    // A further window is told which process the main window's rclone is (port and process id, in this
    // environment variable at its start and over the inter-window link later): it sends nothing on that
    // port to any other process, and sends nothing there once that process has ended.
    static constexpr auto kToldProcessVariable = "VANTYX_RCLONE_PROCESS";
    static void expectToldProcess(int port, qint64 pid);
    // Takes (and removes) the variable; false when it is absent or does not parse.
    static bool takeToldProcessFromEnvironment();
    // "port:pid" of the running instance when its process is known, for a window this one opens.
    static QString toldProcessValue();
    // The main window started its rclone anew there: this window's internal connection, and the
    // selection when it is the embedded rclone, follow it.
    QCoro::Task<> followToldInstance(int port, qint64 pid);

    // The rc account of the embedded rclone. Every start of rclone here makes a new password (128
    // random bits), stored sealed so that a later run or a further window can reuse that instance. When
    // none is stored one is made; a password stored in clear by an earlier version is sealed and its
    // clear form removed, and one of the earlier weak form is replaced.
    static QString rcUser();
    static QString rcPassword();
    // A further window: the account the main window's rclone takes, as the main window told it over the
    // link. It stands in for the settings file, which may hold an older one (or none) where the file
    // cannot be written. Empty texts forget it.
    static void setToldAccount(const QString& user, const QString& password);
    // 32 hexadecimal digits of 128 random bits.
    static QString makeRcPassword();
    // A password of the earlier form that held only 64 random bits.
    static bool isWeakRcPassword(const QString& password);
    // The connection record of the embedded rclone on that port.
    static ConnectionInfo internalConnectionFor(int port);

    // The command line for a start on that port; secrets never appear on it.
    static QStringList buildArguments(int port, const StartSettings& settings);
    // The arguments as they may be logged: values of options named like secrets are hidden.
    static QStringList redactArguments(const QStringList& args);
    // Whether the update may run on that executable: a file the user cannot write, or one that the
    // system's package manager owns, is left alone.
    static bool canSelfUpdate(const QString& executable);

Q_SIGNALS:
    // The running instance was asked for its configuration path after its start; its answer, if any,
    // is stored.
    void configPathChecked();
    // The rclone this manager started has ended, by itself or by someone else's hand.
    void embeddedEnded(int port);
    // This manager started rclone and it listens now.
    void embeddedStarted(int port, qint64 pid);

private:
    // The weak password replaced in this run: an rclone still running with it is ended with it.
    static std::optional<QString>& replacedRcPassword();
    static QString& unsealableRcPassword();
    // The last rclone process this window started or was told of, with its port (it may have ended since).
    static std::optional<std::pair<int, qint64>>& knownProcess();
    // A new password for the next instance started here; a reused instance keeps the one it has.
    static void renewRcPassword();
    // Notes the end of a started rclone as soon as it happens.
    void watchProcess(QProcess* process, int port);
    QCoro::Task<bool> startNow();
    // The internal connection (and the selection, when it is the embedded rclone) follow a new instance.
    QCoro::Task<> followNewInstance();
    QCoro::Task<bool> tryStartProcess(QString executable, QStringList args, int port);
    QCoro::Task<bool> endProcess(QProcess* process, bool forcefully);
    QCoro::Task<bool> quitReused(int port);
    QCoro::Task<int> runSelfUpdate(QString executable);
    // Asks the instance for its configuration file without holding up the start, and stores the answer
    // unless another instance has been started or reused meanwhile.
    QCoro::Task<> recordConfigPath(ConnectionInfo instance);

    int _port = -1;
    QPointer<QProcess> _process;
    QPointer<QProcess> _ending; // the process this manager is ending itself
    StartSettings _settings;
    Timing _timing;
    int _firstPort = kFirstPort;
    quint64 _configPathRequest = 0;
    // The last start attempt failed because rclone ended on its own before it listened.
    bool _lastAttemptEndedByItself = false;
    QString _lastStartError;
    bool _rcloneNotFound = false;
    bool _endsWithProgram = false;
    QList<UnmountFailure> _unmountFailures;
};
