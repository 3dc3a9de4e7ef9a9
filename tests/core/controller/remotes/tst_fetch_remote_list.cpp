// ctest-label: integration
#include "api_test_util.h"
#include "fake_rc_connection.h"
#include "fake_rc_server.h"
#include "log_test_util.h"
#include "rclone_fixture.h"
#include "test_env.h"

#include "core/controller/remotes/fetch_remote_list.h"
#include "core/log/program_log.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QSignalSpy>
#include <QTest>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;
using vantyx::test::await;
using vantyx::test::FakeRcServer;
using vantyx::test::RcloneFixture;

namespace {

QStringList names(const QList<RemoteItem>& items)
{
    QStringList out;
    for (const auto& i : items)
        out.append(i.remoteName);
    return out;
}

} // namespace

class TestFetchRemoteList : public QObject {
    Q_OBJECT

    RcloneFixture _rclone;

private Q_SLOTS:
    void initTestCase() { QVERIFY(_rclone.start()); }
    void init() { ProgramLog::instance().clear(); }

    void listOfRealRclone()
    {
        vantyx::test::connectApiTo(_rclone);
        FetchRemoteList list;
        QSignalSpy changed(&list, &StateHolderBase::changed);
        await(list.init());
        QCOMPARE(changed.count(), 1);
        QCOMPARE(names(list.remoteItems()), (QStringList{u"mem"_s, u"local"_s, u"alias"_s}));
        const RemoteItem alias = list.getRemoteItem(u"alias"_s);
        QCOMPARE(alias.type, u"alias"_s);
        QCOMPARE(alias.provider, QString());
        QCOMPARE(alias.options->value(u"remote"_s).toString(), _rclone.dataDir());
        QCOMPARE(alias.options->value(u"remoteName"_s).toString(), u"alias"_s);
        QCOMPARE(alias.iconFileName(), u"Alias.png"_s);
        QCOMPARE(list.getRemoteItem(u"mem"_s).iconFileName(), u"Memory.png"_s);
        // A name not in the list: an empty item, which shows the local icon.
        const RemoteItem none = list.getRemoteItem(u"nope"_s);
        QCOMPARE(none.remoteName, QString());
        QCOMPARE(none.iconFileName(), u"local.png"_s);
        // The configurations hold secrets of real remotes: nothing of them reaches the log.
        QVERIFY(!vantyx::test::programLogHas(_rclone.dataDir()));
    }

    void quotaOfRealRclone()
    {
        vantyx::test::connectApiTo(_rclone);
        FetchRemoteList list;
        const auto local = await(list.fetchRemoteAbout(u"local"_s));
        QVERIFY(!local.timeoutError);
        QVERIFY(local.about.free() > 0);
        QVERIFY(local.about.used() > 0);
        QCOMPARE(local.about.other(), -1);
        // The memory back end has no quota: rclone 1.60 answers 500 "... doesn't support about".
        const auto mem = await(list.fetchRemoteAbout(u"mem"_s));
        QVERIFY(!mem.timeoutError);
        QCOMPARE(mem.about.free(), -1);
        QCOMPARE(mem.about.used(), -1);
        QVERIFY(vantyx::test::programLogHas(u"mem doesn't support about"_s, LogLevel::debug));
        QVERIFY(!vantyx::test::programLogHas(u"Failed to fetch details for mem"_s));
    }

