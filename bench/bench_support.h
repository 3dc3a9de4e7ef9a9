#pragma once

// What the benchmarks share: the real rclone (`rclone rcd` on a free loopback port with its own config
// file and random credentials, and one raw operations/list timed as rclone answers it), a report's runs
// with the medians of their figures and stalls, and the report's printing.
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
#include <QTimer>

#include "core/log/program_log.h"
#include "core/model/connection_info.h"

#include <pthread.h>
#include <sys/resource.h>
#include <time.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <type_traits>

class BenchRclone {
public:
    QTemporaryDir dir;
    QProcess process;
    QString address;
    QString user;
    QString password;
    QByteArray authorization;

    // This rclone as the connection a benchmark selects, with its account.
    ConnectionInfo connection() const
    {
        ConnectionInfo::Fields f;
        f.displayName = QStringLiteral("bench");
        f.remoteAddress = address;
        f.userName = user;
        f.password = password;
        f.useAccount = true;
        return ConnectionInfo(f);
    }

    // Fills `folder` with `count` one-byte files named by `name`; false when one cannot be written.
    static bool writeFiles(const QString& folder, int count, const std::function<QString(int)>& name,
                           const std::function<int(int)>& size = {})
    {
        QDir().mkpath(folder);
        for (int i = 0; i < count; ++i) {
            QFile f(folder + QLatin1Char('/') + name(i));
            if (!f.open(QIODevice::WriteOnly))
                return false;
            f.write(QByteArray(size ? size(i) : 1, 'x'));
        }
        return true;
    }

    bool start(const QStringList& extraArgs = {})
    {
        QTcpServer probe;
        probe.listen(QHostAddress::LocalHost, 0);
        const int port = probe.serverPort();
        probe.close();
        user = QString::number(QRandomGenerator::system()->generate64(), 16);
        password = QString::number(QRandomGenerator::system()->generate64(), 16);
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("RCLONE_RC_USER"), user);
        env.insert(QStringLiteral("RCLONE_RC_PASS"), password);
        env.insert(QStringLiteral("RCLONE_CONFIG"), dir.path() + QStringLiteral("/rclone.conf"));
        process.setProcessEnvironment(env);
        process.start(QStringLiteral("rclone"),
                      QStringList{QStringLiteral("rcd"), QStringLiteral("--rc-addr=127.0.0.1:%1").arg(port)} +
                          extraArgs);
        if (!process.waitForStarted(10000))
            return false;
        address = QStringLiteral("http://127.0.0.1:%1").arg(port);
        authorization = "Basic " + (user + QLatin1Char(':') + password).toUtf8().toBase64();
        for (int i = 0; i < 100; ++i) {
            double s = 0;
            if (list(QStringLiteral("/"), QString(), &s).startsWith("{"))
                return true;
            process.waitForFinished(100); // bounded wait that notices an early exit
            if (process.state() != QProcess::Running)
                return false;
        }
        return false;
    }

    // One operations/list of fs and remote; `seconds` is the time to rclone's whole reply.
    QByteArray list(const QString& fs, const QString& remote, double* seconds) const
    {
        QNetworkAccessManager nam;
        QNetworkRequest request{QUrl(address + QStringLiteral("/operations/list"))};
        request.setRawHeader("Authorization", authorization);
        request.setRawHeader("Content-Type", "application/json");
        const QByteArray body = R"({"fs":")" + fs.toUtf8() + R"(","remote":")" + remote.toUtf8() + R"("})";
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

    void stop()
    {
        process.terminate();
        process.waitForFinished(5000);
    }
};

// Points HOME and the XDG folders at a temporary folder and puts Qt's standard paths in test mode, for
// as long as it lives (all of main): a benchmark's settings, database and files never touch the user's.
class BenchHome {
public:
    BenchHome()
    {
        for (const char* name : {"HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_STATE_HOME"})
            qputenv(name, _dir.path().toUtf8());
        QStandardPaths::setTestModeEnabled(true);
    }

private:
    QTemporaryDir _dir;
};

// The interface thread's longest stall: the longest wall-clock gap between two passes of its event
// loop, as a zero-interval timer sees them (it fires on every pass once the pass's other events are
// served), so a gap is how long an input event arriving at its start would have waited. For that gap
// also the thread's own CPU time and its context switches: a gap spent mostly off the CPU with
// involuntary switches was the scheduler's (the machine is shared), one with voluntary switches a
// wait inside the program. With VANTYX_STALL_TRACE set, every gap over 20 ms is printed with its
// CLOCK_MONOTONIC bounds, to be matched with a profile of the thread (perf record -k CLOCK_MONOTONIC).
class StallProbe {
public:
    struct Gap {
        double wallMs = 0;
        double cpuMs = 0;
        long voluntary = 0;
        long involuntary = 0;
    };

