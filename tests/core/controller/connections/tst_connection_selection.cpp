// ctest-label: integration
#include "api_test_util.h"
#include "core/settings/settings_registry.h"
#include "process_signal.h"
#include "rclone_fixture.h"
#include "test_env.h"

#include "core/controller/connections/connection_controller.h"
#include "core/controller/files/fetch_child_file_items.h"
#include "core/model/file_item.h"
#include "core/rc/api.h"
#include "core/settings/settings_store.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <memory>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;
using vantyx::test::await;
using vantyx::test::connectionTo;
using vantyx::test::RcloneFixture;

namespace {

// Holds an rclone still while it is in scope: it accepts connections and answers nothing, so a
// version check of it waits out its time-out.
class Paused {
public:
    explicit Paused(const RcloneFixture& rclone) : _pid(rclone.pid()) { vantyx::test::signalProcess(_pid, SIGSTOP); }
    ~Paused() { vantyx::test::signalProcess(_pid, SIGCONT); }

private:
    qint64 _pid;
};

ConnectionInfo withKnownOs(ConnectionInfo info)
{
    info.setOs(u"linux"_s);
    return info;
}

// Which rclone answered, and whether it took the credentials sent with the request.
qint64 pidAnswering()
{
    const API::RcResponse r = await(API::post(u"core/pid"_s, "{}"));
    if (r.status != 200)
        return -r.status;
    return QJsonDocument::fromJson(r.body).object().value(u"pid"_s).toInteger();
}

QStringList listedNames()
{
    const FileItem root(true, u"inode/directory"_s, QString(), QString(), QString(), -1, {.remote = u"alias"_s});
    const FileItemListing listing = await(fetchChildFileItems(root));
    QStringList names;
    for (const FileItem& item : listing.items)
        names << item.name();
    if (!listing.error.isEmpty())
        names << u"error: "_s + listing.error;
    return names;
}

} // namespace

// Two real rclone instances, each with its own account and files: a request must always reach the
// instance whose credentials it carries.
class TestConnectionSelection : public QObject {
    Q_OBJECT

    RcloneFixture _a;
    RcloneFixture _b;
    QTemporaryDir _dir;
    std::unique_ptr<SettingsStore> _store; // the controller keeps using the store it started with

private Q_SLOTS:
    void initTestCase()
    {
        for (auto [rclone, name] : {std::pair{&_a, u"only-on-a.txt"_s}, std::pair{&_b, u"only-on-b.txt"_s}}) {
            QFile f(rclone->dataDir() + u'/' + name);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("x");
        }
        QVERIFY(_a.start());
        QVERIFY(_b.start());
        setListingRetryDelay(20ms);
    }
    void init()
    {
        API::setVersionTimeout(10s);
        vantyx::test::selectForTest(withKnownOs(connectionTo(_a, u"a"_s)));
    }
    void cleanupTestCase() { API::setVersionTimeout(10s); }

    // While the next selection waits for its version check, requests keep going to the current one with
    // its own credentials; when the user picks another meanwhile, the late check does not win.
    void aSlowVersionCheckNeverMixesTwoConnections()
    {
        API::setVersionTimeout(1500ms);
        auto& controller = ConnectionController::instance();
        auto selectWhileHeld = [&]() -> QCoro::Task<> {
            Paused held(_b);
            co_await controller.selectConnection(connectionTo(_b, u"b"_s));
        };
        QCoro::Task<> slow = selectWhileHeld();
        QCOMPARE(controller.selectedConnection()->displayName, u"a"_s);
        QCOMPARE(listedNames(), QStringList{u"only-on-a.txt"_s});
        QCOMPARE(pidAnswering(), _a.pid());

        // The user picks A again while B is still being checked.
        vantyx::test::selectForTest(withKnownOs(connectionTo(_a, u"a again"_s)));
        await(std::move(slow));
        QCOMPARE(controller.selectedConnection()->displayName, u"a again"_s);
        QCOMPARE(pidAnswering(), _a.pid());
        QCOMPARE(listedNames(), QStringList{u"only-on-a.txt"_s});

        // Once B answers, selecting it moves address and credentials together.
        vantyx::test::selectForTest(connectionTo(_b, u"b"_s));
        QCOMPARE(controller.selectedConnection()->os(), u"linux"_s);
        QCOMPARE(pidAnswering(), _b.pid());
        QCOMPARE(listedNames(), QStringList{u"only-on-b.txt"_s});
    }

    // The stored selection is checked at start; one the user makes meanwhile stays.
    void aLateStartCheckKeepsTheNewerSelection()
    {
        API::setVersionTimeout(1500ms);
        _store = std::make_unique<SettingsStore>(_dir.filePath(u"settings.ini"_s));
        SettingsStore& store = *_store;
        ConnectionInfo stored = connectionTo(_b, u"b"_s);
        store.setString(AppSettings::selectedConnection.key(), stored.toJson());
        auto& controller = ConnectionController::instance();
        auto startWhileHeld = [&]() -> QCoro::Task<> {
            Paused held(_b);
            co_await controller.init(store);
        };
        QCoro::Task<> starting = startWhileHeld();
        vantyx::test::selectForTest(withKnownOs(connectionTo(_a, u"picked"_s)));
        await(std::move(starting));
        QCOMPARE(controller.selectedConnection()->displayName, u"picked"_s);
        QCOMPARE(pidAnswering(), _a.pid());
        QCOMPARE(listedNames(), QStringList{u"only-on-a.txt"_s});
    }
};

VANTYX_TEST_MAIN(TestConnectionSelection)
#include "tst_connection_selection.moc"
