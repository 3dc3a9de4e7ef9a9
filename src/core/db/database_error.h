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

// The file was written by a later version of the program (its user version is above the one this program
// writes). It is not used: this version neither reads what it may not understand nor writes to it.
class NewerDatabaseError : public DatabaseError {
public:
    NewerDatabaseError(const QString& filePath, int version);

    int version() const { return _version; }

private:
    int _version;
};
