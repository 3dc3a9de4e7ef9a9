#pragma once

#include <QString>

#include <stdexcept>

class QSqlError;

// A failure of SQLite: opening the file, preparing or running a statement. It travels to whoever awaited
// the database work, unchanged.
class DatabaseError : public std::runtime_error {
public:
    explicit DatabaseError(const QString& message);
    // "<what>: <driver text> <database text>"
    DatabaseError(const QString& what, const QSqlError& error);

    QString message() const { return QString::fromUtf8(what()); }
};
