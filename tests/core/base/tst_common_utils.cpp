/*
 * Checks the shared helpers for logging, picking JSON records out of mixed text, choosing a folder
 * to show, the temp folder, ordered JSON bodies and the asynchronous lock. The program log is one
 * object for the whole process, so the slots that count its entries clear it first. The lock slots
 * start coroutines that run up to their first wait inside the call, then let the event loop turn
 * until the recorded order is complete.
 */
#include "core/async/async_mutex.h"
#include "core/base/common.h"
#include "core/json/json_body.h"
#include "core/json/json_util.h"
#include "core/log/program_log.h"
#include "test_env.h"

#include <QCoroTimer>

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <vector>

#include <stdexcept>

class TestCommonUtils : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void appLogLevels()
    {
        ProgramLog::instance().clear();
        QSignalSpy spy(&ProgramLog::instance(), &ProgramLog::entryAdded);
        appLog(QStringLiteral("verbose"), QStringLiteral("v"));
        appLogError(QStringLiteral("e"));
        QCOMPARE(spy.count(), 2);
        const auto h = ProgramLog::instance().history();
        QCOMPARE(h.size(), 2);
        QCOMPARE(h[0].level, LogLevel::verbose);
        QCOMPARE(h[1].message, QStringLiteral("e"));

        try {
            // Level names are matched exactly, so "Debug" throws. QFAIL sits inside the try to
            // fail the test when nothing is thrown.
            appLog(QStringLiteral("Debug"), QStringLiteral("x"));
            QFAIL("a level in capitals must be refused");
        } catch (const std::invalid_argument& e) {
            QCOMPARE(QString::fromUtf8(e.what()), QStringLiteral("Invalid log level: Debug"));
        }
        // The refused call must leave no entry behind: the history still holds the two from
        // before.
        QCOMPARE(ProgramLog::instance().history().size(), 2);
    }

    void historyKeepsNewestThousand()
    {
        ProgramLog::instance().clear();
        // 1001 entries, "0" to "1000", are one more than the history holds, so "0" drops out and
        // "1" becomes the first.
        for (int i = 0; i < 1001; ++i)
            appLogDebug(QString::number(i));
        const auto h = ProgramLog::instance().history();
        QCOMPARE(h.size(), 1000);
        QCOMPARE(h.first().message, QStringLiteral("1"));
        QCOMPARE(h.last().message, QStringLiteral("1000"));
    }

    void extractJson_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("empty") << QString() << QStringList();
        // A record counts when it starts its line, blanks aside: {"x":0} after a date and {"b":2}
        // after a word are passed over, {"c":3} behind two spaces is found.
        QTest::newRow("records between plain lines")
            << QStringLiteral("2024/01/01 {\"x\":0}\n{\"a\":1}\nmiddle {\"b\":2} trailing\n  {\"c\":3}")
            << QStringList{QStringLiteral("{\"a\":1}"), QStringLiteral("{\"c\":3}")};
        QTest::newRow("nested gives outer")
            << QStringLiteral("{\"a\":{\"b\":{}}}") << QStringList{QStringLiteral("{\"a\":{\"b\":{}}}")};
        // Text that ends inside a record yields nothing for that record, while the complete one
        // before it is kept.
        QTest::newRow("unclosed") << QStringLiteral("{\"a\":1} {\"b\":") << QStringList{QStringLiteral("{\"a\":1}")};
        // A folder named "a}" in one of rclone's plain lines must not hide the records after it.
        QTest::newRow("stray braces in plain lines")
            << QStringLiteral("{\"level\":\"error\",\"msg\":\"x\"}\n2024/05/01 09:30:00 ERROR : a}: failed\n"
                              "2024/05/01 09:30:00 ERROR : b{: failed\n{\"n\":2}")
            << QStringList{QStringLiteral("{\"level\":\"error\",\"msg\":\"x\"}"), QStringLiteral("{\"n\":2}")};
        // Braces inside a string must not change the nesting depth, or the record would end at
        // "file }". The second record follows on the same line without a break.
        QTest::newRow("brace in a string")
            << QStringLiteral("{\"msg\":\"file }{.txt\"}{\"n\":2}")
            << QStringList{QStringLiteral("{\"msg\":\"file }{.txt\"}"), QStringLiteral("{\"n\":2}")};
        // The escaped quote does not end the first string, so the brace after it is still text.
        // The second value is one escaped backslash, so the quote after that does end the string.
        QTest::newRow("escaped quote in a string")
            << QStringLiteral("{\"msg\":\"a \\\" } b\"} {\"c\":\"\\\\\"}")
            << QStringList{QStringLiteral("{\"msg\":\"a \\\" } b\"}"), QStringLiteral("{\"c\":\"\\\\\"}")};
        QTest::newRow("core/command's closing reply over several lines")
            << QStringLiteral(
                   "{\"level\":\"notice\",\"msg\":\"m\"}\n{\n\t\"error\": \"exit }status 1\",\n\t\"status\": 500\n}\n")
            << QStringList{QStringLiteral("{\"level\":\"notice\",\"msg\":\"m\"}"),
                           QStringLiteral("{\n\t\"error\": \"exit }status 1\",\n\t\"status\": 500\n}")};
    }
    void extractJson()
    {
        QFETCH(QString, text);
        QFETCH(QStringList, expected);
        QCOMPARE(extractJsonStrings(text), expected);
    }

    void fileManagerTargetIsAFolder()
    {
        QTemporaryDir dir;
        QFile f(dir.path() + QStringLiteral("/Docs/a.txt"));
        // The folder has to exist before the open, because QFile creates a file but not its
        // missing parents.
        QDir().mkpath(dir.path() + QStringLiteral("/Docs"));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.close();
        // A file is answered with its parent folder, a folder with itself.
        QCOMPARE(fileManagerTarget(dir.path() + QLatin1Char('/'), QStringLiteral("Docs/a.txt")),
                 dir.path() + QStringLiteral("/Docs"));
        QCOMPARE(fileManagerTarget(dir.path() + QLatin1Char('/'), QStringLiteral("Docs")),
                 dir.path() + QStringLiteral("/Docs"));
    }

    void tempFolderIsOurs()
    {
        const QString t = tempFolder();
        QVERIFY(QFileInfo(t).isDir());
        QVERIFY(QFileInfo(t).fileName().startsWith(QStringLiteral("vantyx")));
        // Asking again gives the same folder until it is removed.
        QCOMPARE(tempFolder(), t);
        // What the program does as it ends; a folder asked for after that is a new one.
        removeTempFolder();
        QVERIFY(!QFileInfo::exists(t));
        const QString next = tempFolder();
        QVERIFY(QFileInfo(next).isDir());
        removeTempFolder();
        QVERIFY(!QFileInfo::exists(next));
    }

    void jsonBodyKeepsKeyOrder()
    {
        JsonBody inner;
        // "z" goes in before "a" because a QJsonObject would sort them the other way round. The
        // value with a quote and a brace shows that strings are escaped.
        inner.add(QStringLiteral("z"), 1).add(QStringLiteral("a"), QStringLiteral("q\"}"));
        JsonBody body;
        body.add(QStringLiteral("srcFs"), QStringLiteral("mem:"))
            .add(QStringLiteral("_config"), inner)
            .add(QStringLiteral("_async"), true);
        const QByteArray expected = "{\"srcFs\":\"mem:\",\"_config\":{\"z\":1,\"a\":\"q\\\"}\"},\"_async\":true}";
        QCOMPARE(body.toJson(), expected);
        QCOMPARE(JsonBody().toJson(), QByteArray("{}"));
    }

    void asyncMutexIsFifo()
    {
        AsyncMutex m;
        QStringList order;
        // The name is taken by value so that the coroutine frame owns it after the first wait; the
        // lock and the list are captured by reference and outlive the workers.
        auto worker = [&](QString name) -> QCoro::Task<> {
            auto guard = co_await m.lock();
            order << name + QStringLiteral("+");
            co_await QCoro::sleepFor(std::chrono::milliseconds(5));
            order << name + QStringLiteral("-");
        };
        // The first worker takes the free lock, notes "a+" and sleeps; the other two queue up
        // behind it in call order.
        auto a = worker(QStringLiteral("a"));
        auto b = worker(QStringLiteral("b"));
        auto c = worker(QStringLiteral("c"));
        QTRY_COMPARE_WITH_TIMEOUT(order.size(), 6, 5000);
        // A "+" directly followed by the same name's "-" shows that no two workers held the lock
        // together.
        QCOMPARE(order.join(QLatin1Char(' ')), QStringLiteral("a+ a- b+ b- c+ c-"));
        QVERIFY(!m.isLocked());
    }

    void asyncMutexHandsOverWithoutNesting()
    {
        // Waiters that take and release the lock without waiting: the handover must not run each one
        // inside the release of the one before (that overflowed the stack at about 200,000 waiters).
        AsyncMutex m;
        constexpr int kWaiters = 250'000;
        std::vector<int> order;
        order.reserve(kWaiters);
        bool held = false;
        auto holder = [&]() -> QCoro::Task<> {
            auto guard = co_await m.lock();
            held = true; // a free lock is taken before the call returns
            co_await QCoro::sleepFor(std::chrono::milliseconds(1));
        };
        auto first = holder();
        QVERIFY(held && m.isLocked());
        std::vector<QCoro::Task<>> waiters;
        waiters.reserve(kWaiters);
        for (int i = 0; i < kWaiters; ++i) {
            // The lambda captures nothing because its closure is a temporary that is gone after
            // the call. Parameters live in the coroutine frame instead, so they are still valid
            // when the waiter resumes.
            waiters.push_back([](AsyncMutex& mutex, std::vector<int>& out, int n) -> QCoro::Task<> {
                auto guard = co_await mutex.lock();
                out.push_back(n);
            }(m, order, i));
        }
        // The event loop has not turned since the holder went to sleep, so the lock is still taken
        // and no waiter has run.
        QVERIFY(order.empty());
        QTRY_COMPARE_WITH_TIMEOUT(int(order.size()), kWaiters, 20000);
        // Waiters note their index, so a sorted list means they got the lock in the order they
        // asked.
        QVERIFY(std::is_sorted(order.begin(), order.end()));
        QVERIFY(!m.isLocked());
    }
};

VANTYX_TEST_MAIN(TestCommonUtils)
#include "tst_common_utils.moc"
