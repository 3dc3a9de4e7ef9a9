#include "core/controller/program/settings_controller.h"

#include "core/l10n/locale_notifier.h"
#include "core/util/rclone_path.h"
#include "core/util/settings_store.h"

namespace K = SettingsKeys;

namespace {
QString key(const char* k)
{
    return QString::fromLatin1(k);
}
} // namespace

const std::array<UILanguageInfo, 8>& uiLanguages()
{
    static const std::array<UILanguageInfo, 8> list = {{
        {UILanguage::english, "english", "English", "en_US"},
        {UILanguage::korean, "korean", "Korean", "ko_KR"},
        {UILanguage::french, "french", "French", "fr_FR"},
        {UILanguage::german, "german", "German", "de_DE"},
        {UILanguage::chineseSimplified, "chineseSimplified", "Chinese Simplified", "zh_CN"},
        {UILanguage::chineseTraditional, "chineseTraditional", "Chinese Traditional", "zh_TW"},
        {UILanguage::japanese, "japanese", "Japanese", "ja_JP"},
        {UILanguage::spanish, "spanish", "Spanish", "es_ES"},
    }};
    return list;
}

QString uiLanguageTitle(UILanguage language)
{
    return QString::fromLatin1(uiLanguages()[static_cast<size_t>(language)].title);
}

QLocale uiLanguageLocale(UILanguage language)
{
    return QLocale(QString::fromLatin1(uiLanguages()[static_cast<size_t>(language)].locale));
}

const std::array<std::pair<RcloneLogLevel, const char*>, 4>& rcloneLogLevelNames()
{
    static const std::array<std::pair<RcloneLogLevel, const char*>, 4> names = {{
        {RcloneLogLevel::debug, "debug"},
        {RcloneLogLevel::info, "info"},
        {RcloneLogLevel::notice, "notice"},
        {RcloneLogLevel::error, "error"},
    }};
    return names;
}

const std::array<std::pair<ThemeMode, const char*>, 3>& themeModeNames()
{
    static const std::array<std::pair<ThemeMode, const char*>, 3> names = {{
        {ThemeMode::system, "system"},
        {ThemeMode::light, "light"},
        {ThemeMode::dark, "dark"},
    }};
    return names;
}

QString rcloneLogLevelName(RcloneLogLevel level)
{
    return QString::fromLatin1(rcloneLogLevelNames()[static_cast<size_t>(level)].second);
}

QString rcloneLogLevelTitle(RcloneLogLevel level)
{
    return rcloneLogLevelName(level).toUpper();
}

QString themeModeName(ThemeMode mode)
{
    return QString::fromLatin1(themeModeNames()[static_cast<size_t>(mode)].second);
}

SettingsState SettingsState::defaults()
{
    SettingsState s;
    s.rcloneLogFolder = getDefaultLogFolderPath();
    return s;
}

SettingsState SettingsState::fromPreferences(const SettingsStore& store)
{
    // A value that matches nothing (only an edited store holds one) reads as its default.
    SettingsState s = defaults();
    s.checkForUpdatesAutomatically =
        store.getBool(key(K::checkForUpdatesAutomatically)).value_or(s.checkForUpdatesAutomatically);
    s.startRcloneAutomatically = store.getBool(key(K::startRcloneAutomatically)).value_or(s.startRcloneAutomatically);
    s.localRclonePort = store.getInt(key(K::localRclonePort)).value_or(s.localRclonePort);
    if (const auto lang = store.getInt(key(K::uiLanguage)); lang && *lang >= 0 && *lang < 8)
        s.uiLanguage = static_cast<UILanguage>(*lang);
    s.locale = uiLanguageLocale(s.uiLanguage);
    if (const auto layout = store.getInt(key(K::explorerViewLayout)); layout && (*layout == 0 || *layout == 1))
        s.explorerViewLayout = static_cast<ExplorerViewLayout>(*layout);
    s.localRcloneLocation = store.getString(key(K::rcloneLocation)).value_or(QString());
    s.localRcloneConfigLocation = store.getString(key(K::rcloneConfigLocation)).value_or(QString());
    s.defaultDownloadFolder = store.getString(key(K::defaultDownloadFolder)).value_or(QString());
    s.defaultUploadFolder = store.getString(key(K::defaultUploadFolder)).value_or(QString());
    s.brightness = store.getBool(key(K::brightness)).value_or(false) ? Brightness::dark : Brightness::light;
    s.confirmDragAndDrop = store.getBool(key(K::confirmDragAndDrop)).value_or(s.confirmDragAndDrop);
    if (const auto argb = store.getInt64(key(K::themeColor)); argb && *argb >= INT32_MIN && *argb <= UINT32_MAX)
        s.themeColor = static_cast<Argb>(*argb);
    s.themeMode = enumByName(themeModeNames(), store.getString(key(K::themeMode))).value_or(s.themeMode);
    s.showDownloadJobs = store.getBool(key(K::showDownloadJobs)).value_or(s.showDownloadJobs);
    s.showUploadJobs = store.getBool(key(K::showUploadJobs)).value_or(s.showUploadJobs);
    s.showSyncJobs = store.getBool(key(K::showSyncJobs)).value_or(s.showSyncJobs);
    s.showJobStateLog = store.getBool(key(K::showJobStateLog)).value_or(s.showJobStateLog);
    s.rcloneGlobalFlags = store.getString(key(K::rcloneGlobalFlags)).value_or(s.rcloneGlobalFlags);
    s.rcloneLogFolder = store.getString(key(K::rcloneLogFolder)).value_or(s.rcloneLogFolder);
    s.rcloneLogFileName = store.getString(key(K::rcloneLogFileName)).value_or(s.rcloneLogFileName);
    s.rcloneLogLevel =
        enumByName(rcloneLogLevelNames(), store.getString(key(K::rcloneLogLevel))).value_or(s.rcloneLogLevel);
    s.rcloneLogEnabled = store.getBool(key(K::rcloneLogEnabled)).value_or(s.rcloneLogEnabled);
    s.killRcloneWithApp = store.getBool(key(K::killRcloneWithApp)).value_or(s.killRcloneWithApp);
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
    _store.setInt(key(K::uiLanguage), static_cast<int>(v));
}

