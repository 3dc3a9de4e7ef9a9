#include "db/database_error.h"

#include <QSqlError>

DatabaseError::DatabaseError(const QString& message) : std::runtime_error(message.toStdString()) {}

DatabaseError::DatabaseError(const QString& what, const QSqlError& error)
    : DatabaseError(what + QStringLiteral(": ") + error.text())
{
}
