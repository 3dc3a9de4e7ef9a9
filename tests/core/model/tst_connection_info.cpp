#include "core/model/connection_info.h"
#include "test_env.h"

#include <QJsonDocument>
#include <QTest>

using namespace Qt::StringLiterals;

class TestConnectionInfo : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // The stored fields are the record's own: what goes in through Fields comes out of the stored form
    // and of fields() unchanged, but for rclone's "darwin", which the record names "macos".
    void storedFieldsRoundTrip()
    {
        ConnectionInfo::Fields f;
        f.displayName = u"office"_s;
        f.remoteAddress = u"http://10.0.0.2:5572"_s;
        f.userName = u"me"_s;
        f.password = u"s3cret"_s;
        f.useAccount = false;
        f.os = u"darwin"_s;
        f.rcloneVersion = u"v1.60.1"_s;
        ConnectionInfo info(f);
        QCOMPARE(info.os(), u"macos"_s);
        QCOMPARE(info.fields().os, u"macos"_s);
        QCOMPARE(info.displayNameText, u"office"_s);
        QCOMPARE(info.passwordText, u"s3cret"_s);

        const QString stored = info.toJson();
        QVERIFY(!stored.contains(u"s3cret"_s));
        const ConnectionInfo read = ConnectionInfo::fromJsonText(stored);
        QVERIFY(read == info);
        QCOMPARE(read.password, u"s3cret"_s);
        QCOMPARE(read.remoteAddress, f.remoteAddress);
        QVERIFY(!read.useAccount);
        QCOMPARE(qHash(read), qHash(info));

        info.setOs(u"darwin"_s);
        QCOMPARE(info.os(), u"macos"_s);
        QCOMPARE(ConnectionInfo().remoteAddress, ConnectionInfo::kDefaultAddress);
    }

    // Edit texts count only once committed: equality and copy() read the stored fields.
    void editTextsStayOutUntilCommitted()
    {
        ConnectionInfo info;
        info.displayName = u"a"_s;
        ConnectionInfo edited = info;
        edited.displayNameText = u"b"_s;
        QVERIFY(edited == info);
        QCOMPARE(ConnectionInfo::copy(edited).displayNameText, u"a"_s);
        edited.commitTexts();
        QCOMPARE(edited.displayName, u"b"_s);
        QVERIFY(!(edited == info));
    }
};

VANTYX_TEST_MAIN(TestConnectionInfo)
#include "tst_connection_info.moc"
