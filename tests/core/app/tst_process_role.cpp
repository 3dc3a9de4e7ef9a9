#include "core/app/process_role.h"
#include "test_env.h"

#include <QRegularExpression>
#include <QTest>

using namespace Qt::StringLiterals;

class TestProcessRole : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void roles_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<int>("windowId");
        QTest::addColumn<int>("port");
        QTest::addColumn<QString>("key");
        const QString flag = QString::fromLatin1(kClientWindowFlag);
        QTest::newRow("no argument") << QStringList() << true << 0 << -1 << QString();
        QTest::newRow("further window") << QStringList{flag, u"2"_s, u"14000"_s, u"abc"_s} << true << 2 << 14000
                                        << u"abc"_s;
        QTest::newRow("extra arguments ignored")
            << QStringList{flag, u"1"_s, u"14000"_s, u"k"_s, u"x"_s} << true << 1 << 14000 << u"k"_s;
        QTest::newRow("too short") << QStringList{flag, u"2"_s, u"14000"_s} << false << 0 << 0 << QString();
        QTest::newRow("flag second") << QStringList{u"x"_s, flag, u"1"_s, u"2"_s, u"3"_s} << true << 0 << -1
                                     << QString();
        QTest::newRow("id not a number") << QStringList{flag, u"two"_s, u"14000"_s, u"k"_s} << false << 0 << 0
                                         << QString();
        QTest::newRow("port not a number") << QStringList{flag, u"2"_s, u"p"_s, u"k"_s} << false << 0 << 0 << QString();
    }
    void roles()
    {
        QFETCH(QStringList, args);
        QFETCH(bool, ok);
        QFETCH(int, windowId);
        QFETCH(int, port);
        QFETCH(QString, key);
        const auto role = getWindowIdAndType(args);
        QCOMPARE(role.has_value(), ok);
        if (!ok)
            return;
        QCOMPARE(role->windowId, windowId);
        QCOMPARE(role->commPort.value_or(-1), port);
        if (windowId == 0)
            QVERIFY(QRegularExpression(QStringLiteral("^[0-9a-f]{32}$")).match(role->commClientAuthKey).hasMatch());
        else
            QCOMPARE(role->commClientAuthKey, key);
    }

    void keysDiffer() { QVERIFY(makeAuthKey() != makeAuthKey()); }

    void windowSize_data()
    {
        QTest::addColumn<double>("w");
        QTest::addColumn<double>("h");
        QTest::addColumn<bool>("onlyWidth");
        QTest::addColumn<QSize>("display");
        QTest::addColumn<QSize>("expected");
        QTest::newRow("wider, lower") << 1500.0 << 900.0 << false << QSize(2560, 1440) << QSize(1500, 1000);
        QTest::newRow("larger than display") << 5000.0 << 4000.0 << false << QSize(1920, 1200) << QSize(1920, 1200);
        QTest::newRow("below floor") << 900.0 << 700.0 << false << QSize(2560, 1440) << QSize(1280, 1000);
        QTest::newRow("only width stored") << 1700.0 << 0.0 << true << QSize(2560, 1440) << QSize(1280, 1000);
        QTest::newRow("small display") << 1280.0 << 800.0 << false << QSize(1024, 768) << QSize(1280, 1000);
    }
    void windowSize()
    {
        QFETCH(double, w);
        QFETCH(double, h);
        QFETCH(bool, onlyWidth);
        QFETCH(QSize, display);
        QFETCH(QSize, expected);
        QCOMPARE(initialWindowSize(w, onlyWidth ? std::nullopt : std::optional<double>(h), display), expected);
    }

    void placementStaysOnScreen_data()
    {
        QTest::addColumn<QRect>("available");
        QTest::addColumn<QRect>("placed");
        // Smaller than the 1280 x 1000 floor: the window takes the free area, status line included.
        QTest::newRow("1024 x 768 with a panel") << QRect(0, 30, 1024, 738) << QRect(0, 30, 1024, 738);
        QTest::newRow("1366 x 768") << QRect(0, 0, 1366, 728) << QRect(43, 0, 1280, 728);
        QTest::newRow("second screen, left of the first") << QRect(-1366, 0, 1366, 768) << QRect(-1322, 0, 1280, 768);
        QTest::newRow("large: centred") << QRect(0, 0, 2560, 1440) << QRect(640, 220, 1280, 1000);
    }
    void placementStaysOnScreen()
    {
        QFETCH(QRect, available);
        const QRect r = placeWindow(QSize(1280, 1000), available);
        QTEST(r, "placed");
        QVERIFY(available.contains(r));
    }

    // A further window learns where its opener stands from its command line; a position that does not
    // parse is none.
    void openerPositionFromTheCommandLine_data()
    {
        QTest::addColumn<QString>("fifth");
        QTest::addColumn<QPoint>("openedAt"); // (-1, -1): none
        QTest::newRow("given") << u"--opened-at=160,-20"_s << QPoint(160, -20);
        QTest::newRow("absent") << QString() << QPoint(-1, -1);
        QTest::newRow("not numbers") << u"--opened-at=a,b"_s << QPoint(-1, -1);
        QTest::newRow("one number") << u"--opened-at=160"_s << QPoint(-1, -1);
        QTest::newRow("another argument") << u"x"_s << QPoint(-1, -1);
    }
    void openerPositionFromTheCommandLine()
    {
        QFETCH(QString, fifth);
        QFETCH(QPoint, openedAt);
        QStringList args{QString::fromLatin1(kClientWindowFlag), u"2"_s, u"14000"_s, u"k"_s};
        if (!fifth.isEmpty())
            args << fifth;
        const auto role = getWindowIdAndType(args);
        QVERIFY(role);
        QCOMPARE(role->openedAt.value_or(QPoint(-1, -1)), openedAt);
    }

    // Down and right of the opener, by as much as the screen leaves; never off the screen.
    void furtherWindowsOpenBesideTheirOpener_data()
    {
        QTest::addColumn<QRect>("available");
        QTest::addColumn<QPoint>("opener");
        QTest::addColumn<QRect>("placed");
        QTest::newRow("large screen") << QRect(0, 0, 2560, 1440) << QPoint(640, 220) << QRect(680, 260, 1280, 1000);
        QTest::newRow("1600 x 1000: the window is as high as the screen")
            << QRect(0, 0, 1600, 1000) << QPoint(160, 0) << QRect(200, 0, 1280, 1000);
        QTest::newRow("opener at the right and bottom edges")
            << QRect(0, 0, 2560, 1440) << QPoint(1280, 440) << QRect(1240, 400, 1280, 1000);
    }
    void furtherWindowsOpenBesideTheirOpener()
    {
        QFETCH(QRect, available);
        QFETCH(QPoint, opener);
        const QRect r = placeWindowBeside(QSize(1280, 1000), available, opener);
        QTEST(r, "placed");
        QVERIFY(available.contains(r));
        QVERIFY(r.topLeft() != opener);
    }
};

VANTYX_TEST_MAIN(TestProcessRole)
#include "tst_process_role.moc"
