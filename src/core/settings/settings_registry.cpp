#include "core/settings/settings_registry.h"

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

std::optional<UILanguage> SettingCodec<UILanguage>::read(const SettingsStore& s, const QString& key)
{
    const auto index = s.getInt(key);
    if (!index || *index < 0 || *index >= static_cast<int>(uiLanguages().size()))
        return std::nullopt;
    return static_cast<UILanguage>(*index);
}

bool SettingCodec<UILanguage>::write(SettingsStore& s, const QString& key, UILanguage v)
{
    return s.setInt(key, static_cast<int>(v));
}

std::optional<ExplorerViewLayout> SettingCodec<ExplorerViewLayout>::read(const SettingsStore& s, const QString& key)
{
    const auto index = s.getInt(key);
    if (!index || (*index != 0 && *index != 1))
        return std::nullopt;
    return static_cast<ExplorerViewLayout>(*index);
}

bool SettingCodec<ExplorerViewLayout>::write(SettingsStore& s, const QString& key, ExplorerViewLayout v)
{
    return s.setInt(key, static_cast<int>(v));
}

std::optional<ThemeMode> SettingCodec<ThemeMode>::read(const SettingsStore& s, const QString& key)
{
    return enumByName(themeModeNames(), s.getString(key));
}

bool SettingCodec<ThemeMode>::write(SettingsStore& s, const QString& key, ThemeMode v)
{
    return s.setString(key, themeModeName(v));
}

std::optional<RcloneLogLevel> SettingCodec<RcloneLogLevel>::read(const SettingsStore& s, const QString& key)
{
    return enumByName(rcloneLogLevelNames(), s.getString(key));
}

bool SettingCodec<RcloneLogLevel>::write(SettingsStore& s, const QString& key, RcloneLogLevel v)
{
    return s.setString(key, rcloneLogLevelTitle(v));
}

std::optional<Brightness> SettingCodec<Brightness>::read(const SettingsStore& s, const QString& key)
{
    const auto dark = s.getBool(key);
    if (!dark)
        return std::nullopt;
    return *dark ? Brightness::dark : Brightness::light;
}

bool SettingCodec<Brightness>::write(SettingsStore& s, const QString& key, Brightness v)
{
    return s.setBool(key, v == Brightness::dark);
}

std::optional<Argb> SettingCodec<Argb>::read(const SettingsStore& s, const QString& key)
{
    const auto argb = s.getInt64(key);
    if (!argb || *argb < INT32_MIN || *argb > UINT32_MAX)
        return std::nullopt;
    return static_cast<Argb>(*argb);
}

bool SettingCodec<Argb>::write(SettingsStore& s, const QString& key, Argb v)
{
    return s.setInt64(key, static_cast<qint64>(v));
}
