// Copying and deleting 10,000 selected items from the explorer, each item one rc job that the tracker
// follows to its end, until the batch has published its folders for reloading. Reported per run: our CPU
// time (the process less the rc server's threads), the wall time, the longest stall of the interface
// thread and the CPU it spent inside that stall, and the longest wait of another rc request sent every
// 50 ms meanwhile (what a listing or a status poll of another view waits behind the batch).
//
// Against a fake rc server on a thread of its own, which hands out a new job id per request and reports
// every job finished at its first poll, and against the real rclone copying one-byte files between two
// local folders.
#include "bench_support.h"
#include "http_request.h"

#include "core/controller/connections/connection_controller.h"
#include "core/controller/files/file_operation.h"
#include "core/controller/jobs/job_status_notifier.h"
#include "core/model/connection_info.h"
#include "core/model/file_item.h"
#include "core/rc/api.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>
#include <QTimer>

#include <pthread.h>
#include <sys/resource.h>
#include <time.h>

#include <atomic>
#include <cstdio>
#include <memory>
#include <optional>

namespace {

constexpr int kItems = 10'000;

// A keep-alive HTTP server that plays rclone for the batch: every job request gets a new id, every
// status says finished.
class BatchRcServer : public QObject {
public:
    std::atomic<int> jobRequests{0};

    bool listen() { return _server.listen(QHostAddress::LocalHost, 0); }
    quint16 port() const { return _server.serverPort(); }

    BatchRcServer()
    {
        connect(&_server, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket* socket = _server.nextPendingConnection()) {
                socket->setParent(this);
                connect(socket, &QTcpSocket::readyRead, this, [this, socket] { serve(socket); });
                connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            }
        });
    }

private:
    QByteArray answer(const QByteArray& endpoint)
    {
        if (endpoint == "operations/copyfile" || endpoint == "operations/deletefile" ||
            endpoint == "operations/movefile") {
            ++jobRequests;
            return "{\"jobid\":" + QByteArray::number(++_jobs) + "}";
        }
        if (endpoint == "job/status")
            return R"({"finished":true,"success":true,"error":"","startTime":"2024-01-01T10:00:00Z"})";
        if (endpoint == "core/stats")
            return R"({"bytes":1,"totalBytes":1,"transfers":1,"totalTransfers":1,"errors":0,"checks":0,)"
                   R"("deletes":0,"speed":1,"transferTime":0.01,"elapsedTime":0.01})";
        if (endpoint == "core/transferred")
            return R"({"transferred":[]})";
        if (endpoint == "core/version")
            return R"({"os":"linux","version":"v1.60.1"})";
        return "{}";
    }

    void serve(QTcpSocket* socket)
    {
        QByteArray& buffer = _buffers[socket];
        buffer += socket->readAll();
        while (const std::optional<vantyx::test::HttpRequest> request = vantyx::test::takeHttpRequest(buffer)) {
            const QByteArray endpoint = request->endpoint.toUtf8();
            const QByteArray body = answer(endpoint);
            socket->write("HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: " +
                          QByteArray::number(body.size()) + "\r\n\r\n" + body);
        }
    }

    QTcpServer _server;
    QHash<QTcpSocket*, QByteArray> _buffers;
    int _jobs = 0;
};

QThread* serverThread = nullptr;
BatchRcServer* server = nullptr;
pthread_t serverPthread;
BenchRclone* rc = nullptr;

