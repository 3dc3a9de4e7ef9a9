// The job tracker under load: N jobs registered at once (as dropping N files starts N rc jobs) and
// followed until each has ended, against the fake rc server of the tests, which runs on a thread of its
// own so that its work is not counted as ours; like rclone it keeps connections open (set
// VANTYX_BENCH_CLOSE_CONNECTIONS to have it close each one). Every job answers "finished" at its first
// poll, with one finished transfer. Reported per run: our CPU time (the process less the server's
// thread, so the HTTP client's own thread counts as ours) and the part of it the kernel spent on the
// interface thread (the loopback connection's work, billed to us), the wall time and the rc requests per job,
// for N = 2,500, 5,000 and 10,000, so that the growth can be read off; beside them the CPU time of as
// many bare rc requests as the tracker sends for 10,000 jobs.
#include "bench_support.h"
#include "fake_rc_server.h"

#include "core/controller/connections/connection_controller.h"
#include "core/controller/jobs/core_stat_job_manager.h"
#include "core/controller/jobs/core_transferred_notifier.h"
#include "core/controller/jobs/job_group_registry.h"
#include "core/controller/jobs/job_stats_by_job_id_notifier.h"
#include "core/controller/jobs/job_status_notifier.h"
#include "core/model/connection_info.h"
#include "core/rc/api.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>

#include <pthread.h>
#include <sys/resource.h>
#include <time.h>

#include <cstdio>
#include <functional>
#include <optional>

using vantyx::test::FakeRcServer;

