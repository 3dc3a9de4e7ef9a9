/*
 * Checks how MountOptions and MountPoint turn rclone's JSON into records, and how edited option
 * records turn back into request maps. The option tests start from a new rcloneReply() object, and
 * several change a key in it before handing it to MountOptions::fromJson, so no state passes from
 * one to the next. The records keep parsed values beside text fields: copy() refills the texts
 * from the values, and toRequest() reads the texts. A slot ending in _data fills a table, and Qt
 * Test runs the slot of the same name once for each row.
 */
#include "core/json/json_type_error.h"
#include "core/model/mount_options.h"
#include "core/model/mount_point.h"
#include "test_env.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QTest>

#include <stdexcept>

namespace {
// The option blocks as rclone 1.60.1 answers "options/get" (trimmed to the keys the records read and a
// few it ignores), plus "mountTypes" from "mount/types".
QJsonObject rcloneReply()
{
    // Malformed text would give a null document and so an empty object; a typo here therefore
    // surfaces as a JsonTypeError about a missing block, not as a parse error.
    return QJsonDocument::fromJson(R"({
        "mount": {"AllowNonEmpty": false, "AllowOther": false, "AllowRoot": false, "AsyncRead": true,
                  "AttrTimeout": 1000000000, "NetworkMode": false, "VolumeName": "", "ExtraFlags": []},
        "vfs": {"CacheMaxAge": 3600000000000, "CacheMaxSize": -1, "CacheMode": 0, "DirCacheTime": 300000000000,
                "DirPerms": 511, "FilePerms": 438, "ReadOnly": false, "Umask": 18},
        "main": {"Transfers": 4},
        "mountTypes": ["mount", "mount2"]
    })")
        .object();
}
} // namespace

