#pragma once

#include <QSettings>
#include <QString>
#include <QStringList>
#include <QTemporaryFile>
#include <QVariant>

#include <functional>
#include <memory>
#include <optional>

// What was wrong with a settings file that could not be read in full.
struct SettingsDamage {
    QString filePath;
    // The file's bytes as they were when it was opened, kept beside it before anything was written to
    // it; empty when no copy could be made, and then nothing is written to the file in this process.
    QString copyPath;
    int linesLeftOut = 0;       // lines that are not settings (a quote left open, bytes that are no text)
    QStringList unreadableKeys; // values that are there but not of the kind asked for
};

// The per-user key/value store. Values come back as text in a new process, so every getter converts
// explicitly and answers nothing for an absent or unreadable value.
//
// A file that does not read as settings in full is never written back as the settings reader took it
// (a quote left open swallows the lines after it, and the next write would store them as one value):
// a copy of its bytes is kept beside it, the file is rewritten with only its readable lines, and the
// damage handler hears what happened. A list stored in a form that cannot be read counts as damage too.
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

    // Called once, with the first damage found (at once when set after it, as the damage of the file is
    // found when it is opened).
    void setDamageHandler(std::function<void(const SettingsDamage&)> handler);
    const std::optional<SettingsDamage>& damage() const { return _damage; }
    // For a caller that finds a stored value it cannot read, and will store its own in its place: the
    // file is copied first (unless it was already) and the user hears of it.
    void noteUnreadable(const QString& key) const;

    static QString defaultFilePath();

private:
    bool write(const QString& key, const QVariant& value);
    void open(const QString& filePath);
    // Keeps the file's bytes beside it once; answers the copy's path, empty when it cannot be made.
    QString keepCopy(const QByteArray& bytes) const;
    void noteDamage(SettingsDamage damage) const;

    QString _filePath;
    std::unique_ptr<QSettings> _settings;
    // A damaged file that could not be copied stays as it is: the settings then live in this file.
    std::unique_ptr<QTemporaryFile> _detached;
    std::function<void(const QString&)> _onWriteFailed;
    QVariantMap _unsaved; // values set in this process that the file does not hold yet
    bool _writeFailed = false;
    // Found while reading, which is const for the callers.
    mutable std::optional<SettingsDamage> _damage;
    mutable std::function<void(const SettingsDamage&)> _onDamage;
};
