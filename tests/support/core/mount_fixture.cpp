#include "mount_fixture.h"

#include "job_test_util.h"

#include <QDir>
#include <QFile>

namespace vantyx::test {

bool MountFixture::startForMounting()
{
    if (!QFile::exists(QStringLiteral("/dev/fuse"))) {
        qWarning("no FUSE here (/dev/fuse is missing)");
        return false;
    }
    if (!startOwnRclone(*this))
        return false;
    QFile f(dataDir() + QStringLiteral("/hello.txt"));
    return f.open(QIODevice::WriteOnly) && f.write("hello") == 5;
}

QString MountFixture::mountPoint(const QString& name, bool make)
{
    const QString dir = _mounts.path() + QLatin1Char('/') + name;
    if (make)
        QDir().mkpath(dir);
    _mounted.append(dir);
    return dir;
}

} // namespace vantyx::test
