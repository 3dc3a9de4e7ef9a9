#include "core/db/history.h"

#include "core/db/database_provider.h"
#include "core/db/sql_table.h"

namespace {
const QString kTable = QStringLiteral("history");
}

QString History::toString() const
{
    return QStringLiteral("History{id: %1, jobId: %2, startTime: %3, elapsedTime: %4, status: %5, numFiles: %6, "
                          "numBytes: %7}")
        .arg(id.debugText(), jobId.debugText(), startTime.debugText(), elapsedTime.debugText(), status.debugText(),
             numFiles.debugText(), numBytes.debugText());
}

QCoro::Task<qint64> History::insert(History history)
{
    return runOnDatabase([values = SqlTable::valuesOf(history)](QSqlDatabase& db) {
        return SqlTable::insertOrReplace(db, kTable, values);
    });
}

QCoro::Task<> History::update(History history)
{
    return runOnDatabase([values = SqlTable::valuesOf(history), id = history.id.toVariant()](QSqlDatabase& db) {
        SqlTable::update(db, kTable, values, QStringLiteral("id = ?"), {id});
    });
}

QCoro::Task<std::optional<History>> History::getHistory(qint64 id)
{
    return runOnDatabase([id](QSqlDatabase& db) -> std::optional<History> {
        const auto rows = SqlTable::select(db, QStringLiteral("SELECT * FROM history WHERE id = ?"), {id});
        if (rows.isEmpty())
            return std::nullopt;
        return SqlTable::read<History>(rows.first());
    });
}

QCoro::Task<History> History::getLatestHistoryOfJob(qint64 jobId)
{
    return runOnDatabase([jobId](QSqlDatabase& db) {
        const auto rows = SqlTable::select(
            db, QStringLiteral("SELECT * FROM history WHERE jobId = ? ORDER BY id DESC LIMIT 1"), {jobId});
        return rows.isEmpty() ? History() : SqlTable::read<History>(rows.first());
    });
}

QCoro::Task<QList<History>> History::getHistoryOfJob(qint64 jobId)
{
    return runOnDatabase([jobId](QSqlDatabase& db) {
        return SqlTable::readAll<History>(
            SqlTable::select(db, QStringLiteral("SELECT * FROM history WHERE jobId = ?"), {jobId}));
    });
}

QCoro::Task<> History::remove(qint64 id)
{
    return runOnDatabase(
        [id](QSqlDatabase& db) { SqlTable::exec(db, QStringLiteral("DELETE FROM history WHERE id = ?"), {id}); });
}

QCoro::Task<> History::deleteAll(qint64 jobId)
{
    return runOnDatabase([jobId](QSqlDatabase& db) {
        SqlTable::exec(db, QStringLiteral("DELETE FROM history WHERE jobId = ?"), {jobId});
    });
}

QCoro::Task<> History::updateJobId(qint64 oldJobId, qint64 newJobId)
{
    return runOnDatabase([oldJobId, newJobId](QSqlDatabase& db) {
        SqlTable::exec(db, QStringLiteral("UPDATE history SET jobId = ? WHERE jobId = ?"), {newJobId, oldJobId});
    });
}
