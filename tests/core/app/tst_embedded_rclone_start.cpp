// ctest-label: integration
#include "core/settings/settings_registry.h"
#include "log_test_util.h"
#include "test_env.h"

#include "core/app/embedded_rclone_start.h"
#include "core/controller/connections/connection_controller.h"
#include "core/controller/engine/embedded_rclone_manager.h"
#include "core/controller/program/settings_controller.h"
#include "core/log/program_log.h"
#include "core/rc/api.h"
#include "core/settings/settings_store.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

using vantyx::test::await;
using vantyx::test::programLogHas;

namespace {
QByteArray logText()
{
    QStringList lines;
    for (const LogEntry& e : ProgramLog::instance().history())
        lines << e.message;
    return lines.join(QLatin1Char('\n')).toUtf8();
}
} // namespace

class TestEmbeddedRcloneStart : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void startSettingsFromTheStore()
    {
        QTemporaryDir dir;
        SettingsStore store(dir.path() + QStringLiteral("/s.ini"));
        auto s = EmbeddedRcloneManager::startSettingsFrom(store);
        QCOMPARE(s.globalFlags, QStringLiteral("--s3-directory-markers"));
        QVERIFY(!s.logEnabled && s.logFilePath.isEmpty() && s.logLevel.isEmpty());
        store.setBool(AppSettings::rcloneLogEnabled.key(), true);
        store.setString(AppSettings::rcloneLogLevel.key(), QStringLiteral("NOTICE"));
        s = EmbeddedRcloneManager::startSettingsFrom(store);
        QVERIFY(s.logFilePath.endsWith(QStringLiteral("/rclone.log"))); // in the default log folder
        QCOMPARE(s.logLevel, QStringLiteral("NOTICE"));
        store.setString(AppSettings::rcloneLogFolder.key(), QStringLiteral("/var/tmp/logs"));
        store.setString(AppSettings::rcloneLogFileName.key(), QStringLiteral("r.log"));
        store.setString(AppSettings::rcloneGlobalFlags.key(), QString());
        QCOMPARE(EmbeddedRcloneManager::startSettingsFrom(store).logFilePath, QStringLiteral("/var/tmp/logs/r.log"));
        QCOMPARE(EmbeddedRcloneManager::startSettingsFrom(store).globalFlags, QString());
    }

    // The program's own store in the test's home: start, record, select; then a second process's start
    // finds it and reuses it.
    void startsRecordsAndIsReused()
    {
        SettingsStore& store = SettingsController::instance().store();
        await(initEmbeddedRclone(store), std::chrono::seconds(60));
        auto& manager = EmbeddedRcloneManager::instance();
        QVERIFY2(manager.port() >= EmbeddedRcloneManager::kFirstPort, logText().constData());
        QVERIFY(programLogHas(QStringLiteral("Rclone started at port = %1").arg(manager.port())));

        const auto& cc = ConnectionController::instance();
        QVERIFY(cc.internalConnection());
        QCOMPARE(cc.internalConnection()->displayName, QStringLiteral("Embedded Rclone"));
        QCOMPARE(cc.internalConnection()->os(), QStringLiteral("linux"));
        QVERIFY(store.contains(AppSettings::internalConnection.key()));
        QTRY_VERIFY(cc.selectedConnection() && cc.selectedConnection()->isInternal);
        QCOMPARE(API::serverURL(), QStringLiteral("http://127.0.0.1:%1").arg(manager.port()));
        QCOMPARE(await(API::post(QStringLiteral("core/version"), "{}")).status, 200);
        // The rc password is kept sealed only.
        QVERIFY(!store.contains(AppSettings::rcloneRcPassword.key()));
        QVERIFY(store.contains(AppSettings::rcloneRcPasswordProtected.key()));
        QCOMPARE(EmbeddedRcloneManager::rcPassword().size(), 32);
        store.sync();
        QFile file(store.filePath());
        QVERIFY(file.open(QIODevice::ReadOnly));
        QVERIFY(!file.readAll().contains(EmbeddedRcloneManager::rcPassword().toLatin1()));
        QVERIFY(QFileInfo::exists(SettingsController::instance().value().localRcloneLocation));

        ProgramLog::instance().clear();
        const int port = manager.port();
        await(initEmbeddedRclone(store), std::chrono::seconds(60));
        QCOMPARE(manager.port(), port);
        QVERIFY(programLogHas(QStringLiteral("Rclone is already running on port %1").arg(port)));
        await(manager.kill());
    }

    void failureLeavesNoInternalConnection()
    {
        SettingsStore& store = SettingsController::instance().store();
        store.remove(AppSettings::internalConnection.key());
        store.setString(AppSettings::rcloneLocation.key(), QStringLiteral("/nonexistent/rclone"));
        await(initEmbeddedRclone(store), std::chrono::seconds(60));
        QVERIFY(programLogHas(QStringLiteral("Failed to start Embedded Rclone")));
        QCOMPARE(EmbeddedRcloneManager::instance().port(), -1);
        store.remove(AppSettings::rcloneLocation.key());
    }
};

VANTYX_TEST_MAIN(TestEmbeddedRcloneStart)
#include "tst_embedded_rclone_start.moc"
