#pragma once

#include <QCoreApplication>
#include <QCoroTask>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QStandardPaths>
#include <QString>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <memory>
#include <optional>
#include <stdexcept>

namespace vantyx::test {

// Points HOME and the XDG folders at a fresh temporary folder before anything reads them, so that no test
// touches the developer's settings, documents or rclone config.
void isolateEnvironment();
QString isolatedHome();

// How much slower than a plain build this one runs (VANTYX_TEST_TIME_FACTOR, e.g. under the sanitizers);
// bounds that a slow build can overrun are multiplied by it.
int timeFactor();
inline std::chrono::milliseconds scaled(std::chrono::milliseconds bound)
{
    return bound * timeFactor();
}
inline int scaled(int boundMs)
{
    return boundMs * timeFactor();
}

// Lets the network replies still open when the tests are over end (aborting those left unanswered), so
// that the coroutines waiting on them finish instead of being dropped with the application (a leak).
void endOpenReplies();

// Runs a task to its end on a nested event loop, failing after the bound (scaled by the time factor).
template <typename T> T await(QCoro::Task<T>&& task, std::chrono::milliseconds bound = std::chrono::seconds(30))
{
    // Shared with the runner: a task that ends after the bound ends into this, not into a frame long gone.
    struct State {
        QEventLoop loop;
        std::optional<T> result;
        std::exception_ptr error;
        bool done = false;
    };
    auto state = std::make_shared<State>();
    auto runner = [](QCoro::Task<T> awaited, std::shared_ptr<State> s) -> QCoro::Task<> {
        try {
            s->result.emplace(co_await std::move(awaited));
        } catch (...) {
            s->error = std::current_exception();
        }
        s->done = true;
        s->loop.quit();
    };
    auto t = runner(std::move(task), state);
    if (!state->done) {
        QTimer::singleShot(scaled(bound), &state->loop, &QEventLoop::quit);
        state->loop.exec();
    }
    if (!state->done)
        throw std::runtime_error("task did not finish in time");
    if (state->error)
        std::rethrow_exception(state->error);
    return std::move(*state->result);
}

inline void await(QCoro::Task<>&& task, std::chrono::milliseconds bound = std::chrono::seconds(30))
{
    auto wrap = [](QCoro::Task<> t) -> QCoro::Task<bool> {
        co_await std::move(t);
        co_return true;
    };
    await(wrap(std::move(task)), bound);
}

// The longest time between two passes of the event loop while it lives, as a 10 ms timer sees it: a
// window that keeps turning while requests fail shows short gaps only.
struct LoopGaps {
    QTimer ticker;
    QElapsedTimer sinceTick;
    qint64 longest = 0;
    LoopGaps()
    {
        QObject::connect(&ticker, &QTimer::timeout, &ticker,
                         [this] { longest = std::max(longest, sinceTick.restart()); });
        sinceTick.start();
        ticker.start(10);
    }
};

} // namespace vantyx::test

// Test main for core tests: an isolated environment and a core application, as core code never needs a GUI.
#define VANTYX_TEST_MAIN(TestObject)                                                                                   \
    int main(int argc, char** argv)                                                                                    \
    {                                                                                                                  \
        vantyx::test::isolateEnvironment();                                                                            \
        QCoreApplication app(argc, argv);                                                                              \
        QCoreApplication::setApplicationName(QStringLiteral("vantyx"));                                                \
        QCoreApplication::setOrganizationName(QStringLiteral("vantyx"));                                               \
        TestObject tc;                                                                                                 \
        QTEST_SET_MAIN_SOURCE_PATH                                                                                     \
        const int failures = QTest::qExec(&tc, argc, argv);                                                            \
        vantyx::test::endOpenReplies();                                                                                \
        return failures;                                                                                               \
    }
