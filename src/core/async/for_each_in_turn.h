#pragma once

#include "core/log/program_log.h"

#include <QCoroTask>
#include <QList>
#include <QString>

#include <algorithm>
#include <exception>
#include <functional>
#include <memory>
#include <vector>

namespace for_each_in_turn_detail {

template <typename T> struct Queue {
    QList<T> items;
    qsizetype next = 0;
    std::function<QCoro::Task<>(T)> step;
};

template <typename T> QCoro::Task<> worker(std::shared_ptr<Queue<T>> queue)
{
    while (queue->next < queue->items.size()) {
        T item = queue->items[queue->next++];
        try {
            QCoro::Task<> running = queue->step(std::move(item));
            co_await std::move(running);
        } catch (const std::exception& e) {
            // One item's failure must not strand the items behind it.
            appLogError(QStringLiteral("A step of a batch failed: ") + QString::fromUtf8(e.what()));
        }
    }
}

} // namespace for_each_in_turn_detail

// Runs `step` for every item, at most `inFlight` steps at a time, handing the items out in their order:
// the next item starts as soon as any running step has ended. Completes once every step has ended.
//
// Thousands of selected items would otherwise become thousands of rc requests at once, queued in the
// network layer ahead of every listing and status poll of the program, and as many coroutines made in
// one turn of the event loop; here only `inFlight` of them exist at any time.
template <typename T> QCoro::Task<> forEachInTurn(QList<T> items, int inFlight, std::function<QCoro::Task<>(T)> step)
{
    auto queue = std::make_shared<for_each_in_turn_detail::Queue<T>>();
    queue->items = std::move(items);
    queue->step = std::move(step);
    const qsizetype workers = std::min<qsizetype>(std::max(inFlight, 1), queue->items.size());
    std::vector<QCoro::Task<>> running;
    running.reserve(std::size_t(workers));
    for (qsizetype i = 0; i < workers; ++i)
        running.push_back(for_each_in_turn_detail::worker(queue));
    for (QCoro::Task<>& task : running)
        co_await std::move(task);
}
