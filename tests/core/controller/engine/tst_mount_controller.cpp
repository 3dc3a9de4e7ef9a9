// ctest-label: integration
#include "api_test_util.h"
#include "mount_fixture.h"
#include "test_env.h"

#include "core/controller/engine/mount_controller.h"
#include "core/l10n/app_localizations.h"
#include "core/model/sync_items_info.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QTest>

using namespace Qt::StringLiterals;
using namespace vantyx::test;

// Mounts made, listed and taken down by the connected rclone through the controller, as the mount
// dialog and the mount manager ask for them.
class TestMountController : public QObject {
    Q_OBJECT
    MountFixture _rclone;
    QStringList _rootsBefore;

    MountRequest request(const QString& fs, const QString& point) const
    {
        MountRequest r;
        r.fs = fs;
        r.point = point;
        r.mountType = u"mount"_s;
        if (const auto& held = MountController::instance().mountOptions()) {
            const MountOptions o = held->copy();
            r.mountOpt = o.mount.toRequest(false);
            r.vfsOpt = o.vfs.toRequest(u"writes"_s, false);
        }
        return r;
    }
    QStringList listedPoints() const
    {
        QStringList points;
        for (const QJsonValue& v : _rclone.call(u"mount/listmounts"_s).body.value(u"mountPoints"_s).toArray())
            points << v[u"MountPoint"_s].toString();
        return points;
    }
    MountOutcome mount(const QString& point, const QString& fs = u"alias:"_s)
    {
        return await(MountController::instance().mount(request(fs, point)), std::chrono::seconds(60));
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(_rclone.startForMounting());
        connectApiTo(_rclone);
        QVERIFY(await(MountController::instance().fetchMountOptions()));
    }
    void init() { _rootsBefore = SyncItemsInfo::instance().localRoots; }
    void cleanup()
    {
        _rclone.unmountAll();
        SyncItemsInfo::instance().localRoots = _rootsBefore;
    }

    void refusesPointsAMountWouldHide_data()
    {
        QTest::addColumn<QString>("point");
        QTest::addColumn<bool>("windows");
        QTest::addColumn<QString>("home");
        QTest::addColumn<QString>("refusal");
        const AppLocalizations& l = AppLocalizations::of();
        QTest::newRow("root") << u"/"_s << false << QString() << l.mountPointHidesFolder(u"/"_s);
        QTest::newRow("this home") << u"/srv/me/"_s << false << u"/srv/me"_s << l.mountPointHidesFolder(u"/srv/me"_s);
        QTest::newRow("another home") << u"/home/bob"_s << false << QString()
                                      << l.mountPointHidesFolder(u"/home/bob"_s);
        QTest::newRow("system tree") << u"/usr/local/x"_s << false << QString()
                                     << l.mountPointIsSystemFolder(u"/usr/local/x"_s);
        QTest::newRow("system folder") << u"/tmp"_s << false << QString() << l.mountPointIsSystemFolder(u"/tmp"_s);
        QTest::newRow("below a system folder") << u"/tmp/m"_s << false << QString() << QString();
        QTest::newRow("below a home") << u"/home/bob/m"_s << false << QString() << QString();
        QTest::newRow("drive letter") << u"K:"_s << true << QString() << QString();
        QTest::newRow("the users' folder")
            << u"C:/Users"_s << true << QString() << l.mountPointHidesFolder(u"C:/Users"_s);
        QTest::newRow("windows folder") << u"C:/Windows/m"_s << true << QString()
                                        << l.mountPointIsSystemFolder(u"C:/Windows/m"_s);
        QTest::newRow("a user's folder") << u"C:/Users/bob"_s << true << QString()
                                         << l.mountPointHidesFolder(u"C:/Users/bob"_s);
        QTest::newRow("below a user's folder") << u"C:/Users/bob/m"_s << true << QString() << QString();
    }
    void refusesPointsAMountWouldHide()
    {
        QFETCH(QString, point);
        QFETCH(bool, windows);
        QFETCH(QString, home);
        QFETCH(QString, refusal);
        QCOMPARE(MountController::mountPointRefusal(point, windows, home), refusal);
    }

