#pragma once

#include "core/db/database_worker.h"

#include <QCoroFuture>
#include <QCoroTask>
#include <QString>

#include <atomic>
#include <functional>
#include <memory>

// One open SQLite file with the worker thread that owns its connection. Work is posted the moment it is
// asked for, so requests run in the order they were made, and requests made while the file is still
// being opened run after the opening.
class Database {
public:
    // Runs on the worker thread: opens the connection and prepares the file; answers the user version
    // found in the file before anything was changed.
    using Opener = std::function<int(QSqlDatabase&)>;

    Database(QString filePath, Opener opener);
    Database(const Database&) = delete;
    Database& operator=(const Database&) = delete;

    QString filePath() const { return _filePath; }

    // The user version the file had when it was opened (0 for a new file); rethrows the opening's failure.
    QCoro::Task<int> whenOpen() const;
    // True once the opening has failed; a database in this state answers every request with that failure.
    bool hasFailed() const { return _failed.load(); }

    // Runs `request(QSqlDatabase&)` on the worker thread after every request made before it. Its result
    // or its exception reaches the awaiting caller.
    template <typename F> auto run(F request) -> QCoro::Task<std::invoke_result_t<F&, QSqlDatabase&>>
    {
        // Posted before the first suspension: Tasks start at once, so this happens in the caller's order.
        auto future = _worker.post(std::move(request));
        co_return co_await future;
    }

private:
    const QString _filePath;
    std::atomic<bool> _failed{false};
    DatabaseWorker _worker;
    QFuture<int> _opened;
};
