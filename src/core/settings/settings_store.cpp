#include "core/settings/settings_store.h"

#include "core/log/program_log.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSaveFile>
#include <QStandardPaths>
#include <QStringDecoder>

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

bool isText(QByteArrayView line)
{
    for (const char c : line) {
        const auto b = static_cast<unsigned char>(c);
        if ((b < 0x20 && b != '\t') || b == 0x7f)
            return false;
    }
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString decoded = utf8.decode(line);
    Q_UNUSED(decoded);
    return !utf8.hasError();
}

// A line as the settings writer makes it: "key=value" with every quote closed and no backslash left
// at its end (either makes the reader run on into the next lines).
bool isSettingLine(QByteArrayView line)
{
    const qsizetype equals = line.indexOf('=');
    if (equals <= 0 || line.first(equals).trimmed().isEmpty())
        return false;
    bool quoted = false;
    for (qsizetype i = 0; i < line.size(); ++i) {
        if (line[i] == '\\') {
            if (++i == line.size())
                return false;
        } else if (line[i] == '"') {
            quoted = !quoted;
        }
    }
    return !quoted;
}

struct Salvage {
    QByteArray text; // the readable lines, in their order
    int linesLeftOut = 0;
};

// The lines of an INI file that read as what they seem. The keys under a section header that cannot
// be read are left out with it: kept, they would land in the section before.
Salvage salvage(const QByteArray& bytes)
{
    Salvage out;
    bool sectionReadable = true;
    const QList<QByteArray> lines = bytes.split('\n');
    for (qsizetype n = 0; n < lines.size(); ++n) {
        QByteArrayView line(lines[n]);
        if (n == lines.size() - 1 && line.isEmpty())
            break; // after the last line break
        if (line.endsWith('\r'))
            line.chop(1);
        if (n == 0 && line.startsWith("\xEF\xBB\xBF"))
            line = line.sliced(3);
        const QByteArrayView trimmed = line.trimmed();
        bool readable = isText(line);
        if (readable && trimmed.startsWith('[')) {
            sectionReadable = trimmed.endsWith(']') && trimmed.size() > 2;
            readable = sectionReadable;
        } else if (readable && !trimmed.isEmpty() && !trimmed.startsWith(';') && !trimmed.startsWith('#')) {
            readable = sectionReadable && isSettingLine(line);
        }
        if (!readable) {
            ++out.linesLeftOut;
            continue;
        }
        out.text.append(lines[n]);
        out.text.append('\n');
    }
    return out;
}

