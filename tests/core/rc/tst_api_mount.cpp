// ctest-label: integration
#include "api_test_util.h"
#include "fake_rc_server.h"
#include "held_reply_server.h"
#include "job_test_util.h"
#include "mount_fixture.h"
#include "test_env.h"

#include "core/controller/engine/mount_controller.h"
#include "core/json/json_body.h"
#include "core/log/program_log.h"
#include "core/model/job_state_log.h"
#include "core/model/mount_point.h"
#include "core/rc/api.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;
using namespace vantyx::test;

namespace {
// What rclone 1.60.1 answers to options/get, cut down to the blocks the mount records read.
QByteArray optionsReply()
{
    // The tests parse this text and alter single blocks of it, so it has to stay valid JSON with
    // both a "mount" and a "vfs" object. Taking "vfs" away is what makes the controller's refresh
    // fail in one test, and replacing "mount" gives another test options it can recognise.
    return R"({"main":{"Transfers":4},
        "mount":{"AllowOther":false,"VolumeName":"","NetworkMode":false},
        "vfs":{"CacheMaxAge":3600000000000,"CacheMaxSize":-1,"CacheMode":0,"DirCacheTime":300000000000,
               "DirPerms":511,"FilePerms":438,"ReadOnly":false}})";
}
} // namespace

// Checks the mount calls of the API and the MountController against a real rclone process, and
// against fake servers for replies that rclone would not give on demand. One rclone serves the
// whole class. A test may point the API at another server, and the next init() points it back. The
// controller is a singleton, so its options outlive a test; tests that need rclone's current
// options fetch them first.
class TestApiMount : public QObject {
    Q_OBJECT
    MountFixture _rclone;

    // Also called in the middle of a test, to switch back from another server.
    void useRclone() { connectApiTo(_rclone); }

    // The request maps the mount dialog would send for rclone's defaults.
    std::pair<JsonBody, JsonBody> defaultMaps()
    {
        // Before the first successful fetch there is nothing to copy and both maps come back
        // empty, so callers await the controller's fetchMountOptions() first.
        const auto& held = MountController::instance().mountOptions();
        if (!held)
            return {};
        const MountOptions o = held->copy();
        // The cache mode goes into the request by name, whereas options/get reports it as a number
        // (0 in optionsReply()).
        return {o.mount.toRequest(false), o.vfs.toRequest(QStringLiteral("writes"), false)};
    }

private Q_SLOTS:
    // When initTestCase() fails, Qt Test runs none of the test functions, so they can rely on a
    // running rclone.
    void initTestCase() { QVERIFY(_rclone.startForMounting()); }

    void init()
    {
        // The logs are reset after connecting, so that lines written while connecting do not count
        // in the tests that compare the whole log.
        useRclone();
        resetLogs();
    }

    // Qt Test runs this after a failed test too. A mount left behind would otherwise spoil the
    // exact mount counts of the tests that follow.
    void cleanup() { _rclone.unmountAll(); }

    void optionsAndTypesFromRclone()
    {
        // The result joins two replies: the option blocks from options/get and, under
        // "mountTypes", the list from mount/types.
        const QJsonObject options = await(API::fetchMountOptions());
        QVERIFY(options.value(QStringLiteral("mount")).isObject());
        QVERIFY(options.value(QStringLiteral("vfs")).isObject());
        QCOMPARE(options.value(QStringLiteral("mountTypes")).toArray(),
                 (QJsonArray{QStringLiteral("mount"), QStringLiteral("mount2")}));

        // The same query through the controller, which turns the JSON into typed records and keeps
        // them. The plain API call above returns the JSON to its caller instead.
        QVERIFY(await(MountController::instance().fetchMountOptions()));
        const auto& held = MountController::instance().mountOptions();
        QVERIFY(held);
        QCOMPARE(held->mountTypes.first(), QStringLiteral("mount"));
        QCOMPARE(held->vfs.DirPerms, 511);
        QVERIFY(errorLines().isEmpty());
        QVERIFY(stateLog().isEmpty()); // queries leave no trace in the job state log
    }

