#pragma once

#include "core/controller/provider/job_state_log_notifier.h"
#include "core/model/file_item.h"
#include "core/paths/rclone_path.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QTest>

namespace vantyx::test {

// Explorer entries as a listing makes them: each with its remote and the folder it was listed from.
inline FileItem explorerFolder(const QString& remote, const QString& path)
{
    FileItemExtras extras;
    extras.remote = remote;
    if (!path.isEmpty())
        extras.parent = explorerFolder(remote, getParentPath(path));
    const QString name = path.isEmpty() ? QStringLiteral("/") : path.section(u'/', -1);
    return FileItem(true, QStringLiteral("inode/directory"), QString(), name, path, -1, extras);
}

inline FileItem explorerFile(const QString& remote, const QString& path, qint64 size = 4,
                             const QString& modTime = QString())
{
    FileItemExtras extras;
    extras.remote = remote;
    extras.parent = explorerFolder(remote, getParentPath(path));
    return FileItem(false, QStringLiteral("text/plain; charset=utf-8"), modTime, path.section(u'/', -1), path, size,
                    extras);
}

inline bool writeTestFile(const QString& path, const QByteArray& data = "data")
{
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(data) == data.size();
}

inline QByteArray readTestFile(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The job ids that "INFO" lines of the job state log report for an operation, oldest first.
inline QList<int> startedJobIds(const QString& jobType)
{
    QList<int> ids;
    const QList<JobStateLogItem> lines = jobStateLogProvider().value();
    for (auto it = lines.crbegin(); it != lines.crend(); ++it) {
        if (it->eventType != QStringLiteral("INFO") || it->jobType != jobType)
            continue;
        const QJsonObject reply = QJsonDocument::fromJson(it->details.toUtf8()).object();
        if (reply.contains(QStringLiteral("jobid")))
            ids.append(reply.value(QStringLiteral("jobid")).toInt());
    }
    return ids;
}

// The "ERROR" lines of the job state log, oldest first.
inline QList<JobStateLogItem> stateLogErrors()
{
    QList<JobStateLogItem> out;
    const QList<JobStateLogItem> lines = jobStateLogProvider().value();
    for (auto it = lines.crbegin(); it != lines.crend(); ++it) {
        if (it->eventType == QStringLiteral("ERROR"))
            out.append(*it);
    }
    return out;
}

// Fails the test when the job state log holds an "INFO" line: a job was started.
inline void expectNoJobStarted()
{
    for (const JobStateLogItem& line : jobStateLogProvider().value())
        QVERIFY2(line.eventType != QStringLiteral("INFO"), qPrintable(line.details));
}

} // namespace vantyx::test