class TestMountOptions : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void readsRcloneDefaults()
    {
        const MountOptions o = MountOptions::fromJson(rcloneReply());
        QCOMPARE(o.mount.AllowOther, false);
        QCOMPARE(o.mount.VolumeName, QString());
        // The reply holds the number 0; the record stores the mode's name, which is entry 0 of the
        // cacheModeNames list checked below.
        QCOMPARE(o.vfs.CacheMode, QStringLiteral("off"));
        QCOMPARE(o.vfs.CacheMaxAge, 3600000000000LL);
        QCOMPARE(o.vfs.DirCacheTime, 300000000000LL);
        QCOMPARE(o.vfs.CacheMaxSize, -1);
        // Numbers that can be edited also get a plain decimal text: -1 gives "-1" and DirPerms 511
        // gives "511", with no change of base.
        QCOMPARE(o.vfs.cacheMaxSizeText, QStringLiteral("-1"));
        QCOMPARE(o.vfs.dirPermsText, QStringLiteral("511"));
        QCOMPARE(o.mountTypes, (QStringList{QStringLiteral("mount"), QStringLiteral("mount2")}));
        // These names are not in the reply. Their order matters, since a name's position is the
        // number rclone sends for it: 0 is off, 3 is full.
        QCOMPARE(o.cacheModeNames, (QStringList{QStringLiteral("off"), QStringLiteral("minimal"),
                                                QStringLiteral("writes"), QStringLiteral("full")}));
        QVERIFY(o.selectedMountType.isEmpty());
        QVERIFY(o.selectedCacheMode.isEmpty());
    }

    void cacheMode_data()
    {
        QTest::addColumn<QJsonValue>("value");
        QTest::addColumn<QString>("name");
        QTest::newRow("0") << QJsonValue(0) << QStringLiteral("off");
        QTest::newRow("1") << QJsonValue(1) << QStringLiteral("minimal");
        QTest::newRow("2") << QJsonValue(2) << QStringLiteral("writes");
        QTest::newRow("3") << QJsonValue(3) << QStringLiteral("full");
        // 7 and -1 lie outside the four known modes. They give "writes" instead of throwing, as do
        // null and a missing key below.
        QTest::newRow("7") << QJsonValue(7) << QStringLiteral("writes");
        QTest::newRow("-1") << QJsonValue(-1) << QStringLiteral("writes");
        QTest::newRow("text (newer rclone)") << QJsonValue(QStringLiteral("minimal")) << QStringLiteral("minimal");
        QTest::newRow("null") << QJsonValue(QJsonValue::Null) << QStringLiteral("writes");
        // Undefined cannot be stored in a JSON object, so cacheMode() takes it as the order to
        // remove the key.
        QTest::newRow("absent") << QJsonValue(QJsonValue::Undefined) << QStringLiteral("writes");
    }
    void cacheMode()
    {
        QFETCH(QJsonValue, value);
        QFETCH(QString, name);
        QJsonObject reply = rcloneReply();
        QJsonObject vfs = reply.value(QStringLiteral("vfs")).toObject();
        if (value.isUndefined())
            vfs.remove(QStringLiteral("CacheMode"));
        else
            vfs.insert(QStringLiteral("CacheMode"), value);
        // toObject() handed out a separate value, so the changed block has to be put back or the
        // reply would still hold CacheMode 0.
        reply.insert(QStringLiteral("vfs"), vfs);
        QCOMPARE(MountOptions::fromJson(reply).vfs.CacheMode, name);
    }

    void missingNetworkModeIsFalse()
    {
        QJsonObject reply = rcloneReply();
        QJsonObject mount = reply.value(QStringLiteral("mount")).toObject();
        // Set to true first, which differs from the reply's own false: this proves the key is
        // read, so the false after its removal is a real default and not a field that was never
        // filled.
        mount.insert(QStringLiteral("NetworkMode"), true);
        reply.insert(QStringLiteral("mount"), mount);
        QCOMPARE(MountOptions::fromJson(reply).mount.NetworkMode, true);
        mount.remove(QStringLiteral("NetworkMode"));
        reply.insert(QStringLiteral("mount"), mount);
        QCOMPARE(MountOptions::fromJson(reply).mount.NetworkMode, false);
    }

    void wrongShapesFail_data()
    {
        // An empty block means the key sits at the top level of the reply; otherwise the key is
        // changed inside the named block.
        QTest::addColumn<QString>("block");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QJsonValue>("value"); // Undefined removes the key
        QTest::newRow("no mount") << QString() << QStringLiteral("mount") << QJsonValue(QJsonValue::Undefined);
        QTest::newRow("no vfs") << QString() << QStringLiteral("vfs") << QJsonValue(QJsonValue::Undefined);
        QTest::newRow("vfs a text") << QString() << QStringLiteral("vfs") << QJsonValue(QStringLiteral("x"));
        QTest::newRow("no mountTypes") << QString() << QStringLiteral("mountTypes")
                                       << QJsonValue(QJsonValue::Undefined);
        // Unlike NetworkMode, a missing AllowOther is an error and gets no default.
        QTest::newRow("no AllowOther") << QStringLiteral("mount") << QStringLiteral("AllowOther")
                                       << QJsonValue(QJsonValue::Undefined);
        QTest::newRow("VolumeName a number")
            << QStringLiteral("mount") << QStringLiteral("VolumeName") << QJsonValue(3);
        // Text is not converted to a number, even when it consists of digits.
        QTest::newRow("DirPerms a text") << QStringLiteral("vfs") << QStringLiteral("DirPerms")
                                         << QJsonValue(QStringLiteral("0777"));
        QTest::newRow("no ReadOnly") << QStringLiteral("vfs") << QStringLiteral("ReadOnly")
                                     << QJsonValue(QJsonValue::Undefined);
    }
    void wrongShapesFail()
    {
        QFETCH(QString, block);
        QFETCH(QString, key);
        QFETCH(QJsonValue, value);
        QJsonObject reply = rcloneReply();
        QJsonObject target = block.isEmpty() ? reply : reply.value(block).toObject();
        if (value.isUndefined())
            target.remove(key);
        else
            target.insert(key, value);
        if (!block.isEmpty())
            reply.insert(block, target);
        else
            reply = target;
        // Each row spoils one key of an otherwise good reply, so the exception can only come from
        // that key.
        QVERIFY_THROWS_EXCEPTION(JsonTypeError, MountOptions::fromJson(reply));
    }

    void copyIsIndependentAndFresh()
    {
        MountOptions o = MountOptions::fromJson(rcloneReply());
        // The value and its text get different strings, so the check on the copy shows which of
        // the two it starts from: "vol", the value.
        o.mount.VolumeName = QStringLiteral("vol");
        o.mount.volumeNameText = QStringLiteral("edited");
        o.vfs.cacheMaxSizeText = QStringLiteral("123");
        o.selectedMountType = QStringLiteral("mount2");
        o.selectedCacheMode = QStringLiteral("full");

        MountOptions c = o.copy();
        QCOMPARE(c.mount.volumeNameText, QStringLiteral("vol"));
        // The edit "123" is dropped because CacheMaxSize itself is still -1.
        QCOMPARE(c.vfs.cacheMaxSizeText, QStringLiteral("-1"));
        QVERIFY(c.selectedMountType.isEmpty());
        QVERIFY(c.selectedCacheMode.isEmpty());
        QCOMPARE(c.mountTypes, o.mountTypes);
        // Changes to the copy must not reach the source: its list keeps both entries and
        // AllowOther stays false.
        c.mountTypes.clear();
        c.mount.AllowOther = true;
        QCOMPARE(o.mountTypes.size(), 2);
        QCOMPARE(o.mount.AllowOther, false);
    }

    // The maps are compared as exact JSON bytes, so key order and the form of numbers count as
    // much as the values.
    void requestMapsFromEditedTexts_data()
    {
        QTest::addColumn<bool>("windows");
        QTest::addColumn<QByteArray>("mountOpt");
        QTest::addColumn<QByteArray>("vfsOpt");
        // AllowNonEmpty is expected as true although the reply says false, so toRequest() does not
        // pass on the loaded value here.
        QTest::newRow("linux") << false
                               << QByteArray(R"({"VolumeName":"v","NetworkMode":false,"AllowOther":false,)"
                                             R"("AllowNonEmpty":true})")
                               << QByteArray(R"({"CacheMode":"writes","CacheMaxSize":1048576,)"
                                             R"("CacheMaxAge":3600000000000,"DirCacheTime":300000000000,)"
                                             R"("ReadOnly":false,"FilePerms":420,"DirPerms":511})");
        // On Windows the maps leave out AllowNonEmpty, FilePerms and DirPerms; the other keys are
        // the same as on Linux.
        QTest::newRow("windows") << true << QByteArray(R"({"VolumeName":"v","NetworkMode":false,"AllowOther":false})")
                                 << QByteArray(R"({"CacheMode":"writes","CacheMaxSize":1048576,)"
                                               R"("CacheMaxAge":3600000000000,"DirCacheTime":300000000000,)"
                                               R"("ReadOnly":false})");
    }
    void requestMapsFromEditedTexts()
    {
        QFETCH(bool, windows);
        QFETCH(QByteArray, mountOpt);
        QFETCH(QByteArray, vfsOpt);
        MountOptions o = MountOptions::fromJson(rcloneReply()).copy();
        o.mount.volumeNameText = QStringLiteral("v");
        o.vfs.cacheMaxSizeText = QStringLiteral("1048576");
        // Spaces around the digits are accepted: " 420 " goes out as the number 420. DirPerms is
        // not edited and goes out as the loaded 511.
        o.vfs.filePermsText = QStringLiteral(" 420 ");
        QCOMPARE(o.mount.toRequest(windows).toJson(), mountOpt);
        // The cache mode comes from the argument, not from the record, whose own CacheMode is
        // still "off".
        QCOMPARE(o.vfs.toRequest(QStringLiteral("writes"), windows).toJson(), vfsOpt);

        // Time texts must be plain numbers. A unit suffix makes toRequest() throw instead of
        // sending a guessed or partly read value.
        o.vfs.dirCacheTimeText = QStringLiteral("5m");
        QVERIFY_THROWS_EXCEPTION(std::invalid_argument, o.vfs.toRequest(QStringLiteral("off"), windows));
    }

    void mountPoint()
    {
        const auto p = MountPoint::fromJson(
            QJsonDocument::fromJson(R"({"Fs":"local:/data","MountPoint":"/mnt/x","MountedOn":"2024-01-01T00:00:00Z"})")
                .object());
        // Equality covers Fs and MountPoint; the MountedOn key in the reply is ignored.
        QCOMPARE(p, (MountPoint{QStringLiteral("local:/data"), QStringLiteral("/mnt/x")}));
        QVERIFY_THROWS_EXCEPTION(JsonTypeError, MountPoint::fromJson(QJsonObject{{QStringLiteral("Fs"), 1}}));
    }
};

// The .moc include that follows is needed because the Q_OBJECT class is defined in this source
// file and not in a header.
VANTYX_TEST_MAIN(TestMountOptions)
#include "tst_mount_options.moc"