    void quotaFailures()
    {
        FakeRcServer fake;
        QVERIFY(fake.listen());
        vantyx::test::selectFakeServer(fake);
        FetchRemoteList list;
        fake.setReply(u"operations/about"_s, {200, R"({"free":5,"used":7})", false});
        auto r = await(list.fetchRemoteAbout(u"s3"_s));
        QCOMPARE(r.about.free(), 5);
        QCOMPARE(r.about.other(), -1);
        QCOMPARE(QJsonDocument::fromJson(fake.requests().last().body).object().value(u"fs"_s).toString(), u"s3:"_s);

        fake.setReply(u"operations/about"_s, {200, R"({"error":"no quota","free":5})", false});
        QCOMPARE(await(list.fetchRemoteAbout(u"s3"_s)).about.free(), -1);
        QVERIFY(vantyx::test::programLogHas(u"s3 doesn't support about"_s, LogLevel::debug));

        fake.setReply(u"operations/about"_s, {403, R"({"error":"denied"})", false});
        QCOMPARE(await(list.fetchRemoteAbout(u"s3"_s)).about.used(), -1);
        QVERIFY(vantyx::test::programLogHas(u"Failed to fetch details for s3. Status Code: 403"_s, LogLevel::error));

        fake.setReply(u"operations/about"_s, {200, R"({"total":1.5})", false});
        QCOMPARE(await(list.fetchRemoteAbout(u"s3"_s)).about.free(), -1);
        QVERIFY(vantyx::test::programLogHas(u"fetchRemoteAbout - Error: "_s, LogLevel::debug));

        FetchRemoteList::setAboutTimeout(200ms);
        fake.setReply(u"operations/about"_s, {200, "{}", true});
        r = await(list.fetchRemoteAbout(u"s3"_s), 5s);
        QCOMPARE(r.timeoutError, u"Failed to fetch data for s3 within the given time"_s);
        QCOMPARE(r.about.free(), -1);
        QVERIFY(vantyx::test::programLogHas(u"Timeout exception occurred: "_s, LogLevel::debug));
        FetchRemoteList::setAboutTimeout(10s);
    }

    void oddListReplies()
    {
        FakeRcServer fake;
        QVERIFY(fake.listen());
        vantyx::test::selectFakeServer(fake);
        FetchRemoteList list;
        list.set({RemoteItem(u"old"_s, u"s3"_s)});
        QSignalSpy changed(&list, &StateHolderBase::changed);

        fake.setReply(u"config/listremotes"_s, {200, R"({"remotes":null})", false});
        await(list.fetchAllRemoteDetails());
        QCOMPARE(changed.count(), 1);
        QVERIFY(list.remoteItems().isEmpty());

        fake.setReply(u"config/listremotes"_s, {200, R"({"remotes":"a"})", false});
        QVERIFY(await(list.fetchRemoteItems()).isEmpty());
        QVERIFY(vantyx::test::programLogHas(u"fetchRemoteItems - Error: "_s, LogLevel::debug));
        fake.setReply(u"config/listremotes"_s, {500, "{}", false});
        QVERIFY(await(list.fetchRemoteItems()).isEmpty());
        QVERIFY(vantyx::test::programLogHas(u"fetchRemoteItems - Failed to fetch remote items. Status Code: 500"_s,
                                            LogLevel::debug));
        // rclone rejects an empty body sent as JSON, so even argument-less calls send "{}".
        QCOMPARE(fake.requestsTo(u"config/listremotes"_s).last().body, QByteArray("{}"));

        // A remote whose configuration cannot be read keeps its place under its name.
        fake.setReply(u"config/listremotes"_s, {200, R"({"remotes":["a","b","c"]})", false});
        fake.setReply(u"config/get"_s, {200, R"({"type":"s3","provider":"Wasabi","secret_access_key":"K3Y"})", false});
        int calls = 0;
        connect(&fake, &FakeRcServer::requestReceived, this, [&] {
            if (fake.requests().last().endpoint == u"config/get"_s && ++calls == 1)
                fake.setReply(u"config/get"_s, {500, R"({"error":"boom"})", false});
            else if (fake.requests().last().endpoint == u"config/get"_s)
                fake.setReply(u"config/get"_s,
                              {200, R"({"type":"s3","provider":"Wasabi","secret_access_key":"K3Y"})", false});
        });
        await(list.fetchAllRemoteDetails());
        QCOMPARE(names(list.remoteItems()), (QStringList{u"a"_s, u"b"_s, u"c"_s}));
        QCOMPARE(list.remoteItems()[0].iconFileName(), u"Wasabi.png"_s);
        QCOMPARE(list.remoteItems()[1].type, QString());
        QVERIFY(vantyx::test::programLogHas(u"Failed to fetch details for b. Status Code: 500"_s, LogLevel::error));
        QVERIFY(!vantyx::test::programLogHas(u"K3Y"_s));
        QCOMPARE(QJsonDocument::fromJson(fake.requestsTo(u"config/get"_s).last().body).object(),
                 (QJsonObject{{u"name"_s, u"c"_s}}));
    }

