// A folder of 100,000 files listed through the real rclone: rclone's reply time beside our time to
// turn the reply into FileItems (and to sort them as the explorer does), and the memory per FileItem.
#include "bench_support.h"

#include "model/file_item_listing.h"
#include "util/dprint.h"
#include "view/explorer/explorer_list_model.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QStandardPaths>
#include <QThread>

#include <malloc.h>

#include <algorithm>
#include <cstdio>
#include <memory>

namespace {

constexpr int kEntries = 100'000;

BenchRclone* rc = nullptr;
QString listedFolder;

QByteArray listOnce(double* seconds) { return rc->list(listedFolder, QString(), seconds); }

bool startRclone()
{
    rc = new BenchRclone;
    listedFolder = rc->dir.path() + QStringLiteral("/many");
    const auto name = [](int i) {
        return QStringLiteral("file_%1.%2").arg(i, 6, 10, QLatin1Char('0')).arg(i % 3 ? "txt" : "jpg");
    };
    return BenchRclone::writeFiles(listedFolder, kEntries, name) && rc->start();
}

QByteArray& reply()
{
    static QByteArray body;
    return body;
}

FileItem folderItem()
{
    return FileItem(true, QStringLiteral("inode/directory"), QString(), QStringLiteral("many"), QString(), -1,
                    {.remote = QStringLiteral("/")});
}

// The file list's own counting and default order (folders first, names compared ordinally).
void sortLikeTheExplorer(QList<FileItem>& items)
{
    items = PreparedListing::prepare(std::move(items), std::nullopt).rows;
}

void BM_RcloneListing(benchmark::State& state)
{
    for (auto _ : state) {
        double seconds = 0;
        const QByteArray body = listOnce(&seconds);
        benchmark::DoNotOptimize(body.size());
        state.SetIterationTime(seconds);
    }
    state.counters["reply_MB"] = reply().size() / 1e6;
}

void BM_ParseListing(benchmark::State& state)
{
    const FileItem folder = folderItem();
    for (auto _ : state) {
        auto items = FileItemListing::parseReply(reply(), folder);
        benchmark::DoNotOptimize(items.size());
    }
    state.counters["entries"] = kEntries;
}

void BM_ParseAndSortListing(benchmark::State& state)
{
    const FileItem folder = folderItem();
    for (auto _ : state) {
        auto items = FileItemListing::parseReply(reply(), folder);
        sortLikeTheExplorer(items);
        benchmark::DoNotOptimize(items.size());
    }
}

BENCHMARK(BM_RcloneListing)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_ParseListing)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_ParseAndSortListing)->Unit(benchmark::kMillisecond)->Iterations(5);

// One comparison in the same run, written to the program log and printed.
void reportSideBySide()
{
    QList<double> rcloneTimes;
    QList<double> ourTimes;
    QList<double> sortTimes;
    const FileItem folder = folderItem();
    size_t perItem = 0;
    for (int i = 0; i < 5; ++i) {
        double seconds = 0;
        const QByteArray body = listOnce(&seconds);
        rcloneTimes.append(seconds);
        QElapsedTimer timer;
        const size_t before = mallinfo2().uordblks;
        timer.start();
        auto items = FileItemListing::parseReply(body, folder);
        const qint64 parsed = timer.nsecsElapsed();
        perItem = (mallinfo2().uordblks - before) / size_t(items.size());
        sortLikeTheExplorer(items);
        ourTimes.append(timer.nsecsElapsed() / 1e9);
        sortTimes.append((timer.nsecsElapsed() - parsed) / 1e9);
    }
    const double theirs = median(rcloneTimes);
    const double ours = median(ourTimes);
    appLogInfo(QStringLiteral("listing of %1 entries: rclone %2 ms, ours %3 ms (of which sorting %4 ms) = %5 % of "
                              "rclone's, %6 bytes per FileItem")
                   .arg(kEntries)
                   .arg(theirs * 1000, 0, 'f', 1)
                   .arg(ours * 1000, 0, 'f', 1)
                   .arg(median(sortTimes) * 1000, 0, 'f', 1)
                   .arg(100 * ours / theirs, 0, 'f', 1)
                   .arg(perItem));
    printProgramLog(LogLevel::info);
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (!startRclone()) {
        std::fprintf(stderr, "rclone could not be started\n");
        return 1;
    }
    double seconds = 0;
    reply() = listOnce(&seconds);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    reportSideBySide();
    rc->stop();
    delete rc;
    return 0;
}
