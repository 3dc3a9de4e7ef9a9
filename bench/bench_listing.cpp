// A folder of 100,000 files listed through the real rclone: rclone's reply time beside our time to
// turn the reply into FileItems (and to sort them as the explorer does), and the memory per FileItem;
// and the two listing readers (the hand-written one and simdjson's) on that same reply.
#include "bench_support.h"

#include "core/log/program_log.h"
#include "core/model/file_item_listing.h"
#include "core/model/listing_json_reader.h"
#include "ui/view/explorer/explorer_list_model.h"

#include "listing_simdjson_reader.h"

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

QByteArray listOnce(double* seconds)
{
    return rc->list(listedFolder, QString(), seconds);
}

bool startRclone()
{
    rc = new BenchRclone;
    listedFolder = rc->dir.path() + QStringLiteral("/many");
    const auto name = [](int i) {
        return QStringLiteral("file_%1.%2").arg(i, 6, 10, QLatin1Char('0')).arg(QLatin1String(i % 3 ? "txt" : "jpg"));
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

template <typename Reader, bool... warm> void BM_ReadListing(benchmark::State& state)
{
    const FileItem folder = folderItem();
    const std::optional<QString> remote = folder.remote();
    for (auto _ : state) {
        auto items = Reader(reply(), warm...).readEntries(folder, remote);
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
BENCHMARK_TEMPLATE(BM_ReadListing, ListingJsonReader)
    ->Name("BM_ReadListing/hand_written")
    ->Unit(benchmark::kMillisecond)
    ->Iterations(10);
BENCHMARK_TEMPLATE(BM_ReadListing, SimdjsonListingReader, false)
    ->Name("BM_ReadListing/simdjson_fresh_parser")
    ->Unit(benchmark::kMillisecond)
    ->Iterations(10);
BENCHMARK_TEMPLATE(BM_ReadListing, SimdjsonListingReader, true)
    ->Name("BM_ReadListing/simdjson_kept_parser")
    ->Unit(benchmark::kMillisecond)
    ->Iterations(10);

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
}

// The readers on the same reply, taking turns so that neither gets a warmer machine: the median time of
// each, the memory the entries take, and whether they made the same entries. simdjson runs with a fresh
// parser per reply, as a listing would, and with one parser kept across replies (which holds its
// buffers, several times the reply's size, between listings).
void compareReaders()
{
    const FileItem folder = folderItem();
    const std::optional<QString> remote = folder.remote();
    QList<double> times[3];
    size_t bytes[3] = {};
    const auto timed = [&](int which, auto read) {
        QElapsedTimer timer;
        const size_t before = mallinfo2().uordblks;
        timer.start();
        QList<FileItem> items = read();
        times[which].append(timer.nsecsElapsed() / 1e9);
        bytes[which] = (mallinfo2().uordblks - before) / size_t(std::max<qsizetype>(1, items.size()));
        return items;
    };
    qsizetype differing = 0;
    for (int i = 0; i < 9; ++i) {
        const QList<FileItem> a = timed(0, [&] { return ListingJsonReader(reply()).readEntries(folder, remote); });
        const QList<FileItem> b = timed(1, [&] { return SimdjsonListingReader(reply()).readEntries(folder, remote); });
        const QList<FileItem> c =
            timed(2, [&] { return SimdjsonListingReader(reply(), true).readEntries(folder, remote); });
        if (i == 0) {
            differing = std::abs(a.size() - b.size()) + std::abs(a.size() - c.size());
            for (qsizetype k = 0; k < std::min({a.size(), b.size(), c.size()}); ++k)
                differing += a[k].toString() != b[k].toString() || a[k].toString() != c[k].toString();
        }
    }
    const auto ms = [&](int which) { return QString::number(median(times[which]) * 1000, 'f', 1); };
    appLogInfo(QStringLiteral("listing readers on the same reply of %1 entries (%2 MB): hand-written %3 ms, simdjson "
                              "with a fresh parser %4 ms, with a kept parser %5 ms; %6, %7 and %8 bytes per "
                              "FileItem; %9 entries differ")
                   .arg(kEntries)
                   .arg(reply().size() / 1e6, 0, 'f', 1)
                   .arg(ms(0), ms(1), ms(2))
                   .arg(bytes[0])
                   .arg(bytes[1])
                   .arg(bytes[2])
                   .arg(differing));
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
    compareReaders();
    printProgramLog(LogLevel::info);
    rc->stop();
    delete rc;
    return 0;
}