    void rclonePresentThenDown()
    {
        vantyx::test::connectApiTo(_rclone);
        FetchRemoteList list;
        await(list.fetchAllRemoteDetails());
        QCOMPARE(list.remoteItems().size(), 3);
        ConnectionInfo::Fields f;
        f.remoteAddress = u"http://127.0.0.1:%1"_s.arg(RcloneFixture::freePort());
        f.os = u"linux"_s;
        vantyx::test::selectForTest(ConnectionInfo(f));
        QSignalSpy changed(&list, &StateHolderBase::changed);
        await(list.fetchAllRemoteDetails());
        QCOMPARE(changed.count(), 1);
        QVERIFY(list.remoteItems().isEmpty());
    }

    // A listing that fails is not a connection without remotes: the list keeps what it knew and says so.
    void failedListingKeepsTheRemotesItKnew()
    {
        RcloneFixture rclone;
        QVERIFY(rclone.start());
        vantyx::test::connectApiTo(rclone);
        FetchRemoteList list;
        await(list.fetchAllRemoteDetails());
        QVERIFY(!list.listFailed());
        rclone.kill();
        QSignalSpy changed(&list, &StateHolderBase::changed);
        await(list.fetchAllRemoteDetails());
        QCOMPARE(changed.count(), 1);
        QVERIFY(list.listFailed());
        QVERIFY(!list.failure().isEmpty());
        QCOMPARE(names(list.remoteItems()), (QStringList{u"mem"_s, u"local"_s, u"alias"_s}));

        QVERIFY(rclone.restartOnSamePort());
        await(list.fetchAllRemoteDetails());
        QVERIFY(!list.listFailed());
        QCOMPARE(names(list.remoteItems()).size(), 3);

        // An HTTP error is a failure too; another connection's remotes are never shown for this one.
        FakeRcServer fake;
        QVERIFY(fake.listen());
        fake.setReply(u"config/listremotes"_s, {500, R"({"error":"boom"})", false});
        vantyx::test::selectFakeServer(fake);
        await(list.fetchAllRemoteDetails());
        QVERIFY(list.listFailed());
        QVERIFY(list.remoteItems().isEmpty());
    }

    void olderRebuildNeverOverwritesTheNewer()
    {
        // The first connection answers slowly, the second at once: the second's list must stay.
        auto* slow = new FakeRcServer;
        QVERIFY(slow->listen());
        slow->setReply(u"config/listremotes"_s, {200, R"({"remotes":["old"]})", true});
        vantyx::test::selectFakeServer(*slow);
        FetchRemoteList list;
        QSignalSpy changed(&list, &StateHolderBase::changed);
        bool firstDone = false;
        auto firstRebuild = [&]() -> QCoro::Task<> {
            co_await list.fetchAllRemoteDetails();
            firstDone = true;
        };
        auto first = firstRebuild();
        QVERIFY(QTest::qWaitFor([&] { return !slow->requestsTo(u"config/listremotes"_s).isEmpty(); }, 5000));

        vantyx::test::connectApiTo(_rclone);
        await(list.fetchAllRemoteDetails());
        QCOMPARE(names(list.remoteItems()), (QStringList{u"mem"_s, u"local"_s, u"alias"_s}));
        // Now let the slow rebuild finish: the server closing drops its request.
        delete slow;
        QTRY_VERIFY_WITH_TIMEOUT(firstDone, 10000);
        QCOMPARE(names(list.remoteItems()), (QStringList{u"mem"_s, u"local"_s, u"alias"_s}));
        QCOMPARE(changed.count(), 1);
    }
};

VANTYX_TEST_MAIN(TestFetchRemoteList)
#include "tst_fetch_remote_list.moc"
