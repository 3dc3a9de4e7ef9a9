#include "core/model/remote_item.h"
#include "test_env.h"

#include <QTest>

using namespace Qt::StringLiterals;

class TestRemoteItem : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void iconChoice_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("type");
        QTest::addColumn<bool>("isLocal");
        QTest::addColumn<QString>("provider"); // "-" for none
        QTest::addColumn<QString>("file");     // empty: no icon
        QTest::newRow("s3 provider") << u"w"_s << u"s3"_s << false << u"Wasabi"_s << u"Wasabi.png"_s;
        QTest::newRow("provider case matters") << u"w"_s << u"s3"_s << false << u"wasabi"_s << u"S3.png"_s;
        QTest::newRow("s3 without provider") << u"w"_s << u"s3"_s << false << u"-"_s << u"S3.png"_s;
        QTest::newRow("type case folded") << u"w"_s << u"S3"_s << false << u"Ceph"_s << u"Ceph.png"_s;
        QTest::newRow("koofr lower-case provider") << u"k"_s << u"koofr"_s << false << u"koofr"_s << u"Koofr.png"_s;
        QTest::newRow("koofr digistorage") << u"k"_s << u"koofr"_s << false << u"Digistorage"_s << u"Koofr.png"_s;
        QTest::newRow("provider only for s3 and koofr")
            << u"d"_s << u"drive"_s << false << u"AWS"_s << u"GoogleDrive.png"_s;
        QTest::newRow("exception row") << u"y"_s << u"yandex"_s << false << u"-"_s << u"Yandex_Disk.png"_s;
        QTest::newRow("tardigrade is S3") << u"t"_s << u"tardigrade"_s << false << u"-"_s << u"S3.png"_s;
        QTest::newRow("two words") << u"g"_s << u"google cloud storage"_s << false << u"-"_s << u"GoogleStorage.png"_s;
        QTest::newRow("unknown type") << u"x"_s << u"amazon cloud drive"_s << false << u"-"_s << QString();
        QTest::newRow("empty name is local") << QString() << QString() << false << u"-"_s << u"local.png"_s;
        QTest::newRow("slash is local") << u"/"_s << u"whatever"_s << false << u"-"_s << u"local.png"_s;
        QTest::newRow("local root") << u"C:/"_s << QString() << true << u"-"_s << u"local.png"_s;
    }
    void iconChoice()
    {
        QFETCH(QString, name);
        QFETCH(QString, type);
        QFETCH(bool, isLocal);
        QFETCH(QString, provider);
        QFETCH(QString, file);
        const RemoteItem item(
            name, type, {.isLocal = isLocal, .provider = provider == u"-"_s ? std::nullopt : std::optional(provider)});
        QCOMPARE(item.iconFileName().value_or(QString()), file);
    }

    void equalityTextAndOption()
    {
        const RemoteItem a(u"box"_s, u"dropbox"_s, {.options = QJsonObject{{u"dropbox_business"_s, u"true"_s}}});
        const RemoteItem b(u"box"_s, u"dropbox"_s, {.options = QJsonObject{{u"token"_s, u"x"_s}}});
        QCOMPARE(a, b);
        QCOMPARE(qHash(a), qHash(b));
        QVERIFY(a != RemoteItem(u"box"_s, u"drive"_s));
        QCOMPARE(a.toString(), u"RemoteItem: box (dropbox)"_s);
        QCOMPARE(a.getOption(), QJsonValue(u"true"_s));
        QCOMPARE(b.getOption(), std::nullopt);
        QCOMPARE(RemoteItem(u"box"_s, u"dropbox"_s).getOption(), std::nullopt);
    }
};

VANTYX_TEST_MAIN(TestRemoteItem)
#include "tst_remote_item.moc"
