#include "core/db/job.h"

#include "core/db/database_provider.h"
#include "core/db/sql_table.h"

namespace {
const QString kTable = QStringLiteral("job");
}

QString Job::toString() const
{
    return QStringLiteral("Job{id: %1, title: %2, type: %3, lastUpdated: %4, created: %5}")
        .arg(id.debugText(), title.debugText(), type.debugText(), lastUpdated.debugText(), created.debugText());
}

QCoro::Task<Job> Job::get(qint64 id)
{
    return runOnDatabase([id](QSqlDatabase& db) {
        const auto rows = SqlTable::select(db, QStringLiteral("SELECT * FROM job WHERE id = ?"), {id});
        return rows.isEmpty() ? Job() : SqlTable::read<Job>(rows.first());
    });
}

QCoro::Task<QList<Job>> Job::getAll()
{
    return runOnDatabase([](QSqlDatabase& db) {
        return SqlTable::readAll<Job>(SqlTable::select(db, QStringLiteral("SELECT * FROM job")));
    });
}

QCoro::Task<qint64> Job::insert(Job job)
{
    return runOnDatabase(
        [values = SqlTable::valuesOf(job)](QSqlDatabase& db) { return SqlTable::insertOrReplace(db, kTable, values); });
}

QCoro::Task<> Job::update(Job job)
{
    return runOnDatabase([values = SqlTable::valuesOf(job), id = job.id.toVariant()](QSqlDatabase& db) {
        SqlTable::update(db, kTable, values, QStringLiteral("id = ?"), {id});
    });
}

QCoro::Task<> Job::remove(qint64 id)
{
    return runOnDatabase(
        [id](QSqlDatabase& db) { SqlTable::exec(db, QStringLiteral("DELETE FROM job WHERE id = ?"), {id}); });
}

QCoro::Task<> Job::updateParentId(qint64 id, qint64 parentId)
{
    return runOnDatabase([id, parentId](QSqlDatabase& db) {
        SqlTable::exec(db, QStringLiteral("UPDATE job SET parentId = ? WHERE id = ?"), {QString::number(parentId), id});
    });
}

QCoro::Task<> Job::deleteChildJobs(qint64 parentId)
{
    // parentId is matched as the text updateParentId wrote.
    return runOnDatabase([parentId](QSqlDatabase& db) {
        SqlTable::exec(db, QStringLiteral("DELETE FROM job WHERE isChildJob = ? AND parentId = ?"),
                       {QStringLiteral("true"), QString::number(parentId)});
    });
}

QCoro::Task<> Job::deleteJobByConnectionName(QString connectionName)
{
    return runOnDatabase([connectionName](QSqlDatabase& db) {
        SqlTable::exec(db, QStringLiteral("DELETE FROM job WHERE connectionName = ?"), {connectionName});
    });
}

QCoro::Task<> Job::updateConnectionName(QString oldName, QString newName)
{
    return runOnDatabase([oldName, newName](QSqlDatabase& db) {
        SqlTable::exec(db, QStringLiteral("UPDATE job SET connectionName = ? WHERE connectionName = ?"),
                       {newName, oldName});
    });
}
