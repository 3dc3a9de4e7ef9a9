#pragma once

#include "core/base/argb.h"
#include "core/base/global.h"
#include "core/paths/rclone_path.h"
#include "core/settings/setting.h"

#include <QLocale>

#include <array>
#include <optional>
#include <utility>

enum class UILanguage { english, korean, french, german, chineseSimplified, chineseTraditional, japanese, spanish };
enum class RcloneLogLevel { debug, info, notice, error };
enum class ExplorerViewLayout { horizontal, vertical };
enum class ThemeMode { system, light, dark };
using Brightness = Global::Brightness;

// The stored forms of the program's own types. Each reads a value it does not know (an edited file)
// as nothing, so that the setting's default holds.
template <> struct SettingCodec<UILanguage> { // its index
    static std::optional<UILanguage> read(const SettingsStore& s, const QString& key);
    static bool write(SettingsStore& s, const QString& key, UILanguage v);
};
template <> struct SettingCodec<ExplorerViewLayout> { // its index
    static std::optional<ExplorerViewLayout> read(const SettingsStore& s, const QString& key);
    static bool write(SettingsStore& s, const QString& key, ExplorerViewLayout v);
};
template <> struct SettingCodec<ThemeMode> { // its name, read in any letter case
    static std::optional<ThemeMode> read(const SettingsStore& s, const QString& key);
    static bool write(SettingsStore& s, const QString& key, ThemeMode v);
};
template <> struct SettingCodec<RcloneLogLevel> { // its name in capitals, read in any letter case
    static std::optional<RcloneLogLevel> read(const SettingsStore& s, const QString& key);
    static bool write(SettingsStore& s, const QString& key, RcloneLogLevel v);
};
template <> struct SettingCodec<Brightness> { // whether it is dark
    static std::optional<Brightness> read(const SettingsStore& s, const QString& key);
    static bool write(SettingsStore& s, const QString& key, Brightness v);
};
template <> struct SettingCodec<Argb> { // a number; earlier versions stored it as a signed 32-bit one
    static std::optional<Argb> read(const SettingsStore& s, const QString& key);
    static bool write(SettingsStore& s, const QString& key, Argb v);
};

