#include "util/windows_drive.h"

#include "controller/api.h"
#include "model/disk_usage.h"

#include <QCoroProcess>
#include <QProcess>
#include <QSysInfo>

#include <chrono>
#include <stdexcept>

namespace {
constexpr std::chrono::seconds kQueryTimeout{30};
}

QString WindowsDrive::toString() const
{
    return QStringLiteral("DriveLetter: %1, FreeSpace: %2")
        .arg(_driveLetter, _freeSpace ? QString::number(*_freeSpace) : QStringLiteral("none"));
}

const QStringList& WindowsDrive::queryArguments()
{
    static const QStringList args{QStringLiteral("logicaldisk"), QStringLiteral("get"),
                                  QStringLiteral("caption"),     QStringLiteral(","),
                                  QStringLiteral("freespace"),   QStringLiteral("/format:csv")};
    return args;
}

std::optional<WindowsDrive> WindowsDrive::parse(const QString& line)
{
    const QStringList fields = line.split(QLatin1Char(','));
    if (fields.size() < 3)
        return std::nullopt;
    bool ok = false;
    const qint64 free = fields.at(2).trimmed().toLongLong(&ok);
    return WindowsDrive(fields.at(1).trimmed(), ok ? std::optional<qint64>(free) : std::nullopt);
}

QList<WindowsDrive> WindowsDrive::parseQueryOutput(const QString& output)
{
    QStringList lines;
    for (const QString& line : output.split(QLatin1Char('\n'))) {
        const QString trimmed = line.trimmed();
        if (!trimmed.isEmpty())
            lines.append(trimmed);
    }
    QList<WindowsDrive> drives;
    for (qsizetype i = 1; i < lines.size(); ++i) {
        if (auto drive = parse(lines.at(i)))
            drives.append(*drive);
    }
    return drives;
}

QCoro::Task<QList<WindowsDrive>> WindowsDrive::queryLocalDrives(const QString& program)
{
    QProcess process;
    process.setProgram(program);
    process.setArguments(queryArguments());
    process.setStandardInputFile(QProcess::nullDevice());
    process.start();
    // Failing to start shows at once; the asynchronous wait would only notice at its time-out.
    if (!process.waitForStarted())
        throw std::runtime_error(
            QStringLiteral("Failed to run %1: %2").arg(program, process.errorString()).toStdString());
    if (!co_await qCoro(process).waitForFinished(std::chrono::milliseconds(kQueryTimeout))) {
        process.kill();
        process.waitForFinished(1000);
        throw std::runtime_error(QStringLiteral("%1 did not finish in time").arg(program).toStdString());
    }
    co_return parseQueryOutput(QString::fromLocal8Bit(process.readAllStandardOutput()));
}

QCoro::Task<QList<WindowsDrive>> WindowsDrive::probeRemoteDrives()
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

QCoro::Task<QList<WindowsDrive>> WindowsDrive::getDrives(bool local)
{
    if (!local)
        co_return co_await probeRemoteDrives();
    // The embedded rclone runs on this machine; only Windows has drive letters. Elsewhere the local
    // root is "/", which the explorer adds by itself.
    if (QSysInfo::kernelType() == QLatin1String("winnt"))
        co_return co_await queryLocalDrives();
    co_return QList<WindowsDrive>{};
}
