#include "core/controller/engine/embedded_rclone_manager.h"
#include "core/controller/program/settings_controller.h"
#include "core/controller/program/telemetry.h"
#include "core/settings/settings_registry.h"
#include "core/settings/settings_store.h"
#include "test_env.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

namespace {

// A settings file with a value other than the default under every key, as the program wrote it before
// its settings had one registry: the settings page through SettingsController, everything else through
// SettingsStore's setters under the keys spelled out where each was kept.
constexpr char kEarlierText[] = R"ini([General]
connections="[\"{\\\"displayName\\\":\\\"far\\\",\\\"address\\\":\\\"http://10.0.0.2:5572\\\"}\",\"{\\\"displayName\\\":\\\"near\\\",\\\"address\\\":\\\"http://127.0.0.1:5573\\\"}\"]"
internalConnection={\"displayName\":\"Embedded Rclone\"}
isMenuVisible=false
lastUpdateCheck=2024-05-06T07:08:09.010
listColumnWidths_1="[\"300\",\"0\",\"120\",\"90\"]"
qelto.brightness=true
qelto.checkForUpdatesAutomatically=false
qelto.confirmDragAndDrop=false
qelto.defaultDownloadFolder=/home/a b/Downloads
qelto.defaultUploadFolder=/home/a b/Uploads
qelto.explorerViewLayout=1
qelto.killRcloneWithApp=false
qelto.localRclonePort=5999
qelto.mountDriverPageLinux=https://mirror.example/fuse/
qelto.mountDriverPageMacOS=https://mirror.example/fuse-t/
qelto.mountDriverPageWindows=https://mirror.example/winfsp/
qelto.rcloneConfigLocation=/home/a b/.config/rclone/rclone.conf
qelto.rcloneGlobalFlags="--fast-list;--transfers=8"
qelto.rcloneLocation=/opt/rclone/rclone
qelto.rcloneLogEnabled=true
qelto.rcloneLogFileName="r,1.log"
qelto.rcloneLogFolder=/var/log/rc
qelto.rcloneLogLevel=DEBUG
qelto.rcloneRcPassword=00000000deadbeef00000000cafef00d
qelto.rcloneRcPasswordProtected=c2VhbGVkIGJ5dGVz
qelto.rcloneRcUser=someone
qelto.rcloneWithoutDirectoryMarkers=/usr/bin/rclone:123:456
qelto.showDownloadJobs=false
qelto.showJobStateLog=false
qelto.showSyncJobs=false
qelto.showUploadJobs=false
qelto.startRcloneAutomatically=true
qelto.themeColor=4293467747
qelto.themeMode=dark
qelto.uiLanguage=6
selectedConnection={\"displayName\":\"far\"}
tabs_0="[\"gd/drive/\",\"s3/s3/AWS\"]"
tabs_2=[\"box/box/\"]
telemetryEndpoint=https://report.example
telemetrySigningConstant=0123abcd
tray_already_warned=true
updateFeedUrl=https://feed.example/app.xml
viewCount=3
window_height=900
window_width=1500.5
)ini";
const QByteArray kEarlierFile(kEarlierText);

template <typename T> void copy(const Setting<T>& setting, const SettingsStore& from, SettingsStore& to)
{
    const std::optional<T> v = setting.stored(from);
    QVERIFY2(v, qPrintable(setting.key()));
    setting.write(to, *v);
}

} // namespace

class TestSettingsRegistry : public QObject {
    Q_OBJECT
    QTemporaryDir _dir;

    QString earlierFile()
    {
        const QString path =
            _dir.filePath(QStringLiteral("earlier-%1.ini").arg(QString::fromUtf8(QTest::currentTestFunction())));
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly) || f.write(kEarlierFile) != kEarlierFile.size())
            qFatal("cannot write %s", qPrintable(path));
        return path;
    }

private Q_SLOTS:
    void earlierFileReadsAsItWasWritten()
    {
        SettingsStore store(earlierFile());
        QVERIFY(!store.damage());
        namespace S = AppSettings;

        SettingsState page;
        page.checkForUpdatesAutomatically = false;
        page.startRcloneAutomatically = true;
        page.localRclonePort = 5999;
        page.uiLanguage = UILanguage::japanese;
        page.locale = uiLanguageLocale(UILanguage::japanese);
        page.explorerViewLayout = ExplorerViewLayout::vertical;
        page.localRcloneLocation = QStringLiteral("/opt/rclone/rclone");
        page.localRcloneConfigLocation = QStringLiteral("/home/a b/.config/rclone/rclone.conf");
        page.defaultDownloadFolder = QStringLiteral("/home/a b/Downloads");
        page.defaultUploadFolder = QStringLiteral("/home/a b/Uploads");
        page.brightness = Brightness::dark;
        page.confirmDragAndDrop = false;
        page.themeColor = 0xFFE91E63;
        page.themeMode = ThemeMode::dark;
        page.showDownloadJobs = false;
        page.showUploadJobs = false;
        page.showSyncJobs = false;
        page.showJobStateLog = false;
        page.rcloneGlobalFlags = QStringLiteral("--fast-list;--transfers=8");
        page.rcloneLogFolder = QStringLiteral("/var/log/rc");
        page.rcloneLogFileName = QStringLiteral("r,1.log");
        page.rcloneLogLevel = RcloneLogLevel::debug;
        page.rcloneLogEnabled = true;
        page.killRcloneWithApp = false;
        QCOMPARE(SettingsState::fromPreferences(store), page);

        // The embedded rclone starts as it was set up.
        const EmbeddedRcloneManager::StartSettings start = EmbeddedRcloneManager::startSettingsFrom(store);
        QCOMPARE(start.logFilePath, QStringLiteral("/var/log/rc/r,1.log"));
        QCOMPARE(start.logLevel, QStringLiteral("DEBUG"));
        QCOMPARE(start.globalFlags, page.rcloneGlobalFlags);
        QCOMPARE(start.configPath, page.localRcloneConfigLocation);
        QCOMPARE(start.rclonePath, page.localRcloneLocation);
        QCOMPARE(S::rcloneRcUser.read(store), QStringLiteral("someone"));
        QCOMPARE(S::rcloneRcPassword.read(store), QStringLiteral("00000000deadbeef00000000cafef00d"));
        QCOMPARE(S::rcloneRcPasswordProtected.read(store), QStringLiteral("c2VhbGVkIGJ5dGVz"));
        QCOMPARE(S::rcloneWithoutDirectoryMarkers.read(store), QStringLiteral("/usr/bin/rclone:123:456"));

        QCOMPARE(S::connections.read(store),
                 (QStringList{QStringLiteral("{\"displayName\":\"far\",\"address\":\"http://10.0.0.2:5572\"}"),
                              QStringLiteral("{\"displayName\":\"near\",\"address\":\"http://127.0.0.1:5573\"}")}));
        QCOMPARE(S::internalConnection.read(store), QStringLiteral(R"({"displayName":"Embedded Rclone"})"));
        QCOMPARE(S::selectedConnection.read(store), QStringLiteral(R"({"displayName":"far"})"));

        QCOMPARE(S::updateFeedUrl.read(store), QStringLiteral("https://feed.example/app.xml"));
        QCOMPARE(S::telemetryEndpoint.read(store), QStringLiteral("https://report.example"));
        QCOMPARE(Telemetry::signingConstant(store), QStringLiteral("0123abcd"));
        QCOMPARE(S::mountDriverPageWindows.read(store), QStringLiteral("https://mirror.example/winfsp/"));
        QCOMPARE(S::mountDriverPageMacOS.read(store), QStringLiteral("https://mirror.example/fuse-t/"));
        QCOMPARE(S::mountDriverPageLinux.read(store), QStringLiteral("https://mirror.example/fuse/"));

        QCOMPARE(S::windowWidth.stored(store), 1500.5);
        QCOMPARE(S::windowHeight.stored(store), 900.0);
        QCOMPARE(S::viewCount.read(store), 3);
        QCOMPARE(S::menuVisible.read(store), false);
        QCOMPARE(S::trayAlreadyWarned.read(store), true);
        QCOMPARE(S::lastUpdateCheck.read(store), QStringLiteral("2024-05-06T07:08:09.010"));
        QCOMPARE(S::paneTabs.of(0).read(store),
                 (QStringList{QStringLiteral("gd/drive/"), QStringLiteral("s3/s3/AWS")}));
        QCOMPARE(S::paneTabs.of(1).stored(store), std::nullopt);
        QCOMPARE(S::paneTabs.of(2).read(store), QStringList{QStringLiteral("box/box/")});
        QCOMPARE(S::listColumnWidths.of(1).read(store), (QStringList{QStringLiteral("300"), QStringLiteral("0"),
                                                                     QStringLiteral("120"), QStringLiteral("90")}));
    }

