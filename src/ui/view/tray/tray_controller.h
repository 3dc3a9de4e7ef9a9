#pragma once

#include "core/controller/engine/embedded_rclone_manager.h"
#include "core/model/mount_point.h"

#include <QCoroTask>
#include <QDateTime>
#include <QList>
#include <QObject>
#include <QString>

#include <chrono>
#include <functional>
#include <optional>

class CommServer;
class SettingsStore;
class UpdateChecker;

// What the main page of the main window does with the tray: its menu's clicks, the quit, and the monthly
// update check, started with the tray listener a little after the window first shows.
class TrayController : public QObject {
    Q_OBJECT
public:
    static constexpr int kUpdateCheckDays = 30;
    static constexpr std::chrono::milliseconds kDefaultUpdateCheckDelay{300'000};
    static constexpr std::chrono::milliseconds kDefaultTrayListenerDelay{1'000};

    TrayController(SettingsStore& store, CommServer& server, UpdateChecker& checker, QObject* parent = nullptr);
    static TrayController& instance();

    // Whether this process tracks running jobs; none are known until the job list is handed in.
    void setLocalJobsQuery(std::function<bool()> query) { _localJobs = std::move(query); }
    // The end of the program once the quit is decided; closeAppAndKillRclone unless a test replaces it.
    void setQuitAction(std::function<QCoro::Task<>(bool kill)> action) { _quit = std::move(action); }
    // Whether the embedded rclone ends with the program whatever the setting now says (it was started so).
    void setRcloneEndsWithProgramQuery(std::function<bool()> query) { _rcloneEndsWithProgram = std::move(query); }
    // The embedded rclone's mounts, asked when the quit ends it (none unless set), and the unmount of
    // every one before the program ends, which answers the mounts that stayed.
    using UnmountFailures = QList<EmbeddedRcloneManager::UnmountFailure>;
    void setRcloneMountsQuery(std::function<QCoro::Task<QList<MountPoint>>()> query)
    {
        _rcloneMounts = std::move(query);
    }
    void setUnmountAction(std::function<QCoro::Task<UnmountFailures>()> action) { _unmount = std::move(action); }
    void setDelays(std::chrono::milliseconds updateCheck, std::chrono::milliseconds trayListener);

    // Once per process, in the main window after its first frame: the update check timer and the tray
    // listener timer.
    void startDelayedActions();
    void attachTrayListener();
    void detachTrayListener();

    void onTrayMenuItemClick(const QString& key);
    // The quit in its order: jobs of every window and the mounts that end with rclone, the confirmation
    // when any jobs run or mounts would go (or rclone ends although the setting keeps it), the unmounts,
    // "terminate" to every further window, then the end. Answers false when the quit was abandoned or
    // declined, or a mount could not be unmounted (it is told, and rclone keeps serving it).
    QCoro::Task<bool> processMainAppQuit();
    // A quit is being decided (its question may be open); another one meanwhile does nothing.
    bool isQuitting() const { return _quitting; }
    // Ends the program as the Exit command does once confirmed, without asking: for SIGTERM and SIGHUP.
    QCoro::Task<> quitWithoutAsking();
    // Asks the update checker when the last check is 30 whole days old or more (or unknown); answers
    // whether it asked. Made at most once per process.
    QCoro::Task<bool> checkForMonthlyUpdate(QDateTime now = QDateTime::currentDateTime());
    std::optional<QDateTime> lastUpdateCheck() const { return _lastUpdateCheck; }

private:
    // Whether the quit ends the embedded rclone: the setting, or an rclone that ends with the program anyway.
    bool endsRclone() const;
    QCoro::Task<bool> anyWindowHasJobs(const QList<int>& windows);

    SettingsStore& _store;
    CommServer& _server;
    UpdateChecker& _checker;
    std::function<bool()> _localJobs;
    std::function<bool()> _rcloneEndsWithProgram;
    std::function<QCoro::Task<>(bool)> _quit;
    std::function<QCoro::Task<QList<MountPoint>>()> _rcloneMounts;
    std::function<QCoro::Task<UnmountFailures>()> _unmount;
    std::optional<QDateTime> _lastUpdateCheck;
    std::chrono::milliseconds _updateCheckDelay = kDefaultUpdateCheckDelay;
    std::chrono::milliseconds _trayListenerDelay = kDefaultTrayListenerDelay;
    bool _delayedStarted = false;
    bool _updateChecked = false;
    bool _quitting = false;
    bool _endingWithoutAsking = false;
};
