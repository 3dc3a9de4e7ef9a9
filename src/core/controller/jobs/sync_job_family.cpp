/*
 * Works on job rows in which a main row lists its child rows as a JSON array of ids in
 * anotherAddTargetList, while each stored copy of a child points back through parentId. The
 * lookups read only the job list they are given, so their answers are as fresh as that list.
 * Duplicating and deleting write through one transaction on the database thread. The two
 * family-level calls gather the child rows or ids from the list first, then run those writes and
 * turn an exception into a log line and an empty or false answer.
 */
#include "core/controller/jobs/sync_job_family.h"

#include "core/controller/jobs/job_group_registry.h"
#include "core/db/database_provider.h"
#include "core/db/sql_table.h"
#include "core/log/program_log.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QSqlQuery>

#include <exception>

namespace {

const QString kTrue = QStringLiteral("true");
const QString kFalse = QStringLiteral("false");
const QString kTimeFormat = QStringLiteral("yyyy-MM-dd HH:mm:ss");

QString idList(const QList<qint64>& ids)
{
    QJsonArray array;
    for (qint64 id : ids)
        array.append(id);
    return QString::fromUtf8(QJsonDocument(array).toJson(QJsonDocument::Compact));
}

// Leaves id, parentId and anotherAddTargetList unset, because the source's values would tie the
// copy to the old family; duplicate fills in the links once the new ids exist.
Job copyOf(const Job& source, const QString& title, const std::optional<QString>& connectionName, const QString& now,
           bool child)
{
    Job j;
    j.title = title;
    j.type = source.type;
    j.srcRemote = source.srcRemote;
    j.srcPath = source.srcPath;
    j.dstRemote = source.dstRemote;
    j.dstPath = source.dstPath;
    j.configJson = source.configJson;
    j.lastExecution = QStringLiteral(""); // empty, not NULL: the copy has not run
    j.created = now;
    j.lastUpdated = now;
    j.isChildJob = child ? kTrue : kFalse;
    j.connectionName = connectionName ? DbField<QString>(*connectionName) : DbField<QString>::null();
    return j;
}

// One statement list on the database thread; a failure undoes all of it.
template <typename Work> auto inTransaction(QSqlDatabase& db, Work&& work)
{
    // IMMEDIATE takes SQLite's write lock up front, so a locked database fails here, before any
    // work and outside the try, where there is nothing to roll back.
    SqlTable::exec(db, QStringLiteral("BEGIN IMMEDIATE"));
    try {
        auto result = work();
        SqlTable::exec(db, QStringLiteral("COMMIT"));
        return result;
    } catch (...) {
        // The outcome of the rollback is ignored so that the caller gets the exception that caused
        // it.
        QSqlQuery(db).exec(QStringLiteral("ROLLBACK"));
        throw;
    }
}

} // namespace

bool SyncJobFamily::isChild(const Job& job)
{
    // The flag is stored as text; case is ignored, and a row without a value counts as a main row.
    return job.isChildJob.valueOr(QString()).compare(kTrue, Qt::CaseInsensitive) == 0;
}

QList<qint64> SyncJobFamily::childIds(const Job& job)
{
    const QString text = job.anotherAddTargetList.valueOr(QString());
    if (text.trimmed().isEmpty())
        return {};
    const QJsonDocument doc = QJsonDocument::fromJson(text.toUtf8());
    QList<qint64> ids;
    // Text that is not a JSON array gives an empty array here, and entries that are not numbers
    // are skipped: [4,"x",6] yields 4 and 6.
    for (const QJsonValue& v : doc.array()) {
        if (v.isDouble())
            ids.append(v.toInteger());
    }
    return ids;
}

std::optional<Job> SyncJobFamily::find(const QList<Job>& all, qint64 id)
{
    // The first row with the id decides: if it has no title the search ends with none.
    for (const Job& j : all) {
        if (j.id.valueOr(-1) == id)
            return j.title.hasValue() ? std::optional(j) : std::nullopt;
    }
    return std::nullopt;
}

QList<Job> SyncJobFamily::children(const Job& job, const QList<Job>& all)
{
    QList<Job> result;
    // The stored id list sets the order, not `all`; ids whose row is gone are passed over.
    for (qint64 id : childIds(job)) {
        if (std::optional<Job> child = find(all, id))
            result.append(*child);
    }
    return result;
}

QList<Job> SyncJobFamily::rows(const QList<Job>& all, const std::optional<QString>& connectionName,
                               const QList<qint64>& expanded)
{
    QList<Job> result;
    for (const Job& job : all) {
        if (isChild(job))
            continue;
        const std::optional<QString> name =
            job.connectionName.hasValue() ? std::optional(*job.connectionName.value()) : std::nullopt;
        // Without a connection name, only rows that have none themselves match; an empty name is a
        // different value.
        if (name != connectionName)
            continue;
        result.append(job);
        // Child rows are added without checking their own connection: they follow their main row.
        if (expanded.contains(job.id.valueOr(-1)))
            result.append(children(job, all));
    }
    return result;
}

