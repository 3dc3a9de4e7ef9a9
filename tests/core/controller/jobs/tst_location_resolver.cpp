// ctest-label: integration
#include "api_test_util.h"
#include "job_test_util.h"
#include "rclone_fixture.h"
#include "test_env.h"

#include "core/controller/jobs/location_resolver.h"
#include "core/controller/jobs/sync_job_runner.h"
#include "core/db/job.h"
#include "core/model/sync_job_settings.h"

#include <QDir>
#include <QTest>

using namespace Qt::StringLiterals;
using namespace vantyx::test;

// One folder goes by several names: the fixture's data folder is rclone's working folder, `local` is a
// local-type remote (its relative paths lie below that folder), `alias` points at the data folder, and
// the test adds an alias of the alias, an alias of the local-type remote, and aliases whose roots are
// written with ".." (as rclone cleans them: "x/other/.." is "x").
class TestLocationResolver : public QObject {
    Q_OBJECT
    RcloneFixture _rclone;

    // Joins with a slash of its own, so rel must be given without a leading one.
    QString data(const QString& rel) const { return _rclone.dataDir() + u'/' + rel; }

private Q_SLOTS:
    // Qt Test runs this once before the first test, so the folders and remotes made here serve
    // every test. rclone has to be up before the first call, and each alias has to exist before a
    // row can name it.
    void initTestCase()
    {
        QVERIFY(startOwnRclone(_rclone));
        connectApiTo(_rclone);
        QVERIFY(QDir().mkpath(data(u"dst/sub"_s)));
        QVERIFY(QDir().mkpath(data(u"other"_s)));
        // Hands back just the call's status, so that each line below can compare it with 200 and a
        // remote that was not created stops the setup at once.
        const auto create = [this](const QString& name, const QString& target) {
            return _rclone
                .call(
                    u"config/create"_s,
                    {{u"name"_s, name}, {u"type"_s, u"alias"_s}, {u"parameters"_s, QJsonObject{{u"remote"_s, target}}}})
                .status;
        };
        // Two hops to the disk: deeper:sub becomes alias:dst/sub, then dst/sub below the data
        // folder.
        QCOMPARE(create(u"deeper"_s, u"alias:dst"_s), 200);
        QCOMPARE(create(u"viaLocal"_s, u"local:other"_s), 200);
        // This alias points at itself, so following it never reaches a storage: loop:a becomes
        // loop:x/a, then loop:x/x/a. rclone still accepts its creation.
        QCOMPARE(create(u"loop"_s, u"loop:x"_s), 200);
        QVERIFY(QDir().mkpath(data(u"x/dst/sub"_s)));
        QVERIFY(QDir().mkpath(data(u"x/other"_s)));
        QCOMPARE(create(u"axdots"_s, data(u"x/other/.."_s)), 200);
        QCOMPARE(create(u"reldots"_s, u"x/other/.."_s), 200);
        // "z/.." cleans to the root of mem, so memdots:a is /a there.
        QCOMPARE(create(u"memdots"_s, u"mem:z/.."_s), 200);
    }

