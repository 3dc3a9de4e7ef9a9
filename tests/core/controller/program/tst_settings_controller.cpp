#include "core/controller/program/settings_controller.h"
#include "core/settings/settings_registry.h"
#include "test_env.h"

#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

namespace {
// A copy of the file opened under a new name is parsed from disk, as a new process would read it:
// every value comes back as text.
std::unique_ptr<SettingsStore> reopen(const SettingsStore& store, QTemporaryDir& dir)
{
    static int n = 0;
    const QString copy = dir.path() + QStringLiteral("/copy%1.ini").arg(++n);
    QFile::copy(store.filePath(), copy);
    return std::make_unique<SettingsStore>(copy);
}
} // namespace

class TestSettingsController : public QObject {
    Q_OBJECT
    QTemporaryDir _dir;
    std::unique_ptr<SettingsStore> freshStore()
    {
        static int n = 0;
        return std::make_unique<SettingsStore>(_dir.path() + QStringLiteral("/s%1.ini").arg(++n));
    }

private Q_SLOTS:
    void emptyStoreGivesDefaults()
    {
        auto store = freshStore();
        const SettingsState s = SettingsState::fromPreferences(*store);
        QCOMPARE(s, SettingsState::defaults());
        QCOMPARE(s.rcloneLogFolder, getDefaultLogFolderPath());
        QCOMPARE(s.themeColor, 0xFF2196F3u);
        QCOMPARE(s.locale.name(), QStringLiteral("en_US"));
        QCOMPARE(s.rcloneGlobalFlags, QStringLiteral("--s3-directory-markers"));
        QCOMPARE(s.localRclonePort, 5572);
    }

    void everyUpdateRoundTripsThroughFreshStore()
    {
        auto store = freshStore();
        SettingsController c(*store);
        c.updateUILanguage(UILanguage::german);
        c.updateCheckForUpdatesAutomatically(false);
        c.updateStartRcloneAutomatically(true);
        c.updateLocalRclonePort(6000);
        c.updateBrightness(Brightness::dark);
        c.updateConfirmDragAndDrop(false);
        c.updateThemeColor(0xFFE91E63);
        c.updateThemeMode(ThemeMode::dark);
        c.updateExplorerViewLayout(ExplorerViewLayout::vertical);
        c.updateLocalRcloneLocation(QStringLiteral("/opt/rclone"));
        c.updateLocalRcloneConfigLocation(QStringLiteral("/tmp/r.conf"));
        c.updateDefaultDownloadFolder(QStringLiteral("/d"));
        c.updateDefaultUploadFolder(QStringLiteral("/u"));
        c.updateShowDownloadJobs(false);
        c.updateShowUploadJobs(false);
        c.updateShowSyncJobs(false);
        c.updateShowJobStateLog(false);
        c.updateRcloneGlobalFlags(QStringLiteral("--fast-list;--transfers=8"));
        c.updateRcloneLogFolder(QStringLiteral("/logs"));
        c.updateRcloneLogFileName(QStringLiteral("r.log"));
        c.updateRcloneLogLevel(RcloneLogLevel::debug);
        c.updateRcloneLogEnabled(true);
        c.updateKillRcloneWithApp(false);

        auto again = reopen(*store, _dir);
        const SettingsState s = SettingsState::fromPreferences(*again);
        QCOMPARE(s, c.value());
        QCOMPARE(s.locale.name(), QStringLiteral("de_DE"));
        QCOMPARE(again->getString(QStringLiteral("qelto.uiLanguage")), QStringLiteral("3"));
        QCOMPARE(again->getString(QStringLiteral("qelto.rcloneLogLevel")), QStringLiteral("DEBUG"));
        QCOMPARE(again->getString(QStringLiteral("qelto.themeMode")), QStringLiteral("dark"));
        QCOMPARE(s.themeColor, 0xFFE91E63u);

        c.restoreAll();
        auto restored = reopen(*store, _dir);
        QCOMPARE(SettingsState::fromPreferences(*restored), SettingsState::defaults());
    }

    void sameValueWritesNothing()
    {
        auto store = freshStore();
        SettingsController c(*store);
        QSignalSpy spy(&c, &StateHolderBase::changed);
        c.updateShowSyncJobs(true);
        c.updateRcloneLogLevel(RcloneLogLevel::notice);
        c.updateThemeColor(AppSettings::themeColor.defaultValue());
        c.restoreAll();
        QCOMPARE(spy.count(), 0);
        QVERIFY(!store->contains(QStringLiteral("qelto.showSyncJobs")));
        QVERIFY(!store->contains(QStringLiteral("qelto.themeColor")));
        c.updateShowSyncJobs(false);
        QCOMPARE(spy.count(), 1);
        QCOMPARE(store->getBool(QStringLiteral("qelto.showSyncJobs")), false);
    }