namespace {

QThread* serverThread = nullptr;
QObject* serverContext = nullptr; // lives on the server's thread
FakeRcServer* server = nullptr;
pthread_t serverPthread;

// The system part of this thread's CPU time: with every request to the server, the kernel's work on the
// loopback connection (both ends' TCP, the wake-ups) is billed to the thread that sends or reads.
double threadSystemSeconds()
{
    rusage u{};
    getrusage(RUSAGE_THREAD, &u);
    return double(u.ru_stime.tv_sec) + double(u.ru_stime.tv_usec) / 1e6;
}

double serverCpuSeconds()
{
    return threadCpuSeconds(serverPthread);
}

void startServer()
{
    serverThread = new QThread;
    serverThread->start();
    serverContext = new QObject;
    serverContext->moveToThread(serverThread);
    QMetaObject::invokeMethod(
        serverContext,
        [] {
            serverPthread = pthread_self();
            server = new FakeRcServer;
            // Like rclone: connections stay open between requests.
            server->setKeepAlive(!qEnvironmentVariableIsSet("VANTYX_BENCH_CLOSE_CONNECTIONS"));
            server->setReply(QStringLiteral("core/version"), {200, R"({"os":"linux","version":"v1.60.1"})"});
            server->setReply(QStringLiteral("job/status"),
                             {200,
                              R"({"id":1,"finished":true,"success":true,"error":"",)"
                              R"("startTime":"2024-01-01T10:00:00.000000001Z","endTime":"2024-01-01T10:00:01Z"})"});
            server->setReply(QStringLiteral("core/stats"),
                             {200, R"({"bytes":4,"totalBytes":4,"transfers":1,"totalTransfers":1,"errors":0,)"
                                   R"("checks":0,"deletes":0,"speed":4,"transferTime":0.5,"elapsedTime":1})"});
            server->setReply(QStringLiteral("core/transferred"),
                             {200, R"({"transferred":[{"name":"a.txt","size":4,"bytes":4,"checked":false,"error":"",)"
                                   R"("started_at":"2024-01-01T10:00:00Z","completed_at":"2024-01-01T10:00:01Z"}]})"});
            server->listen();
        },
        Qt::BlockingQueuedConnection);
}

struct Run {
    double cpu = 0;
    double system = 0; // of it, in the kernel on the interface thread
    double wall = 0;
    int ended = 0;
    qsizetype requests = 0;
};

qsizetype serverRequests()
{
    qsizetype n = 0;
    QMetaObject::invokeMethod(
        serverContext, [&n] { n = server->requests().size(); }, Qt::BlockingQueuedConnection);
    return n;
}

Run trackJobs(int count)
{
    JobStatsByJobIdNotifier stats(JobGroupRegistry::instance());
    CoreTransferredNotifier transferred(JobGroupRegistry::instance());
    JobStatusNotifier tracker({stats, transferred, JobGroupRegistry::instance(), CoreStatJobManager::instance()});
    Run run;
    const qsizetype requests0 = serverRequests();
    QEventLoop loop;
    const double cpu0 = processCpuSeconds() - serverCpuSeconds();
    const double system0 = threadSystemSeconds();
    QElapsedTimer wall;
    wall.start();
    for (int id = 1; id <= count; ++id) {
        JobStatusFetchOptions options;
        options.onJobFinished = [&run, &loop, count](JobGroupInfoPtr, JobEnd) -> QCoro::Task<> {
            if (++run.ended == count)
                loop.quit();
            co_return;
        };
        tracker.addJobStatusFetch(id, {QStringLiteral("mem:folder%1").arg(id)}, QStringLiteral("mem"),
                                  JobGroupType::copy, QStringLiteral("local"), std::move(options));
    }
    QTimer::singleShot(120'000, &loop, &QEventLoop::quit);
    if (run.ended < count)
        loop.exec();
    // The ends' last requests (the final transfer lists) come back after the last callback. An event
    // loop, not a loop of processEvents: with a time limit that does not wait for events, and the
    // spinning would be counted as our CPU time.
    QEventLoop drain;
    QTimer::singleShot(300, &drain, &QEventLoop::quit);
    drain.exec();
    run.wall = wall.nsecsElapsed() / 1e9 - 0.3;
    run.cpu = processCpuSeconds() - serverCpuSeconds() - cpu0;
    run.system = threadSystemSeconds() - system0;
    run.requests = serverRequests() - requests0;
    return run;
}

void BM_TrackJobsToTheirEnd(benchmark::State& state)
{
    const int count = int(state.range(0));
    for (auto _ : state) {
        const Run run = trackJobs(count);
        state.counters["our_cpu_s"] = run.cpu;
        state.counters["kernel_s"] = run.system;
        state.counters["wall_s"] = run.wall;
        state.counters["ended"] = run.ended;
        state.counters["cpu_us_per_job"] = run.cpu / count * 1e6;
        state.counters["requests_per_job"] = double(run.requests) / count;
    }
}
// What the tracker's figures are read against: the same number of bare rc requests (three per job, eight
// out at a time), sent through the program's HTTP client and answered by the same server.
void BM_BareRequests(benchmark::State& state)
{
    const int count = int(state.range(0));
    for (auto _ : state) {
        const double cpu0 = processCpuSeconds() - serverCpuSeconds();
        const double system0 = threadSystemSeconds();
        int started = 0;
        int done = 0;
        QEventLoop loop;
        std::function<void()> next = [&] {
            if (started == count) {
                if (done == count)
                    loop.quit();
                return;
            }
            ++started;
            [](int* done, std::function<void()>* next) -> QCoro::Task<> {
                QCoro::Task<API::RcResponse> request = API::post(QStringLiteral("job/status"), "{\"jobid\":1}");
                co_await std::move(request);
                ++*done;
                (*next)();
            }(&done, &next);
        };
        for (int i = 0; i < 8; ++i)
            next();
        QTimer::singleShot(120'000, &loop, &QEventLoop::quit);
        loop.exec();
        const double cpu = processCpuSeconds() - serverCpuSeconds() - cpu0;
        state.counters["our_cpu_s"] = cpu;
        state.counters["kernel_s"] = threadSystemSeconds() - system0;
        state.counters["cpu_us_per_request"] = cpu / count * 1e6;
    }
}
BENCHMARK(BM_BareRequests)->Arg(30'000)->Iterations(1)->Unit(benchmark::kMillisecond);

BENCHMARK(BM_TrackJobsToTheirEnd)->Arg(2'500)->Arg(5'000)->Arg(10'000)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    // The connection is selected through the program's own controller: keep it away from the user's settings.
    QTemporaryDir home;
    for (const char* name : {"HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_STATE_HOME"})
        qputenv(name, home.path().toUtf8());
    QStandardPaths::setTestModeEnabled(true);
    QCoreApplication app(argc, argv);
    startServer();
    ConnectionInfo::Fields f;
    f.displayName = QStringLiteral("bench");
    f.remoteAddress = server->address();
    std::optional<bool> selected;
    auto select = [&]() -> QCoro::Task<> {
        co_await ConnectionController::instance().selectConnection(ConnectionInfo(f));
        selected = true;
    };
    auto task = select();
    while (!selected)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    QMetaObject::invokeMethod(
        serverContext,
        [] {
            delete server;
            delete serverContext;
        },
        Qt::BlockingQueuedConnection);
    serverThread->quit();
    serverThread->wait();
    delete serverThread;
    return 0;
}
