#pragma once

#include <QSettings>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <memory>
#include <optional>

// The per-user key/value store. Values come back as text in a new process, so every getter converts
// explicitly and answers nothing for an absent or unreadable value.
class SettingsStore {
public:
    // The per-user store of the program (owner-only file and folder).
    static SettingsStore& instance();
    // A store over one file, for tests and tools.
    explicit SettingsStore(const QString& filePath);

    QString filePath() const;

    bool contains(const QString& key) const;
    void remove(const QString& key);

    std::optional<bool> getBool(const QString& key) const;
    std::optional<int> getInt(const QString& key) const;
    std::optional<qint64> getInt64(const QString& key) const;
    std::optional<double> getDouble(const QString& key) const;
    std::optional<QString> getString(const QString& key) const;
    std::optional<QStringList> getStringList(const QString& key) const;

    void setBool(const QString& key, bool value);
    void setInt(const QString& key, int value);
    void setInt64(const QString& key, qint64 value);
    void setDouble(const QString& key, double value);
    void setString(const QString& key, const QString& value);
    void setStringList(const QString& key, const QStringList& value);

    void sync();

    static QString defaultFilePath();

private:
    void write(const QString& key, const QVariant& value);
    std::unique_ptr<QSettings> _settings;
};
