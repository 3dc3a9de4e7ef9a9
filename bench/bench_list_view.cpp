// The explorer's file list over a local folder of 100,000 files (VANTYX_BENCH_ENTRIES for another
// count) through the real rclone: from rclone's reply to a sorted model painted on screen, beside
// rclone's own time for the reply; the memory the shown listing holds per entry; and the longest stall
// of the interface thread while the folder loads, is sorted by a column title, is selected whole and
// then not at all, and is scrolled to its end (each the median of the runs, with the CPU time the
// thread spent inside that stall). Then the stall of selecting all and none of 1,000,000 entries
// (VANTYX_BENCH_SELECT_ENTRIES) put into the list's model straight.
#include "bench_support.h"

#include "core/controller/connections/connection_controller.h"
#include "core/log/program_log.h"
#include "core/model/connection_info.h"
#include "core/rc/api.h"
#include "core/rc/rc_http_client.h"
#include "ui/view/explorer/explorer_list_view.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QHeaderView>
#include <QScrollBar>
#include <QTableView>
#include <QThreadPool>

#include <malloc.h>

#include <cstdio>

namespace {

int entryCount = 100'000;
constexpr int kRuns = 5;

BenchRclone* rc = nullptr;
QString listedPath; // inside the local root "/"

template <typename Done> bool waitFor(Done&& done, int timeoutMs = 60000)
{
    QElapsedTimer t;
    t.start();
    while (!done()) {
        if (t.elapsed() > timeoutMs)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 5);
    }
    return true;
}

bool connect()
{
    bool done = false;
    ConnectionController::instance().selectConnection(rc->connection()).then([&] { done = true; });
    return waitFor([&] { return done; });
}

FileItem folder()
{
    return FileItem(true, QStringLiteral("inode/directory"), QString(), QStringLiteral("many"), listedPath, -1,
                    {.remote = QStringLiteral("/")});
}

// The file list as the explorer shows it, at a desktop size, and whether its last listing finished.
struct ShownList {
    ExplorerListView list{0, 0, {}};
    bool finished = false;

    ShownList()
    {
        list.resize(1200, 800);
        list.show();
        QObject::connect(&list, &ExplorerListView::listingFinished, [this] { finished = true; });
    }
    // Lists the bench folder through rclone.
    void load()
    {
        finished = false;
        list.setSelectedFolder(folder(), true);
        waitFor([this] { return finished; });
    }
};

struct Run {
    double rcloneMs = 0;
    double oursMs = 0;
    StallProbe::Gap load;
    StallProbe::Gap sort;
    StallProbe::Gap select;
    StallProbe::Gap deselect;
    StallProbe::Gap scroll;
    double bytesPerEntry = 0;
};

Run runOnce()
{
    Run run;
    StallProbe meter;
    ShownList shown;
    ExplorerListView& list = shown.list;
    bool& finished = shown.finished;
    QCoreApplication::processEvents();

    QElapsedTimer clock;
    // The listing is the one request of the load: it is complete when the rc client hands it over.
    qint64 replyAt = 0;
    int replies = 0;
    auto conn = QObject::connect(&RcTraffic::instance(), &RcTraffic::requestFinished, [&] {
        if (replies++ == 0)
            replyAt = clock.nsecsElapsed();
    });
    // The previous run's entries are let go on workers: counted before they are gone, they would be
    // taken from this run's figure.
    QThreadPool::globalInstance()->waitForDone();
    malloc_trim(0);
    const size_t before = mallinfo2().uordblks;
    meter.start("load");
    clock.start();
    shown.load();
    list.repaint();
    const qint64 paintedAt = clock.nsecsElapsed();
    run.load = meter.stop();
    QObject::disconnect(conn);
    if (replies != 1)
        std::fprintf(stderr, "%d requests finished while the folder loaded\n", replies);
    run.rcloneMs = replyAt / 1e6;
    run.oursMs = (paintedAt - replyAt) / 1e6;
    // What the workers still hold of the reply is not the listing's.
    QThreadPool::globalInstance()->waitForDone();
    malloc_trim(0);
    run.bytesPerEntry = double(qint64(mallinfo2().uordblks) - qint64(before)) / entryCount;
    if (list.model()->rowCount() != entryCount + 1)
        std::fprintf(stderr, "listing has %d rows\n", list.model()->rowCount());

    finished = false;
    meter.start("sort");
    Q_EMIT list.table()->horizontalHeader()->sectionClicked(ExplorerListModel::SizeColumn);
    waitFor([&] { return finished; });
    list.repaint();
    run.sort = meter.stop();

    meter.start("select all");
    list.model()->selectAll();
    list.repaint();
    QCoreApplication::processEvents();
    run.select = meter.stop();

    meter.start("select none");
    list.model()->clearSelection();
    list.repaint();
    QCoreApplication::processEvents();
    run.deselect = meter.stop();
    list.model()->selectAll();

    meter.start("scroll");
    QScrollBar* bar = list.table()->verticalScrollBar();
    for (int i = 1; i <= 20; ++i) {
        bar->setValue(bar->maximum() * i / 20);
        list.repaint();
        QCoreApplication::processEvents();
    }
    run.scroll = meter.stop();
    return run;
}

