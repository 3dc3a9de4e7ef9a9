#pragma once

#include "core/db/sql_table.h"

#include <QSqlDatabase>
#include <QSqlRecord>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <utility>

// A connection of the test's own to a SQLite file, beside the program's: to build files as older
// versions wrote them and to look at what is stored, bypassing the code under test.
class RawSqliteFile {
public:
    explicit RawSqliteFile(const QString& path) : _name(QStringLiteral("raw-%1").arg(++counter()))
    {
        auto db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), _name);
        db.setDatabaseName(path);
        db.open();
    }
    ~RawSqliteFile()
    {
        QSqlDatabase::database(_name, false).close();
        QSqlDatabase::removeDatabase(_name);
    }
    RawSqliteFile(const RawSqliteFile&) = delete;
    RawSqliteFile& operator=(const RawSqliteFile&) = delete;

    void exec(const QString& sql, const QVariantList& args = {})
    {
        auto db = QSqlDatabase::database(_name, false);
        SqlTable::exec(db, sql, args);
    }

    QList<QVariantMap> rows(const QString& sql, const QVariantList& args = {})
    {
        auto db = QSqlDatabase::database(_name, false);
        QList<QVariantMap> out;
        for (const QSqlRecord& r : SqlTable::select(db, sql, args)) {
            QVariantMap m;
            for (int i = 0; i < r.count(); ++i)
                m.insert(r.fieldName(i), r.value(i));
            out.append(m);
        }
        return out;
    }

    QVariant value(const QString& sql, const QVariantList& args = {})
    {
        const auto r = rows(sql, args);
        return r.isEmpty() ? QVariant() : r.first().first();
    }

    int userVersion() { return value(QStringLiteral("PRAGMA user_version")).toInt(); }

    // "name type notnull default pk" for each column, in table order.
    QStringList columns(const QString& table)
    {
        QStringList out;
        for (const auto& c : rows(QStringLiteral("PRAGMA table_info(%1)").arg(table)))
            out.append(QStringLiteral("%1 %2 %3 %4 %5")
                           .arg(c[QStringLiteral("name")].toString(), c[QStringLiteral("type")].toString(),
                                c[QStringLiteral("notnull")].toString(),
                                c[QStringLiteral("dflt_value")].isNull() ? QStringLiteral("-")
                                                                         : c[QStringLiteral("dflt_value")].toString(),
                                c[QStringLiteral("pk")].toString()));
        return out;
    }

    // Everything the file declares, to see that it did not change.
    QList<QVariantMap> schema()
    {
        return rows(QStringLiteral("SELECT type, name, sql FROM sqlite_master ORDER BY name"));
    }

private:
    static int& counter()
    {
        static int n = 0;
        return n;
    }
    QString _name;
};
