#include "test_env.h"

#include "core/rc/rc_http_client.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QNetworkReply>
#include <QPointer>

#include <algorithm>
#include <memory>

namespace vantyx::test {

namespace {
// Removed when the test program ends, after every holder that still writes there (the settings store
// among them) has gone: those are made later, so they are destroyed first.
std::unique_ptr<QTemporaryDir> home;
} // namespace

void isolateEnvironment()
{
    if (home)
        return;
    home = std::make_unique<QTemporaryDir>(QDir::tempPath() + QStringLiteral("/vantyx-test-XXXXXX"));
    const QString h = home->path();
    const auto put = [](const char* name, const QString& value) {
        QDir().mkpath(value);
        qputenv(name, value.toLocal8Bit());
    };
    put("HOME", h);
    put("XDG_CONFIG_HOME", h + QStringLiteral("/.config"));
    put("XDG_DATA_HOME", h + QStringLiteral("/.local/share"));
    put("XDG_CACHE_HOME", h + QStringLiteral("/.cache"));
    put("XDG_STATE_HOME", h + QStringLiteral("/.local/state"));
    put("XDG_RUNTIME_DIR", h + QStringLiteral("/run"));
    put("XDG_DOCUMENTS_DIR", h + QStringLiteral("/Documents"));
    put("TMPDIR", h + QStringLiteral("/tmp"));
    QFile::setPermissions(h + QStringLiteral("/run"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    qputenv("RCLONE_CONFIG", (h + QStringLiteral("/.config/rclone/rclone.conf")).toLocal8Bit());
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QStandardPaths::setTestModeEnabled(true);
}

QString isolatedHome()
{
    return home ? home->path() : QString();
}

int timeFactor()
{
    static const int factor = std::max(1, qEnvironmentVariableIntValue("VANTYX_TEST_TIME_FACTOR"));
    return factor;
}

void endOpenReplies()
{
    const auto openReplies = [] {
        QList<QPointer<QNetworkReply>> open;
        for (QNetworkReply* reply : QCoreApplication::instance()->findChildren<QNetworkReply*>())
            if (reply->isRunning())
                open.append(reply);
        return open;
    };
    // An answer may start the next request (a poll, a job's last figures) a moment later, on a timer:
    // done once nothing has been open for a while.
    const QDeadlineTimer answered(scaled(2000));
    const QDeadlineTimer overall(scaled(4000));
    QElapsedTimer quiet;
    quiet.start();
    while (quiet.elapsed() < 200 && !overall.hasExpired()) {
        const QList<QPointer<QNetworkReply>> open = openReplies();
        const bool rcOpen = RcHttpClient::instance().requestsOut() > 0;
        if (!open.isEmpty() || rcOpen) {
            quiet.restart();
            // A server that never answers: aborted, the waiting coroutines resume with the error.
            if (answered.hasExpired()) {
                for (const QPointer<QNetworkReply>& reply : open)
                    if (reply)
                        reply->abort();
                RcHttpClient::instance().abortAll();
            }
        }
        QTest::qWait(10);
    }
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

} // namespace vantyx::test
