#include "core/db/database.h"

Database::Database(QString filePath, Opener opener) : _filePath(std::move(filePath)), _worker(_filePath)
{
    _opened = _worker.postOpen([this, opener = std::move(opener)](QSqlDatabase& db) {
        try {
            return opener(db);
        } catch (...) {
            _failed = true;
            throw;
        }
    });
}

QCoro::Task<int> Database::whenOpen() const
{
    auto opened = _opened;
    co_return co_await opened;
}
