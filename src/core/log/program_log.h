#pragma once

#include <QDateTime>
#include <QObject>
#include <QString>
#include <QVector>

#include <deque>

enum class LogLevel { debug, info, warning, error, critical, verbose };

struct LogEntry {
    LogLevel level = LogLevel::info;
    QString message;
    QDateTime time;
};

QString logLevelName(LogLevel level);

// The program's own diagnostics: an in-memory history of the newest entries, nothing on the console
// or in a file. Listeners (the log viewer) hear about every entry as it is added.
class ProgramLog : public QObject {
    Q_OBJECT
public:
    static constexpr int kCapacity = 1000;

    static ProgramLog& instance();

    void add(LogLevel level, const QString& message);
    QVector<LogEntry> history() const;
    void clear();

Q_SIGNALS:
    void entryAdded(const LogEntry& entry);
    void cleared();

private:
    std::deque<LogEntry> _entries;
};

// Throws std::invalid_argument("Invalid log level: <level>") for a level that is not one of the six.
void appLog(const QString& level, const QString& message);
void appLogDebug(const QString& message);
void appLogInfo(const QString& message);
void appLogWarning(const QString& message);
void appLogError(const QString& message);