    void mountListAndUnmountOne()
    {
        // defaultMaps() reads the options that this call stores in the controller.
        await(MountController::instance().fetchMountOptions());
        const QString target = _rclone.mountPoint(QStringLiteral("one"));
        auto [mountOpt, vfsOpt] = defaultMaps();
        // The call gives back a reply object that tests as true on success and otherwise carries
        // the error text.
        QVERIFY(await(API::mount(QStringLiteral("alias:"), target, QStringLiteral("mount"), mountOpt, vfsOpt)));
        QCOMPARE(stateLog().size(), 1);
        QCOMPARE(stateLog()[0].eventType, QStringLiteral("INFO"));
        QCOMPARE(stateLog()[0].jobType, QStringLiteral("Mount"));
        QCOMPARE(stateLog()[0].operationStatus, OperationStatus::success);
        // A success leaves the details empty; they are filled when a call fails.
        QCOMPARE(stateLog()[0].details, QString());

        // The remote's file shows through the mount.
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(target + QStringLiteral("/hello.txt")), 10000);

        const QList<MountPoint> mounts = await(API::fetchMountList());
        QCOMPARE(mounts.size(), 1);
        QCOMPARE(mounts[0].fs, _rclone.dataDir()); // rclone names the folder behind the alias
        QCOMPARE(mounts[0].mountPoint, target);

