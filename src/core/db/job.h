#pragma once

#include "core/db/db_field.h"
#include "core/model/sync_job_type.h"

#include <QCoroTask>
#include <QList>
#include <QString>

// One row of the `job` table: a saved sync job, or an extra destination of one (a child job). Only the
// fields that are set are written; see DbField.
class Job {
public:
    static constexpr qint64 kTypeSync = SyncJobType::kSync;
    static constexpr qint64 kTypeBisync = SyncJobType::kBisync;

    DbField<qint64> id;
    DbField<QString> title;
    DbField<qint64> type;
    DbField<QString> lastUpdated;   // local time "yyyy-MM-dd HH:mm:ss"
    DbField<QString> lastExecution; // local time the last run ended; absent until the job has run
    DbField<QString> created;
    DbField<QString> srcRemote;
    DbField<QString> srcPath;
    DbField<QString> dstRemote;
    DbField<QString> dstPath;
    DbField<QString> configJson;
    DbField<QString> anotherAddTargetList; // parent job: JSON array of the child jobs' ids; NULL in a child
    DbField<QString> isChildJob;           // "true" or "false"
    DbField<QString> parentId;             // child job: the parent's id in decimal; NULL in a parent
    DbField<QString> connectionName;

    // Every field with its column name, in table order.
    template <typename Self, typename Visit> static void forEachField(Self& self, Visit&& visit)
    {
        visit(QStringLiteral("id"), self.id);
        visit(QStringLiteral("title"), self.title);
        visit(QStringLiteral("type"), self.type);
        visit(QStringLiteral("lastUpdated"), self.lastUpdated);
        visit(QStringLiteral("lastExecution"), self.lastExecution);
        visit(QStringLiteral("created"), self.created);
        visit(QStringLiteral("srcRemote"), self.srcRemote);
        visit(QStringLiteral("srcPath"), self.srcPath);
        visit(QStringLiteral("dstRemote"), self.dstRemote);
        visit(QStringLiteral("dstPath"), self.dstPath);
        visit(QStringLiteral("configJson"), self.configJson);
        visit(QStringLiteral("anotherAddTargetList"), self.anotherAddTargetList);
        visit(QStringLiteral("isChildJob"), self.isChildJob);
        visit(QStringLiteral("parentId"), self.parentId);
        visit(QStringLiteral("connectionName"), self.connectionName);
    }

    // An empty record is what Job::get answers for an id that has no row.
    bool isEmpty() const { return !id.isPresent(); }
    QString toString() const;
    bool operator==(const Job&) const = default;

    // None of these catch: a failure to open the database or of the statement reaches the caller.
    static QCoro::Task<Job> get(qint64 id);
    static QCoro::Task<QList<Job>> getAll();
    // Answers the new row's id; a row with the same id is replaced.
    static QCoro::Task<qint64> insert(Job job);
    // Writes the present fields to the row with the record's id.
    static QCoro::Task<> update(Job job);
    static QCoro::Task<> remove(qint64 id);
    static QCoro::Task<> updateParentId(qint64 id, qint64 parentId);
    static QCoro::Task<> deleteChildJobs(qint64 parentId);
    static QCoro::Task<> deleteJobByConnectionName(QString connectionName);
    static QCoro::Task<> updateConnectionName(QString oldName, QString newName);
};
