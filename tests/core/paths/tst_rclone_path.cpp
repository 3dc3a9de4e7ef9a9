#include "core/model/sync_items_info.h"
#include "core/paths/rclone_path.h"
#include "test_env.h"

#include <QTest>

#include <stdexcept>

using namespace Qt::StringLiterals;

class TestRclonePath : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // A local root is a drive root and nothing after it; a drive root may start a longer text.
    void localRoots_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("local");
        QTest::addColumn<bool>("driveStart");
        QTest::newRow("slash") << u"/"_s << true << false;
        QTest::newRow("drive root") << u"C:/"_s << true << true;
        QTest::newRow("first char untested") << u"?:/"_s << true << true;
        QTest::newRow("drive without slash") << u"C:"_s << false << false;
        QTest::newRow("backslash") << u"C:\\"_s << false << false;
        QTest::newRow("remote") << u"gdrive:"_s << false << false;
        QTest::newRow("longer") << u"C:/x"_s << false << true;
        QTest::newRow("longer, first char untested") << u"1:/x"_s << false << true;
        QTest::newRow("remote with a path") << u"gd:/x"_s << false << false;
        QTest::newRow("slash first") << u"/C:/x"_s << false << false;
        QTest::newRow("empty") << QString() << false << false;
    }
    void localRoots()
    {
        QFETCH(QString, name);
        QFETCH(bool, local);
        QFETCH(bool, driveStart);
        QCOMPARE(isLocalFs(name), local);
        QCOMPARE(startsWithDriveRoot(name), driveStart);
        QVERIFY(!isLocalFs(std::nullopt));
    }

    void fsPath_data()
    {
        QTest::addColumn<QString>("remote");
        QTest::addColumn<QString>("path");
        QTest::addColumn<bool>("windows");
        QTest::addColumn<QString>("fs");
        QTest::addColumn<QString>("rel");
        QTest::newRow("remote") << u"gdrive"_s << u"docs/a.txt"_s << false << u"gdrive:"_s << u"docs/a.txt"_s;
        QTest::newRow("colon kept, one slash off") << u"gdrive:"_s << u"/docs"_s << true << u"gdrive:"_s << u"docs"_s;
        QTest::newRow("only one slash off") << u"gdrive"_s << u"//x"_s << false << u"gdrive:"_s << u"/x"_s;
        QTest::newRow("drive in path wins") << u"C:/"_s << u"D:/x/y"_s << true << u"D:/"_s << u"x/y"_s;
        QTest::newRow("windows relative") << u"C:/"_s << u"x/y"_s << true << u"C:/"_s << u"x/y"_s;
        QTest::newRow("windows root itself") << u"C:/"_s << u"C:/"_s << true << u"C:/"_s << QString();
        QTest::newRow("drive text elsewhere") << u"C:/"_s << u"C:/"_s << false << u"C:/"_s << u"C:/"_s;
        QTest::newRow("unix root") << u"/"_s << u"/home/u/f"_s << false << u"/"_s << u"home/u/f"_s;
        QTest::newRow("empty name") << QString() << u"x"_s << false << u":"_s << u"x"_s;
    }
    void fsPath()
    {
        QFETCH(QString, remote);
        QFETCH(QString, path);
        QFETCH(bool, windows);
        QFETCH(QString, fs);
        QFETCH(QString, rel);
        const auto [gotFs, gotRel] = getFsPath(remote, path, windows);
        QCOMPARE(gotFs, fs);
        QCOMPARE(gotRel, rel);
    }

    void fsString_data()
    {
        QTest::addColumn<QString>("remote");
        QTest::addColumn<QString>("path");
        QTest::addColumn<bool>("windows");
        QTest::addColumn<QString>("fs");
        QTest::addColumn<bool>("local");
        QTest::newRow("remote") << u"gdrive"_s << u"/backup"_s << false << u"gdrive:/backup"_s << false;
        QTest::newRow("remote with colon") << u"gdrive:"_s << u"/x"_s << true << u"gdrive::/x"_s << false;
        QTest::newRow("windows drive") << u"C:/"_s << u"/Users/x"_s << true << u"C:/Users/x"_s << true;
        QTest::newRow("unix root") << u"/"_s << u"/home/x"_s << false << u"/home/x"_s << true;
        QTest::newRow("mount point") << u"/mnt/m/"_s << u"a"_s << false << u"/mnt/m/a"_s << true;
        QTest::newRow("remote, relative path kept") << u"loc"_s << u"dst"_s << false << u"loc:dst"_s << false;
        QTest::newRow("remote root") << u"loc"_s << QString() << false << u"loc:"_s << false;
        QTest::newRow("unix root, path as listed") << u"/"_s << u"home/x"_s << false << u"/home/x"_s << true;
        QTest::newRow("unix root itself") << u"/"_s << QString() << false << u"/"_s << true;
        QTest::newRow("windows drive, path as listed") << u"C:/"_s << u"Users/x"_s << true << u"C:/Users/x"_s << true;
        QTest::newRow("mount point, stored slash") << u"/mnt/m/"_s << u"/a"_s << false << u"/mnt/m/a"_s << true;
        QTest::newRow("drive not a local root") << u"D:/"_s << u"/x"_s << true << u"D:/:/x"_s << false;
    }
    void fsString()
    {
        QFETCH(QString, remote);
        QFETCH(QString, path);
        QFETCH(bool, windows);
        QFETCH(QString, fs);
        QFETCH(bool, local);
        const QStringList roots{u"/"_s, u"C:/"_s, u"/mnt/m/"_s};
        const FsString got = makeFsString(remote, path, roots, windows);
        QCOMPARE(got.fs, fs);
        QCOMPARE(got.isLocal, local);
    }

    void parentPath_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("parent");
        QTest::newRow("nested") << u"a/b/c"_s << u"a/b"_s;
        QTest::newRow("trailing slash") << u"a/b/"_s << u"a"_s;
        QTest::newRow("top") << u"a"_s << QString();
        QTest::newRow("absolute top") << u"/a"_s << QString();
        QTest::newRow("absolute nested") << u"/a/b"_s << u"/a"_s;
        QTest::newRow("double slash") << u"a//b"_s << u"a"_s;
        QTest::newRow("root") << u"/"_s << QString();
        QTest::newRow("empty") << QString() << QString();
    }
    void parentPath()
    {
        QFETCH(QString, path);
        QFETCH(QString, parent);
        QCOMPARE(getParentPath(path), parent);
    }

    void smallTextHelpers()
    {
        QCOMPARE(deleteColonInString(u"gdrive:"_s), u"gdrive"_s);
        QCOMPARE(deleteColonInString(u"a::"_s), u"a:"_s);
        QCOMPARE(deleteColonInString(QString()), QString());
        QCOMPARE(addLeadingSlash(u"x"_s), u"/x"_s);
        QCOMPARE(addLeadingSlash(u"/x"_s), u"/x"_s);
        QCOMPARE(addLeadingSlash(QString()), u"/"_s);
        QCOMPARE(withoutLeadingSlashes(u"//a/b/"_s), u"a/b/"_s);
        QCOMPARE(withoutLeadingSlashes(u"/"_s), QString());
        QCOMPARE(joinPath(QString(), u"n"_s), u"n"_s);
        QCOMPARE(joinPath(u"p"_s, QString()), u"p"_s);
        QCOMPARE(joinPath(u"p/q"_s, u"n"_s), u"p/q/n"_s);
        QCOMPARE(pathBaseName(u"a/b/c.txt"_s), u"c.txt"_s);
        QCOMPARE(pathBaseName(u"c.txt"_s), u"c.txt"_s);
        QCOMPARE(pathBaseName(u"a/"_s), QString());
    }

    void prefix_data()
    {
        QTest::addColumn<QString>("fs");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("rest");
        QTest::newRow("inside") << u"gdrive:backup"_s << u"backup/a/b"_s << u"a/b"_s;
        QTest::newRow("root of remote") << u"gdrive:"_s << u"/a"_s << u"a"_s;
        QTest::newRow("elsewhere") << u"gdrive:backup"_s << u"other/x"_s << u"other/x"_s;
        QTest::newRow("drive root") << u"C:/"_s << u"/Users"_s << u"Users"_s;
        QTest::newRow("no colon") << u"/"_s << u"/home/u"_s << u"home/u"_s;
        // A name that only begins like the folder is not inside it.
        QTest::newRow("name sharing the start") << u"x:sub"_s << u"subway.txt"_s << u"subway.txt"_s;
        QTest::newRow("the folder itself") << u"x:sub"_s << u"sub"_s << QString();
    }
    void prefix()
    {
        QFETCH(QString, fs);
        QFETCH(QString, path);
        QFETCH(QString, rest);
        QCOMPARE(removePrefix(fs, path), rest);
    }

    void explorerLocations()
    {
        SyncItemsInfo info;
        info.localRoots = {u"C:/"_s, u"/"_s};
        info.setSyncInfo(1, u"C:/"_s, u"Users"_s);
        QCOMPARE(info.panels[1], (SyncInfo{u"C:/"_s, u"Users"_s}));
        QCOMPARE(info.localLocation, (SyncInfo{u"C:/"_s, u"Users"_s}));
        info.setSyncInfo(1, u"gdrive"_s, u"docs"_s);
        QCOMPARE(info.panels[1].remote, u"gdrive"_s);
        QCOMPARE(info.localLocation.path, u"Users"_s);

        for (int bad : {-1, 3}) {
            try {
                info.setSyncInfo(bad, u"x"_s, u"y"_s);
                QFAIL("no range error");
            } catch (const std::out_of_range& e) {
                QCOMPARE(QByteArray(e.what()), QByteArray("Index out of range"));
            }
        }
        QCOMPARE(info.panels[0], SyncInfo());

        // The other side: the next pane, skipping an empty third slot.
        QCOMPARE(info.otherPanelIndex(1), 0);
        info.viewCount = 3;
        QCOMPARE(info.otherPanelIndex(1), 0); // slot 2 is empty
        info.setSyncInfo(2, u"mem"_s, QString());
        QCOMPARE(info.otherPanelIndex(1), 2);
    }

    // As rclone cleans a local path before it opens it (Go's path.Clean), by the text alone.
    void pathsAreCleanedAsRcloneCleansThem_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("clean");
        QTest::newRow("parent of a folder") << u"/x/other/.."_s << u"/x"_s;
        QTest::newRow("parent inside the path") << u"/x/other/../dst/sub"_s << u"/x/dst/sub"_s;
        QTest::newRow("dots and repeated slashes") << u"//x/./y//z/"_s << u"/x/y/z"_s;
        QTest::newRow("above the root") << u"/../../a"_s << u"/a"_s;
        QTest::newRow("the root") << u"/"_s << u"/"_s;
        QTest::newRow("relative, climbing out") << u"a/../../b"_s << u"../b"_s;
        QTest::newRow("relative, nothing left") << u"a/.."_s << u"."_s;
        QTest::newRow("empty") << QString() << u"."_s;
        QTest::newRow("a name with dots is a name") << u"/x/..a/b./.../c"_s << u"/x/..a/b./.../c"_s;
        QTest::newRow("drive, never climbed out of") << u"C:/x/../../y"_s << u"C:/y"_s;
    }
    void pathsAreCleanedAsRcloneCleansThem()
    {
        QFETCH(QString, path);
        QFETCH(QString, clean);
        QCOMPARE(lexicallyCleanPath(path), clean);
    }
};

VANTYX_TEST_MAIN(TestRclonePath)
#include "tst_rclone_path.moc"
