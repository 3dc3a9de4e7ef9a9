#pragma once

#include <QList>
#include <QSqlDatabase>
#include <QSqlRecord>
#include <QString>
#include <QVariant>

#include <utility>

// Statements on one connection, run on the thread that owns it. Every value is a bound parameter; table
// and column names come from the program's own records and statements, never from input. A failure
// throws DatabaseError.
class SqlTable {
public:
    using Values = QList<std::pair<QString, QVariant>>;

    static void exec(QSqlDatabase& db, const QString& sql, const QVariantList& args = {});
    static QList<QSqlRecord> select(QSqlDatabase& db, const QString& sql, const QVariantList& args = {});
    // Answers the row id of the new row.
    static qint64 insertOrReplace(QSqlDatabase& db, const QString& table, const Values& values);
    static void update(QSqlDatabase& db, const QString& table, const Values& values, const QString& where,
                       const QVariantList& whereArgs);

    // The present fields of a record, in table order.
    template <typename Row> static Values valuesOf(const Row& row)
    {
        Values values;
        Row::forEachField(row, [&](const QString& column, const auto& field) {
            if (field.isPresent())
                values.append({column, field.toVariant()});
        });
        return values;
    }

    // A record with a field set for every column the row holds; columns it does not know are ignored.
    template <typename Row> static Row read(const QSqlRecord& record)
    {
        Row row;
        Row::forEachField(row, [&](const QString& column, auto& field) {
            const int i = record.indexOf(column);
            if (i >= 0)
                field.assign(record.value(i), column);
        });
        return row;
    }

    template <typename Row> static QList<Row> readAll(const QList<QSqlRecord>& records)
    {
        QList<Row> rows;
        rows.reserve(records.size());
        for (const QSqlRecord& r : records)
            rows.append(read<Row>(r));
        return rows;
    }
};
