// 100 running jobs followed by the program's own tracker against the real rclone, with the jobs area
// showing its Transferring table: the CPU time our process spends over a window (polling, parsing,
// the rows, the repaints; rclone's own work is another process), as a share of one core, the kernel's
// part of it, and how old the oldest shown progress of any job got. rclone's bandwidth limit keeps all
// 100 copies running for the whole window. The window is VANTYX_BENCH_WINDOW_S seconds (60 unless set).
// The age of the shown progress is read every 100 ms in a window of its own after the CPU window, so
// that the CPU figure is the program's alone and not also the reading's.
#include "bench_support.h"

#include "core/controller/connections/connection_controller.h"
#include "core/controller/jobs/job_stats_by_job_id_notifier.h"
#include "core/controller/jobs/job_status_notifier.h"
#include "core/controller/program/settings_controller.h"
#include "core/model/connection_info.h"
#include "core/model/job_group_type.h"
#include "core/rc/api.h"
#include "ui/view/jobs/jobs_tab_bar_view.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QHash>
#include <QStandardPaths>
#include <QTimer>

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <optional>

namespace {

constexpr int kJobs = 100;

// CPU seconds of this process's threads whose name starts with `prefix` (Qt names the HTTP client's
// thread "QNetworkAccessManager thread"; the kernel keeps 15 characters of it).
double namedThreadsCpuSeconds(const QByteArray& prefix)
{
    double ticks = 0;
    const QStringList tasks = QDir(QStringLiteral("/proc/self/task")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString& task : tasks) {
        QFile comm(QStringLiteral("/proc/self/task/%1/comm").arg(task));
        QFile stat(QStringLiteral("/proc/self/task/%1/stat").arg(task));
        if (!comm.open(QIODevice::ReadOnly) || !comm.readAll().startsWith(prefix) || !stat.open(QIODevice::ReadOnly))
            continue;
        // Fields after the name in brackets: state is the 3rd field, utime the 14th and stime the 15th.
        const QByteArray line = stat.readAll();
        const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
        if (fields.size() > 12)
            ticks += fields.at(11).toDouble() + fields.at(12).toDouble();
    }
    return ticks / double(sysconf(_SC_CLK_TCK));
}

template <typename T> T run(QCoro::Task<T> task)
{
    std::optional<T> result;
    auto runner = [&]() -> QCoro::Task<> { result.emplace(co_await std::move(task)); };
    auto t = runner();
    while (!result)
        QApplication::processEvents(QEventLoop::AllEvents, 50);
    return std::move(*result);
}

QCoro::Task<bool> track(JobStatusNotifier& tracker, int id, QString dst)
{
    QCoro::Task<> registration =
        tracker.addJobStatusFetch(id, QStringList{dst}, QStringLiteral("/"), JobGroupType::copy, QStringLiteral("/"));
    co_await std::move(registration);
    co_return true;
}

// Runs the event loop for `ms`, sleeping while nothing happens (processEvents with a time limit does
// not wait for events, and a loop of it would measure its own spinning).
void spin(qint64 ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

// The measured window, a function of its own so that a profile can be limited to it:
// valgrind --tool=callgrind --collect-atstart=no --toggle-collect='*measuredWindow*'
[[gnu::noinline]] void measuredWindow(qint64 ms)
{
    spin(ms);
}

} // namespace

int main(int argc, char** argv)
{
    // The connection is selected through the program's own controller: keep it away from the user's settings.
    QTemporaryDir home;
    for (const char* name : {"HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_STATE_HOME"})
        qputenv(name, home.path().toUtf8());
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QStandardPaths::setTestModeEnabled(true);
    QApplication app(argc, argv);
    const int windowSeconds = qEnvironmentVariableIntValue("VANTYX_BENCH_WINDOW_S") > 0
                                  ? qEnvironmentVariableIntValue("VANTYX_BENCH_WINDOW_S")
                                  : 60;

    BenchRclone rc;
    // Sparse files of 100 MB: nothing to write, and at 1 MB/s for all of them none ends in the window.
    for (int i = 0; i < kJobs; ++i) {
        const QString folder = rc.dir.path() + QStringLiteral("/src%1").arg(i);
        QDir().mkpath(folder);
        QFile f(folder + QStringLiteral("/big.bin"));
        if (!f.open(QIODevice::WriteOnly) || !f.resize(100LL * 1024 * 1024))
            return 1;
    }
    if (!rc.start({QStringLiteral("--bwlimit=1M")})) {
        std::fprintf(stderr, "rclone could not be started\n");
        return 1;
    }
    // Named, so that its captures outlive every suspension of the coroutine.
    auto selecting = [&]() -> QCoro::Task<bool> {
        co_await ConnectionController::instance().selectConnection(rc.connection());
        co_return true;
    };
    run(selecting());

    JobsTabBarView area({});
    area.resize(1300, 400);
    area.show();
    JobStatusNotifier& tracker = jobStatusNotifier();
    for (int i = 0; i < kJobs; ++i) {
        const QString src = rc.dir.path() + QStringLiteral("/src%1").arg(i);
        const QString dst = rc.dir.path() + QStringLiteral("/dst%1").arg(i);
        const int id = run(API::syncCopyJob(src, dst, JobGroupType::copy));
        if (id <= 0) {
            std::fprintf(stderr, "job %d was refused\n", i);
            return 1;
        }
        run(track(tracker, id, dst));
    }

    // When each job's shown figures last changed (rclone's elapsed time moves with every reply).
    QHash<qint64, std::pair<double, qint64>> lastSeen; // job: elapsed time shown, when it changed (ms)
    QElapsedTimer clock;
    clock.start();
    qint64 oldest = 0;
    bool measuring = false;
    QTimer sampler;
    QObject::connect(&sampler, &QTimer::timeout, [&] {
        const qint64 now = clock.elapsed();
        for (const JobStatsItemJobId& row : jobStatsByJobIdProvider().value()) {
            const double shown = row.stats().elapsedTime.value_or(-1);
            auto it = lastSeen.find(row.jobId());
            if (it == lastSeen.end() || it->first != shown)
                lastSeen.insert(row.jobId(), {shown, now});
            else if (measuring)
                oldest = std::max(oldest, now - it->second);
        }
    });
    sampler.start(100);

    spin(3000); // every job listed and polled a few times
    const int listed = int(jobStatsByJobIdProvider().value().size());
    sampler.stop();
    const double cpu0 = processCpuSeconds();
    const double system0 = processSystemSeconds();
    const double http0 = namedThreadsCpuSeconds("QNetworkAccess");
    const long waits0 = processWaits();
    QElapsedTimer wall;
    wall.start();
    measuredWindow(windowSeconds * 1000);
    const double cpu = processCpuSeconds() - cpu0;
    const double system = processSystemSeconds() - system0;
    const double http = namedThreadsCpuSeconds("QNetworkAccess") - http0;
    const long waits = processWaits() - waits0;
    const double seconds = wall.nsecsElapsed() / 1e9;
    // The figures' ages: every job's from now on, none counted until each has changed once more.
    lastSeen.clear();
    sampler.start(100);
    spin(2000);
    measuring = true;
    spin(std::min<qint64>(windowSeconds, 20) * 1000);
    const int stillListed = int(jobStatsByJobIdProvider().value().size());
    std::printf("%d jobs (%d listed, %d at the end) over %.1f s: our CPU %.2f s = %.2f %% of one core "
                "(in the kernel %.2f %%; the HTTP client's thread %.2f %%), %.0f wake-ups a second; oldest shown "
                "progress %lld ms (over the next %lld s)\n",
                kJobs, listed, stillListed, seconds, cpu, cpu / seconds * 100.0, system / seconds * 100.0,
                http / seconds * 100.0, double(waits) / seconds, (long long)oldest,
                (long long)std::min<qint64>(windowSeconds, 20));
    rc.stop();
    return 0;
}
