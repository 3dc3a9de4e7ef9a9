#include "controller/program/settings_registry.h"

#include "controller/program/settings_controller.h"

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
