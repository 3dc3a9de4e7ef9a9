#include "core/base/common.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

#include <memory>

namespace {
std::unique_ptr<QTemporaryDir>& tempDirHolder()
{
    static std::unique_ptr<QTemporaryDir> dir;
    return dir;
}
} // namespace

QString tempFolder()
{
    auto& dir = tempDirHolder();
    if (!dir) {
        dir = std::make_unique<QTemporaryDir>(QDir::tempPath() + QStringLiteral("/vantyxXXXXXX"));
        dir->setAutoRemove(true);
    }
    return dir->path();
}

void removeTempFolder()
{
    // The folder is made to remove itself with its holder.
    tempDirHolder().reset();
}

QString fileManagerTarget(const QString& remote, const QString& path)
{
    const QString location = QDir::cleanPath(remote + path);
    const QFileInfo info(location);
    // Opening a file would run it with whatever program is associated; show its folder instead.
    if (info.exists() && !info.isDir())
        return info.absolutePath();
    return location;
}
