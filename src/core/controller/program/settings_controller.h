#pragma once

#include "core/controller/provider/state_holder.h"
#include "core/settings/settings_registry.h"

#include <QLocale>
#include <QString>
#include <QStringList>

#include <array>
#include <optional>

class SettingsStore;

struct SettingsState {
    // Each value as the store holds it (AppSettings), its default where it holds none.
    bool checkForUpdatesAutomatically = AppSettings::checkForUpdatesAutomatically.defaultValue();
    bool startRcloneAutomatically = AppSettings::startRcloneAutomatically.defaultValue();
    int localRclonePort = AppSettings::localRclonePort.defaultValue();
    UILanguage uiLanguage = AppSettings::uiLanguage.defaultValue();
    QLocale locale = uiLanguageLocale(uiLanguage); // follows uiLanguage, not stored
    ExplorerViewLayout explorerViewLayout = AppSettings::explorerViewLayout.defaultValue();
    QString localRcloneLocation = AppSettings::rcloneLocation.defaultValue();
    QString localRcloneConfigLocation = AppSettings::rcloneConfigLocation.defaultValue();
    QString defaultDownloadFolder = AppSettings::defaultDownloadFolder.defaultValue();
    QString defaultUploadFolder = AppSettings::defaultUploadFolder.defaultValue();
    Brightness brightness = AppSettings::brightness.defaultValue();
    bool confirmDragAndDrop = AppSettings::confirmDragAndDrop.defaultValue();
    Argb themeColor = AppSettings::themeColor.defaultValue();
    ThemeMode themeMode = AppSettings::themeMode.defaultValue();
    bool showDownloadJobs = AppSettings::showDownloadJobs.defaultValue();
    bool showUploadJobs = AppSettings::showUploadJobs.defaultValue();
    bool showSyncJobs = AppSettings::showSyncJobs.defaultValue();
    bool showJobStateLog = AppSettings::showJobStateLog.defaultValue();
    QString rcloneGlobalFlags = AppSettings::rcloneGlobalFlags.defaultValue();
    QString rcloneLogFolder = AppSettings::rcloneLogFolder.defaultValue();
    QString rcloneLogFileName = AppSettings::rcloneLogFileName.defaultValue();
    RcloneLogLevel rcloneLogLevel = AppSettings::rcloneLogLevel.defaultValue();
    bool rcloneLogEnabled = AppSettings::rcloneLogEnabled.defaultValue();
    bool killRcloneWithApp = AppSettings::killRcloneWithApp.defaultValue();

    // The defaults, with the log folder computed now.
    static SettingsState defaults() { return {}; }
    static SettingsState fromPreferences(const SettingsStore& store);

    bool operator==(const SettingsState&) const = default;
};

// The one writer of the program's settings: every update replaces the snapshot (so watchers refresh)
// and writes the changed key; an update to the current value does nothing at all.
class SettingsController : public StateHolder<SettingsState> {
public:
    explicit SettingsController(SettingsStore& store, QObject* parent = nullptr);

    // The process-wide controller, made on first use over the program's store.
    static SettingsController& instance();

    SettingsStore& store() const { return _store; }

    void updateUILanguage(UILanguage v);
    void updateCheckForUpdatesAutomatically(bool v);
    void updateStartRcloneAutomatically(bool v);
    void updateLocalRclonePort(int v);
    void updateBrightness(Brightness v);
    void updateConfirmDragAndDrop(bool v);
    void updateThemeColor(Argb v);
    void updateThemeMode(ThemeMode v);
    void updateExplorerViewLayout(ExplorerViewLayout v);
    void updateLocalRcloneLocation(const QString& v);
    void updateLocalRcloneConfigLocation(const QString& v);
    void updateDefaultDownloadFolder(const QString& v);
    void updateDefaultUploadFolder(const QString& v);
    void updateShowDownloadJobs(bool v);
    void updateShowUploadJobs(bool v);
    void updateShowSyncJobs(bool v);
    void updateShowJobStateLog(bool v);
    void updateRcloneGlobalFlags(const QString& v);
    void updateRcloneLogFolder(const QString& v);
    void updateRcloneLogFileName(const QString& v);
    void updateRcloneLogLevel(RcloneLogLevel v);
    void updateRcloneLogEnabled(bool v);
    void updateKillRcloneWithApp(bool v);

    void restoreAll();

private:
    template <typename T> bool change(T SettingsState::*field, const T& v);
    // Replaces the field and writes the setting, unless it holds v already.
    template <typename T> void update(T SettingsState::*field, const Setting<T>& setting, const T& v);
    SettingsStore& _store;
};
