#pragma once

#include "core/db/db_field.h"

#include <QCoroTask>
#include <QList>
#include <QString>

#include <optional>

// One row of the `history` table: one run of a saved job. Only the fields that are set are written; see
// DbField.
class History {
public:
    static inline const QString kStatusRunning = QStringLiteral("running");
    static inline const QString kStatusCompleted = QStringLiteral("completed");
    static inline const QString kStatusError = QStringLiteral("error");

    DbField<qint64> id;
    DbField<qint64> jobId;
    DbField<QString> startTime;  // local time, ISO 8601 without zone, with fractional seconds
    DbField<qint64> elapsedTime; // seconds
    DbField<QString> status;
    DbField<qint64> numFiles;
    DbField<qint64> numBytes;

    // Every field with its column name, in table order.
    template <typename Self, typename Visit> static void forEachField(Self& self, Visit&& visit)
    {
        visit(QStringLiteral("id"), self.id);
        visit(QStringLiteral("jobId"), self.jobId);
        visit(QStringLiteral("startTime"), self.startTime);
        visit(QStringLiteral("elapsedTime"), self.elapsedTime);
        visit(QStringLiteral("status"), self.status);
        visit(QStringLiteral("numFiles"), self.numFiles);
        visit(QStringLiteral("numBytes"), self.numBytes);
    }

    bool isEmpty() const { return !id.isPresent(); }
    QString toString() const;
    bool operator==(const History&) const = default;

    // None of these catch: a failure to open the database or of the statement reaches the caller.
    // Answers the new row's id; a row with the same id is replaced.
    static QCoro::Task<qint64> insert(History history);
    static QCoro::Task<> update(History history);
    // Nothing at all when there is no such row.
    static QCoro::Task<std::optional<History>> getHistory(qint64 id);
    // The run inserted last; an empty record when the job has none.
    static QCoro::Task<History> getLatestHistoryOfJob(qint64 jobId);
    static QCoro::Task<QList<History>> getHistoryOfJob(qint64 jobId);
    static QCoro::Task<> remove(qint64 id);
    static QCoro::Task<> deleteAll(qint64 jobId);
    static QCoro::Task<> updateJobId(qint64 oldJobId, qint64 newJobId);
};
