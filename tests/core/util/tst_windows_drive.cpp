// ctest-label: integration
#include "api_test_util.h"
#include "fake_rc_server.h"
#include "model/connection_info.h"
#include "rclone_fixture.h"
#include "test_env.h"
#include "util/windows_drive.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTest>

#include <stdexcept>

using vantyx::test::await;

Q_DECLARE_METATYPE(std::optional<qint64>)

class TestWindowsDrive : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void parseLine_data()
    {
        QTest::addColumn<QString>("line");
        QTest::addColumn<bool>("isDrive");
        QTest::addColumn<QString>("letter");
        QTest::addColumn<std::optional<qint64>>("free");
        QTest::newRow("drive") << QStringLiteral("PC,C:,4096") << true << QStringLiteral("C:")
                               << std::optional<qint64>(4096);
        QTest::newRow("no medium") << QStringLiteral("PC,D:,") << true << QStringLiteral("D:")
                                   << std::optional<qint64>();
        QTest::newRow("not a number") << QStringLiteral("PC,E:,lots") << true << QStringLiteral("E:")
                                      << std::optional<qint64>();
        QTest::newRow("large") << QStringLiteral("PC,F:,12884901888\r") << true << QStringLiteral("F:")
                               << std::optional<qint64>(12884901888LL);
        QTest::newRow("two fields") << QStringLiteral("PC,C:") << false << QString() << std::optional<qint64>();
        QTest::newRow("blank") << QString() << false << QString() << std::optional<qint64>();
    }
    void parseLine()
    {
        QFETCH(QString, line);
        QFETCH(bool, isDrive);
        const auto drive = WindowsDrive::parse(line);
        QCOMPARE(drive.has_value(), isDrive);
        if (!drive)
            return;
        QFETCH(QString, letter);
        QFETCH(std::optional<qint64>, free);
        QCOMPARE(drive->driveLetter(), letter);
        QCOMPARE(drive->freeSpace(), free);
    }

    void textForm()
    {
        QCOMPARE(WindowsDrive(QStringLiteral("C:"), 4096).toString(),
                 QStringLiteral("DriveLetter: C:, FreeSpace: 4096"));
    }

    void queryOutputKeepsOrderWithoutHeader()
    {
        const QString output =
            QStringLiteral("\r\n\r\nNode,Caption,FreeSpace\r\nPC,E:,10\r\n\r\nPC,C:,4096\r\nPC,D:,\r\n");
        const auto drives = WindowsDrive::parseQueryOutput(output);
        QCOMPARE(drives,
                 (QList<WindowsDrive>{
                     {QStringLiteral("E:"), 10}, {QStringLiteral("C:"), 4096}, {QStringLiteral("D:"), std::nullopt}}));
        QVERIFY(WindowsDrive::parseQueryOutput(QStringLiteral("Node,Caption,FreeSpace\r\n")).isEmpty());
    }

    // The query tool run as a process: a stand-in that records its arguments and prints CSV.
    void localQueryRunsTheToolWithoutAShell()
    {
        QTemporaryDir dir;
        const QString tool = dir.filePath(QStringLiteral("wmic"));
        const QString argsFile = dir.filePath(QStringLiteral("args"));
        QFile f(tool);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(QStringLiteral("#!/bin/sh\nfor a in \"$@\"; do echo \"$a\"; done > '%1'\n"
                               "printf '\\r\\nNode,Caption,FreeSpace\\r\\nPC,C:,4096\\r\\nPC,Z:,1\\r\\n'\n")
                    .arg(argsFile)
                    .toUtf8());
        f.close();
        f.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);

        const auto drives = await(WindowsDrive::queryLocalDrives(tool));
        QCOMPARE(drives, (QList<WindowsDrive>{{QStringLiteral("C:"), 4096}, {QStringLiteral("Z:"), 1}}));
        QFile args(argsFile);
        QVERIFY(args.open(QIODevice::ReadOnly));
        QCOMPARE(QString::fromUtf8(args.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts),
                 WindowsDrive::queryArguments());
        QCOMPARE(WindowsDrive::queryArguments().size(), 6);
    }

    void missingToolFailsToTheCaller()
    {
        QVERIFY_THROWS_EXCEPTION(std::runtime_error,
                                 await(WindowsDrive::queryLocalDrives(QStringLiteral("/nonexistent/wmic"))));
    }

    void localDrivesOnThisMachine()
    {
        // Only Windows has drive letters; elsewhere the explorer's local root is "/".
        if (QSysInfo::kernelType() == QLatin1String("winnt"))
            QSKIP("the drive letters of a Windows machine are not known here");
        QVERIFY(await(WindowsDrive::getDrives(true)).isEmpty());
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
        const auto drives = await(WindowsDrive::getDrives(false));
        QCOMPARE(server.requestsTo(QStringLiteral("core/du")).size(), 26);
        QCOMPARE(drives, (QList<WindowsDrive>{{QStringLiteral("C:"), 4096}, {QStringLiteral("E:"), 10}}));
    }

    // rclone 1.60.1 has no core/du: every letter fails and the list is empty.
    void remoteProbeOnRclone160()
    {
        vantyx::test::RcloneFixture rclone;
        QVERIFY(rclone.start());
        vantyx::test::connectApiTo(rclone);
        QVERIFY(await(WindowsDrive::getDrives(false)).isEmpty());
    }
};

VANTYX_TEST_MAIN(TestWindowsDrive)
#include "tst_windows_drive.moc"
