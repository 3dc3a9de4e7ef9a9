#pragma once

#include <QLockFile>
#include <QString>

#include <memory>

// Records the running main window in a lock file of the per-user runtime folder. Further windows never
// take it; a stale lock of a crashed process is taken over.
class SingleInstance {
public:
    explicit SingleInstance(QString lockPath = defaultLockPath());
    // True when this process is now the running main window.
    bool tryAcquire();
    bool isHeld() const;
    static QString defaultLockPath();

private:
    QString _path;
    std::unique_ptr<QLockFile> _lock;
};
