#include "core/db/database_provider.h"

#include "core/async/async_mutex.h"
#include "core/db/database_error.h"
#include "core/db/sql_table.h"
#include "core/log/program_log.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSqlError>
#include <QSqlQuery>
#include <QStandardPaths>

namespace {

// Another process (a further window) may hold the file's lock for its own upgrade or write; wait for it
// rather than failing at once.
constexpr int kBusyTimeoutMs = 30000;

const QString kSqliteDriver = QStringLiteral("QSQLITE");

// Databases by absolute file path. Weak, so that a file nobody uses any more is closed; the process's
// own database is held by sharedDatabase().
QHash<QString, std::weak_ptr<Database>>& openFiles()
{
    static QHash<QString, std::weak_ptr<Database>> files;
    return files;
}

struct SharedDatabase {
    // Qt's driver and connection registries must outlive the database held here: touching them first
    // makes them the older statics, destroyed after this one, whose destructor closes the connection
    // through them.
    SharedDatabase()
    {
        QSqlDatabase::isDriverAvailable(kSqliteDriver);
        QSqlDatabase::contains(QStringLiteral("vantyx"));
        // Closed while the application object still delivers the worker's queued calls; when the process
        // ends through exit() instead, the application object is never destroyed and this destructor
        // closes it.
        qAddPostRoutine(close);
    }
    static void close();
    std::shared_ptr<Database> db;
};

SharedDatabase& shared()
{
    static SharedDatabase holder;
    return holder;
}

void SharedDatabase::close()
{
    shared().db.reset();
}

int userVersion(QSqlDatabase& db)
{
    const auto rows = SqlTable::select(db, QStringLiteral("PRAGMA user_version"));
    return rows.isEmpty() ? 0 : rows.first().value(0).toInt();
}

void rollback(QSqlDatabase& db)
{
    // A failed statement may already have ended the transaction; nothing is left to undo then.
    QSqlQuery(db).exec(QStringLiteral("ROLLBACK"));
}

// Logs the outcome of an opening once, on the interface thread.
QCoro::Task<> reportOpening(std::shared_ptr<Database> db)
{
    try {
        const int found = co_await db->whenOpen();
        if (found == 0)
            appLogInfo(QStringLiteral("Database %1 created at version %2")
                           .arg(db->filePath(), QString::number(kDatabaseVersion)));
        else if (found != kDatabaseVersion)
            appLogInfo(QStringLiteral("Database %1 brought from version %2 to %3")
                           .arg(db->filePath(), QString::number(found), QString::number(kDatabaseVersion)));
    } catch (const std::exception& e) {
        appLogError(QStringLiteral("Cannot open the database: %1").arg(QString::fromUtf8(e.what())));
    }
}

} // namespace

bool initSqliteLayer()
{
    shared();
    if (QSqlDatabase::isDriverAvailable(kSqliteDriver))
        return true;
    appLogError(QStringLiteral("The SQLite driver is not available; saved jobs cannot be read or written"));
    return false;
}

QString getDatabasePath()
{
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (folder.isEmpty())
        throw DatabaseError(QStringLiteral("There is no documents folder"));
    if (!QDir().mkpath(folder))
        throw DatabaseError(QStringLiteral("Cannot create the documents folder %1").arg(folder));
    return folder;
}

std::shared_ptr<Database> openDatabase(const QString& filePath)
{
    const QString key = QFileInfo(filePath).absoluteFilePath();
    auto& files = openFiles();
    if (auto db = files.value(key).lock(); db && !db->hasFailed())
        return db;
    auto db = std::make_shared<Database>(key, openAndPrepare);
    files.insert(key, db);
    reportOpening(db);
    return db;
}

QString databaseFilePath()
{
    return QDir(getDatabasePath()).filePath(QString::fromLatin1(kDatabaseFileName));
}

std::shared_ptr<Database> initDatabase()
{
    const QString folder = getDatabasePath();
    appLogDebug(QStringLiteral(">> Database path: ") + folder);
    const QString file = QDir(folder).filePath(QString::fromLatin1(kDatabaseFileName));
    appLogDebug(QStringLiteral("Database path: ") + file);
    return openDatabase(file);
}

std::shared_ptr<Database> sharedDatabase()
{
    auto& holder = shared();
    if (!holder.db || holder.db->hasFailed())
        holder.db = initDatabase();
    return holder.db;
}

QCoro::Task<std::shared_ptr<Database>> database()
{
    auto db = sharedDatabase();
    co_await db->whenOpen();
    co_return db;
}

void onConfigure(QSqlDatabase& db)
{
    SqlTable::exec(db, QStringLiteral("PRAGMA foreign_keys = ON"));
}

QStringList initialScript()
{
    return {
        QStringLiteral("CREATE TABLE job ("
                       "id INTEGER PRIMARY KEY AUTOINCREMENT, "
                       "title TEXT, "
                       "type INTEGER, "
                       "lastUpdated TEXT, "
                       "lastExecution TEXT, "
                       "created TEXT, "
                       "srcRemote TEXT, "
                       "srcPath TEXT, "
                       "dstRemote TEXT, "
                       "dstPath TEXT, "
                       "configJson TEXT, "
                       "anotherAddTargetList TEXT, "
                       "isChildJob TEXT, "
                       "parentId TEXT, "
                       "connectionName TEXT)"),
        QStringLiteral("CREATE TABLE history ("
                       "id INTEGER PRIMARY KEY AUTOINCREMENT, "
                       "jobId INTEGER, "
                       "startTime TEXT, "
                       "elapsedTime INTEGER, "
                       "status TEXT, "
                       "numFiles INTEGER, "
                       "numBytes INTEGER)"),
    };
}

