#include "core/link/comm_instance_file.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>
#include <QStandardPaths>

#ifdef Q_OS_UNIX
#include <unistd.h>
#endif

namespace {
constexpr auto kOwnerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
constexpr qint64 kMaxSize = 4096;

bool ownedByThisUser(const QFileInfo& info)
{
#ifdef Q_OS_UNIX
    return info.ownerId() == ::getuid();
#else
    return true;
#endif
}
} // namespace

QString CommInstanceFile::defaultPath()
{
    QString dir = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (dir.isEmpty())
        dir = QDir::tempPath();
    return dir + QStringLiteral("/vantyx-main.link");
}

CommInstanceFile::CommInstanceFile(QString path) : _path(std::move(path)) {}

bool CommInstanceFile::write(const Entry& entry) const
{
    QDir().mkpath(QFileInfo(_path).absolutePath());
    QSaveFile file(_path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    // Owner-only before the key goes in, so it is never readable by others, not even for a moment.
    file.setPermissions(kOwnerOnly);
    const QJsonObject object{{QStringLiteral("port"), entry.port}, {QStringLiteral("key"), entry.key}};
    file.write(QJsonDocument(object).toJson(QJsonDocument::Compact));
    return file.commit() && QFile::setPermissions(_path, kOwnerOnly);
}

std::optional<CommInstanceFile::Entry> CommInstanceFile::read() const
{
    const QFileInfo info(_path);
    if (!info.isFile() || info.size() > kMaxSize)
        return std::nullopt;
    // A file that others could have written or read is not trusted: its key would not be secret.
    if (!ownedByThisUser(info) || (info.permissions() & (QFileDevice::ReadGroup | QFileDevice::WriteGroup |
                                                         QFileDevice::ReadOther | QFileDevice::WriteOther)))
        return std::nullopt;
    QFile file(_path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QJsonObject object = QJsonDocument::fromJson(file.readAll()).object();
    Entry entry;
    entry.port = object.value(QStringLiteral("port")).toInt(0);
    entry.key = object.value(QStringLiteral("key")).toString();
    if (entry.port <= 0 || entry.port > 65535 || entry.key.isEmpty())
        return std::nullopt;
    return entry;
}

void CommInstanceFile::remove() const
{
    QFile::remove(_path);
}
