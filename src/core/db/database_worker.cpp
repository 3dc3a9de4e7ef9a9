#include "core/db/database_worker.h"

#include <QCoreApplication>
#include <QMetaObject>

#include <atomic>

namespace {
QString nextConnectionName()
{
    static std::atomic<int> counter{0};
    return QStringLiteral("vantyx-db-%1").arg(++counter);
}
} // namespace

DatabaseWorker::DatabaseWorker(QString filePath)
    : _filePath(std::move(filePath)), _connectionName(nextConnectionName()), _context(new QObject)
{
    setObjectName(QStringLiteral("database"));
    _context->moveToThread(this);
    start();
}

DatabaseWorker::~DatabaseWorker()
{
    // Queued behind every request already posted, so none of them is dropped. Without an application
    // object queued calls are no longer delivered, and nobody is left to wait for an answer.
    if (QCoreApplication::instance())
        enqueue([this] { quit(); });
    else
        quit();
    wait();
}

void DatabaseWorker::run()
{
    exec();
    if (_db.isValid())
        _db.close();
    _db = QSqlDatabase();
    QSqlDatabase::removeDatabase(_connectionName);
    delete _context;
}

void DatabaseWorker::enqueue(std::function<void()> job)
{
    // Queued calls to one object are delivered in the order they were posted.
    QMetaObject::invokeMethod(_context, std::move(job), Qt::QueuedConnection);
}

QSqlDatabase& DatabaseWorker::connection()
{
    if (!_db.isValid()) {
        _db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), _connectionName);
        _db.setDatabaseName(_filePath);
    }
    return _db;
}

void DatabaseWorker::throwIfOpenFailed() const
{
    if (_openError)
        std::rethrow_exception(_openError);
}

void DatabaseWorker::openFailed(std::exception_ptr error)
{
    _openError = error;
    _db.close();
}
