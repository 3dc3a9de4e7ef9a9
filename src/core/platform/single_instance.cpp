#include "core/platform/single_instance.h"

#include <QDir>
#include <QStandardPaths>

SingleInstance::SingleInstance(QString lockPath) : _path(std::move(lockPath)) {}

QString SingleInstance::defaultLockPath()
{
    QString dir = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (dir.isEmpty())
        dir = QDir::tempPath();
    return dir + QStringLiteral("/vantyx-main.lock");
}

bool SingleInstance::tryAcquire()
{
    if (_lock && _lock->isLocked())
        return true;
    _lock = std::make_unique<QLockFile>(_path);
    _lock->setStaleLockTime(0);
    return _lock->tryLock(0);
}

bool SingleInstance::isHeld() const
{
    return _lock && _lock->isLocked();
}
