#include "core/model/speed_calculator.h"
#include "test_env.h"

#include <QTest>

using namespace std::chrono_literals;

namespace {
// A hand-driven monotonic clock.
struct FakeClock {
    std::chrono::milliseconds now{1'000'000};
    SpeedCalculator::Clock clock()
    {
        return [this] { return now; };
    }
};
} // namespace

class TestSpeedCalculator : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void steadyMegabytePerSecondRisesAsTheExampleSays()
    {
        FakeClock c;
        SpeedCalculator calc(c.clock());
        const auto start = c.now;
        QList<double> speeds;
        for (int s = 3; s <= 6; ++s) {
            c.now = start + std::chrono::seconds(s);
            calc.update(qint64(s) * 1'000'000);
            speeds.append(calc.speed());
        }
        QCOMPARE(speeds, (QList<double>{0.0, 200'000.0, 360'000.0, 488'000.0}));
        // It keeps closing in on the true rate.
        for (int s = 7; s <= 40; ++s) {
            c.now = start + std::chrono::seconds(s);
            calc.update(qint64(s) * 1'000'000);
        }
        QVERIFY(calc.speed() > 999'000.0 && calc.speed() <= 1'000'000.0);
    }

    void warmUpAndSpacing()
    {
        FakeClock c;
        SpeedCalculator calc(c.clock());
        const auto start = c.now;
        c.now = start + 2999ms;
        calc.update(10);
        QVERIFY(calc.timeSamples().isEmpty());
        QCOMPARE(calc.lastBytes(), 10); // remembered even when not sampled
        c.now = start + 3000ms;
        calc.update(20);
        c.now = start + 3500ms;
        calc.update(30);
        QCOMPARE(calc.timeSamples(), (QList<qint64>{3000}));
        QCOMPARE(calc.byteSamples(), (QList<qint64>{20}));
        c.now = start + 4000ms;
        calc.update(40);
        QCOMPARE(calc.timeSamples(), (QList<qint64>{3000, 4000}));
    }

    void windowKeepsExactlyTenSeconds()
    {
        FakeClock c;
        SpeedCalculator calc(c.clock());
        const auto start = c.now;
        for (int s = 4; s <= 15; ++s) {
            c.now = start + std::chrono::seconds(s);
            calc.update(s * 100);
        }
        QCOMPARE(calc.timeSamples().first(), 5000);
        QCOMPARE(calc.timeSamples().last(), 15000);
        QCOMPARE(calc.byteSamples().first(), 500);
        QCOMPARE(calc.timeSamples().size(), 11);
    }

    void restartForgetsEverything()
    {
        FakeClock c;
        SpeedCalculator calc(c.clock());
        const auto start = c.now;
        for (int s = 3; s <= 5; ++s) {
            c.now = start + std::chrono::seconds(s);
            calc.update(s * 1000);
        }
        QVERIFY(calc.speed() > 0);
        calc.start();
        QCOMPARE(calc.speed(), 0.0);
        QCOMPARE(calc.lastBytes(), 0);
        QVERIFY(calc.byteSamples().isEmpty());
        QCOMPARE(calc.startTime(), std::optional(c.now));
        // The warm-up counts from the new start.
        c.now += 2s;
        calc.update(1);
        QVERIFY(calc.timeSamples().isEmpty());
    }
};

VANTYX_TEST_MAIN(TestSpeedCalculator)
#include "tst_speed_calculator.moc"
