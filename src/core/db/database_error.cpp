#include "core/db/database_error.h"

#include "core/db/database_provider.h"

#include <QSqlError>

DatabaseError::DatabaseError(const QString& message) : std::runtime_error(message.toStdString()) {}

DatabaseError::DatabaseError(const QString& what, const QSqlError& error)
    : DatabaseError(what + QStringLiteral(": ") + error.text())
{
}

NewerDatabaseError::NewerDatabaseError(const QString& filePath, int version)
    : DatabaseError(QStringLiteral("%1 has version %2, newer than this program's %3; it is left unused")
                        .arg(filePath, QString::number(version), QString::number(kDatabaseVersion))),
      _version(version)
{
}
