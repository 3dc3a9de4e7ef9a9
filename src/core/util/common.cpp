#include "util/common.h"

#include "model/file_item.h"

#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QUrl>

#include <cstdlib>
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

void exitApp(int code)
{
    auto& dir = tempDirHolder();
    if (dir)
        dir->remove();
    std::exit(code);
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

void openInFileManager(const QString& remote, const QString& path)
{
    QDesktopServices::openUrl(QUrl::fromLocalFile(fileManagerTarget(remote, path)));
}

void openInFileManager(const FileItem& item)
{
    openInFileManager(item.remote().value_or(QString()), item.path());
}
