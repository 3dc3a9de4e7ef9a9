// Two folders of 100,000 files each compared through the real rclone: rclone's time to list both sides
// beside the comparator's whole run, the longest the interface thread was held during that run, and the
// matching of one such level on its own. A tree of 100 folders a side shows the cost per level.
#include "bench_support.h"

#include "controller/connection_controller.h"
#include "model/connection_info.h"
#include "util/dprint.h"
#include "view/compare/folder_comparator.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QStandardPaths>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <optional>

namespace {

constexpr int kEntries = 100'000;
constexpr int kTreeFolders = 100;
constexpr int kTreeFiles = 100;

BenchRclone* rc = nullptr;

QString fileName(int i) { return QStringLiteral("file_%1.txt").arg(i, 6, 10, QLatin1Char('0')); }
QString folder(const QString& name) { return rc->dir.path() + QLatin1Char('/') + name; }

template <typename T>
T run(QCoro::Task<T> task)
{
    QEventLoop loop;
    std::optional<T> result;
    auto runner = [&]() -> QCoro::Task<> {
        result.emplace(co_await std::move(task));
        loop.quit();
    };
    auto t = runner();
    if (!result)
        loop.exec();
    return std::move(*result);
}

QCoro::Task<bool> connect()
{
    ConnectionInfo::Fields f;
    f.displayName = QStringLiteral("bench");
    f.remoteAddress = rc->address;
    f.userName = rc->user;
    f.password = rc->password;
    co_await ConnectionController::instance().selectConnection(ConnectionInfo(f));
    co_return true;
}

// 95 % of the names on both sides, every tenth of those with another size on the right; the other 5 % of
// each side on that side only.
bool writePair(const QString& left, const QString& right, int count)
{
    const int shift = count / 20;
    return BenchRclone::writeFiles(left, count, fileName)
           && BenchRclone::writeFiles(right, count, [shift](int i) { return fileName(i + shift); },
                                      [](int i) { return i % 10 == 0 ? 2 : 1; });
}

bool prepare()
{
    rc = new BenchRclone;
    if (!writePair(folder(QStringLiteral("left")), folder(QStringLiteral("right")), kEntries))
        return false;
    for (int d = 0; d < kTreeFolders; ++d) {
        const QString sub = QStringLiteral("/dir_%1").arg(d, 3, 10, QLatin1Char('0'));
        if (!writePair(folder(QStringLiteral("treeL")) + sub, folder(QStringLiteral("treeR")) + sub, kTreeFiles))
            return false;
    }
    return rc->start() && run(connect());
}

struct Outcome {
    qint64 rows = 0;
    double seconds = 0;
    double longestStallMs = 0;
};

// Keeps every list, as the comparison dialog does.
QCoro::Task<QList<QList<CompareItem>>> readAll(FolderComparator* comparator)
{
    QList<QList<CompareItem>> lists;
    auto sequence = comparator->compareFolders(comparator->srcPath(), comparator->dstPath());
    for (auto it = co_await sequence.begin(); it != sequence.end(); co_await ++it)
        lists.append(*it);
    co_return lists;
}

// One whole run over the local root, with a 1-ms timer noting the longest gap between its ticks: the
// longest the interface thread was kept from its events.
Outcome compareOnce(const QString& left, const QString& right)
{
    FolderComparator comparator(QStringLiteral("/"), left, QStringLiteral("/"), right);
    QElapsedTimer clock;
    qint64 lastTick = 0;
    qint64 longest = 0;
    QTimer ticker;
    ticker.setTimerType(Qt::PreciseTimer);
    ticker.setInterval(1);
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        const qint64 now = clock.nsecsElapsed();
        longest = std::max(longest, now - lastTick);
        lastTick = now;
    });
    clock.start();
    ticker.start();
    Outcome out;
    const QList<QList<CompareItem>> lists = run(readAll(&comparator));
    out.seconds = clock.nsecsElapsed() / 1e9;
    out.longestStallMs = std::max<qint64>(0, longest - 1'000'000) / 1e6;
    for (const QList<CompareItem>& list : lists)
        out.rows += list.size();
    return out;
}

