#pragma once

// What the benchmarks share: the real rclone (`rclone rcd` on a free loopback port with its own config
// file and random credentials, and one raw operations/list timed as rclone answers it), the median of
// the runs of a side-by-side report, and the report's printing.
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QProcess>
#include <QRandomGenerator>
#include <QTcpServer>
#include <QTemporaryDir>

#include "util/dprint.h"

#include <algorithm>
#include <cstdio>
#include <functional>

class BenchRclone {
public:
    QTemporaryDir dir;
    QProcess process;
    QString address;
    QString user;
    QString password;
    QByteArray authorization;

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
                      QStringList{QStringLiteral("rcd"), QStringLiteral("--rc-addr=127.0.0.1:%1").arg(port)} + extraArgs);
        if (!process.waitForStarted(10000))
            return false;
        address = QStringLiteral("http://127.0.0.1:%1").arg(port);
        authorization = "Basic " + (user + QLatin1Char(':') + password).toUtf8().toBase64();
        for (int i = 0; i < 100; ++i) {
            double s = 0;
            if (list(QStringLiteral("/"), QString(), &s).startsWith("{"))
                return true;
            process.waitForFinished(100);   // bounded wait that notices an early exit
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

inline double median(QList<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// Prints the lines a report wrote to the program log at the given level.
inline void printProgramLog(LogLevel level)
{
    for (const LogEntry& e : ProgramLog::instance().history())
        if (e.level == level)
            std::printf("%s\n", qPrintable(e.message));
}
