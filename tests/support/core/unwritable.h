#pragma once

#include <QCryptographicHash>
#include <QFile>
#include <QString>

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <unistd.h>

namespace vantyx::test {

// Makes a file or folder that nothing of this process can write to, root included, and puts it back
// when it goes. Permissions do not stop root, the immutable flag does; another user gets read-only
// permissions instead. done() is false where neither works (a file system without the flag).
class Unwritable {
public:
    explicit Unwritable(QString path) : _path(std::move(path))
    {
        if (::geteuid() == 0) {
            _immutable = setImmutable(true);
        } else {
            _permissions = QFile::permissions(_path);
            _chmodded = QFile::setPermissions(
                _path, _permissions & ~(QFile::WriteOwner | QFile::WriteUser | QFile::WriteGroup | QFile::WriteOther));
        }
    }
    ~Unwritable() { undo(); }
    Unwritable(const Unwritable&) = delete;
    Unwritable& operator=(const Unwritable&) = delete;

    bool done() const { return _immutable || _chmodded; }

    void undo()
    {
        if (_immutable)
            _immutable = !setImmutable(false);
        if (_chmodded)
            _chmodded = !QFile::setPermissions(_path, _permissions);
    }

private:
    bool setImmutable(bool on) const
    {
        const int fd = ::open(QFile::encodeName(_path).constData(), O_RDONLY | O_NONBLOCK);
        if (fd < 0)
            return false;
        int flags = 0;
        bool ok = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
        if (ok) {
            flags = on ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
            ok = ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
        }
        ::close(fd);
        return ok;
    }

    QString _path;
    bool _immutable = false;
    bool _chmodded = false;
    QFile::Permissions _permissions;
};

// The SHA-256 of a file's bytes, hex; empty for a file that cannot be read.
inline QByteArray sha256Of(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256).toHex();
}

} // namespace vantyx::test
