#include "core/controller/program/settings_controller.h"

#include "core/l10n/locale_notifier.h"
#include "core/settings/settings_store.h"

SettingsState SettingsState::fromPreferences(const SettingsStore& store)
{
    // A value that matches nothing (only an edited store holds one) reads as its default.
    namespace S = AppSettings;
    SettingsState s;
    s.checkForUpdatesAutomatically = S::checkForUpdatesAutomatically.read(store);
    s.startRcloneAutomatically = S::startRcloneAutomatically.read(store);
    s.localRclonePort = S::localRclonePort.read(store);
    s.uiLanguage = S::uiLanguage.read(store);
    s.locale = uiLanguageLocale(s.uiLanguage);
    s.explorerViewLayout = S::explorerViewLayout.read(store);
    s.localRcloneLocation = S::rcloneLocation.read(store);
    s.localRcloneConfigLocation = S::rcloneConfigLocation.read(store);
    s.defaultDownloadFolder = S::defaultDownloadFolder.read(store);
    s.defaultUploadFolder = S::defaultUploadFolder.read(store);
    s.brightness = S::brightness.read(store);
    s.confirmDragAndDrop = S::confirmDragAndDrop.read(store);
    s.themeColor = S::themeColor.read(store);
    s.themeMode = S::themeMode.read(store);
    s.showDownloadJobs = S::showDownloadJobs.read(store);
    s.showUploadJobs = S::showUploadJobs.read(store);
    s.showSyncJobs = S::showSyncJobs.read(store);
    s.showJobStateLog = S::showJobStateLog.read(store);
    s.rcloneGlobalFlags = S::rcloneGlobalFlags.read(store);
    s.rcloneLogFolder = S::rcloneLogFolder.read(store);
    s.rcloneLogFileName = S::rcloneLogFileName.read(store);
    s.rcloneLogLevel = S::rcloneLogLevel.read(store);
    s.rcloneLogEnabled = S::rcloneLogEnabled.read(store);
    s.killRcloneWithApp = S::killRcloneWithApp.read(store);
    return s;
}

SettingsController::SettingsController(SettingsStore& store, QObject* parent)
    : StateHolder<SettingsState>(SettingsState::fromPreferences(store), parent), _store(store)
{
}

SettingsController& SettingsController::instance()
{
    static SettingsController controller(SettingsStore::instance());
    return controller;
}

template <typename T> bool SettingsController::change(T SettingsState::*field, const T& v)
{
    if (value().*field == v)
        return false;
    SettingsState next = value();
    next.*field = v;
    set(std::move(next));
    return true;
}

template <typename T> void SettingsController::update(T SettingsState::*field, const Setting<T>& setting, const T& v)
{
    if (change(field, v))
        setting.write(_store, v);
}

void SettingsController::updateUILanguage(UILanguage v)
{
    if (value().uiLanguage == v)
        return;
    SettingsState next = value();
    next.uiLanguage = v;
    next.locale = uiLanguageLocale(v);
    // Switches the catalogue and Qt's own texts at once, not only the default locale.
    LocaleNotifier::instance().setLocale(next.locale);
    set(std::move(next));
    AppSettings::uiLanguage.write(_store, v);
}

void SettingsController::updateCheckForUpdatesAutomatically(bool v)
{
    update(&SettingsState::checkForUpdatesAutomatically, AppSettings::checkForUpdatesAutomatically, v);
}

void SettingsController::updateStartRcloneAutomatically(bool v)
{
    update(&SettingsState::startRcloneAutomatically, AppSettings::startRcloneAutomatically, v);
}

void SettingsController::updateLocalRclonePort(int v)
{
    update(&SettingsState::localRclonePort, AppSettings::localRclonePort, v);
}

void SettingsController::updateBrightness(Brightness v)
{
    update(&SettingsState::brightness, AppSettings::brightness, v);
}

void SettingsController::updateConfirmDragAndDrop(bool v)
{
    update(&SettingsState::confirmDragAndDrop, AppSettings::confirmDragAndDrop, v);
}

void SettingsController::updateThemeColor(Argb v)
{
    update(&SettingsState::themeColor, AppSettings::themeColor, v);
}

void SettingsController::updateThemeMode(ThemeMode v)
{
    update(&SettingsState::themeMode, AppSettings::themeMode, v);
}

void SettingsController::updateExplorerViewLayout(ExplorerViewLayout v)
{
    update(&SettingsState::explorerViewLayout, AppSettings::explorerViewLayout, v);
}

