#pragma once

#include "core/settings/settings_store.h"

#include <QString>
#include <QStringList>

#include <optional>

// How a value of one type is kept in the settings store. The plain types are here; a type of the
// program's own (an enumeration, a colour) has its codec beside its settings
// (core/settings/settings_registry.h), so that the form it is stored in is decided once.
template <typename T> struct SettingCodec;

template <> struct SettingCodec<bool> {
    static std::optional<bool> read(const SettingsStore& s, const QString& key) { return s.getBool(key); }
    static bool write(SettingsStore& s, const QString& key, bool v) { return s.setBool(key, v); }
};
template <> struct SettingCodec<int> {
    static std::optional<int> read(const SettingsStore& s, const QString& key) { return s.getInt(key); }
    static bool write(SettingsStore& s, const QString& key, int v) { return s.setInt(key, v); }
};
template <> struct SettingCodec<double> {
    static std::optional<double> read(const SettingsStore& s, const QString& key) { return s.getDouble(key); }
    static bool write(SettingsStore& s, const QString& key, double v) { return s.setDouble(key, v); }
};
template <> struct SettingCodec<QString> {
    static std::optional<QString> read(const SettingsStore& s, const QString& key) { return s.getString(key); }
    static bool write(SettingsStore& s, const QString& key, const QString& v) { return s.setString(key, v); }
};
template <> struct SettingCodec<QStringList> {
    static std::optional<QStringList> read(const SettingsStore& s, const QString& key) { return s.getStringList(key); }
    static bool write(SettingsStore& s, const QString& key, const QStringList& v) { return s.setStringList(key, v); }
};

// A default the registry can hold as a constant: the value itself where it is a literal type, a text
// as UTF-8 (or, where it depends on the machine, the function that finds it), a list always empty.
template <typename T> struct SettingDefault {
    constexpr SettingDefault(T v) : value(v) {}
    T get() const { return value; }
    T value;
};
template <> struct SettingDefault<QString> {
    constexpr SettingDefault(const char* utf8) : text(utf8) {}
    constexpr SettingDefault(QString (*found)()) : found(found) {}
    QString get() const { return found ? found() : QString::fromUtf8(text); }
    const char* text = "";
    QString (*found)() = nullptr;
};
template <> struct SettingDefault<QStringList> {
    constexpr SettingDefault() = default;
    QStringList get() const { return {}; }
};

// One key of the settings store with the type of its value and the value it has when the store holds
// none, or none that reads as that type (an edited file).
template <typename T> class Setting {
public:
    constexpr Setting(const char* key, SettingDefault<T> byDefault) : _key(key), _default(byDefault) {}

    QString key() const
    {
        const QString key = QString::fromLatin1(_key);
        return _suffix ? key + QString::number(*_suffix) : key;
    }
    T defaultValue() const { return _default.get(); }

    // What the store holds; nothing when it holds nothing readable as T.
    std::optional<T> stored(const SettingsStore& store) const { return SettingCodec<T>::read(store, key()); }
    T read(const SettingsStore& store) const
    {
        std::optional<T> v = stored(store);
        return v ? std::move(*v) : defaultValue();
    }
    // Whether the value reached the file (SettingsStore's setters).
    bool write(SettingsStore& store, const T& v) const { return SettingCodec<T>::write(store, key(), v); }
    bool isStored(const SettingsStore& store) const { return store.contains(key()); }
    void remove(SettingsStore& store) const { store.remove(key()); }

private:
    template <typename> friend class SettingFamily;
    constexpr Setting(const char* prefix, SettingDefault<T> byDefault, int suffix)
        : _key(prefix), _default(byDefault), _suffix(suffix)
    {
    }

    const char* _key;
    SettingDefault<T> _default;
    std::optional<int> _suffix;
};

// Keys made of a prefix and a number (a pane's index): one setting per number, all of one type and
// one default.
template <typename T> class SettingFamily {
public:
    constexpr SettingFamily(const char* prefix, SettingDefault<T> byDefault) : _prefix(prefix), _default(byDefault) {}
    constexpr Setting<T> of(int suffix) const { return Setting<T>(_prefix, _default, suffix); }

private:
    const char* _prefix;
    SettingDefault<T> _default;
};
