/*
 * Keeps the newest log entries in memory and announces each one as it arrives. The appLog
 * functions pass their text to the single shared ProgramLog, whose add() stamps the time, trims
 * the history and then signals.
 */
#include "core/log/program_log.h"

#include "core/base/local_clock.h"

#include <stdexcept>

QString logLevelName(LogLevel level)
{
    switch (level) {
    case LogLevel::debug:
        return QStringLiteral("debug");
    case LogLevel::info:
        return QStringLiteral("info");
    case LogLevel::warning:
        return QStringLiteral("warning");
    case LogLevel::error:
        return QStringLiteral("error");
    case LogLevel::critical:
        return QStringLiteral("critical");
    case LogLevel::verbose:
        return QStringLiteral("verbose");
    }
    // Reached only by a value outside the named levels, and gives a null string.
    return {};
}

ProgramLog& ProgramLog::instance()
{
    static ProgramLog log;
    return log;
}

void ProgramLog::add(LogLevel level, const QString& message)
{
    LogEntry entry{level, message, currentLocalDateTime()};
    _entries.push_back(entry);
    // The 1001st entry pushes out the oldest.
    while (_entries.size() > static_cast<size_t>(kCapacity))
        _entries.pop_front();
    // The signal carries the local entry, not a reference into the deque, so a listener may clear
    // the log without invalidating it.
    Q_EMIT entryAdded(entry);
}

QVector<LogEntry> ProgramLog::history() const
{
    return QVector<LogEntry>(_entries.begin(), _entries.end());
}

void ProgramLog::clear()
{
    _entries.clear();
    Q_EMIT cleared();
}

void appLog(const QString& level, const QString& message)
{
    static const std::pair<const char*, LogLevel> levels[] = {
        {"debug", LogLevel::debug}, {"error", LogLevel::error},     {"warning", LogLevel::warning},
        {"info", LogLevel::info},   {"verbose", LogLevel::verbose}, {"critical", LogLevel::critical},
    };
    // Names must match exactly, case included: "Info" goes on to the throw.
    for (const auto& [name, value] : levels) {
        if (level == QLatin1String(name)) {
            ProgramLog::instance().add(value, message);
            return;
        }
    }
    throw std::invalid_argument((QStringLiteral("Invalid log level: ") + level).toStdString());
}

void appLogDebug(const QString& message)
{
    ProgramLog::instance().add(LogLevel::debug, message);
}
void appLogInfo(const QString& message)
{
    ProgramLog::instance().add(LogLevel::info, message);
}
void appLogWarning(const QString& message)
{
    ProgramLog::instance().add(LogLevel::warning, message);
}
void appLogError(const QString& message)
{
    ProgramLog::instance().add(LogLevel::error, message);
}