    // Every entry written back from what it read makes the very file the earlier program wrote: the
    // same keys, each value in the same form.
    void everySettingWritesItsEarlierForm()
    {
        const SettingsStore earlier(earlierFile());
        const QString path = _dir.filePath(QStringLiteral("written.ini"));
        {
            SettingsStore fresh(path);
            namespace S = AppSettings;
            copy(S::checkForUpdatesAutomatically, earlier, fresh);
            copy(S::startRcloneAutomatically, earlier, fresh);
            copy(S::localRclonePort, earlier, fresh);
            copy(S::uiLanguage, earlier, fresh);
            copy(S::explorerViewLayout, earlier, fresh);
            copy(S::rcloneLocation, earlier, fresh);
            copy(S::rcloneConfigLocation, earlier, fresh);
            copy(S::defaultDownloadFolder, earlier, fresh);
            copy(S::defaultUploadFolder, earlier, fresh);
            copy(S::brightness, earlier, fresh);
            copy(S::confirmDragAndDrop, earlier, fresh);
            copy(S::themeColor, earlier, fresh);
            copy(S::themeMode, earlier, fresh);
            copy(S::showDownloadJobs, earlier, fresh);
            copy(S::showUploadJobs, earlier, fresh);
            copy(S::showSyncJobs, earlier, fresh);
            copy(S::showJobStateLog, earlier, fresh);
            copy(S::rcloneGlobalFlags, earlier, fresh);
            copy(S::rcloneLogFolder, earlier, fresh);
            copy(S::rcloneLogFileName, earlier, fresh);
            copy(S::rcloneLogLevel, earlier, fresh);
            copy(S::rcloneLogEnabled, earlier, fresh);
            copy(S::killRcloneWithApp, earlier, fresh);
            copy(S::rcloneRcUser, earlier, fresh);
            copy(S::rcloneRcPassword, earlier, fresh);
            copy(S::rcloneRcPasswordProtected, earlier, fresh);
            copy(S::rcloneWithoutDirectoryMarkers, earlier, fresh);
            copy(S::connections, earlier, fresh);
            copy(S::internalConnection, earlier, fresh);
            copy(S::selectedConnection, earlier, fresh);
            copy(S::updateFeedUrl, earlier, fresh);
            copy(S::telemetryEndpoint, earlier, fresh);
            copy(S::telemetrySigningConstant, earlier, fresh);
            copy(S::mountDriverPageWindows, earlier, fresh);
            copy(S::mountDriverPageMacOS, earlier, fresh);
            copy(S::mountDriverPageLinux, earlier, fresh);
            copy(S::windowWidth, earlier, fresh);
            copy(S::windowHeight, earlier, fresh);
            copy(S::viewCount, earlier, fresh);
            copy(S::menuVisible, earlier, fresh);
            copy(S::trayAlreadyWarned, earlier, fresh);
            copy(S::lastUpdateCheck, earlier, fresh);
            copy(S::paneTabs.of(0), earlier, fresh);
            copy(S::paneTabs.of(2), earlier, fresh);
            copy(S::listColumnWidths.of(1), earlier, fresh);
        }
        QFile written(path);
        QVERIFY(written.open(QIODevice::ReadOnly));
        // Line by line, so that a failure names the key.
        QCOMPARE(written.readAll().split('\n'), kEarlierFile.split('\n'));
    }
};

VANTYX_TEST_MAIN(TestSettingsRegistry)
#include "tst_settings_registry.moc"