double rcloneListsBoth()
{
    double left = 0;
    double right = 0;
    rc->list(QStringLiteral("/"), folder(QStringLiteral("left")).mid(1), &left);
    rc->list(QStringLiteral("/"), folder(QStringLiteral("right")).mid(1), &right);
    return left + right;
}

void BM_RcloneListsBothSides(benchmark::State& state)
{
    for (auto _ : state)
        state.SetIterationTime(rcloneListsBoth());
}

// The flat pair (one level of 100,000 entries a side) or the tree (100 folders a side).
void BM_Compare(benchmark::State& state, const char* left, const char* right)
{
    Outcome o;
    for (auto _ : state) {
        o = compareOnce(folder(QLatin1String(left)), folder(QLatin1String(right)));
        state.SetIterationTime(o.seconds);
    }
    state.counters["rows"] = double(o.rows);
    state.counters["stall_ms"] = o.longestStallMs;
}

std::pair<QList<CompactFileItem>, QList<CompactFileItem>> syntheticLevel()
{
    QList<CompactFileItem> left;
    QList<CompactFileItem> right;
    const int shift = kEntries / 20;
    for (int i = 0; i < kEntries; ++i) {
        const QString l = QStringLiteral("left/") + fileName(i);
        left.append({l, fileName(i), false, 1, QString(), l, QStringLiteral("left")});
        const QString r = QStringLiteral("right/") + fileName(i + shift);
        right.append({r, fileName(i + shift), false, i % 10 == 0 ? 2 : 1, QString(), r, QStringLiteral("right")});
    }
    return {left, right};
}

void BM_MatchLevel(benchmark::State& state)
{
    const auto [left, right] = syntheticLevel();
    for (auto _ : state) {
        auto level = FolderComparator::compareLevel(left, right);
        benchmark::DoNotOptimize(level.fileRows.size());
    }
    state.counters["entries_per_side"] = kEntries;
}

BENCHMARK(BM_RcloneListsBothSides)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK_CAPTURE(BM_Compare, flat, "left", "right")->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK_CAPTURE(BM_Compare, tree, "treeL", "treeR")->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_MatchLevel)->Unit(benchmark::kMillisecond)->Iterations(5);

// One comparison in the same run, written to the program log and printed.
void reportSideBySide()
{
    QList<double> theirs;
    QList<double> ours;
    QList<double> stalls;
    QList<double> matching;
    const auto [left, right] = syntheticLevel();
    for (int i = 0; i < 3; ++i) {
        theirs.append(rcloneListsBoth());
        const Outcome o = compareOnce(folder(QStringLiteral("left")), folder(QStringLiteral("right")));
        ours.append(o.seconds);
        stalls.append(o.longestStallMs);
        QElapsedTimer timer;
        timer.start();
        benchmark::DoNotOptimize(FolderComparator::compareLevel(left, right).fileRows.size());
        matching.append(timer.nsecsElapsed() / 1e9);
    }
    appLogInfo(QStringLiteral("comparison of two folders of %1 entries: rclone lists both in %2 ms, our whole run takes "
                              "%3 ms = %4 % of rclone's; matching alone %5 ms; longest interface-thread stall %6 ms")
                   .arg(kEntries)
                   .arg(median(theirs) * 1000, 0, 'f', 1)
                   .arg(median(ours) * 1000, 0, 'f', 1)
                   .arg(100 * median(ours) / median(theirs), 0, 'f', 1)
                   .arg(median(matching) * 1000, 0, 'f', 1)
                   .arg(median(stalls), 0, 'f', 1));
    printProgramLog(LogLevel::info);
}

} // namespace

int main(int argc, char** argv)
{
    // The connection is selected through the program's own controller: keep it away from the user's settings.
    QTemporaryDir home;
    for (const char* name : {"HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_STATE_HOME"})
        qputenv(name, home.path().toUtf8());
    QStandardPaths::setTestModeEnabled(true);
    QCoreApplication app(argc, argv);
    if (!prepare()) {
        std::fprintf(stderr, "rclone could not be started or the folders could not be written\n");
        return 1;
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    reportSideBySide();
    rc->stop();
    delete rc;
    return 0;
}