    void storedForms_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("expected");
        QTest::newRow("level lower") << "qelto.rcloneLogLevel"
                                     << "debug"
                                     << "logLevel"
                                     << "debug";
        QTest::newRow("level capitalised") << "qelto.rcloneLogLevel"
                                           << "Error"
                                           << "logLevel"
                                           << "error";
        QTest::newRow("level unknown") << "qelto.rcloneLogLevel"
                                       << "LOUD"
                                       << "logLevel"
                                       << "notice";
        QTest::newRow("mode capitals") << "qelto.themeMode"
                                       << "DARK"
                                       << "themeMode"
                                       << "dark";
        QTest::newRow("mode unknown") << "qelto.themeMode"
                                      << "sepia"
                                      << "themeMode"
                                      << "system";
        QTest::newRow("language out of range") << "qelto.uiLanguage"
                                               << "9"
                                               << "locale"
                                               << "en_US";
        QTest::newRow("language korean") << "qelto.uiLanguage"
                                         << "1"
                                         << "locale"
                                         << "ko_KR";
        QTest::newRow("layout out of range") << "qelto.explorerViewLayout"
                                             << "2"
                                             << "layout"
                                             << "0";
        QTest::newRow("brightness false") << "qelto.brightness"
                                          << "false"
                                          << "brightness"
                                          << "light";
        QTest::newRow("brightness true") << "qelto.brightness"
                                         << "true"
                                         << "brightness"
                                         << "dark";
        QTest::newRow("colour as signed int") << "qelto.themeColor"
                                              << "-14575885"
                                              << "colour"
                                              << "ff2196f3";
    }
    void storedForms()
    {
        QFETCH(QString, key);
        QFETCH(QString, stored);
        QFETCH(QString, field);
        QFETCH(QString, expected);
        auto store = freshStore();
        store->setString(key, stored);
        auto again = reopen(*store, _dir);
        const SettingsState s = SettingsState::fromPreferences(*again);
        QString actual;
        if (field == u"logLevel")
            actual = rcloneLogLevelName(s.rcloneLogLevel);
        else if (field == u"themeMode")
            actual = themeModeName(s.themeMode);
        else if (field == u"locale")
            actual = s.locale.name();
        else if (field == u"layout")
            actual = QString::number(int(s.explorerViewLayout));
        else if (field == u"brightness")
            actual = s.brightness == Brightness::dark ? QStringLiteral("dark") : QStringLiteral("light");
        else if (field == u"colour")
            actual = QString::number(s.themeColor, 16);
        QCOMPARE(actual, expected);
    }

    void storeTypesRoundTrip()
    {
        auto store = freshStore();
        store->setBool(QStringLiteral("b"), true);
        store->setInt(QStringLiteral("i"), -7);
        store->setInt64(QStringLiteral("l"), 0xFF2196F3LL);
        store->setDouble(QStringLiteral("d"), 1280.5);
        store->setString(QStringLiteral("s"), QStringLiteral("a;b=c"));
        store->setStringList(QStringLiteral("one"), {QStringLiteral("x")});
        store->setStringList(QStringLiteral("none"), {});
        store->setStringList(QStringLiteral("two"), {QStringLiteral("a,b"), QStringLiteral("")});
        auto again = reopen(*store, _dir);
        QCOMPARE(again->getBool(QStringLiteral("b")), true);
        QCOMPARE(again->getInt(QStringLiteral("i")), -7);
        QCOMPARE(again->getInt64(QStringLiteral("l")), 0xFF2196F3LL);
        QCOMPARE(again->getInt(QStringLiteral("l")), std::nullopt);
        QCOMPARE(again->getDouble(QStringLiteral("d")), 1280.5);
        QCOMPARE(again->getString(QStringLiteral("s")), QStringLiteral("a;b=c"));
        QCOMPARE(again->getStringList(QStringLiteral("one")), QStringList{QStringLiteral("x")});
        QCOMPARE(again->getStringList(QStringLiteral("none")), QStringList{});
        QCOMPARE(again->getStringList(QStringLiteral("two")), (QStringList{QStringLiteral("a,b"), QString()}));
        QCOMPARE(again->getBool(QStringLiteral("missing")), std::nullopt);
        QCOMPARE(QFile::permissions(store->filePath()) & (QFile::ReadGroup | QFile::ReadOther), QFile::Permissions());
    }
};

VANTYX_TEST_MAIN(TestSettingsController)
#include "tst_settings_controller.moc"
