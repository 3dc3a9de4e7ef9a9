#pragma once

#include "core/db/database.h"

#include <QCoroTask>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

// The schema version this program writes; kept in the file's user version.
inline constexpr int kDatabaseVersion = 5;
inline constexpr char kDatabaseFileName[] = "vantyx.db";
// The display name of the embedded rclone's connection, which older files lack or spell differently.
inline constexpr char kEmbeddedConnectionName[] = "Embedded Rclone";

// Start-up: loads the SQLite driver, so that a missing driver shows in the program log at once. Answers
// whether it is there; without it every database request fails.
bool initSqliteLayer();

// The user's documents folder (made when missing). Throws DatabaseError when the system has none.
QString getDatabasePath();

// Opens `filePath`: one connection per file and process; asking for a file that is open (or being opened)
// answers the same database. The opening is the connection's first request, so work asked for at once
// runs after it. A failed opening is forgotten, so the next call tries again.
std::shared_ptr<Database> openDatabase(const QString& filePath);

// vantyx.db in the documents folder. Throws DatabaseError like getDatabasePath().
QString databaseFilePath();

// Opens vantyx.db in the documents folder.
std::shared_ptr<Database> initDatabase();

// The process's database, opened on first use and then kept for the life of the process. Table operations
// post their statements to it at once (they run behind the opening, in the order they were asked for).
std::shared_ptr<Database> sharedDatabase();
// The process's database once it is open; the failure of the opening reaches the caller.
QCoro::Task<std::shared_ptr<Database>> database();

// Runs `request(QSqlDatabase&)` on the process's database, in the order of the calls; a failure to open
// the database or of the request reaches the caller.
template <typename F> auto runOnDatabase(F request) -> QCoro::Task<std::invoke_result_t<F&, QSqlDatabase&>>
{
    const auto db = sharedDatabase();
    co_return co_await db->run(std::move(request));
}

// The steps of opening, run on the connection's thread.
void onConfigure(QSqlDatabase& db);
void onCreate(QSqlDatabase& db);
void onUpgrade(QSqlDatabase& db, int oldVersion);
// The statements that create the two tables of a new file.
QStringList initialScript();
void createTableV1(QStringList& batch);
// Why the open file cannot be written (the database's own error text), none when it can. Tries a write
// and takes it back, so that the file is left as it was: SQLite opens a file it may not write read-only
// without a word (also for root, whom an immutable file or folder stops).
std::optional<QString> writeFailure(QSqlDatabase& db);
// Opens the connection, configures it and brings the file to kDatabaseVersion in one exclusive
// transaction; answers the version the file had.
int openAndPrepare(QSqlDatabase& db);