        QVERIFY(await(API::unmount(target)));
        // The newest entry comes first: index 0 is now the unmount, and the mount logged earlier
        // has moved to index 1.
        QCOMPARE(stateLog().size(), 2);
        QCOMPARE(stateLog()[0].jobType, QStringLiteral("Unmount"));
        QCOMPARE(stateLog()[0].operationStatus, OperationStatus::success);
        QVERIFY(await(API::fetchMountList()).isEmpty());
        // Looks at the folder itself, so the test does not rest on rclone's own list alone.
        QVERIFY(!QFile::exists(target + QStringLiteral("/hello.txt")));
        QVERIFY(errorLines().isEmpty());
    }

    void unmountAll()
    {
        // Needed before defaultMaps(), which would otherwise depend on what an earlier test left
        // in the controller.
        await(MountController::instance().fetchMountOptions());
        auto [mountOpt, vfsOpt] = defaultMaps();
        const QString a = _rclone.mountPoint(QStringLiteral("a"));
        const QString b = _rclone.mountPoint(QStringLiteral("b"));
        QVERIFY(await(API::mount(QStringLiteral("alias:"), a, QStringLiteral("mount"), mountOpt, vfsOpt)));
        // The second mount names the data folder by its path, while the first reaches it through
        // the alias. With two mounts present, the empty list at the end shows that one call
        // removed both.
        QVERIFY(await(
            API::mount(QStringLiteral("local:") + _rclone.dataDir(), b, QStringLiteral("mount"), mountOpt, vfsOpt)));
        QCOMPARE(await(API::fetchMountList()).size(), 2);

        QVERIFY(await(API::unmountAllActiveMounts()));
        // Entry 0 is the newest, so this is the unmount and not one of the two mounts logged
        // before it.
        QCOMPARE(stateLog()[0].jobType, QStringLiteral("Unmount"));
        QCOMPARE(stateLog()[0].operationStatus, OperationStatus::success);
        QVERIFY(await(API::fetchMountList()).isEmpty());
    }

    void refusedMountLogsRclonesReason()
    {
        await(MountController::instance().fetchMountOptions());
        auto [mountOpt, vfsOpt] = defaultMaps();
        const QString target = _rclone.mountPoint(QStringLiteral("refused"));
        // The remote is missing from rclone's configuration, so rclone answers with status 500 and
        // a reason in the body. The reason travels in the reply object, since a plain bool could
        // not tell the caller why the mount failed.
        const API::MountReply reply =
            await(API::mount(QStringLiteral("nosuchremote:"), target, QStringLiteral("mount"), mountOpt, vfsOpt));
        QVERIFY(!reply);
        // rclone's own words, from its reply's "error".
        QVERIFY2(reply.error.contains(QStringLiteral("didn't find section in config file")), qPrintable(reply.error));
        QCOMPARE(stateLog().size(), 1);
        QCOMPARE(stateLog()[0].eventType, QStringLiteral("ERROR"));
        QCOMPARE(stateLog()[0].jobType, QStringLiteral("Mount"));
        QCOMPARE(stateLog()[0].operationStatus, OperationStatus::failed);
        // The job state log gets just the code. The reason goes to the caller and to the error
        // log.
        QCOMPARE(stateLog()[0].details, QStringLiteral("Status Code: 500"));
        const QStringList errors = errorLines();
        // One failure writes two lines: the message with rclone's reason, then a "body: " line
        // that shows which remote was asked for.
        QCOMPARE(errors.size(), 2);
        QCOMPARE(errors[0], QStringLiteral("Failed to mount/mount. Status Code: 500: ") + reply.error);
        QVERIFY(errors[1].startsWith(QStringLiteral("body: ")));
        QVERIFY(errors[1].contains(QStringLiteral("nosuchremote")));
    }

    void refusedUnmountGivesTheBareCode()
    {
        // Nothing was mounted at this path, so rclone refuses with status 500. Unlike a refused
        // mount, the details here are the bare "500" without "Status Code: ", and the log has a
        // single line without rclone's reason.
        QVERIFY(!await(API::unmount(_rclone.mountsDir() + QStringLiteral("/never-mounted"))));
        QCOMPARE(stateLog().size(), 1);
        QCOMPARE(stateLog()[0].jobType, QStringLiteral("Unmount"));
        QCOMPARE(stateLog()[0].operationStatus, OperationStatus::failed);
        QCOMPARE(stateLog()[0].details, QStringLiteral("500"));
        QCOMPARE(errorLines(), QStringList{QStringLiteral("Failed to mount/unmount. Status Code: 500")});
    }

    void refusalsAndOddRepliesFromAFakeServer()
    {
        FakeRcServer fake;
        // The reset further down must come after this call, so that the size check on the state
        // log counts the calls of this test and nothing from connecting.
        selectFake(fake);
        fake.setReply(QStringLiteral("mount/unmountall"), {500, "{}"});
        fake.setReply(QStringLiteral("options/get"), {200, optionsReply()});
        fake.setReply(QStringLiteral("mount/types"), {404, "{}"});
        // Status 200, but without the list that the caller looks for.
        fake.setReply(QStringLiteral("mount/listmounts"), {200, R"({"other":[]})"});
        resetLogs();

        QVERIFY(!await(API::unmountAllActiveMounts()));
        QCOMPARE(stateLog().size(), 1);
        // Unmounting everything words its details as a refused mount does, with the "Status Code:
        // " prefix that a single unmount leaves out.
        QCOMPARE(stateLog()[0].details, QStringLiteral("Status Code: 500"));
        QCOMPARE(stateLog()[0].operationStatus, OperationStatus::failed);
        QCOMPARE(errorLines().last(), QStringLiteral("Failed to mount/unmountall. Status Code: 500"));

        // Without mount types the option blocks still come back.
        const QJsonObject options = await(API::fetchMountOptions());
        QVERIFY(options.value(QStringLiteral("vfs")).isObject());
        // The 404 for mount/types turns into an empty array, so the key is present even when the
        // types are unknown.
        QCOMPARE(options.value(QStringLiteral("mountTypes")).toArray(), QJsonArray());
        QCOMPARE(errorLines().last(), QStringLiteral("Failed to fetch fetchMountTypes. Status Code: 404"));

        QVERIFY(await(API::fetchMountList()).isEmpty());
        // A well-formed reply without the expected list is logged in the "- Error: " form used for
        // exceptions, not in the "Status Code" form used for refusals.
        QVERIFY(errorLines().last().startsWith(QStringLiteral("fetchMountList - Error: ")));

        // The bodies go out in their fixed key order.
        QCOMPARE(fake.requestsTo(QStringLiteral("options/get")).last().body, QByteArray("{}"));
        fake.setReply(QStringLiteral("mount/mount"), {200, "{}"});
        QVERIFY(await(API::mount(QStringLiteral("r:p"), QStringLiteral("/m"), QStringLiteral("mount"),
                                 JsonBody().add(QStringLiteral("VolumeName"), QStringLiteral("v")),
                                 JsonBody().add(QStringLiteral("CacheMode"), QStringLiteral("full")))));
        // Compared byte for byte, because the order counts. Sorted keys, as QJsonObject writes
        // them, would put "mountOpt" before "mountPoint"; here it follows "mountType".
        QCOMPARE(fake.requestsTo(QStringLiteral("mount/mount")).last().body,
                 QByteArray(R"({"fs":"r:p","mountPoint":"/m","mountType":"mount","mountOpt":{"VolumeName":"v"},)"
                            R"("vfsOpt":{"CacheMode":"full"}})"));
    }

    void failedConnectionLinesCarryTheError()
    {
        selectUnreachable();
        resetLogs();

        QVERIFY(!await(API::unmount(QStringLiteral("/m"))));
        // No HTTP answer arrives at all, which is logged as an exception. The status "failed" is
        // for a server that answered with an error code.
        QCOMPARE(stateLog()[0].operationStatus, OperationStatus::exception);
        // The text comes from the network error and may differ between systems, so the test asks
        // just for some text.
        QVERIFY(!stateLog()[0].details.isEmpty());
        QVERIFY(errorLines().last().startsWith(QStringLiteral("unmount - Error: ")));
        QVERIFY(!await(API::mount(QStringLiteral("a:"), QStringLiteral("/m"), QStringLiteral("mount"), {}, {})));
        QCOMPARE(stateLog()[0].operationStatus, OperationStatus::exception);
        QVERIFY(errorLines().last().startsWith(QStringLiteral("mount - Error: ")));
        QVERIFY(await(API::fetchMountOptions()).isEmpty());
        QVERIFY(errorLines().last().startsWith(QStringLiteral("fetchMountOptions - Error: ")));
        // The fallback keeps the shape of a good reply, so a caller can read "mountTypes" without
        // checking for failure first.
        QCOMPARE(await(API::fetchMountTypes()), (QJsonObject{{QStringLiteral("mountTypes"), QJsonArray()}}));
        // The unmount and the mount account for both entries; the two queries after them add none.
        QCOMPARE(stateLog().size(), 2);
    }

    void controllerKeepsItsOptionsWhenARefreshFails()
    {
        QVERIFY(await(MountController::instance().fetchMountOptions()));
        // Taken by value, because the controller's own options are what the refreshes below might
        // change.
        const MountOptions before = *MountController::instance().mountOptions();

        FakeRcServer fake;
        selectFake(fake);
        fake.setReply(QStringLiteral("options/get"), {500, "{}"});
        // A refused refresh reports false and leaves the held options as they were.
        QVERIFY(!await(MountController::instance().fetchMountOptions()));
        QCOMPARE(*MountController::instance().mountOptions(), before);

        // A reply without the "vfs" block is caught and logged; the held options stay.
        QJsonObject noVfs = QJsonDocument::fromJson(optionsReply()).object();
        noVfs.remove(QStringLiteral("vfs"));
        fake.setReply(QStringLiteral("options/get"), {200, QJsonDocument(noVfs).toJson()});
        // The mount types are answered properly this time, which leaves the absent "vfs" block as
        // the one cause of the failure.
        fake.setReply(QStringLiteral("mount/types"), {200, R"({"mountTypes":["mount"]})"});
        resetLogs();
        QVERIFY(!await(MountController::instance().fetchMountOptions()));
        QCOMPARE(*MountController::instance().mountOptions(), before);
        QVERIFY(errorLines().last().startsWith(QStringLiteral("fetchMountOptions - Error: ")));

        // An empty mount type list replaces the options all the same.
        fake.setReply(QStringLiteral("options/get"), {200, optionsReply()});
        fake.setReply(QStringLiteral("mount/types"), {200, R"({"mountTypes":[]})"});
        QVERIFY(await(MountController::instance().fetchMountOptions()));
        // The options held before came from rclone with two mount types, so an empty list shows
        // that the replacement took place.
        QVERIFY(MountController::instance().mountOptions()->mountTypes.isEmpty());
    }

    // Options asked for an earlier connection that arrive after the current one's are dropped.
    void lateOptionsOfAnEarlierConnection()
    {
        // This server takes a request but withholds the reply until answer() is called, which lets
        // the test choose the moment the old reply arrives.
        HeldReplyServer earlier;
        QVERIFY(earlier.listen());
        ConnectionInfo::Fields f;
        f.displayName = QStringLiteral("earlier");
        f.remoteAddress = earlier.address();
        f.useAccount = false;
        f.os = QStringLiteral("linux");
        selectForTest(ConnectionInfo(f));
        // Not awaited yet. A QCoro task starts running when it is called, so the request goes out
        // while the test carries on.
        QCoro::Task<bool> stale = MountController::instance().fetchMountOptions();
        // The switch to rclone must wait until the old server has the request; otherwise the query
        // might not belong to the earlier connection at all.
        QTRY_COMPARE(earlier.held(), QStringList{QStringLiteral("options/get")});
        useRclone();
        QVERIFY(await(MountController::instance().fetchMountOptions()));
        const MountOptions current = *MountController::instance().mountOptions();
        QCOMPARE(current.mountTypes, (QStringList{QStringLiteral("mount"), QStringLiteral("mount2")}));
        QJsonObject other = QJsonDocument::fromJson(optionsReply()).object();
        // These values differ from rclone's defaults, so the last comparison would fail if the
        // late reply were stored.
        other[QStringLiteral("mount")] = QJsonObject{{u"AllowOther"_s, true}, {u"VolumeName"_s, u"earlier"_s}};
        earlier.answer(QJsonDocument(other).toJson());
        // The late query ends with false, although its reply was well formed. The task is moved
        // because it cannot be copied.
        QVERIFY(!await(std::move(stale)));
        QCOMPARE(*MountController::instance().mountOptions(), current);
    }

    void authWebServerRequest()
    {
        FakeRcServer web;
        QVERIFY(web.listen());
        // A default reply serves whatever path the call asks for; the path is not part of this
        // test.
        web.setDefaultReply({200, "<html>done</html>"});
        API::setAuthWebServerPort(web.port());
        await(API::getRequestOnAuthWebServer());
        QCOMPARE(web.requests().size(), 1);
        QCOMPARE(web.requests()[0].method, QByteArray("GET"));
        // The request carries no login data, as the empty header shows.
        QCOMPARE(web.requests()[0].header("Authorization"), QByteArray());
        // The page that comes back is written to the error log even though the request succeeded.
        QCOMPARE(errorLines(), QStringList{QStringLiteral("<html>done</html>")});

        resetLogs();
        // Nothing is expected to listen on a free port, so the connection fails and the exception
        // path runs.
        API::setAuthWebServerPort(RcloneFixture::freePort());
        await(API::getRequestOnAuthWebServer());
        const QStringList errors = errorLines();
        QCOMPARE(errors.size(), 1);
        QVERIFY(errors[0].startsWith(QStringLiteral("getRequestOnAuthWebServer - Error: ")));
        QVERIFY(stateLog().isEmpty());
    }
};

VANTYX_TEST_MAIN(TestApiMount)
#include "tst_api_mount.moc"
