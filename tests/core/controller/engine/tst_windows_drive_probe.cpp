// ctest-label: integration
#include "api_test_util.h"
#include "fake_rc_server.h"
#include "rclone_fixture.h"
#include "test_env.h"

#include "core/controller/engine/windows_drive_probe.h"
#include "core/model/connection_info.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QSysInfo>
#include <QTest>

using vantyx::test::await;

class TestWindowsDriveProbe : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void localDrivesOnThisMachine()
    {
        // Only Windows has drive letters; elsewhere the explorer's local root is "/".
        if (QSysInfo::kernelType() == QLatin1String("winnt"))
            QSKIP("the drive letters of a Windows machine are not known here");
        QVERIFY(await(WindowsDriveProbe::getDrives(true)).isEmpty());
    }

    // A Windows rclone that has core/du, with the drives C: and E:.
    void remoteProbeListsTheDrivesThatAnswer()
    {
        vantyx::test::FakeRcServer server;
        QVERIFY(server.listen());
        const auto usage = [](const char* dir, qint64 free) {
            const QJsonObject o{{QStringLiteral("dir"), QString::fromLatin1(dir)},
                                {QStringLiteral("info"), QJsonObject{{QStringLiteral("Available"), free},
                                                                     {QStringLiteral("Free"), free},
                                                                     {QStringLiteral("Total"), free * 2}}}};
            return QJsonDocument(o).toJson(QJsonDocument::Compact);
        };
        server.setReply(QStringLiteral("core/du"), {500, QByteArrayLiteral("{\"error\":\"no drive\"}"), false});
        ConnectionInfo info;
        info.displayName = QStringLiteral("windows peer");
        info.remoteAddress = server.address();
        vantyx::test::selectForTest(info);

        // The fake picks its reply before it reports a request, so each report sets the reply to the next
        // letter: C: and E: answer, the others do not.
        QObject::connect(&server, &vantyx::test::FakeRcServer::requestReceived, &server, [&] {
            const auto& last = server.requests().last();
            const QString dir = QJsonDocument::fromJson(last.body).object().value(QStringLiteral("dir")).toString();
            if (dir == QLatin1String("B:"))
                server.setReply(QStringLiteral("core/du"), {200, usage("C:", 4096), false});
            else if (dir == QLatin1String("C:") || dir == QLatin1String("E:"))
                server.setReply(QStringLiteral("core/du"), {500, QByteArrayLiteral("{\"error\":\"no drive\"}"), false});
            else if (dir == QLatin1String("D:"))
                server.setReply(QStringLiteral("core/du"), {200, usage("E:", 10), false});
        });
        const auto drives = await(WindowsDriveProbe::getDrives(false));
        QCOMPARE(server.requestsTo(QStringLiteral("core/du")).size(), 26);
        QCOMPARE(drives, (QList<WindowsDrive>{{QStringLiteral("C:"), 4096}, {QStringLiteral("E:"), 10}}));
    }

    // rclone before 1.64 (Debian's 1.60.1) has no core/du: each letter is asked of operations/about as a
    // remote of that name instead. A remote "C" stands for a drive here: C: alone is listed, with the free
    // space operations/about gives for it (the disk of the fixture's data folder).
    void remoteProbeOnRclone160()
    {
        vantyx::test::RcloneFixture rclone;
        QVERIFY(rclone.start());
        if (rclone.call(QStringLiteral("core/du"), {{QStringLiteral("dir"), rclone.dataDir()}}).status != 404)
            QSKIP("this rclone answers core/du: the probe needs no fallback");
        const QJsonObject drive{
            {QStringLiteral("name"), QStringLiteral("C")},
            {QStringLiteral("type"), QStringLiteral("alias")},
            {QStringLiteral("parameters"), QJsonObject{{QStringLiteral("remote"), rclone.dataDir()}}}};
        QCOMPARE(rclone.call(QStringLiteral("config/create"), drive).status, 200);
        vantyx::test::connectApiTo(rclone);

        const QList<WindowsDrive> drives = await(WindowsDriveProbe::getDrives(false));
        const vantyx::test::RcReply about =
            rclone.call(QStringLiteral("operations/about"), {{QStringLiteral("fs"), QStringLiteral("C:")}});
        QCOMPARE(about.status, 200);
        QCOMPARE(drives.size(), 1);
        QCOMPARE(drives[0].driveLetter(), QStringLiteral("C:"));
        QVERIFY(drives[0].freeSpace());
        // Other programs write to the same disk meanwhile: the two readings agree to a thousandth of it.
        const qint64 total = about.body.value(QStringLiteral("total")).toInteger();
        const qint64 free = about.body.value(QStringLiteral("free")).toInteger();
        QVERIFY(total > 0);
        QVERIFY2(std::abs(*drives[0].freeSpace() - free) <= total / 1000,
                 qPrintable(QStringLiteral("%1 for %2").arg(*drives[0].freeSpace()).arg(free)));
    }
};

VANTYX_TEST_MAIN(TestWindowsDriveProbe)
#include "tst_windows_drive_probe.moc"