// Watches the interface thread with a 1-ms timer (the longest gap between two ticks, and the thread's own
// CPU inside it), and sends a probe request every 50 ms, timing its answer.
class Meter {
public:
    Meter()
    {
        _ticker.setTimerType(Qt::PreciseTimer);
        _ticker.setInterval(1);
        QObject::connect(&_ticker, &QTimer::timeout, [this] { tick(); });
        _prober.setInterval(50);
        QObject::connect(&_prober, &QTimer::timeout, [this] { probe(); });
    }
    void start()
    {
        _clock.start();
        _probeStats->clock.start();
        _lastWall = 0;
        _lastCpu = threadCpu();
        _ticker.start();
        _prober.start();
    }
    void stop()
    {
        _ticker.stop();
        _prober.stop();
    }
    double longestGapMs() const { return std::max<qint64>(0, _longestGap - 1'000'000) / 1e6; }
    double longestBusyMs() const { return _longestBusy / 1e6; }
    double longestProbeMs() const { return _probeStats->longest / 1e6; }

private:
    static qint64 threadCpu()
    {
        timespec t{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
        return qint64(t.tv_sec) * 1'000'000'000 + t.tv_nsec;
    }
    void tick()
    {
        const qint64 wall = _clock.nsecsElapsed();
        const qint64 cpu = threadCpu();
        _longestGap = std::max(_longestGap, wall - _lastWall);
        _longestBusy = std::max(_longestBusy, cpu - _lastCpu);
        _lastWall = wall;
        _lastCpu = cpu;
    }
    struct Probes {
        QElapsedTimer clock;
        qint64 longest = 0;
        int answered = 0;
    };
    static QCoro::Task<> sendProbe(std::shared_ptr<Probes> probes)
    {
        const qint64 sentAt = probes->clock.nsecsElapsed();
        const QString endpoint = QStringLiteral("core/version");
        const QByteArray body = "{}";
        co_await API::post(endpoint, body);
        ++probes->answered;
        probes->longest = std::max(probes->longest, probes->clock.nsecsElapsed() - sentAt);
    }
    // Outlives the meter: a probe may come back after the run.
    void probe() { sendProbe(_probeStats); }
    QTimer _ticker;
    QTimer _prober;
    QElapsedTimer _clock;
    qint64 _lastWall = 0;
    qint64 _lastCpu = 0;
    qint64 _longestGap = 0;
    qint64 _longestBusy = 0;
    std::shared_ptr<Probes> _probeStats = std::make_shared<Probes>();
};

QCoro::Task<> select(QString address, QString user, QString password)
{
    ConnectionInfo::Fields f;
    f.displayName = QStringLiteral("bench");
    f.remoteAddress = address;
    f.userName = user;
    f.password = password;
    co_await ConnectionController::instance().selectConnection(ConnectionInfo(f));
}

// Waits in an event loop (never a spinning one, whose CPU would count as ours).
void runToEnd(QCoro::Task<> task)
{
    bool done = false;
    QEventLoop loop;
    auto wrap = [](QCoro::Task<> t, bool* flag, QEventLoop* l) -> QCoro::Task<> {
        co_await std::move(t);
        *flag = true;
        l->quit();
    }(std::move(task), &done, &loop);
    if (!done)
        loop.exec();
}

FileItem folderItem(const QString& remote, const QString& path)
{
    return FileItem(true, QString(), QString(), path.section(QLatin1Char('/'), -1), path, -1, {.remote = remote});
}

QList<FileItem> fileItems(const QString& remote, const QString& folder, int count)
{
    const FileItem parent = folderItem(remote, folder);
    QList<FileItem> items;
    items.reserve(count);
    for (int i = 0; i < count; ++i) {
        const QString name = QStringLiteral("file_%1.txt").arg(i, 5, 10, QLatin1Char('0'));
        items.append(FileItem(false, QStringLiteral("text/plain"), QString(), name, folder + QLatin1Char('/') + name, 1,
                              {.remote = remote, .parent = parent}));
    }
    return items;
}

struct Run {
    double cpu = 0;
    double wall = 0;
    double stallMs = 0;
    double busyMs = 0;
    double probeMs = 0;
};

enum class Action { copy, remove };

// Runs the action over the items and waits until the batch has published `published` (every job ended).
Run runBatch(Action action, QList<FileItem> items, FileItem target, const QString& published, double (*otherCpu)())
{
    jobStatusNotifier().set({});
    Meter meter;
    Run run;
    const double cpu0 = processCpuSeconds() - otherCpu();
    QElapsedTimer wall;
    wall.start();
    meter.start();
    QCoro::Task<> task = action == Action::copy ? FileOperation::copyFileItems(std::move(items), std::move(target))
                                                : FileOperation::deleteFileItems(std::move(items));
    runToEnd(std::move(task));
    if (!jobStatusNotifier().value().contains(published)) {
        QEventLoop loop;
        QObject::connect(&jobStatusNotifier(), &StateHolderBase::changed, &loop, [&loop, &published] {
            if (jobStatusNotifier().value().contains(published))
                loop.quit();
        });
        QTimer::singleShot(600'000, &loop, &QEventLoop::quit);
        loop.exec();
    }
    run.wall = wall.nsecsElapsed() / 1e9;
    run.cpu = processCpuSeconds() - otherCpu() - cpu0;
    meter.stop();
    run.stallMs = meter.longestGapMs();
    run.busyMs = meter.longestBusyMs();
    run.probeMs = meter.longestProbeMs();
    if (!jobStatusNotifier().value().contains(published))
        std::fprintf(stderr, "the batch did not end\n");
    return run;
}

void report(benchmark::State& state, const Run& run)
{
    state.counters["our_cpu_s"] = run.cpu;
    state.counters["wall_s"] = run.wall;
    state.counters["stall_ms"] = run.stallMs;
    state.counters["busy_in_stall_ms"] = run.busyMs;
    state.counters["probe_wait_ms"] = run.probeMs;
}

double fakeServerCpu()
{
    return threadCpuSeconds(serverPthread);
}
double noOtherCpu()
{
    return 0;
}

void BM_FakeRc(benchmark::State& state, Action action)
{
    runToEnd(select(QStringLiteral("http://127.0.0.1:%1").arg(server->port()), QString(), QString()));
    const int count = int(state.range(0));
    for (auto _ : state) {
        const Run run =
            runBatch(action, fileItems(QStringLiteral("mem"), QStringLiteral("src"), count),
                     folderItem(QStringLiteral("box"), QStringLiteral("dst")),
                     action == Action::copy ? QStringLiteral("box:dst") : QStringLiteral("mem:src"), fakeServerCpu);
        report(state, run);
    }
}
BENCHMARK_CAPTURE(BM_FakeRc, copy, Action::copy)->Arg(1'000)->Arg(kItems)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_FakeRc, delete, Action::remove)->Arg(kItems)->Iterations(1)->Unit(benchmark::kMillisecond);

// The real rclone: one-byte files copied between two local folders (rclone's CPU is its own process's).
void BM_Rclone(benchmark::State& state, Action action)
{
    if (!rc) {
        rc = new BenchRclone;
        const QString src = rc->dir.path() + QStringLiteral("/src");
        if (!BenchRclone::writeFiles(
                src, kItems, [](int i) { return QStringLiteral("file_%1.txt").arg(i, 5, 10, QLatin1Char('0')); }) ||
            !QDir().mkpath(rc->dir.path() + QStringLiteral("/dst")) || !rc->start()) {
            state.SkipWithError("rclone did not start");
            return;
        }
    }
    runToEnd(select(rc->address, rc->user, rc->password));
    const int count = int(state.range(0));
    const QString base = rc->dir.path().mid(1);
    for (auto _ : state) {
        const QString dst = base + QStringLiteral("/dst");
        const QString src = base + QStringLiteral("/src");
        const Run run = action == Action::copy
                            ? runBatch(action, fileItems(QStringLiteral("/"), src, count),
                                       folderItem(QStringLiteral("/"), dst), QStringLiteral("/:") + dst, noOtherCpu)
                            : runBatch(action, fileItems(QStringLiteral("/"), dst, count), FileItem(),
                                       QStringLiteral("/:") + dst, noOtherCpu);
        report(state, run);
        state.counters["files_at_dst"] =
            double(QDir(rc->dir.path() + QStringLiteral("/dst")).entryList(QDir::Files).size());
    }
}
BENCHMARK_CAPTURE(BM_Rclone, copy, Action::copy)->Arg(kItems)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Rclone, delete, Action::remove)->Arg(kItems)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    // The connection is selected through the program's own controller: keep it away from the user's settings.
    BenchHome home;
    QCoreApplication app(argc, argv);
    serverThread = new QThread;
    serverThread->start();
    auto* context = new QObject;
    context->moveToThread(serverThread);
    QMetaObject::invokeMethod(
        context,
        [] {
            serverPthread = pthread_self();
            server = new BatchRcServer;
            server->listen();
        },
        Qt::BlockingQueuedConnection);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    if (rc) {
        rc->stop();
        delete rc;
    }
    QMetaObject::invokeMethod(
        context,
        [context] {
            delete server;
            delete context;
        },
        Qt::BlockingQueuedConnection);
    serverThread->quit();
    serverThread->wait();
    delete serverThread;
    return 0;
}
