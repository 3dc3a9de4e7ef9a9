#pragma once

#include "core/controller/provider/state_holder.h"
#include "core/util/argb.h"
#include "core/util/global.h"

#include <QLocale>
#include <QString>
#include <QStringList>

#include <array>
#include <optional>

class SettingsStore;

enum class UILanguage { english, korean, french, german, chineseSimplified, chineseTraditional, japanese, spanish };
enum class RcloneLogLevel { debug, info, notice, error };
enum class ExplorerViewLayout { horizontal, vertical };
enum class ThemeMode { system, light, dark };
using Brightness = Global::Brightness;

struct UILanguageInfo {
    UILanguage value;
    const char* name;
    const char* title;
    const char* locale;
};
const std::array<UILanguageInfo, 8>& uiLanguages();
QString uiLanguageTitle(UILanguage language);
QLocale uiLanguageLocale(UILanguage language);

QString rcloneLogLevelName(RcloneLogLevel level);
QString rcloneLogLevelTitle(RcloneLogLevel level);
QString themeModeName(ThemeMode mode);

// The value whose name equals `name` ignoring case; nothing for an absent name or no match.
template <typename E, size_t N>
std::optional<E> enumByName(const std::array<std::pair<E, const char*>, N>& values, const std::optional<QString>& name)
{
    if (!name)
        return std::nullopt;
    const QString wanted = name->toLower();
    for (const auto& [value, valueName] : values) {
        if (QString::fromLatin1(valueName).toLower() == wanted)
            return value;
    }
    return std::nullopt;
}
const std::array<std::pair<RcloneLogLevel, const char*>, 4>& rcloneLogLevelNames();
const std::array<std::pair<ThemeMode, const char*>, 3>& themeModeNames();

namespace SettingsKeys {
inline constexpr auto checkForUpdatesAutomatically = "qelto.checkForUpdatesAutomatically";
inline constexpr auto startRcloneAutomatically = "qelto.startRcloneAutomatically";
inline constexpr auto localRclonePort = "qelto.localRclonePort";
inline constexpr auto uiLanguage = "qelto.uiLanguage";
inline constexpr auto explorerViewLayout = "qelto.explorerViewLayout";
inline constexpr auto rcloneLocation = "qelto.rcloneLocation";
inline constexpr auto rcloneConfigLocation = "qelto.rcloneConfigLocation";
inline constexpr auto defaultDownloadFolder = "qelto.defaultDownloadFolder";
inline constexpr auto defaultUploadFolder = "qelto.defaultUploadFolder";
inline constexpr auto brightness = "qelto.brightness";
inline constexpr auto confirmDragAndDrop = "qelto.confirmDragAndDrop";
inline constexpr auto themeColor = "qelto.themeColor";
inline constexpr auto themeMode = "qelto.themeMode";
inline constexpr auto showDownloadJobs = "qelto.showDownloadJobs";
inline constexpr auto showUploadJobs = "qelto.showUploadJobs";
inline constexpr auto showSyncJobs = "qelto.showSyncJobs";
inline constexpr auto showJobStateLog = "qelto.showJobStateLog";
inline constexpr auto rcloneGlobalFlags = "qelto.rcloneGlobalFlags";
inline constexpr auto rcloneLogFolder = "qelto.rcloneLogFolder";
inline constexpr auto rcloneLogFileName = "qelto.rcloneLogFileName";
inline constexpr auto rcloneLogLevel = "qelto.rcloneLogLevel";
inline constexpr auto rcloneLogEnabled = "qelto.rcloneLogEnabled";
inline constexpr auto killRcloneWithApp = "qelto.killRcloneWithApp";
inline constexpr auto rcloneRcUser = "qelto.rcloneRcUser";
inline constexpr auto rcloneRcPassword = "qelto.rcloneRcPassword"; // read once from older versions, then removed
inline constexpr auto rcloneRcPasswordProtected = "qelto.rcloneRcPasswordProtected";
} // namespace SettingsKeys

inline constexpr auto kDefaultGlobalFlags = "--s3-directory-markers";
inline constexpr auto kDefaultLogFileName = "rclone.log";
inline constexpr Argb kDefaultThemeColor = 0xFF2196F3;
inline constexpr int kDefaultLocalRclonePort = 5572;

struct SettingsState {
    bool checkForUpdatesAutomatically = true;
    bool startRcloneAutomatically = false;
    int localRclonePort = kDefaultLocalRclonePort;
    UILanguage uiLanguage = UILanguage::english;
    QLocale locale = QLocale(QLocale::English, QLocale::UnitedStates);
    ExplorerViewLayout explorerViewLayout = ExplorerViewLayout::horizontal;
    QString localRcloneLocation;
    QString localRcloneConfigLocation;
    QString defaultDownloadFolder;
    QString defaultUploadFolder;
    Brightness brightness = Brightness::light;
    bool confirmDragAndDrop = true;
    Argb themeColor = kDefaultThemeColor;
    ThemeMode themeMode = ThemeMode::system;
    bool showDownloadJobs = true;
    bool showUploadJobs = true;
    bool showSyncJobs = true;
    bool showJobStateLog = true;
    QString rcloneGlobalFlags = QString::fromLatin1(kDefaultGlobalFlags);
    QString rcloneLogFolder;
    QString rcloneLogFileName = QString::fromLatin1(kDefaultLogFileName);
    RcloneLogLevel rcloneLogLevel = RcloneLogLevel::notice;
    bool rcloneLogEnabled = false;
    bool killRcloneWithApp = true;

    // The defaults, with the log folder computed now.
    static SettingsState defaults();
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
    SettingsStore& _store;
};
