// The cost of watching an idle connection: the program's own connection health probe against the real
// rclone, with no jobs and no other request, over a window. Reports the CPU time our process spends
// (every thread, user and kernel) as a share of one core, the probes sent, and the same window without
// the probe beside it, so the probe's own part shows. The window is VANTYX_BENCH_WINDOW_S seconds (60
// unless set).
#include "bench_support.h"

#include "core/controller/connections/connection_controller.h"
#include "core/controller/connections/connection_health.h"
#include "core/model/connection_info.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QStandardPaths>
#include <QTimer>

#include <cstdio>
#include <optional>

namespace {

// Runs the event loop for `ms`, sleeping while nothing happens.
void spin(qint64 ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

struct Window {
    double cpu = 0;
    double seconds = 0;
    quint64 probes = 0;
};

Window measure(int seconds, bool watching)
{
    ConnectionHealth& health = ConnectionHealth::instance();
    if (watching)
        health.startWatching();
    else
        health.stopWatching();
    const quint64 probesBefore = health.probesSent();
    QElapsedTimer clock;
    clock.start();
    const double cpuBefore = processCpuSeconds();
    spin(seconds * 1000LL);
    Window w;
    w.cpu = processCpuSeconds() - cpuBefore;
    w.seconds = clock.nsecsElapsed() / 1e9;
    w.probes = health.probesSent() - probesBefore;
    health.stopWatching();
    return w;
}

} // namespace

int main(int argc, char** argv)
{
    BenchHome home;
    QCoreApplication app(argc, argv);
    const int windowSeconds = qEnvironmentVariableIntValue("VANTYX_BENCH_WINDOW_S") > 0
                                  ? qEnvironmentVariableIntValue("VANTYX_BENCH_WINDOW_S")
                                  : 60;
    BenchRclone rc;
    if (!rc.start()) {
        std::fprintf(stderr, "rclone could not be started\n");
        return 1;
    }
    bool selected = false;
    // Named, so that its captures outlive every suspension of the coroutine.
    auto selecting = [&]() -> QCoro::Task<> {
        co_await ConnectionController::instance().selectConnection(rc.connection());
        selected = true;
    };
    auto selection = selecting();
    while (!selected)
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 50);
    spin(1000); // what the selection started settles

    const Window quiet = measure(windowSeconds, false);
    const Window probed = measure(windowSeconds, true);
    const bool lost = ConnectionHealth::instance().isLost();
    rc.stop();

    const auto share = [](const Window& w) { return 100.0 * w.cpu / w.seconds; };
    std::printf("idle without the probe: our CPU %.3f s over %.1f s = %.4f %% of one core\n", quiet.cpu, quiet.seconds,
                share(quiet));
    std::printf("idle with the probe:    our CPU %.3f s over %.1f s = %.4f %% of one core, %llu probes "
                "(every %lld ms while nothing else is answered)%s\n",
                probed.cpu, probed.seconds, share(probed), static_cast<unsigned long long>(probed.probes),
                static_cast<long long>(ConnectionHealth::kProbeInterval.count()),
                lost ? "; the connection was found lost" : "");
    std::printf("the probe's own part: %.4f %% of one core (target: under 0.1 %%)\n", share(probed) - share(quiet));
    return lost ? 1 : 0;
}
