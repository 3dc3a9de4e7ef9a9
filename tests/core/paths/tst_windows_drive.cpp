#include "core/paths/windows_drive.h"
#include "test_env.h"

#include <QFile>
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
};

VANTYX_TEST_MAIN(TestWindowsDrive)
#include "tst_windows_drive.moc"
