#include "core/db/sql_table.h"

#include "core/db/database_error.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QStringList>

namespace {
// The query is finished when it goes out of scope, so no statement stays open inside a transaction.
void prepareAndRun(QSqlQuery& query, const QString& sql, const QVariantList& args)
{
    if (!query.prepare(sql))
        throw DatabaseError(QStringLiteral("Cannot prepare \"%1\"").arg(sql), query.lastError());
    for (const QVariant& a : args)
        query.addBindValue(a);
    if (!query.exec())
        throw DatabaseError(QStringLiteral("Cannot run \"%1\"").arg(sql), query.lastError());
}
} // namespace

void SqlTable::exec(QSqlDatabase& db, const QString& sql, const QVariantList& args)
{
    QSqlQuery query(db);
    prepareAndRun(query, sql, args);
}

QList<QSqlRecord> SqlTable::select(QSqlDatabase& db, const QString& sql, const QVariantList& args)
{
    QSqlQuery query(db);
    query.setForwardOnly(true);
    prepareAndRun(query, sql, args);
    QList<QSqlRecord> rows;
    while (query.next())
        rows.append(query.record());
    if (query.lastError().isValid())
        throw DatabaseError(QStringLiteral("Cannot read \"%1\"").arg(sql), query.lastError());
    return rows;
}

qint64 SqlTable::insertOrReplace(QSqlDatabase& db, const QString& table, const Values& values)
{
    QSqlQuery query(db);
    if (values.isEmpty()) {
        prepareAndRun(query, QStringLiteral("INSERT OR REPLACE INTO %1 DEFAULT VALUES").arg(table), {});
    } else {
        QStringList columns;
        QStringList marks;
        QVariantList args;
        for (const auto& [column, value] : values) {
            columns.append(column);
            marks.append(QStringLiteral("?"));
            args.append(value);
        }
        prepareAndRun(query,
                      QStringLiteral("INSERT OR REPLACE INTO %1 (%2) VALUES (%3)")
                          .arg(table, columns.join(QStringLiteral(", ")), marks.join(QStringLiteral(", "))),
                      args);
    }
    return query.lastInsertId().toLongLong();
}

void SqlTable::update(QSqlDatabase& db, const QString& table, const Values& values, const QString& where,
                      const QVariantList& whereArgs)
{
    // Nothing to set is nothing to change; SQL has no UPDATE without columns.
    if (values.isEmpty())
        return;
    QStringList sets;
    QVariantList args;
    for (const auto& [column, value] : values) {
        sets.append(column + QStringLiteral(" = ?"));
        args.append(value);
    }
    args.append(whereArgs);
    exec(db, QStringLiteral("UPDATE %1 SET %2 WHERE %3").arg(table, sets.join(QStringLiteral(", ")), where), args);
}
