#pragma once

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QList>
#include <QString>

#include <optional>
#include <utility>

// The processes of the program under test, read from /proc: the tests that start the real program
// find its embedded rclone and watch it end through these.
namespace vantyx::test {

// The program under test, built beside the tests.
inline QString programBinary()
{
    return qEnvironmentVariable("VANTYX_TEST_BINARY");
}

// A process's parent and its name as /proc/<pid>/stat has them ("pid (comm) state ppid ..."); nothing
// once it has gone.
struct ProcessStat {
    qint64 parent = 0;
    QByteArray comm;
};
inline std::optional<ProcessStat> processStat(qint64 pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QByteArray text = stat.readAll();
    const qsizetype open = text.indexOf('(');
    const qsizetype close = text.lastIndexOf(')');
    if (open < 0 || close < open)
        return std::nullopt;
    return ProcessStat{text.mid(close + 2).split(' ').value(1).toLongLong(), text.mid(open + 1, close - open - 1)};
}

// The embedded rclone that process started: its pid and rc port; nothing while it has none.
inline std::optional<std::pair<qint64, int>> rcloneChildOf(qint64 parent)
{
    for (const QString& entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
        bool ok = false;
        const qint64 pid = entry.toLongLong(&ok);
        const std::optional<ProcessStat> stat = ok ? processStat(pid) : std::nullopt;
        if (!stat || stat->parent != parent || stat->comm != "rclone")
            continue;
        QFile cmdline(QStringLiteral("/proc/%1/cmdline").arg(pid));
        if (!cmdline.open(QIODevice::ReadOnly))
            continue;
        for (const QByteArray& arg : cmdline.readAll().split('\0')) {
            if (arg.startsWith("--rc-addr="))
                return std::pair{pid, arg.mid(arg.lastIndexOf(':') + 1).toInt()};
        }
    }
    return std::nullopt;
}

// Whether the process still runs (an ended child not yet reaped counts as ended).
inline bool isRunning(qint64 pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return false;
    const QByteArray text = stat.readAll();
    return !text.mid(text.lastIndexOf(')') + 2).startsWith('Z');
}

} // namespace vantyx::test