    void resolvesEveryName_data()
    {
        // DATA in the path column stands for the data folder without its leading slash, which the
        // test fills in. An empty storage means the disk.
        QTest::addColumn<QString>("remote");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("storage");
        QTest::addColumn<QString>("relative"); // below the data folder; a path of the storage otherwise
        // The trailing slash is dropped from the resolved path.
        QTest::newRow("local root") << u"/"_s << u"DATA/dst/sub/"_s << QString() << u"dst/sub"_s;
        QTest::newRow("local-type remote, relative") << u"local"_s << u"dst/sub"_s << QString() << u"dst/sub"_s;
        QTest::newRow("alias") << u"alias"_s << u"dst"_s << QString() << u"dst"_s;
        QTest::newRow("alias of an alias") << u"deeper"_s << u"sub"_s << QString() << u"dst/sub"_s;
        QTest::newRow("alias of a local-type remote") << u"viaLocal"_s << QString() << QString() << u"other"_s;
        QTest::newRow("another storage") << u"mem"_s << u"/bucket/a/"_s << u"mem"_s << u"/bucket/a"_s;
        QTest::newRow("alias root with ..") << u"axdots"_s << u"dst/sub"_s << QString() << u"x/dst/sub"_s;
        QTest::newRow("relative alias root with ..") << u"reldots"_s << u"dst"_s << QString() << u"x/dst"_s;
        // Each ".." at the alias's root is dropped, so "../../dst/./sub" becomes dst/sub and lands
        // in x/dst/sub. Joining first and cleaning afterwards would climb out of x, even out of
        // the data folder.
        QTest::newRow("a path never climbs above its alias's root")
            << u"axdots"_s << u"../../dst/./sub"_s << QString() << u"x/dst/sub"_s;
        QTest::newRow("disk path with ..") << u"/"_s << u"DATA/x/other/../dst//sub"_s << QString() << u"x/dst/sub"_s;
        QTest::newRow("alias of another storage, root with ..") << u"memdots"_s << u"a"_s << u"mem"_s << u"/a"_s;
        // rclone hands a back end's own path on as it is.
        QTest::newRow("another storage's path with ..") << u"mem"_s << u"z/../a"_s << u"mem"_s << u"/z/../a"_s;
    }
    void resolvesEveryName()
    {
        QFETCH(QString, remote);
        QFETCH(QString, path);
        QFETCH(QString, storage);
        QFETCH(QString, relative);
        // mid(1) cuts the leading slash of the absolute folder, because the rows give the disk
        // root as the remote "/" and the path apart from it. Rows without DATA stay as they are.
        path.replace(u"DATA"_s, _rclone.dataDir().mid(1));
        const std::optional<LocationResolver::Resolved> r = await(LocationResolver::resolve(remote, path));
        QVERIFY(r);
        QCOMPARE(r->storage, storage);
        // A disk result is an absolute path, so the expected one is built from the data folder and
        // cleaned. For another storage the column already holds the whole path, leading slash
        // included.
        QCOMPARE(r->path, storage.isEmpty() ? QDir::cleanPath(data(relative)) : relative);
    }

    void aLoopOrAnUnknownRemoteResolvesToNothing()
    {
        // A loop gives no result at all, unlike the unknown name below, which gives one whose
        // storage is that name.
        QVERIFY(!await(LocationResolver::resolve(u"loop"_s, u"a"_s)));
        // An unknown name stays apart from every folder: it names no configured storage.
        const std::optional<LocationResolver::Resolved> unknown = await(LocationResolver::resolve(u"nosuch"_s, u"a"_s));
        QVERIFY(unknown);
        QCOMPARE(unknown->storage, u"nosuch"_s);
    }