#define VANTYX_BOOL_UPDATE(fn, field)                                                                                  \
    void SettingsController::fn(bool v)                                                                                \
    {                                                                                                                  \
        if (change(&SettingsState::field, v))                                                                          \
            _store.setBool(key(K::field), v);                                                                          \
    }
#define VANTYX_STRING_UPDATE(fn, field, k)                                                                             \
    void SettingsController::fn(const QString& v)                                                                      \
    {                                                                                                                  \
        if (change(&SettingsState::field, v))                                                                          \
            _store.setString(key(K::k), v);                                                                            \
    }

VANTYX_BOOL_UPDATE(updateCheckForUpdatesAutomatically, checkForUpdatesAutomatically)
VANTYX_BOOL_UPDATE(updateStartRcloneAutomatically, startRcloneAutomatically)
VANTYX_BOOL_UPDATE(updateConfirmDragAndDrop, confirmDragAndDrop)
VANTYX_BOOL_UPDATE(updateShowDownloadJobs, showDownloadJobs)
VANTYX_BOOL_UPDATE(updateShowUploadJobs, showUploadJobs)
VANTYX_BOOL_UPDATE(updateShowSyncJobs, showSyncJobs)
VANTYX_BOOL_UPDATE(updateShowJobStateLog, showJobStateLog)
VANTYX_BOOL_UPDATE(updateRcloneLogEnabled, rcloneLogEnabled)
VANTYX_BOOL_UPDATE(updateKillRcloneWithApp, killRcloneWithApp)
VANTYX_STRING_UPDATE(updateLocalRcloneLocation, localRcloneLocation, rcloneLocation)
VANTYX_STRING_UPDATE(updateLocalRcloneConfigLocation, localRcloneConfigLocation, rcloneConfigLocation)
VANTYX_STRING_UPDATE(updateDefaultDownloadFolder, defaultDownloadFolder, defaultDownloadFolder)
VANTYX_STRING_UPDATE(updateDefaultUploadFolder, defaultUploadFolder, defaultUploadFolder)
VANTYX_STRING_UPDATE(updateRcloneGlobalFlags, rcloneGlobalFlags, rcloneGlobalFlags)
VANTYX_STRING_UPDATE(updateRcloneLogFolder, rcloneLogFolder, rcloneLogFolder)
VANTYX_STRING_UPDATE(updateRcloneLogFileName, rcloneLogFileName, rcloneLogFileName)

void SettingsController::updateLocalRclonePort(int v)
{
    if (change(&SettingsState::localRclonePort, v))
        _store.setInt(key(K::localRclonePort), v);
}

void SettingsController::updateBrightness(Brightness v)
{
    if (change(&SettingsState::brightness, v))
        _store.setBool(key(K::brightness), v == Brightness::dark);
}

void SettingsController::updateThemeColor(Argb v)
{
    if (value().themeColor == v)
        return;
    change(&SettingsState::themeColor, v);
    _store.setInt64(key(K::themeColor), static_cast<qint64>(v));
}

void SettingsController::updateThemeMode(ThemeMode v)
{
    if (change(&SettingsState::themeMode, v))
        _store.setString(key(K::themeMode), themeModeName(v));
}

void SettingsController::updateExplorerViewLayout(ExplorerViewLayout v)
{
    if (change(&SettingsState::explorerViewLayout, v))
        _store.setInt(key(K::explorerViewLayout), static_cast<int>(v));
}

void SettingsController::updateRcloneLogLevel(RcloneLogLevel v)
{
    if (change(&SettingsState::rcloneLogLevel, v))
        _store.setString(key(K::rcloneLogLevel), rcloneLogLevelTitle(v));
}

void SettingsController::restoreAll()
{
    updateUILanguage(UILanguage::english);
    updateBrightness(Brightness::light);
    updateCheckForUpdatesAutomatically(true);
    updateStartRcloneAutomatically(false);
    updateLocalRclonePort(kDefaultLocalRclonePort);
    updateExplorerViewLayout(ExplorerViewLayout::horizontal);
    updateLocalRcloneLocation(QString());
    updateLocalRcloneConfigLocation(QString());
    updateDefaultDownloadFolder(QString());
    updateDefaultUploadFolder(QString());
    updateThemeColor(kDefaultThemeColor);
    updateThemeMode(ThemeMode::system);
    updateShowDownloadJobs(true);
    updateShowUploadJobs(true);
    updateShowSyncJobs(true);
    updateShowJobStateLog(true);
    updateRcloneGlobalFlags(QString::fromLatin1(kDefaultGlobalFlags));
    updateRcloneLogFolder(getDefaultLogFolderPath());
    updateRcloneLogFileName(QString::fromLatin1(kDefaultLogFileName));
    updateRcloneLogLevel(RcloneLogLevel::notice);
    updateRcloneLogEnabled(false);
    updateKillRcloneWithApp(true);
    // Restoring every setting includes the drop confirmation, or a user who turned it off could never get it back here.
    updateConfirmDragAndDrop(true);
}
