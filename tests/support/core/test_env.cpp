#include "test_env.h"

#include <QDir>
#include <QGuiApplication>

namespace vantyx::test {

namespace {
QTemporaryDir* home = nullptr;
}

void isolateEnvironment()
{
    if (home)
        return;
    home = new QTemporaryDir(QDir::tempPath() + QStringLiteral("/vantyx-test-XXXXXX"));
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

QString isolatedHome() { return home ? home->path() : QString(); }

} // namespace vantyx::test
