#include "core/async/for_each_in_turn.h"
#include "test_env.h"

#include <QCoroTimer>
#include <QTest>

#include <chrono>
#include <stdexcept>

using namespace std::chrono_literals;

class TestForEachInTurn : public QObject {
    Q_OBJECT

    struct Seen {
        QList<int> started;
        QList<int> finished;
        int running = 0;
        int mostRunning = 0;
    };

    static QCoro::Task<> slowStep(Seen* seen, int item)
    {
        seen->started.append(item);
        seen->mostRunning = std::max(seen->mostRunning, ++seen->running);
        // Steps end out of order: later items often before earlier ones.
        co_await QCoro::sleepFor(std::chrono::milliseconds((item * 7) % 5));
        --seen->running;
        seen->finished.append(item);
    }

    static QCoro::Task<> quickStep(int* done, int item)
    {
        ++*done;
        if (item % 1000 == 0)
            throw std::runtime_error("refused");
        co_return;
    }

private Q_SLOTS:
    void boundedAndInOrder_data()
    {
        QTest::addColumn<int>("items");
        QTest::addColumn<int>("inFlight");
        QTest::newRow("more items than slots") << 100 << 16;
        QTest::newRow("fewer items than slots") << 5 << 16;
        QTest::newRow("one at a time") << 10 << 1;
        QTest::newRow("no items") << 0 << 16;
    }
    void boundedAndInOrder()
    {
        QFETCH(int, items);
        QFETCH(int, inFlight);
        QList<int> list;
        for (int i = 0; i < items; ++i)
            list.append(i);
        Seen seen;
        std::function<QCoro::Task<>(int)> step = [&seen](int item) { return slowStep(&seen, item); };
        vantyx::test::await(forEachInTurn(list, inFlight, step));
        QCOMPARE(seen.started, list);
        QCOMPARE(seen.finished.size(), items);
        QCOMPARE(seen.mostRunning, std::min(items, inFlight));
        QCOMPARE(seen.running, 0);
    }

    // Steps that end at once, or throw, neither grow the stack nor stop the items behind them.
    void stepsThatEndAtOnceOrFail()
    {
        QList<int> list;
        for (int i = 0; i < 200'000; ++i)
            list.append(i);
        int done = 0;
        std::function<QCoro::Task<>(int)> step = [&done](int item) { return quickStep(&done, item); };
        vantyx::test::await(forEachInTurn(list, 16, step));
        QCOMPARE(done, 200'000);
    }
};

VANTYX_TEST_MAIN(TestForEachInTurn)
#include "tst_for_each_in_turn.moc"
