// A folder of 100,000 files listed through the real rclone: rclone's reply time beside our time to
// turn the reply into FileItems (and to sort them as the explorer does), and the memory per FileItem.
#include "model/file_item_listing.h"
#include "util/dprint.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QProcess>
#include <QRandomGenerator>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QThread>

#include <malloc.h>

#include <algorithm>
#include <cstdio>
#include <memory>

namespace {

constexpr int kEntries = 100'000;

struct Rclone {
    QTemporaryDir dir;
    QProcess process;
    QString address;
    QByteArray authorization;
    QString folder;
} *rc = nullptr;

QByteArray listOnce(double* seconds)
{
    QNetworkAccessManager nam;
    QNetworkRequest request{QUrl(rc->address + QStringLiteral("/operations/list"))};
    request.setRawHeader("Authorization", rc->authorization);
    request.setRawHeader("Content-Type", "application/json");
    const QByteArray body = R"({"fs":")" + rc->folder.toUtf8() + R"(","remote":""})";
    QElapsedTimer timer;
    timer.start();
    QNetworkReply* reply = nam.post(request, body);
    QEventLoop loop;
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    loop.exec();
    const QByteArray out = reply->readAll();
    *seconds = timer.nsecsElapsed() / 1e9;
    delete reply;
    return out;
}

bool startRclone()
{
    rc = new Rclone;
    rc->folder = rc->dir.path() + QStringLiteral("/many");
    QDir().mkpath(rc->folder);
    for (int i = 0; i < kEntries; ++i) {
        QFile f(rc->folder + QStringLiteral("/file_%1.%2").arg(i, 6, 10, QLatin1Char('0')).arg(i % 3 ? "txt" : "jpg"));
        if (!f.open(QIODevice::WriteOnly))
            return false;
        f.write("x");
    }
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    const int port = probe.serverPort();
    probe.close();
    const QString user = QString::number(QRandomGenerator::system()->generate64(), 16);
    const QString password = QString::number(QRandomGenerator::system()->generate64(), 16);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("RCLONE_RC_USER"), user);
    env.insert(QStringLiteral("RCLONE_RC_PASS"), password);
    env.insert(QStringLiteral("RCLONE_CONFIG"), rc->dir.path() + QStringLiteral("/rclone.conf"));
    rc->process.setProcessEnvironment(env);
    rc->process.start(QStringLiteral("rclone"), {QStringLiteral("rcd"), QStringLiteral("--rc-addr=127.0.0.1:%1").arg(port)});
    if (!rc->process.waitForStarted(10000))
        return false;
    rc->address = QStringLiteral("http://127.0.0.1:%1").arg(port);
    rc->authorization = "Basic " + (user + QLatin1Char(':') + password).toUtf8().toBase64();
    for (int i = 0; i < 100; ++i) {
        double s = 0;
        if (listOnce(&s).startsWith("{"))
            return true;
        rc->process.waitForFinished(100);   // bounded wait that notices an early exit
        if (rc->process.state() != QProcess::Running)
            return false;
    }
    return false;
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

void sortLikeTheExplorer(QList<FileItem>& items)
{
    std::sort(items.begin(), items.end(), [](const FileItem& a, const FileItem& b) {
        if (a.isDir() != b.isDir())
            return a.isDir();
        return a.name().compare(b.name(), Qt::CaseInsensitive) < 0;
    });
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

double median(QList<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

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
    for (const LogEntry& e : ProgramLog::instance().history())
        std::printf("%s\n", qPrintable(e.message));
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
    rc->process.terminate();
    rc->process.waitForFinished(5000);
    delete rc;
    return 0;
}
