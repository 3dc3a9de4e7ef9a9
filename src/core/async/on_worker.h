#pragma once

#include <QCoroFuture>
#include <QtConcurrent>

#include <memory>
#include <optional>

// Runs fn(args...) on a worker and hands its result over whole. (A QFuture keeps a copy of its result
// that shares the result's lists: the first change of such a list here would then copy all of it, and
// the last thread to let go of a share frees it, the interface thread as often as not.) The arguments
// are freed on the worker.
template <typename T, typename Fn, typename... Args> QCoro::Task<T> onWorker(Fn fn, Args... args)
{
    auto slot = std::make_shared<std::optional<T>>();
    co_await QtConcurrent::run([](std::shared_ptr<std::optional<T>> out, Fn f, Args... a) { out->emplace(f(a...)); },
                               slot, fn, std::move(args)...);
    co_return std::move(**slot);
}
