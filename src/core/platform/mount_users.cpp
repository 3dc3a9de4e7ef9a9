#include "core/platform/mount_users.h"

#include <QDir>
#include <QFile>
#include <QList>

#include <climits>
#include <dirent.h>
#include <unistd.h>

namespace {

bool isUnder(const QString& path, const QString& mountPoint)
{
    return path == mountPoint || path.startsWith(mountPoint + QLatin1Char('/'));
}

// readlink alone: a stat would follow the link into the mount, which may not answer.
QString linkTarget(const QByteArray& link)
{
    char buffer[PATH_MAX];
    const ssize_t n = ::readlink(link.constData(), buffer, sizeof buffer);
    return n > 0 ? QString::fromLocal8Bit(buffer, n) : QString();
}

QList<QByteArray> entriesOf(const QByteArray& dir)
{
    QList<QByteArray> names;
    if (DIR* d = ::opendir(dir.constData())) {
        while (const dirent* e = ::readdir(d)) {
            if (e->d_name[0] != '.')
                names.append(QByteArray(e->d_name));
        }
        ::closedir(d);
    }
    return names;
}

bool holds(const QByteArray& proc, const QString& mountPoint)
{
    for (const char* link : {"/cwd", "/root"}) {
        if (isUnder(linkTarget(proc + link), mountPoint))
            return true;
    }
    const QByteArray fds = proc + "/fd/";
    for (const QByteArray& fd : entriesOf(fds)) {
        if (isUnder(linkTarget(fds + fd), mountPoint))
            return true;
    }
    QFile maps(QString::fromLocal8Bit(proc + "/maps"));
    if (maps.open(QIODevice::ReadOnly)) {
        const QByteArray prefix = mountPoint.toLocal8Bit() + '/';
        for (const QByteArray& line : maps.readAll().split('\n')) {
            const qsizetype slash = line.indexOf('/');
            if (slash >= 0 && line.mid(slash).startsWith(prefix))
                return true;
        }
    }
    return false;
}

} // namespace

std::optional<QString> firstMountUser(const QString& mountPoint)
{
    const QString point = QDir::cleanPath(mountPoint);
    for (const QByteArray& entry : entriesOf("/proc")) {
        bool ok = false;
        entry.toLongLong(&ok);
        const QByteArray proc = "/proc/" + entry;
        if (!ok || !holds(proc, point))
            continue;
        QFile comm(QString::fromLocal8Bit(proc + "/comm"));
        const QString name =
            comm.open(QIODevice::ReadOnly) ? QString::fromLocal8Bit(comm.readAll()).trimmed() : QString();
        return QStringLiteral("%1 (%2)").arg(name, QString::fromLatin1(entry));
    }
    return std::nullopt;
}