QString SyncJobFamily::duplicateTitle(const QString& title, const QStringList& taken)
{
    static const QRegularExpression trailing(QStringLiteral("\\((\\d+)\\)$"));
    const QRegularExpressionMatch m = trailing.match(title);
    // "Docs (2)" starts at 3 and "Docs" at 1. Digits too long for qint64 convert to 0, so counting
    // restarts at 1.
    qint64 n = m.hasMatch() ? m.captured(1).toLongLong() + 1 : 1;
    const auto candidate = [&](qint64 number) {
        const QString group = QLatin1Char('(') + QString::number(number) + QLatin1Char(')');
        // Cutting at the opening bracket keeps whatever stood before it, so "Docs(2)" becomes
        // "Docs(3)" without gaining a space.
        return m.hasMatch() ? title.left(m.capturedStart()) + group : title + QLatin1Char(' ') + group;
    };
    QString c = candidate(n);
    while (taken.contains(c))
        c = candidate(++n);
    return c;
}

QCoro::Task<qint64> SyncJobFamily::duplicate(Job job, QList<Job> children, QString title,
                                             std::optional<QString> connectionName, QDateTime now)
{
    const QString time = now.toString(kTimeFormat);
    QList<Job> childCopies;
    // Child copies get the same title as the main copy.
    for (const Job& child : std::as_const(children))
        childCopies.append(copyOf(child, title, connectionName, time, true));
    Job main = copyOf(job, title, connectionName, time, false);
    // A named request, moved in: a capturing lambda made inside the co_await expression breaks the
    // GCC 12 rule (ARCHITECTURE.md).
    auto request = [childCopies, main](QSqlDatabase& db) {
        return inTransaction(db, [&] {
            QList<qint64> ids;
            // Children go in first because the main row stores their ids. With new children 11 and
            // 12 and main row 13, the list is [11,12] and both children then get parentId "13".
            for (const Job& c : childCopies)
                ids.append(SqlTable::insertOrReplace(db, QStringLiteral("job"), SqlTable::valuesOf(c)));
            Job parent = main;
            parent.anotherAddTargetList = idList(ids);
            const qint64 mainId = SqlTable::insertOrReplace(db, QStringLiteral("job"), SqlTable::valuesOf(parent));
            for (qint64 id : ids)
                SqlTable::exec(db, QStringLiteral("UPDATE job SET parentId = ? WHERE id = ?"),
                               {QString::number(mainId), id});
            return mainId;
        });
    };
    const qint64 id = co_await runOnDatabase(std::move(request));
    co_return id;
}

QCoro::Task<> SyncJobFamily::remove(qint64 jobId, QList<qint64> childIds)
{
    auto request = [jobId, childIds](QSqlDatabase& db) {
        inTransaction(db, [&] {
            QList<qint64> ids = childIds;
            ids.append(jobId);
            for (qint64 id : std::as_const(ids)) {
                SqlTable::exec(db, QStringLiteral("DELETE FROM job WHERE id = ?"), {id});
                SqlTable::exec(db, QStringLiteral("DELETE FROM history WHERE jobId = ?"), {id});
            }
            // inTransaction keeps the result in a variable, so the work has to return something.
            return 0;
        });
    };
    co_await runOnDatabase(std::move(request));
}

QList<int> SyncJobFamily::runningRcJobs(const QList<qint64>& familyIds, const QList<int>& rcJobIds,
                                        const JobGroupRegistry& registry)
{
    QList<int> running;
    for (int rcJobId : rcJobIds) {
        const std::optional<int> saved =
            registry.getJobGroupJobManagerJobId(QStringLiteral("job/") + QString::number(rcJobId));
        // Requires a saved, non-negative id of this family; a repeated rclone job id is listed
        // once.
        if (saved && *saved >= 0 && familyIds.contains(qint64(*saved)) && !running.contains(rcJobId))
            running.append(rcJobId);
    }
    return running;
}

int SyncJobFamily::historyTabIndex(const QList<Job>& list, const Job& clicked)
{
    int index = 0;
    // Starts after the head, and a later match overwrites an earlier one; an empty list also gives
    // 0.
    for (int i = 1; i < list.size(); ++i) {
        if (list[i].dstRemote == clicked.dstRemote && list[i].dstPath == clicked.dstPath)
            index = i;
    }
    return index;
}

QCoro::Task<std::optional<qint64>> SyncJobFamily::duplicateFamily(Job job, QList<Job> all,
                                                                  std::optional<QString> connectionName)
{
    QStringList taken;
    // Titles of child rows and of other connections count as taken too.
    for (const Job& j : std::as_const(all))
        taken.append(j.title.valueOr(QString()));
    const QString title = duplicateTitle(job.title.valueOr(QString()), taken);
    const QList<Job> copied = children(job, all);
    const QDateTime now = QDateTime::currentDateTime();
    try {
        const qint64 id = co_await duplicate(job, copied, title, connectionName, now);
        co_return id;
    } catch (const std::exception& e) {
        appLogError(QStringLiteral("Duplicating the job failed: ") + QString::fromUtf8(e.what()));
    }
    co_return std::nullopt;
}

QCoro::Task<bool> SyncJobFamily::removeFamily(qint64 jobId, QList<Job> all)
{
    // The class name is needed because the new variable hides the method. If find gives no job,
    // the default Job has no list, and only jobId itself is deleted with its history.
    const QList<qint64> childIds = SyncJobFamily::childIds(find(all, jobId).value_or(Job()));
    try {
        co_await remove(jobId, childIds);
        co_return true;
    } catch (const std::exception& e) {
        appLogError(QStringLiteral("Deleting the job failed: ") + QString::fromUtf8(e.what()));
    }
    co_return false;
}
