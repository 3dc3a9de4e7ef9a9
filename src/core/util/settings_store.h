#pragma once

#include <QSettings>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>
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

    bool setBool(const QString& key, bool value);
    bool setInt(const QString& key, int value);
    bool setInt64(const QString& key, qint64 value);
    bool setDouble(const QString& key, double value);
    bool setString(const QString& key, const QString& value);
    bool setStringList(const QString& key, const QStringList& value);

    void sync();

    // The setters answer whether the value reached the file. The first write that does not calls the
    // handler once with the file's path (at once when set after it); later failures only answer false.
    void setWriteFailureHandler(std::function<void(const QString&)> handler);
    bool writeFailed() const { return _writeFailed; }

    static QString defaultFilePath();

private:
    bool write(const QString& key, const QVariant& value);
    std::unique_ptr<QSettings> _settings;
    std::function<void(const QString&)> _onWriteFailed;
    QVariantMap _unsaved; // values set in this process that the file does not hold yet
    bool _writeFailed = false;
};
