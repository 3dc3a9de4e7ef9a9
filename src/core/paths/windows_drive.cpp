#include "core/paths/windows_drive.h"

#include "core/async/signal_wait.h"

#include <QProcess>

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
    // Waited for on the event loop, so the interface goes on meanwhile; a program that cannot start
    // leaves the starting state with an error at once instead of running out the time-out.
    const bool started = co_await waitForProcessStarted(&process, kQueryTimeout);
    if (!started)
        throw std::runtime_error(
            QStringLiteral("Failed to run %1: %2").arg(program, process.errorString()).toStdString());
    const bool finished = co_await waitForProcessEnded(&process, kQueryTimeout);
    if (!finished) {
        process.kill();
        co_await waitForProcessEnded(&process, std::chrono::seconds(1));
        throw std::runtime_error(QStringLiteral("%1 did not finish in time").arg(program).toStdString());
    }
    co_return parseQueryOutput(QString::fromLocal8Bit(process.readAllStandardOutput()));
}