void createTableV1(QStringList& batch)
{
    batch.append(initialScript());
}

void onCreate(QSqlDatabase& db)
{
    QStringList batch;
    createTableV1(batch);
    for (const QString& statement : batch)
        SqlTable::exec(db, statement);
}

void onUpgrade(QSqlDatabase& db, int oldVersion)
{
    const QString embedded = QString::fromLatin1(kEmbeddedConnectionName);
    if (oldVersion < 2) {
        SqlTable::exec(db, QStringLiteral("ALTER TABLE job ADD COLUMN anotherAddTargetList TEXT"));
        SqlTable::exec(db,
                       QStringLiteral("UPDATE job SET anotherAddTargetList = '[]' WHERE anotherAddTargetList IS NULL"));
    }
    if (oldVersion < 3) {
        SqlTable::exec(db, QStringLiteral("ALTER TABLE job ADD COLUMN isChildJob TEXT"));
        SqlTable::exec(db, QStringLiteral("ALTER TABLE job ADD COLUMN parentId TEXT"));
        SqlTable::exec(db, QStringLiteral("UPDATE job SET isChildJob = 'false' WHERE isChildJob IS NULL"));
    }
    if (oldVersion < 4) {
        SqlTable::exec(db, QStringLiteral("ALTER TABLE job ADD COLUMN connectionName TEXT"));
        SqlTable::exec(db, QStringLiteral("UPDATE job SET connectionName = ? WHERE connectionName IS NULL"),
                       {embedded});
    }
    if (oldVersion < 5)
        SqlTable::exec(
            db, QStringLiteral("UPDATE job SET connectionName = ? WHERE LOWER(connectionName) = 'internal rclone'"),
            {embedded});
}

std::optional<QString> writeFailure(QSqlDatabase& db)
{
    QSqlQuery query(db);
    std::optional<QString> failure;
    const auto busy = [](const QSqlError& e) {
        // Another window writing at the same moment: the file can be written.
        const QString code = e.nativeErrorCode();
        return code == u"5" || code == u"6";
    };
    if (!query.exec(QStringLiteral("BEGIN IMMEDIATE"))) {
        if (!busy(query.lastError()))
            failure = query.lastError().text();
        return failure;
    }
    // The version it has already: the header page must be written, and nothing changes once it is
    // taken back.
    if (!query.exec(QStringLiteral("PRAGMA user_version = %1").arg(kDatabaseVersion)) && !busy(query.lastError()))
        failure = query.lastError().text();
    rollback(db);
    return failure;
}

namespace {

// Runs on the database's worker: nothing here writes the program log, which is the interface thread's.
void keepToOwner(const QString& path)
{
    // The file names the person's folders, remotes and every run: like the settings, it is the owner's
    // alone. SQLite makes a new file readable by all, and gives its journal files (-journal, -wal, -shm)
    // the rights of the file itself, so the file is made here first, owner-only, and an older one that
    // others may read is narrowed, with any journal it left.
    if (path.isEmpty() || path.startsWith(QLatin1Char(':')) || path.startsWith(QLatin1String("file:")))
        return;
    constexpr QFile::Permissions others =
        QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup | QFile::ReadOther | QFile::WriteOther | QFile::ExeOther;
    if (!QFileInfo::exists(path)) {
        QFile file(path);
        // An empty file is an empty database to SQLite. Where it cannot be made, the opening says why.
        if (file.open(QIODevice::WriteOnly | QIODevice::NewOnly, QFile::ReadOwner | QFile::WriteOwner))
            file.close();
    }
    for (const char* suffix : {"", "-journal", "-wal", "-shm"}) {
        const QString file = path + QLatin1String(suffix);
        const QFile::Permissions now = QFile::permissions(file);
        if (!QFileInfo::exists(file) || !(now & others))
            continue;
        // An immutable file keeps its rights; it is opened all the same, as it was before.
        QFile::setPermissions(file, now & ~others);
    }
}

} // namespace

int openAndPrepare(QSqlDatabase& db)
{
    db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=%1").arg(kBusyTimeoutMs));
    keepToOwner(db.databaseName());
    if (!db.open())
        throw DatabaseError(QStringLiteral("Cannot open %1").arg(db.databaseName()), db.lastError());
    // Outside the transaction: SQLite ignores this pragma inside one.
    onConfigure(db);

    // The version is read under the exclusive lock, so that of two processes opening an old file at the
    // same time only the first upgrades it and the second finds the new version.
    SqlTable::exec(db, QStringLiteral("BEGIN EXCLUSIVE"));
    try {
        const int found = userVersion(db);
        // A file of a later version is not used at all: what it holds may mean something else now,
        // and a row written by this version could break it for the version that wrote it.
        if (found > kDatabaseVersion)
            throw NewerDatabaseError(db.databaseName(), found);
        if (found == 0)
            onCreate(db);
        else if (found < kDatabaseVersion)
            onUpgrade(db, found);
        if (found < kDatabaseVersion)
            SqlTable::exec(db, QStringLiteral("PRAGMA user_version = %1").arg(kDatabaseVersion));
        SqlTable::exec(db, QStringLiteral("COMMIT"));
        return found;
    } catch (...) {
        rollback(db);
        throw;
    }
}
