#include "core/controller/engine/windows_drive_probe.h"

#include "core/model/disk_usage.h"
#include "core/rc/api.h"

#include <QSysInfo>

QCoro::Task<QList<WindowsDrive>> WindowsDriveProbe::probeRemoteDrives()
{
    QList<WindowsDrive> drives;
    for (char letter = 'A'; letter <= 'Z'; ++letter) {
        const QString drive = QString(QLatin1Char(letter)) + QLatin1Char(':');
        // A letter without a drive answers an error, as does an rclone without core/du (1.60): no entry.
        const std::optional<DiskUsage> usage = co_await API::getDiskUsage(drive);
        if (!usage)
            continue;
        const auto free = usage->info.constFind(QStringLiteral("Free"));
        drives.append(WindowsDrive(drive, free != usage->info.cend() ? std::optional<qint64>(*free) : std::nullopt));
    }
    co_return drives;
}

QCoro::Task<QList<WindowsDrive>> WindowsDriveProbe::getDrives(bool local)
{
    if (!local)
        co_return co_await probeRemoteDrives();
    // The embedded rclone runs on this machine; only Windows has drive letters. Elsewhere the local
    // root is "/", which the explorer adds by itself.
    if (QSysInfo::kernelType() == QLatin1String("winnt"))
        co_return co_await WindowsDrive::queryLocalDrives();
    co_return QList<WindowsDrive>{};
}
