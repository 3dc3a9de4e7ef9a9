#include "core/async/signal_wait.h"
#include "test_env.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QStandardPaths>
#include <QTest>
#include <QTimer>

using namespace std::chrono_literals;
using vantyx::test::await;

class Emitter : public QObject {
    Q_OBJECT
Q_SIGNALS:
    void fired(int value);
};

// Waits for signals and processes, as the rclone start, the drive probe and the inter-window link do.
class TestSignalWait : public QObject {
    Q_OBJECT

    // Lets whatever is still queued (late slot calls of a finished wait) run.
    static void drainEvents()
    {
        for (int i = 0; i < 3; ++i)
            QCoreApplication::processEvents();
    }

    static QString shell() { return QStandardPaths::findExecutable(QStringLiteral("sh")); }

private Q_SLOTS:
    // The emissions that crashed the program: a signal that comes twice before the wait resumes, and
    // one that comes in the same pass of the event loop in which the time-out runs out. The wait ends
    // once, and what is still queued for it afterwards finds nothing to resume.
    void repeatedOrLateEmissionsEndTheWaitOnce_data()
    {
        QTest::addColumn<int>("emissions");
        QTest::addColumn<int>("timeoutMs");
        QTest::newRow("twice before it resumes") << 2 << 5000;
        QTest::newRow("as the time-out runs out") << 1 << 0;
        QTest::newRow("many times") << 20 << 0;
    }
    void repeatedOrLateEmissionsEndTheWaitOnce()
    {
        QFETCH(int, emissions);
        QFETCH(int, timeoutMs);
        Emitter emitter;
        for (int round = 0; round < 20; ++round) {
            QCoro::Task<bool> wait = waitForSignal(&emitter, &Emitter::fired, std::chrono::milliseconds(timeoutMs));
            for (int i = 0; i < emissions; ++i)
                Q_EMIT emitter.fired(i);
            QVERIFY(await(std::move(wait), 5s));
            drainEvents();
        }
    }

    void timeOutAndDestroyedSender()
    {
        Emitter emitter;
        QElapsedTimer clock;
        clock.start();
        QVERIFY(!await(waitForSignal(&emitter, &Emitter::fired, 50ms), 5s));
        QVERIFY(clock.elapsed() >= 40);
        drainEvents();

        // A sender destroyed while it is waited for ends the wait at once, not at its time-out.
        auto* doomed = new Emitter;
        QTimer::singleShot(10ms, doomed, [doomed] { doomed->deleteLater(); });
        clock.restart();
        QVERIFY(!await(waitForSignal(doomed, &Emitter::fired, 30s), 10s));
        QVERIFY(clock.elapsed() < 10000);
        QVERIFY(!await(waitForSignal(static_cast<Emitter*>(nullptr), &Emitter::fired, 30s), 1s));
    }

    void processStartAndEnd_data()
    {
        QTest::addColumn<QString>("program");
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<bool>("started");
        QTest::addColumn<bool>("endedWithinBound");
        QTest::newRow("ends at once") << shell() << QStringList{QStringLiteral("-c"), QStringLiteral("exit 3")} << true
                                      << true;
        QTest::newRow("keeps running") << shell() << QStringList{QStringLiteral("-c"), QStringLiteral("sleep 30")}
                                       << true << false;
        QTest::newRow("cannot start") << QStringLiteral("/nonexistent/program") << QStringList() << false << true;
    }
    void processStartAndEnd()
    {
        QFETCH(QString, program);
        QFETCH(QStringList, args);
        QFETCH(bool, started);
        QFETCH(bool, endedWithinBound);
        QProcess process;
        process.start(program, args);
        QElapsedTimer clock;
        clock.start();
        QCOMPARE(await(waitForProcessStarted(&process, 10s)), started);
        // A program that cannot start is known at once, not at the end of the bound.
        QVERIFY(clock.elapsed() < 5000);

        // The event loop goes on while a process is waited for.
        int ticks = 0;
        QTimer ticker;
        connect(&ticker, &QTimer::timeout, this, [&ticks] { ++ticks; });
        ticker.start(10ms);
        QCOMPARE(await(waitForProcessEnded(&process, 300ms)), endedWithinBound);
        if (!endedWithinBound) {
            QVERIFY2(ticks >= 5, qPrintable(QString::number(ticks)));
            process.kill();
            QVERIFY(await(waitForProcessEnded(&process, 10s)));
        }
        QCOMPARE(process.state(), QProcess::NotRunning);
        drainEvents();
    }

    // Many short processes, each waited for with a pause shorter than its life or about as long: the
    // pattern of the rclone start, whose first attempt on rclone 1.60 ends at once on an unknown flag.
    void shortProcessesWithShortPauses()
    {
        for (int i = 0; i < 30; ++i) {
            QProcess process;
            process.start(shell(), {QStringLiteral("-c"), QStringLiteral("exit 1")});
            QVERIFY(await(waitForProcessStarted(&process, 10s)));
            while (process.state() != QProcess::NotRunning)
                await(waitForProcessEnded(&process, std::chrono::milliseconds(1 + i % 5)));
            drainEvents();
        }
    }
};

VANTYX_TEST_MAIN(TestSignalWait)
#include "tst_signal_wait.moc"
