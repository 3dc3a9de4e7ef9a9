// The explorer's file list over a local folder of 100,000 files through the real rclone: from rclone's
// reply to a sorted model painted on screen, beside rclone's own time for the reply; the memory the
// shown listing holds per entry; and the longest stall of the interface thread while the folder loads,
// is sorted by a column title, is selected whole and is scrolled to its end.
#include "bench_support.h"

#include "controller/api.h"
#include "controller/connection_controller.h"
#include "model/connection_info.h"
#include "util/dprint.h"
#include "view/explorer/explorer_list_view.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QHeaderView>
#include <QScrollBar>
#include <QTableView>

#include <malloc.h>

#include <cstdio>

namespace {

constexpr int kEntries = 100'000;
constexpr int kRuns = 5;

BenchRclone* rc = nullptr;
QString listedPath;   // inside the local root "/"

// The longest gap between ticks of a 1 ms timer on the interface thread while it runs.
class StallMeter {
public:
    StallMeter()
    {
        _timer.setInterval(1);
        QObject::connect(&_timer, &QTimer::timeout, [this] {
            const qint64 now = _clock.nsecsElapsed();
            _longest = std::max(_longest, now - _last);
            _last = now;
        });
    }
    void start()
    {
        _longest = 0;
        _clock.start();
        _last = 0;
        _timer.start();
    }
    double stopMs()
    {
        _timer.stop();
        _longest = std::max(_longest, _clock.nsecsElapsed() - _last);
        return _longest / 1e6;
    }

private:
    QTimer _timer;
    QElapsedTimer _clock;
    qint64 _last = 0;
    qint64 _longest = 0;
};

template <typename Done>
bool waitFor(Done&& done, int timeoutMs = 60000)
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
    ConnectionInfo::Fields f;
    f.displayName = QStringLiteral("bench");
    f.remoteAddress = rc->address;
    f.userName = rc->user;
    f.password = rc->password;
    f.useAccount = true;
    bool done = false;
    ConnectionController::instance().selectConnection(ConnectionInfo(f)).then([&] { done = true; });
    return waitFor([&] { return done; });
}

FileItem folder()
{
    return FileItem(true, QStringLiteral("inode/directory"), QString(), QStringLiteral("many"), listedPath, -1,
                    {.remote = QStringLiteral("/")});
}

struct Run {
    double rcloneMs = 0;
    double oursMs = 0;
    double stallLoadMs = 0;
    double stallSortMs = 0;
    double stallSelectMs = 0;
    double stallScrollMs = 0;
    double bytesPerEntry = 0;
};

Run runOnce()
{
    Run run;
    StallMeter meter;
    ExplorerListView list(0, 0, {});
    list.resize(1200, 800);
    list.show();
    QCoreApplication::processEvents();

    QElapsedTimer clock;
    qint64 replyAt = 0;
    auto conn = QObject::connect(&API::network(), &QNetworkAccessManager::finished,
                                 [&] { replyAt = clock.nsecsElapsed(); });
    bool finished = false;
    QObject::connect(&list, &ExplorerListView::listingFinished, [&] { finished = true; });
    malloc_trim(0);
    const size_t before = mallinfo2().uordblks;
    meter.start();
    clock.start();
    list.setSelectedFolder(folder(), true);
    waitFor([&] { return finished; });
    list.repaint();
    const qint64 paintedAt = clock.nsecsElapsed();
    run.stallLoadMs = meter.stopMs();
    QObject::disconnect(conn);
    run.rcloneMs = replyAt / 1e6;
    run.oursMs = (paintedAt - replyAt) / 1e6;
    run.bytesPerEntry = double(mallinfo2().uordblks - before) / kEntries;
    if (list.model()->rowCount() != kEntries + 1)
        std::fprintf(stderr, "listing has %d rows\n", list.model()->rowCount());

    finished = false;
    meter.start();
    Q_EMIT list.table()->horizontalHeader()->sectionClicked(ExplorerListModel::SizeColumn);
    waitFor([&] { return finished; });
    list.repaint();
    run.stallSortMs = meter.stopMs();

    meter.start();
    list.model()->selectAll();
    list.repaint();
    QCoreApplication::processEvents();
    run.stallSelectMs = meter.stopMs();

    meter.start();
    QScrollBar* bar = list.table()->verticalScrollBar();
    for (int i = 1; i <= 20; ++i) {
        bar->setValue(bar->maximum() * i / 20);
        list.repaint();
        QCoreApplication::processEvents();
    }
    run.stallScrollMs = meter.stopMs();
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
    QList<double> rclone, ours, load, sort, select, scroll, bytes;
    for (int i = 0; i < kRuns; ++i) {
        const Run r = runOnce();
        rclone.append(r.rcloneMs);
        ours.append(r.oursMs);
        load.append(r.stallLoadMs);
        sort.append(r.stallSortMs);
        select.append(r.stallSelectMs);
        scroll.append(r.stallScrollMs);
        bytes.append(r.bytesPerEntry);
    }
    const auto worst = [](const QList<double>& v) { return *std::max_element(v.cbegin(), v.cend()); };
    appLogInfo(QStringLiteral("file list of %1 entries: rclone's reply %2 ms, reply to sorted painted model %3 ms "
                              "= %4 x rclone's; %5 bytes per entry held")
                   .arg(kEntries)
                   .arg(median(rclone), 0, 'f', 1)
                   .arg(median(ours), 0, 'f', 1)
                   .arg(median(ours) / median(rclone), 0, 'f', 3)
                   .arg(median(bytes), 0, 'f', 0));
    appLogInfo(QStringLiteral("longest interface-thread stall (worst of %1 runs): load %2 ms, sort %3 ms, select all "
                              "%4 ms, scroll %5 ms")
                   .arg(kRuns)
                   .arg(worst(load), 0, 'f', 1)
                   .arg(worst(sort), 0, 'f', 1)
                   .arg(worst(select), 0, 'f', 1)
                   .arg(worst(scroll), 0, 'f', 1));
    printProgramLog(LogLevel::info);
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    rc = new BenchRclone;
    const QString dir = rc->dir.path() + QStringLiteral("/many");
    listedPath = dir.mid(1);
    const auto name = [](int i) {
        return QStringLiteral("file_%1.%2").arg(i, 6, 10, QLatin1Char('0')).arg(i % 3 ? "txt" : "jpg");
    };
    if (!BenchRclone::writeFiles(dir, kEntries, name, [](int i) { return i % 7; }) || !rc->start() || !connect()) {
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