// Selecting all of a folder of `count` entries and then none, the rows put into the list's model
// straight (rclone takes minutes to list a million files on a busy machine): the longest stall of each.
struct SelectRun {
    StallProbe::Gap select;
    StallProbe::Gap deselect;
};

SelectRun selectRunOnce(int count)
{
    SelectRun run;
    ShownList shown;
    ExplorerListView& list = shown.list;
    // A listing first, so that the list shows its table, which then paints the rows put in.
    shown.load();
    QList<FileItem> rows;
    rows.reserve(count);
    for (int i = 0; i < count; ++i) {
        const QString name = QStringLiteral("file_%1.txt").arg(i, 7, 10, QLatin1Char('0'));
        rows.append(FileItem(false, QStringLiteral("text/plain"), QStringLiteral("2024-05-06T07:08:09Z"), name,
                             listedPath + QLatin1Char('/') + name, i % 7, {.remote = QStringLiteral("/")}));
    }
    list.model()->setRows(folder(), std::move(rows));
    list.repaint();
    QCoreApplication::processEvents();
    StallProbe meter;
    meter.start("select all");
    list.model()->selectAll();
    list.repaint();
    QCoreApplication::processEvents();
    run.select = meter.stop();
    meter.start("select none");
    list.model()->clearSelection();
    list.repaint();
    QCoreApplication::processEvents();
    run.deselect = meter.stop();
    QThreadPool::globalInstance()->waitForDone();
    return run;
}

void BM_ListViewLoad(benchmark::State& state)
{
    for (auto _ : state) {
        const Run run = runOnce();
        state.SetIterationTime(run.oursMs / 1000);
    }
}
BENCHMARK(BM_ListViewLoad)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

void report()
{
    const QList<Run> runs = repeatRuns(kRuns, runOnce);
    // rclone's time for the same listing asked alone, read by the general layer on its own thread: the
    // reply time above is the program's own client's, which reads the reply on the interface thread.
    const QList<double> alone = repeatRuns(3, [] {
        double seconds = 0;
        rc->list(QStringLiteral("/"), listedPath, &seconds);
        return seconds * 1000;
    });
    const double rclone = median(runs, &Run::rcloneMs);
    const double ours = median(runs, &Run::oursMs);
    appLogInfo(QStringLiteral("file list of %1 entries: rclone's reply %2 ms, reply to sorted painted model %3 ms "
                              "= %4 x rclone's; %5 bytes per entry held")
                   .arg(entryCount)
                   .arg(rclone, 0, 'f', 1)
                   .arg(ours, 0, 'f', 1)
                   .arg(ours / rclone, 0, 'f', 3)
                   .arg(median(runs, &Run::bytesPerEntry), 0, 'f', 0));
    appLogInfo(QStringLiteral("rclone's reply asked alone %1 ms: reply to sorted painted model = %2 x that")
                   .arg(median(alone), 0, 'f', 1)
                   .arg(ours / median(alone), 0, 'f', 3));
    appLogInfo(QStringLiteral("longest interface-thread stall, median of %1 runs:").arg(kRuns));
    appLogInfo(QStringLiteral("  load %1").arg(stallText(runs, &Run::load)));
    appLogInfo(QStringLiteral("  sort %1").arg(stallText(runs, &Run::sort)));
    appLogInfo(QStringLiteral("  select all %1").arg(stallText(runs, &Run::select)));
    appLogInfo(QStringLiteral("  select none %1").arg(stallText(runs, &Run::deselect)));
    appLogInfo(QStringLiteral("  scroll %1").arg(stallText(runs, &Run::scroll)));
    const int selectCount = qEnvironmentVariableIntValue("VANTYX_BENCH_SELECT_ENTRIES") > 0
                                ? qEnvironmentVariableIntValue("VANTYX_BENCH_SELECT_ENTRIES")
                                : 1'000'000;
    const QList<SelectRun> selects = repeatRuns(kRuns, [selectCount] { return selectRunOnce(selectCount); });
    appLogInfo(QStringLiteral("longest interface-thread stall with %1 entries put in the model, median of %2 runs:")
                   .arg(selectCount)
                   .arg(kRuns));
    appLogInfo(QStringLiteral("  select all %1").arg(stallText(selects, &SelectRun::select)));
    appLogInfo(QStringLiteral("  select none %1").arg(stallText(selects, &SelectRun::deselect)));
    printProgramLog(LogLevel::info);
}

} // namespace

int main(int argc, char** argv)
{
    // The connection is selected through the program's own controller: keep it away from the user's settings.
    BenchHome home;
    if (qEnvironmentVariableIntValue("VANTYX_BENCH_ENTRIES") > 0)
        entryCount = qEnvironmentVariableIntValue("VANTYX_BENCH_ENTRIES");
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    rc = new BenchRclone;
    const QString dir = rc->dir.path() + QStringLiteral("/many");
    listedPath = dir.mid(1);
    const auto name = [](int i) {
        return QStringLiteral("file_%1.%2").arg(i, 6, 10, QLatin1Char('0')).arg(QLatin1String(i % 3 ? "txt" : "jpg"));
    };
    if (!BenchRclone::writeFiles(dir, entryCount, name, [](int i) { return i % 7; }) || !rc->start() || !connect()) {
        std::fprintf(stderr, "rclone could not be started\n");
        return 1;
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    report();
    rc->stop();
    delete rc;
    return 0;
}
