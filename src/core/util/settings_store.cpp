#include "util/settings_store.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QStandardPaths>

namespace {
void keepToOwner(const QString& filePath)
{
    // Only the stored bits: Qt's "user" bits are what this process may do (everything, for root), and
    // setting them would set the owner's.
    const QFile::Permissions others =
        QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup | QFile::ReadOther | QFile::WriteOther | QFile::ExeOther;
    const QFile::Permissions now =
        QFile::permissions(filePath) & ~(QFile::ReadUser | QFile::WriteUser | QFile::ExeUser);
    if (now & others)
        QFile::setPermissions(filePath, now & ~others);
}

// The store keeps the sealed rc password: a folder or file the program makes is the owner's alone.
// Folders and files that exist already keep the permissions the user gave them, except that a file is
// never left open to others; in particular nothing read-only is made writable.
void restrictToOwner(const QString& filePath)
{
    const QString dir = QFileInfo(filePath).absolutePath();
    if (!QFileInfo::exists(dir) && QDir().mkpath(dir))
        QFile::setPermissions(dir, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    if (!QFile::exists(filePath)) {
        QFile f(filePath);
        if (f.open(QIODevice::WriteOnly))
            QFile::setPermissions(filePath, QFile::ReadOwner | QFile::WriteOwner);
        return;
    }
    keepToOwner(filePath);
}
} // namespace

SettingsStore& SettingsStore::instance()
{
    static SettingsStore store(defaultFilePath());
    return store;
}

QString SettingsStore::defaultFilePath()
{
    return QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation) + QStringLiteral("/settings.ini");
}

SettingsStore::SettingsStore(const QString& filePath)
{
    restrictToOwner(filePath);
    _settings = std::make_unique<QSettings>(filePath, QSettings::IniFormat);
}

QString SettingsStore::filePath() const
{
    return _settings->fileName();
}

bool SettingsStore::contains(const QString& key) const
{
    return _settings->contains(key);
}

void SettingsStore::remove(const QString& key)
{
    _unsaved.remove(key);
    _settings->remove(key);
}

std::optional<bool> SettingsStore::getBool(const QString& key) const
{
    const QVariant v = _settings->value(key);
    if (!v.isValid())
        return std::nullopt;
    if (v.typeId() == QMetaType::Bool)
        return v.toBool();
    const QString s = v.toString().trimmed().toLower();
    if (s == u"true" || s == u"1")
        return true;
    if (s == u"false" || s == u"0")
        return false;
    return std::nullopt;
}

std::optional<qint64> SettingsStore::getInt64(const QString& key) const
{
    const QVariant v = _settings->value(key);
    if (!v.isValid())
        return std::nullopt;
    bool ok = false;
    const qint64 n = v.toString().trimmed().toLongLong(&ok);
    if (!ok)
        return std::nullopt;
    return n;
}

std::optional<int> SettingsStore::getInt(const QString& key) const
{
    const auto n = getInt64(key);
    if (!n || *n < std::numeric_limits<int>::min() || *n > std::numeric_limits<int>::max())
        return std::nullopt;
    return static_cast<int>(*n);
}

std::optional<double> SettingsStore::getDouble(const QString& key) const
{
    const QVariant v = _settings->value(key);
    if (!v.isValid())
        return std::nullopt;
    bool ok = false;
    const double d = v.toString().trimmed().toDouble(&ok);
    if (!ok)
        return std::nullopt;
    return d;
}

std::optional<QString> SettingsStore::getString(const QString& key) const
{
    const QVariant v = _settings->value(key);
    if (!v.isValid())
        return std::nullopt;
    return v.toString();
}

std::optional<QStringList> SettingsStore::getStringList(const QString& key) const
{
    const QVariant v = _settings->value(key);
    if (!v.isValid())
        return std::nullopt;
    // Kept as a JSON array: QSettings folds a one-element list into a string and loses an empty one.
    const QJsonDocument doc = QJsonDocument::fromJson(v.toString().toUtf8());
    if (!doc.isArray())
        return std::nullopt;
    QStringList out;
    for (const QJsonValue& item : doc.array()) {
        if (!item.isString())
            return std::nullopt;
        out.append(item.toString());
    }
    return out;
}

bool SettingsStore::write(const QString& key, const QVariant& value)
{
    if (!_unsaved.isEmpty()) {
        // QSettings keeps its first error for good: after a failed write each write goes through a
        // fresh one that holds every value not yet kept, so that it can tell when the file takes them.
        const QString path = _settings->fileName();
        _settings = std::make_unique<QSettings>(path, QSettings::IniFormat);
        for (auto it = _unsaved.cbegin(); it != _unsaved.cend(); ++it)
            _settings->setValue(it.key(), it.value());
    }
    _settings->setValue(key, value);
    _settings->sync();
    keepToOwner(_settings->fileName());
    if (_settings->status() == QSettings::NoError) {
        _unsaved.clear(); // the file holds them now
        return true;
    }
    // The value stays in effect in this process; only keeping it failed.
    _unsaved.insert(key, value);
    if (!_writeFailed) {
        _writeFailed = true;
        if (_onWriteFailed)
            _onWriteFailed(filePath());
    }
    return false;
}

void SettingsStore::setWriteFailureHandler(std::function<void(const QString&)> handler)
{
    _onWriteFailed = std::move(handler);
    if (_writeFailed && _onWriteFailed)
        _onWriteFailed(filePath());
}

bool SettingsStore::setBool(const QString& key, bool value)
{
    return write(key, value);
}
bool SettingsStore::setInt(const QString& key, int value)
{
    return write(key, value);
}
bool SettingsStore::setInt64(const QString& key, qint64 value)
{
    return write(key, QString::number(value));
}
bool SettingsStore::setDouble(const QString& key, double value)
{
    return write(key, QString::number(value, 'g', 17));
}
bool SettingsStore::setString(const QString& key, const QString& value)
{
    return write(key, value);
}
bool SettingsStore::setStringList(const QString& key, const QStringList& value)
{
    return write(key,
                 QString::fromUtf8(QJsonDocument(QJsonArray::fromStringList(value)).toJson(QJsonDocument::Compact)));
}

void SettingsStore::sync()
{
    _settings->sync();
}