QByteArray readBytes(const QString& path, bool* ok)
{
    QFile f(path);
    *ok = f.open(QIODevice::ReadOnly);
    return *ok ? f.readAll() : QByteArray();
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

SettingsStore::SettingsStore(const QString& filePath) : _filePath(filePath)
{
    restrictToOwner(filePath);
    open(filePath);
}

void SettingsStore::open(const QString& filePath)
{
    bool readable = false;
    const QByteArray bytes = readBytes(filePath, &readable);
    const Salvage readableLines = readable ? salvage(bytes) : Salvage{};
    if (readableLines.linesLeftOut == 0) {
        _settings = std::make_unique<QSettings>(filePath, QSettings::IniFormat);
        if (_settings->status() != QSettings::FormatError)
            return;
        // The reader found something the line check did not: the file is kept, and the reader's own
        // account of it goes on.
        noteDamage({filePath, keepCopy(bytes), 0, {}});
        return;
    }
    SettingsDamage damage{filePath, keepCopy(bytes), readableLines.linesLeftOut, {}};
    appLogError(
        QStringLiteral("%1 lines of %2 are not settings and are left out").arg(damage.linesLeftOut).arg(filePath));
    if (!damage.copyPath.isEmpty()) {
        QSaveFile rewritten(filePath);
        if (rewritten.open(QIODevice::WriteOnly) && rewritten.write(readableLines.text) == readableLines.text.size() &&
            rewritten.commit()) {
            keepToOwner(filePath);
            _settings = std::make_unique<QSettings>(filePath, QSettings::IniFormat);
            noteDamage(std::move(damage));
            return;
        }
        // Then the file itself stays as it is, and a copy of it is of no use.
        appLogError(QStringLiteral("%1 cannot be rewritten with its readable lines").arg(filePath));
        QFile::remove(damage.copyPath);
        damage.copyPath.clear();
    }
    // Neither copied nor rewritten: the file is left as it is, and this process runs on its readable
    // lines alone.
    _detached = std::make_unique<QTemporaryFile>();
    if (_detached->open()) {
        _detached->write(readableLines.text);
        _detached->close();
    }
    _settings = std::make_unique<QSettings>(_detached->fileName(), QSettings::IniFormat);
    noteDamage(std::move(damage));
}

QString SettingsStore::keepCopy(const QByteArray& bytes) const
{
    const QFileInfo file(_filePath);
    const QString stamp = QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    for (int n = 1; n < 100; ++n) {
        const QString name =
            QStringLiteral("%1.damaged-%2%3.%4")
                .arg(file.completeBaseName(), stamp, n == 1 ? QString() : QStringLiteral("-%1").arg(n), file.suffix());
        const QString path = file.absoluteDir().filePath(name);
        QFile copy(path);
        // It holds what the settings held (the sealed passwords): the owner's alone, and never another
        // copy's place.
        if (!copy.open(QIODevice::WriteOnly | QIODevice::NewOnly, QFile::ReadOwner | QFile::WriteOwner)) {
            if (copy.exists())
                continue;
            break;
        }
        if (copy.write(bytes) == bytes.size() && copy.flush()) {
            copy.close();
            bool readBack = false;
            if (readBytes(path, &readBack) == bytes && readBack)
                return path;
        }
        copy.remove();
        break;
    }
    appLogError(QStringLiteral("No copy of %1 could be kept beside it").arg(_filePath));
    return {};
}

void SettingsStore::noteDamage(SettingsDamage damage) const
{
    if (_damage) {
        for (const QString& key : std::as_const(damage.unreadableKeys)) {
            if (!_damage->unreadableKeys.contains(key))
                _damage->unreadableKeys.append(key);
        }
        return;
    }
    _damage = std::move(damage);
    if (_onDamage)
        _onDamage(*_damage);
}

void SettingsStore::setDamageHandler(std::function<void(const SettingsDamage&)> handler)
{
    _onDamage = std::move(handler);
    if (_damage && _onDamage)
        _onDamage(*_damage);
}

QString SettingsStore::filePath() const
{
    return _filePath;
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
    QStringList out;
    bool readable = doc.isArray();
    for (const QJsonValue& item : doc.array()) {
        readable = readable && item.isString();
        out.append(item.toString());
    }
    if (readable)
        return out;
    // The list is answered as absent, and its caller may well store a new one in its place: what it
    // held is kept in the copy, and the user hears of it.
    appLogError(QStringLiteral("The value of %1 in %2 is not a list of texts").arg(key, _filePath));
    noteUnreadable(key);
    return std::nullopt;
}

void SettingsStore::noteUnreadable(const QString& key) const
{
    if (_damage) {
        noteDamage({_filePath, {}, 0, {key}});
        return;
    }
    bool ok = false;
    const QByteArray bytes = readBytes(_filePath, &ok);
    noteDamage({_filePath, _detached ? QString() : keepCopy(bytes), 0, {key}});
}

bool SettingsStore::write(const QString& key, const QVariant& value)
{
    if (_detached) {
        // The damage notice said so already: nothing reaches the file in this process.
        _settings->setValue(key, value);
        return false;
    }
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
    // A file it could not parse also says FormatError, and stays so; only a failed write is one.
    if (_settings->status() != QSettings::AccessError) {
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