    // What stands at the mount point is asked first: nothing is mounted over files, a file or a folder
    // rclone cannot look into, and nothing becomes a local root.
    void refusesWhatStandsThere_data()
    {
        QTest::addColumn<QString>("point");
        QTest::addColumn<QString>("refusal");
        const AppLocalizations& l = AppLocalizations::of();
        const QString data = QDir::cleanPath(_rclone.dataDir());
        QTest::newRow("folder with files") << data << l.mountPointNotEmpty(data);
        QTest::newRow("file") << data + u"/hello.txt"_s << l.mountPointNotFolder(data + u"/hello.txt"_s);
        QTest::newRow("system folder") << u"/usr/share"_s << l.mountPointIsSystemFolder(u"/usr/share"_s);
    }
    void refusesWhatStandsThere()
    {
        QFETCH(QString, point);
        QFETCH(QString, refusal);
        const MountOutcome outcome = mount(point);
        QCOMPARE(outcome.result, MountOutcome::Result::refused);
        QCOMPARE(outcome.message, refusal);
        QVERIFY(listedPoints().isEmpty());
        QCOMPARE(SyncItemsInfo::instance().localRoots, _rootsBefore);
    }

    // A missing folder is made and mounted onto; the point is a local root until it is unmounted, and a
    // second unmount, which rclone refuses, leaves the roots alone.
    void mountsIntoAMissingFolderAndUnmounts()
    {
        const QString point = _rclone.mountPoint(u"made"_s, false);
        QVERIFY(!QFileInfo::exists(point));
        const MountOutcome outcome = mount(point.mid(1)); // the dialog's path may come without its slash
        QCOMPARE(outcome.result, MountOutcome::Result::mounted);
        QCOMPARE(outcome.point, point);
        QCOMPARE(outcome.message, QString());
        QCOMPARE(listedPoints(), QStringList{point});
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(point + u"/hello.txt"_s), 15000);
        QCOMPARE(SyncItemsInfo::instance().localRoots, _rootsBefore + QStringList{point + u'/'});

        QVERIFY(await(MountController::instance().unmount({u"alias:"_s, point})));
        QVERIFY(listedPoints().isEmpty());
        QCOMPARE(SyncItemsInfo::instance().localRoots, _rootsBefore);
        SyncItemsInfo::instance().localRoots.append(point + u'/');
        QVERIFY(!await(MountController::instance().unmount({u"alias:"_s, point})));
        QCOMPARE(SyncItemsInfo::instance().localRoots, _rootsBefore + QStringList{point + u'/'});
    }

    // rclone's refusal is the outcome's message, and nothing is taken as a local root.
    void reportsRclonesRefusal()
    {
        const QString point = _rclone.mountPoint(u"refused"_s);
        const MountOutcome outcome = mount(point, u"nosuchremote:"_s);
        QCOMPARE(outcome.result, MountOutcome::Result::failed);
        QVERIFY2(outcome.message.contains(u"didn't find section in config file"_s), qPrintable(outcome.message));
        QVERIFY(listedPoints().isEmpty());
        QCOMPARE(SyncItemsInfo::instance().localRoots, _rootsBefore);
    }

    // The asker gone after the check: no folder is made and nothing is mounted.
    void abandonedWhenNoLongerWanted()
    {
        const QString point = _rclone.mountPoint(u"abandoned"_s, false);
        const MountOutcome outcome =
            await(MountController::instance().mount(request(u"alias:"_s, point), [] { return false; }));
        QCOMPARE(outcome.result, MountOutcome::Result::abandoned);
        QVERIFY(!QFileInfo::exists(point));
        QVERIFY(listedPoints().isEmpty());
        QCOMPARE(SyncItemsInfo::instance().localRoots, _rootsBefore);
    }

    // The list as rclone has it; unmounting all takes every mount down and the known points leave the
    // local roots.
    void listsAndUnmountsAll()
    {
        const QString a = _rclone.mountPoint(u"a"_s);
        const QString b = _rclone.mountPoint(u"b"_s);
        QCOMPARE(mount(a).result, MountOutcome::Result::mounted);
        QCOMPARE(mount(b).result, MountOutcome::Result::mounted);
        const QList<MountPoint> listed = await(MountController::instance().fetchMountList());
        QStringList points;
        for (const MountPoint& m : listed)
            points << m.mountPoint;
        points.sort();
        QCOMPARE(points, (QStringList{a, b}));
        QVERIFY(await(MountController::instance().unmountAll(listed)));
        QVERIFY(listedPoints().isEmpty());
        QCOMPARE(SyncItemsInfo::instance().localRoots, _rootsBefore);
    }
};

VANTYX_TEST_MAIN(TestMountController)
#include "tst_mount_controller.moc"