// Every key the program keeps in its settings store, with its type and its default. The stored names
// are what earlier versions wrote and stay as they are, whatever their style; a new setting is added
// here and read and written only through its entry.
namespace AppSettings {

// The settings page (SettingsState, written through SettingsController).
inline constexpr Setting<bool> checkForUpdatesAutomatically{"qelto.checkForUpdatesAutomatically", true};
inline constexpr Setting<bool> startRcloneAutomatically{"qelto.startRcloneAutomatically", false};
inline constexpr Setting<int> localRclonePort{"qelto.localRclonePort", 5572};
inline constexpr Setting<UILanguage> uiLanguage{"qelto.uiLanguage", UILanguage::english};
inline constexpr Setting<ExplorerViewLayout> explorerViewLayout{"qelto.explorerViewLayout",
                                                                ExplorerViewLayout::horizontal};
inline constexpr Setting<QString> rcloneLocation{"qelto.rcloneLocation", ""};
inline constexpr Setting<QString> rcloneConfigLocation{"qelto.rcloneConfigLocation", ""};
inline constexpr Setting<QString> defaultDownloadFolder{"qelto.defaultDownloadFolder", ""};
inline constexpr Setting<QString> defaultUploadFolder{"qelto.defaultUploadFolder", ""};
inline constexpr Setting<Brightness> brightness{"qelto.brightness", Brightness::light};
inline constexpr Setting<bool> confirmDragAndDrop{"qelto.confirmDragAndDrop", true};
inline constexpr Setting<Argb> themeColor{"qelto.themeColor", 0xFF2196F3};
inline constexpr Setting<ThemeMode> themeMode{"qelto.themeMode", ThemeMode::system};
inline constexpr Setting<bool> showDownloadJobs{"qelto.showDownloadJobs", true};
inline constexpr Setting<bool> showUploadJobs{"qelto.showUploadJobs", true};
inline constexpr Setting<bool> showSyncJobs{"qelto.showSyncJobs", true};
inline constexpr Setting<bool> showJobStateLog{"qelto.showJobStateLog", true};
// Separated by semicolons.
inline constexpr Setting<QString> rcloneGlobalFlags{"qelto.rcloneGlobalFlags", "--s3-directory-markers"};
inline constexpr Setting<QString> rcloneLogFolder{"qelto.rcloneLogFolder", &getDefaultLogFolderPath};
inline constexpr Setting<QString> rcloneLogFileName{"qelto.rcloneLogFileName", "rclone.log"};
inline constexpr Setting<RcloneLogLevel> rcloneLogLevel{"qelto.rcloneLogLevel", RcloneLogLevel::notice};
inline constexpr Setting<bool> rcloneLogEnabled{"qelto.rcloneLogEnabled", false};
inline constexpr Setting<bool> killRcloneWithApp{"qelto.killRcloneWithApp", true};

// The embedded rclone (EmbeddedRcloneManager).
inline constexpr Setting<QString> rcloneRcUser{"qelto.rcloneRcUser", "quorp"};
// Earlier versions kept the rc password in clear here: read once, then removed.
inline constexpr Setting<QString> rcloneRcPassword{"qelto.rcloneRcPassword", ""};
// The rc password sealed (DataProtection), in base64.
inline constexpr Setting<QString> rcloneRcPasswordProtected{"qelto.rcloneRcPasswordProtected", ""};
// The executableIdentity of the rclone that refused --s3-directory-markers.
inline constexpr Setting<QString> rcloneWithoutDirectoryMarkers{"qelto.rcloneWithoutDirectoryMarkers", ""};

// The connections (ConnectionController), each as the JSON text of a ConnectionInfo.
inline constexpr Setting<QStringList> connections{"connections", {}};
inline constexpr Setting<QString> internalConnection{"internalConnection", ""};
inline constexpr Setting<QString> selectedConnection{"selectedConnection", ""};

// Set by hand only (none by default): the update feed's address, where the start-up report goes
// ("/telemetry" is appended; empty sends nothing) and the constant that signs it (empty means ours).
inline constexpr Setting<QString> updateFeedUrl{"updateFeedUrl", ""};
inline constexpr Setting<QString> telemetryEndpoint{"telemetryEndpoint", ""};
inline constexpr Setting<QString> telemetrySigningConstant{"telemetrySigningConstant",
                                                           "5f0c2a9e7b3d4186a1e6c8b2d9f04a73"};
// The pages that offer each platform's mount driver; set by hand they may point elsewhere (a mirror,
// an internal software portal), but only to a web page.
inline constexpr Setting<QString> mountDriverPageWindows{"qelto.mountDriverPageWindows", "https://winfsp.dev/rel/"};
inline constexpr Setting<QString> mountDriverPageMacOS{"qelto.mountDriverPageMacOS", "https://www.fuse-t.org/"};
inline constexpr Setting<QString> mountDriverPageLinux{"qelto.mountDriverPageLinux",
                                                       "https://github.com/libfuse/libfuse"};

// The main window. Its size is used only when both are stored; the default is the size it opens at.
inline constexpr Setting<double> windowWidth{"window_width", 1280.0};
inline constexpr Setting<double> windowHeight{"window_height", 800.0};
inline constexpr Setting<int> viewCount{"viewCount", 2}; // explorer panes, 1 to 3
inline constexpr Setting<bool> menuVisible{"isMenuVisible", true};
// Whether the person was told once that the program goes on in the tray when its window closes.
inline constexpr Setting<bool> trayAlreadyWarned{"tray_already_warned", false};
// When the feed was last checked by itself: the local date and time, ISO 8601 with milliseconds.
inline constexpr Setting<QString> lastUpdateCheck{"lastUpdateCheck", ""};

// Per explorer pane, by its index: the remote tabs ("name/type/provider") and the list's column
// widths chosen by dragging (0 for a column left to the layout).
inline constexpr SettingFamily<QStringList> paneTabs{"tabs_", {}};
inline constexpr SettingFamily<QStringList> listColumnWidths{"listColumnWidths_", {}};

} // namespace AppSettings

// The stored and shown forms of the settings page's enumerations.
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