void SettingsController::updateLocalRcloneLocation(const QString& v)
{
    update(&SettingsState::localRcloneLocation, AppSettings::rcloneLocation, v);
}

void SettingsController::updateLocalRcloneConfigLocation(const QString& v)
{
    update(&SettingsState::localRcloneConfigLocation, AppSettings::rcloneConfigLocation, v);
}

void SettingsController::updateDefaultDownloadFolder(const QString& v)
{
    update(&SettingsState::defaultDownloadFolder, AppSettings::defaultDownloadFolder, v);
}

void SettingsController::updateDefaultUploadFolder(const QString& v)
{
    update(&SettingsState::defaultUploadFolder, AppSettings::defaultUploadFolder, v);
}

void SettingsController::updateShowDownloadJobs(bool v)
{
    update(&SettingsState::showDownloadJobs, AppSettings::showDownloadJobs, v);
}

void SettingsController::updateShowUploadJobs(bool v)
{
    update(&SettingsState::showUploadJobs, AppSettings::showUploadJobs, v);
}

void SettingsController::updateShowSyncJobs(bool v)
{
    update(&SettingsState::showSyncJobs, AppSettings::showSyncJobs, v);
}

void SettingsController::updateShowJobStateLog(bool v)
{
    update(&SettingsState::showJobStateLog, AppSettings::showJobStateLog, v);
}

void SettingsController::updateRcloneGlobalFlags(const QString& v)
{
    update(&SettingsState::rcloneGlobalFlags, AppSettings::rcloneGlobalFlags, v);
}

void SettingsController::updateRcloneLogFolder(const QString& v)
{
    update(&SettingsState::rcloneLogFolder, AppSettings::rcloneLogFolder, v);
}

void SettingsController::updateRcloneLogFileName(const QString& v)
{
    update(&SettingsState::rcloneLogFileName, AppSettings::rcloneLogFileName, v);
}

void SettingsController::updateRcloneLogLevel(RcloneLogLevel v)
{
    update(&SettingsState::rcloneLogLevel, AppSettings::rcloneLogLevel, v);
}

void SettingsController::updateRcloneLogEnabled(bool v)
{
    update(&SettingsState::rcloneLogEnabled, AppSettings::rcloneLogEnabled, v);
}

void SettingsController::updateKillRcloneWithApp(bool v)
{
    update(&SettingsState::killRcloneWithApp, AppSettings::killRcloneWithApp, v);
}

void SettingsController::restoreAll()
{
    namespace S = AppSettings;
    updateUILanguage(S::uiLanguage.defaultValue());
    updateBrightness(S::brightness.defaultValue());
    updateCheckForUpdatesAutomatically(S::checkForUpdatesAutomatically.defaultValue());
    updateStartRcloneAutomatically(S::startRcloneAutomatically.defaultValue());
    updateLocalRclonePort(S::localRclonePort.defaultValue());
    updateExplorerViewLayout(S::explorerViewLayout.defaultValue());
    updateLocalRcloneLocation(S::rcloneLocation.defaultValue());
    updateLocalRcloneConfigLocation(S::rcloneConfigLocation.defaultValue());
    updateDefaultDownloadFolder(S::defaultDownloadFolder.defaultValue());
    updateDefaultUploadFolder(S::defaultUploadFolder.defaultValue());
    updateThemeColor(S::themeColor.defaultValue());
    updateThemeMode(S::themeMode.defaultValue());
    updateShowDownloadJobs(S::showDownloadJobs.defaultValue());
    updateShowUploadJobs(S::showUploadJobs.defaultValue());
    updateShowSyncJobs(S::showSyncJobs.defaultValue());
    updateShowJobStateLog(S::showJobStateLog.defaultValue());
    updateRcloneGlobalFlags(S::rcloneGlobalFlags.defaultValue());
    updateRcloneLogFolder(S::rcloneLogFolder.defaultValue());
    updateRcloneLogFileName(S::rcloneLogFileName.defaultValue());
    updateRcloneLogLevel(S::rcloneLogLevel.defaultValue());
    updateRcloneLogEnabled(S::rcloneLogEnabled.defaultValue());
    updateKillRcloneWithApp(S::killRcloneWithApp.defaultValue());
    // Restoring every setting includes the drop confirmation, or a user who turned it off could never get it back here.
    updateConfirmDragAndDrop(S::confirmDragAndDrop.defaultValue());
}
