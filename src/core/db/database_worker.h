#pragma once

#include <QFuture>
#include <QPromise>
#include <QSqlDatabase>
#include <QString>
#include <QThread>

#include <exception>
#include <functional>
#include <memory>
#include <type_traits>

// The one thread that owns a SQLite connection. Requests run on it one at a time, in the order they were
// posted; each answers through a QFuture, which carries the request's exception when it throws.
class DatabaseWorker : public QThread {
public:
    // The connection is made on the worker thread by the first request and opened by whichever request
    // calls QSqlDatabase::open on it.
    explicit DatabaseWorker(QString filePath);
    // Lets the requests already posted finish, then closes the connection and ends the thread.
    ~DatabaseWorker() override;

    // A request that opens the connection: when it throws, the connection is closed and every request
    // posted after it fails with the same exception without running.
    template <typename F> auto postOpen(F request) { return post(std::move(request), true); }

    template <typename F> auto post(F request, bool opening = false)
    {
        using R = std::invoke_result_t<F&, QSqlDatabase&>;
        auto promise = std::make_shared<QPromise<R>>();
        auto fn = std::make_shared<F>(std::move(request));
        QFuture<R> future = promise->future();
        promise->start();
        enqueue([this, promise, fn, opening] {
            try {
                throwIfOpenFailed();
                if constexpr (std::is_void_v<R>)
                    (*fn)(connection());
                else
                    promise->addResult((*fn)(connection()));
            } catch (...) {
                if (opening)
                    openFailed(std::current_exception());
                promise->setException(std::current_exception());
            }
            promise->finish();
        });
        return future;
    }

protected:
    void run() override;

private:
    void enqueue(std::function<void()> job);
    // Worker thread only, both.
    QSqlDatabase& connection();
    void throwIfOpenFailed() const;
    void openFailed(std::exception_ptr error);

    const QString _filePath;
    const QString _connectionName;
    QObject* _context; // lives on the worker thread; requests are queued calls on it
    QSqlDatabase _db;
    std::exception_ptr _openError;
};
