#include "util/common.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QThread>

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
    if (QCoreApplication* app = QCoreApplication::instance(); app && app->thread() == QThread::currentThread()) {
        QCoreApplication::exit(code);
        return;
    }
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