    // The two-name case of a job: the destination lies inside the source under another name.
    void overlapsThroughEveryName_data()
    {
        QTest::addColumn<QString>("remote1");
        QTest::addColumn<QString>("path1");
        QTest::addColumn<QString>("remote2");
        QTest::addColumn<QString>("path2");
        QTest::addColumn<bool>("overlap");
        QTest::newRow("disk and local-type remote") << u"/"_s << u"DATA/dst"_s << u"local"_s << u"dst/sub"_s << true;
        QTest::newRow("alias holds the disk folder") << u"alias"_s << QString() << u"/"_s << u"DATA/other"_s << true;
        QTest::newRow("alias of alias, same folder") << u"deeper"_s << QString() << u"local"_s << u"dst"_s << true;
        // local:dst is the data folder's dst and viaLocal: is its other, two siblings.
        QTest::newRow("apart under other names") << u"local"_s << u"dst"_s << u"viaLocal"_s << QString() << false;
        // As text "dst2" begins with "dst", but it is no folder inside it, so the comparison has
        // to respect folder boundaries.
        QTest::newRow("sibling names by prefix") << u"/"_s << u"DATA/dst"_s << u"alias"_s << u"dst2"_s << false;
        QTest::newRow("other storage") << u"mem"_s << u"dst"_s << u"local"_s << u"dst"_s << false;
        QTest::newRow("same remote by name") << u"mem"_s << u"a"_s << u"mem"_s << u"a/b"_s << true;
        QTest::newRow("alias root with .., inside the disk folder")
            << u"/"_s << u"DATA/x/dst"_s << u"axdots"_s << u"dst/sub"_s << true;
        // The roles are swapped here: reldots:dst is x/dst, which holds the first location,
        // x/dst/sub.
        QTest::newRow("relative alias root with .., the disk folder")
            << u"/"_s << u"DATA/x/dst/sub"_s << u"reldots"_s << u"dst"_s << true;
        QTest::newRow("alias root with .., beside the disk folder")
            << u"/"_s << u"DATA/x/other"_s << u"axdots"_s << u"dst"_s << false;
        // Two paths under one alias still need cleaning before they are compared:
        // x/other/../dst/sub is x/dst/sub, inside x/dst.
        QTest::newRow("one alias, a path with ..")
            << u"alias"_s << u"x/dst"_s << u"alias"_s << u"x/other/../dst/sub"_s << true;
        // Cleaning would turn z/../a/b into a/b, inside a. A back end's path is compared as
        // written, so this one begins with z and lies apart.
        QTest::newRow("one back end, a path with ..") << u"mem"_s << u"a"_s << u"mem"_s << u"z/../a/b"_s << false;
    }
    void overlapsThroughEveryName()
    {
        QFETCH(QString, remote1);
        QFETCH(QString, path1);
        QFETCH(QString, remote2);
        QFETCH(QString, path2);
        QFETCH(bool, overlap);
        path1.replace(u"DATA"_s, _rclone.dataDir().mid(1));
        path2.replace(u"DATA"_s, _rclone.dataDir().mid(1));
        // Both orders are asked, since an overlap must not depend on which side is the source.
        QCOMPARE(await(LocationResolver::overlap(remote1, path1, remote2, path2)), overlap);
        QCOMPARE(await(LocationResolver::overlap(remote2, path2, remote1, path1)), overlap);
    }

    // The editor's settings and stored rows name the first destination that overlaps, extra ones too.
    void overlappingDestinations()
    {
        SyncJobSettings s;
        s.sourceRemote = u"/"_s;
        s.sourcePath = data(u"dst"_s);
        s.targetRemote = u"mem"_s;
        s.targetPath = u"x"_s;
        QCOMPARE(await(LocationResolver::overlappingDestination(s)), std::nullopt);
        // local:dst/sub is the source's own subfolder on disk. The answer names the destination as
        // the settings spell it, not by its resolved path, so a message can show what the user
        // entered.
        s.extraDestinations.append({u"local"_s, u"dst/sub"_s, std::nullopt});
        QCOMPARE(await(LocationResolver::overlappingDestination(s)), std::optional(u"local:dst/sub"_s));
        s.extraDestinations = {{u"axdots"_s, u"dst/sub"_s, std::nullopt}};
        s.sourcePath = data(u"x/dst"_s);
        QCOMPARE(await(LocationResolver::overlappingDestination(s)), std::optional(u"axdots:dst/sub"_s));

        Job main;
        main.srcRemote = u"alias"_s;
        main.srcPath = u"other"_s;
        main.dstRemote = u"mem"_s;
        main.dstPath = u"y"_s;
        // The child keeps the source alias:other and differs in its destination: viaLocal:deep is
        // other/deep, inside that source. Without the child the answer is empty, so the overlap
        // comes from the child row alone.
        Job child = main;
        child.dstRemote = u"viaLocal"_s;
        child.dstPath = u"deep"_s;
        QCOMPARE(await(LocationResolver::overlappingDestination(main, {})), std::nullopt);
        QCOMPARE(await(LocationResolver::overlappingDestination(main, {child})), std::optional(u"viaLocal:deep"_s));
    }
};

VANTYX_TEST_MAIN(TestLocationResolver)
#include "tst_location_resolver.moc"
