#include "core/model/remote_item.h"
#include "ui/util/remote_icon_painter.h"
#include "ui_test_env.h"

#include <QTest>

using namespace Qt::StringLiterals;

class TestRemoteIconPainter : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void itemsWithAnIconGetItAtTheAskedSize_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("type");
        QTest::addColumn<bool>("hasIcon");
        QTest::newRow("back-end type") << u"w"_s << u"s3"_s << true;
        QTest::newRow("local root") << u"/"_s << QString() << true;
        QTest::newRow("unknown type") << u"x"_s << u"amazon cloud drive"_s << false;
    }
    void itemsWithAnIconGetItAtTheAskedSize()
    {
        QFETCH(QString, name);
        QFETCH(QString, type);
        QFETCH(bool, hasIcon);
        const std::optional<QImage> image = getIconImage(RemoteItem(name, type), 48);
        QCOMPARE(image.has_value(), hasIcon);
        if (image)
            QCOMPARE(image->deviceIndependentSize().toSize(), QSize(48, 48));
    }

    void iconsAreDrawnAndDiffer()
    {
        const QImage s3 = RemoteIconPainter::image(u"S3.png"_s, 30);
        const QImage drive = RemoteIconPainter::image(u"GoogleDrive.png"_s, 30);
        QVERIFY(s3 != drive);
        QVERIFY(s3.pixelColor(15, 15).alpha() > 0); // painted, not blank
        QCOMPARE(s3.pixelColor(0, 0).alpha(), 0);   // rounded corner
    }
};

VANTYX_UI_TEST_MAIN(TestRemoteIconPainter)
#include "tst_remote_icon_painter.moc"
