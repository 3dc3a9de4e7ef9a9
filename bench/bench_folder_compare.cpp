// Two folders of 100,000 files each compared through the real rclone: rclone's time to list both sides
// beside the comparator's whole run, the longest the interface thread was held during that run, and the
// matching of one such level on its own. A tree of 100 folders of 1,000 files a side shows the cost per
// level. The comparison dialog's own run (its rows model under a table view, figures and all) is timed
// the same way, with the moment its first rows were shown. Stalls are the longest gaps between passes of
// the interface thread's event loop, with the CPU time the thread itself spent inside them.
#include "bench_support.h"

#include "core/compare/folder_comparator.h"
#include "core/controller/connections/connection_controller.h"
#include "core/log/program_log.h"
#include "core/model/connection_info.h"
#include "core/model/sync_items_info.h"
#include "ui/view/compare/compare_filter_model.h"
#include "ui/view/compare/sync_folder_compare_dlg_state.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QTableView>
#include <QTimer>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <optional>

namespace {

constexpr int kEntries = 100'000;
constexpr int kTreeFolders = 100;
constexpr int kTreeFiles = 1000;

BenchRclone* rc = nullptr;

QString fileName(int i)
{
    return QStringLiteral("file_%1.txt").arg(i, 6, 10, QLatin1Char('0'));
}
QString folder(const QString& name)
{
    return rc->dir.path() + QLatin1Char('/') + name;
}

template <typename T> T run(QCoro::Task<T> task)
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
    return BenchRclone::writeFiles(left, count, fileName) &&
           BenchRclone::writeFiles(
               right, count, [shift](int i) { return fileName(i + shift); }, [](int i) { return i % 10 == 0 ? 2 : 1; });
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
    StallProbe::Gap stall;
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

// One whole run over the local root, with the longest the interface thread was kept from its events.
Outcome compareOnce(const QString& left, const QString& right)
{
    FolderComparator comparator(QStringLiteral("/"), left, QStringLiteral("/"), right);
    StallProbe meter;
    QElapsedTimer clock;
    meter.start("comparator");
    clock.start();
    Outcome out;
    const QList<QList<CompareItem>> lists = run(readAll(&comparator));
    out.seconds = clock.nsecsElapsed() / 1e9;
    out.stall = meter.stop();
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

// rclone's time for every listing of the two trees: both roots and each of their folders.
double rcloneListsBothTrees()
{
    double total = 0;
    for (const char* side : {"treeL", "treeR"}) {
        double t = 0;
        rc->list(QStringLiteral("/"), folder(QLatin1String(side)).mid(1), &t);
        total += t;
        for (int d = 0; d < kTreeFolders; ++d) {
            rc->list(QStringLiteral("/"),
                     (folder(QLatin1String(side)) + QStringLiteral("/dir_%1").arg(d, 3, 10, QLatin1Char('0'))).mid(1),
                     &t);
            total += t;
        }
    }
    return total;
}

struct DialogOutcome {
    qint64 rows = 0;
    double seconds = 0;
    double firstRowsSeconds = -1; // when the table first had rows to show
    StallProbe::Gap stall;
};

// The comparison dialog's run: its state with the filtered rows under a shown table view.
DialogOutcome dialogRunOnce(const QString& left, const QString& right)
{
    SyncItemsInfo info;
    info.viewCount = 2;
    info.panels[0] = {QStringLiteral("/"), left};
    info.panels[1] = {QStringLiteral("/"), right};
    SyncFolderCompareDlgState state;
    state.initializeTabInfo(info, 0);
    QTableView view;
    view.setModel(state.filterModel());
    view.resize(1240, 560);
    view.show();
    StallProbe meter;
    QElapsedTimer clock;
    DialogOutcome out;
    QObject::connect(state.filterModel(), &QAbstractItemModel::rowsInserted, [&] {
        if (out.firstRowsSeconds < 0)
            out.firstRowsSeconds = clock.nsecsElapsed() / 1e9;
    });
    QEventLoop loop;
    QObject::connect(&state, &SyncFolderCompareDlgState::comparisonFinished, &loop, &QEventLoop::quit);
    meter.start("dialog");
    clock.start();
    auto run = state.startComparison();
    if (state.isComparing())
        loop.exec();
    out.seconds = clock.nsecsElapsed() / 1e9;
    out.stall = meter.stop();
    out.rows = state.allItems().size();
    return out;
}

void BM_RcloneListsBothTrees(benchmark::State& state)
{
    for (auto _ : state)
        state.SetIterationTime(rcloneListsBothTrees());
}

void BM_DialogRun(benchmark::State& state, const char* left, const char* right)
{
    DialogOutcome o;
    for (auto _ : state) {
        o = dialogRunOnce(folder(QLatin1String(left)).mid(1), folder(QLatin1String(right)).mid(1));
        state.SetIterationTime(o.seconds);
    }
    state.counters["rows"] = double(o.rows);
    state.counters["first_rows_ms"] = o.firstRowsSeconds * 1000;
    state.counters["stall_ms"] = o.stall.wallMs;
    state.counters["busy_ms"] = o.stall.cpuMs;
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
    state.counters["stall_ms"] = o.stall.wallMs;
    state.counters["busy_ms"] = o.stall.cpuMs;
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
BENCHMARK(BM_RcloneListsBothTrees)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK_CAPTURE(BM_DialogRun, flat, "left", "right")->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK_CAPTURE(BM_DialogRun, tree, "treeL", "treeR")->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

// The runs of one side by side report, written to the program log and printed: medians of kReportRuns.
constexpr int kReportRuns = 5;

// What one run of the report measures, in seconds.
struct ReportRun {
    double treeRclone = 0;
    DialogOutcome flatDialog;
    DialogOutcome treeDialog;
    double rclone = 0;
    Outcome compare;
    double matching = 0;
};

void reportSideBySide()
{
    const auto [left, right] = syntheticLevel();
    const QList<ReportRun> runs = repeatRuns(kReportRuns, [&left, &right] {
        ReportRun run;
        run.treeRclone = rcloneListsBothTrees();
        run.flatDialog = dialogRunOnce(folder(QStringLiteral("left")).mid(1), folder(QStringLiteral("right")).mid(1));
        run.treeDialog = dialogRunOnce(folder(QStringLiteral("treeL")).mid(1), folder(QStringLiteral("treeR")).mid(1));
        run.rclone = rcloneListsBoth();
        run.compare = compareOnce(folder(QStringLiteral("left")), folder(QStringLiteral("right")));
        QElapsedTimer timer;
        timer.start();
        benchmark::DoNotOptimize(FolderComparator::compareLevel(left, right).fileRows.size());
        run.matching = timer.nsecsElapsed() / 1e9;
        return run;
    });
    const double theirs = median(runs, &ReportRun::rclone);
    const double treeTheirs = median(runs, &ReportRun::treeRclone);
    const double ours = median(runs, [](const ReportRun& r) { return r.compare.seconds; });
    const double flatDialog = median(runs, [](const ReportRun& r) { return r.flatDialog.seconds; });
    const double treeDialog = median(runs, [](const ReportRun& r) { return r.treeDialog.seconds; });
    appLogInfo(
        QStringLiteral("comparison of two folders of %1 entries (medians of %2 runs): rclone lists both in %3 ms, "
                       "the comparator's whole run takes %4 ms = %5 x rclone's; matching alone %6 ms; longest "
                       "interface-thread stall %7")
            .arg(kEntries)
            .arg(kReportRuns)
            .arg(theirs * 1000, 0, 'f', 1)
            .arg(ours * 1000, 0, 'f', 1)
            .arg(ours / theirs, 0, 'f', 2)
            .arg(median(runs, &ReportRun::matching) * 1000, 0, 'f', 1)
            .arg(stallText(runs, [](const ReportRun& r) { return r.compare.stall; })));
    appLogInfo(QStringLiteral("comparison dialog, flat pair: %1 ms = %2 x rclone's two listings; longest "
                              "interface-thread stall %3")
                   .arg(flatDialog * 1000, 0, 'f', 1)
                   .arg(flatDialog / theirs, 0, 'f', 2)
                   .arg(stallText(runs, [](const ReportRun& r) { return r.flatDialog.stall; })));
    appLogInfo(
        QStringLiteral("comparison dialog, tree pair: %1 ms, rclone lists both trees in %2 ms = %3 x; first "
                       "rows shown after %4 ms; longest interface-thread stall %5")
            .arg(treeDialog * 1000, 0, 'f', 1)
            .arg(treeTheirs * 1000, 0, 'f', 1)
            .arg(treeDialog / treeTheirs, 0, 'f', 2)
            .arg(median(runs, [](const ReportRun& r) { return r.treeDialog.firstRowsSeconds; }) * 1000, 0, 'f', 1)
            .arg(stallText(runs, [](const ReportRun& r) { return r.treeDialog.stall; })));
    printProgramLog(LogLevel::info);
}

} // namespace

int main(int argc, char** argv)
{
    // The connection is selected through the program's own controller: keep it away from the user's settings.
    BenchHome home;
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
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
