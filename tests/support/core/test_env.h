#pragma once

#include <QCoroTask>
#include <QEventLoop>
#include <QStandardPaths>
#include <QString>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <chrono>
#include <optional>
#include <stdexcept>

namespace vantyx::test {

// Points HOME and the XDG folders at a fresh temporary folder before anything reads them, so that no test
// touches the developer's settings, documents or rclone config.
void isolateEnvironment();
QString isolatedHome();

// Runs a task to its end on a nested event loop, failing after the bound.
template <typename T>
T await(QCoro::Task<T>&& task, std::chrono::milliseconds bound = std::chrono::seconds(30))
{
    QEventLoop loop;
    std::optional<T> result;
    std::exception_ptr error;
    bool done = false;
    auto runner = [&]() -> QCoro::Task<> {
        try {
            result.emplace(co_await std::move(task));
        } catch (...) {
            error = std::current_exception();
        }
        done = true;
        loop.quit();
    };
    auto t = runner();
    if (!done) {
        QTimer::singleShot(bound, &loop, &QEventLoop::quit);
        loop.exec();
    }
    if (!done)
        throw std::runtime_error("task did not finish in time");
    if (error)
        std::rethrow_exception(error);
    return std::move(*result);
}

inline void await(QCoro::Task<>&& task, std::chrono::milliseconds bound = std::chrono::seconds(30))
{
    auto wrap = [](QCoro::Task<> t) -> QCoro::Task<bool> {
        co_await std::move(t);
        co_return true;
    };
    await(wrap(std::move(task)), bound);
}

} // namespace vantyx::test

// Test main for core tests: an isolated environment and a GUI application on the offscreen platform.
#define VANTYX_TEST_MAIN(TestObject)                                                                                   \
    int main(int argc, char** argv)                                                                                    \
    {                                                                                                                  \
        vantyx::test::isolateEnvironment();                                                                            \
        QGuiApplication app(argc, argv);                                                                               \
        QGuiApplication::setApplicationName(QStringLiteral("vantyx"));                                                 \
        QGuiApplication::setOrganizationName(QStringLiteral("vantyx"));                                                \
        TestObject tc;                                                                                                 \
        QTEST_SET_MAIN_SOURCE_PATH                                                                                     \
        return QTest::qExec(&tc, argc, argv);                                                                          \
    }