    StallProbe()
    {
        _ticker.setTimerType(Qt::PreciseTimer);
        _ticker.setInterval(0);
        QObject::connect(&_ticker, &QTimer::timeout, [this] { tick(); });
    }
    void start(const char* phase = "")
    {
        _phase = phase;
        _longest = {};
        _last = sample();
        _ticker.start();
    }
    Gap stop()
    {
        _ticker.stop();
        tick();
        return _longest;
    }

private:
    struct Sample {
        qint64 wall = 0;
        qint64 cpu = 0;
        long voluntary = 0;
        long involuntary = 0;
    };
    static qint64 ns(clockid_t clock)
    {
        timespec t{};
        clock_gettime(clock, &t);
        return qint64(t.tv_sec) * 1'000'000'000 + t.tv_nsec;
    }
    static Sample sample()
    {
        rusage u{};
        getrusage(RUSAGE_THREAD, &u);
        return {ns(CLOCK_MONOTONIC), ns(CLOCK_THREAD_CPUTIME_ID), u.ru_nvcsw, u.ru_nivcsw};
    }
    void tick()
    {
        const Sample now = sample();
        const Gap gap{(now.wall - _last.wall) / 1e6, (now.cpu - _last.cpu) / 1e6, now.voluntary - _last.voluntary,
                      now.involuntary - _last.involuntary};
        if (gap.wallMs > _longest.wallMs)
            _longest = gap;
        static const bool trace = qEnvironmentVariableIsSet("VANTYX_STALL_TRACE");
        if (trace && gap.wallMs > 20)
            std::fprintf(stderr, "stall %s: %.3f..%.3f s wall %.1f ms cpu %.1f ms switches %ld/%ld\n", _phase,
                         _last.wall / 1e9, now.wall / 1e9, gap.wallMs, gap.cpuMs, gap.voluntary, gap.involuntary);
        _last = now;
    }

    QTimer _ticker;
    const char* _phase = "";
    Sample _last;
    Gap _longest;
};

// CPU time of the whole process, user and kernel, every thread.
inline double processCpuSeconds()
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) + double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

// The kernel's part of it: the loopback connections' work (both ends' TCP, waking the other side) is
// billed to the process that sends and reads, as are the event loop's waits.
inline double processSystemSeconds()
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return double(u.ru_stime.tv_sec) + double(u.ru_stime.tv_usec) / 1e6;
}

// Times the process gave up the processor to wait: nearly all of them are the event loop going to sleep
// until the next timer, socket or posted event, each of which then wakes it (on a virtual machine a
// wake-up alone costs tens of microseconds).
inline long processWaits()
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_nvcsw;
}

// CPU time of one thread of this process (a server the benchmark runs beside the code it measures).
inline double threadCpuSeconds(pthread_t thread)
{
    clockid_t clock;
    if (pthread_getcpuclockid(thread, &clock) != 0)
        return 0;
    timespec t{};
    clock_gettime(clock, &t);
    return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

inline double median(QList<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// Runs one measured step `runs` times in turn and keeps what each run gave, for a report's medians.
template <typename Step> auto repeatRuns(int runs, Step step)
{
    QList<std::invoke_result_t<Step&>> out;
    out.reserve(runs);
    for (int i = 0; i < runs; ++i)
        out.append(step());
    return out;
}

// One figure of every run: `figure` is a member of the run or a function of it.
template <typename Run, typename Figure> auto figureOfRuns(const QList<Run>& runs, Figure figure)
{
    QList<std::decay_t<std::invoke_result_t<Figure&, const Run&>>> out;
    out.reserve(runs.size());
    for (const Run& run : runs)
        out.append(std::invoke(figure, run));
    return out;
}

template <typename Run, typename Figure> double median(const QList<Run>& runs, Figure figure)
{
    return median(figureOfRuns(runs, figure));
}

// The median of the runs' longest stalls of one phase, with the CPU time and the context switches of the
// median run's stall, and the worst run's stall.
template <typename Run, typename Phase> QString stallText(const QList<Run>& runs, Phase phase)
{
    QList<StallProbe::Gap> gaps = figureOfRuns(runs, phase);
    std::sort(gaps.begin(), gaps.end(), [](const auto& a, const auto& b) { return a.wallMs < b.wallMs; });
    const StallProbe::Gap& mid = gaps[gaps.size() / 2];
    return QStringLiteral("%1 ms (cpu %2 ms, switches %3 voluntary / %4 involuntary; worst %5 ms)")
        .arg(mid.wallMs, 0, 'f', 1)
        .arg(mid.cpuMs, 0, 'f', 1)
        .arg(mid.voluntary)
        .arg(mid.involuntary)
        .arg(gaps.last().wallMs, 0, 'f', 1);
}

// Prints the lines a report wrote to the program log at the given level.
inline void printProgramLog(LogLevel level)
{
    for (const LogEntry& e : ProgramLog::instance().history())
        if (e.level == level)
            std::printf("%s\n", qPrintable(e.message));
}
