// ctest-label: integration
#include "api_test_util.h"
#include "fake_rc_connection.h"
#include "fake_rc_server.h"
#include "held_reply_server.h"
#include "log_test_util.h"
#include "rclone_fixture.h"
#include "test_env.h"

#include "core/controller/remotes/fetch_remote_list.h"
#include "core/controller/remotes/new_remote_controller.h"
#include "core/log/program_log.h"
#include "core/model/connection_info.h"
#include "core/rc/api.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QScopeGuard>
#include <QTest>

using namespace Qt::StringLiterals;
using vantyx::test::await;
using vantyx::test::FakeRcServer;
using vantyx::test::RcloneFixture;
constexpr auto Created = NewRemoteController::CreateOutcome::created;
constexpr auto Failed = NewRemoteController::CreateOutcome::failed;

namespace {

// Hands out a ProviderItem::copy, because tests type values into the result while the controller's
// own list goes on serving later tests. An unknown type ends the program through qFatal: QVERIFY
// leaves with a bare return and cannot be used in a function that returns a value.
ProviderItem described(const QString& type)
{
    for (const ProviderItem& p : NewRemoteController::instance().providers()) {
        if (p.name == type)
            return ProviderItem::copy(p);
    }
    qFatal("no description");
}

// Gives a reference into p.options, so assigning through it changes the caller's item; it holds
// only while that list is not resized. The first option of the name is taken, which suits back
// ends that describe a name once.
Option& option(ProviderItem& p, const QString& name)
{
    for (Option& o : p.options) {
        if (o.name == name)
            return o;
    }
    qFatal("no option");
}

// Here o.provider is the rule saying for which providers the option applies: empty for no
// restriction, "AWS,Ceph" for just those two, "!AWS,Ceph" for the ones other than those two.
Option filtered(const QString& name, const QString& filter, const QString& value)
{
    Option o;
    o.name = name;
    o.provider = filter;
    o.valueText = value;
    return o;
}

// Reads the program's own list, not rclone's, and so shows whether the controller refreshed it.
// The order is the list's, which makes comparisons with a literal list depend on order as well.
QStringList remoteNames()
{
    QStringList out;
    for (const RemoteItem& r : FetchRemoteList::instance().remoteItems())
        out.append(r.remoteName);
    return out;
}

} // namespace

class TestNewRemoteController : public QObject {
    Q_OBJECT

    RcloneFixture _rclone;
    qsizetype _backEnds = 0; // as many as the fixture's rclone describes: 46 on 1.60.1, 58 on 1.75.2

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(_rclone.start());
        // Asked of rclone directly, past the controller, so that the comparison below shows
        // whether the controller kept every description.
        _backEnds = _rclone.call(u"config/providers"_s).body.value(u"providers"_s).toArray().size();
        // A failed call has no providers array and gives 0, which this bound catches before 0
        // could be compared with an equally empty controller.
        QVERIFY(_backEnds >= 46);
        // The connection comes first, since init() fetches the descriptions through it.
        vantyx::test::connectApiTo(_rclone);
        await(NewRemoteController::instance().init());
        QCOMPARE(NewRemoteController::instance().providers().size(), _backEnds);
    }
    // Runs before each data row too. Checks that a text is absent from the log would otherwise
    // trip over lines of an earlier test.
    void init() { ProgramLog::instance().clear(); }

    void parameters_data()
    {
        QTest::addColumn<QString>("provider");
        QTest::addColumn<QString>("filter");
        QTest::addColumn<QString>("value");
        QTest::addColumn<bool>("forUpdate");
        QTest::addColumn<QString>("baseline"); // null: the edit has no value to compare with
        // The rows use 1 for hidden from the command line, 2 for hidden from the configurator and
        // 3 for both. With x typed, 2 keeps the option back and 1 does not.
        QTest::addColumn<int>("hide");
        QTest::addColumn<bool>("sent");
        // A default-constructed QString is null, which parameters() tells apart from an empty one:
        // null puts no entry into the baseline at all.
        const QString none;
        QTest::newRow("excluded others, left empty, left out")
            << u"Wasabi"_s << u"!AWS,Ceph"_s << QString() << false << none << 0 << false;
        QTest::newRow("excluded others, typed, sent")
            << u"Wasabi"_s << u"!AWS,Ceph"_s << u"x"_s << false << none << 0 << true;
        // The typed x does not help here: the filter rules Ceph out, and that is decided before
        // the value counts, on an update as well.
        QTest::newRow("excluded provider skipped")
            << u"Ceph"_s << u"!AWS,Ceph"_s << u"x"_s << true << none << 0 << false;
        QTest::newRow("listed provider sent") << u"Ceph"_s << u"AWS,Ceph"_s << u"x"_s << false << none << 0 << true;
        QTest::newRow("unlisted provider skipped")
            << u"Wasabi"_s << u"AWS,Ceph"_s << u"x"_s << true << none << 0 << false;
        QTest::newRow("listed but empty on create")
            << u"Ceph"_s << u"AWS,Ceph"_s << QString() << false << none << 0 << false;
        QTest::newRow("no filter, empty, create") << u"Ceph"_s << QString() << QString() << false << none << 0 << false;
        // Value and baseline are both tok, so the edit changed nothing and rclone keeps the secret
        // it has stored.
        QTest::newRow("update, unchanged secret stays")
            << u"Ceph"_s << QString() << u"tok"_s << true << u"tok"_s << 0 << false;
        QTest::newRow("update, changed") << u"Ceph"_s << QString() << u"new"_s << true << u"old"_s << 0 << true;
        // An emptied field is a change when there was a value before, so the empty text is sent to
        // clear it. On create the same empty text means not set.
        QTest::newRow("update, cleared") << u"Ceph"_s << QString() << QString() << true << u"old"_s << 0 << true;
        // Empty as in the row above, but with no earlier value there is nothing to clear.
        QTest::newRow("update, no baseline, empty")
            << u"Ceph"_s << QString() << QString() << true << none << 0 << false;
        QTest::newRow("update, no baseline, typed") << u"Ceph"_s << QString() << u"x"_s << true << none << 0 << true;
        QTest::newRow("hidden from the configurator")
            << u"Ceph"_s << QString() << u"x"_s << false << none << 2 << false;
        QTest::newRow("hidden from both") << u"Ceph"_s << u"!AWS"_s << QString() << false << none << 3 << false;
        QTest::newRow("hidden from the command line only")
            << u"Ceph"_s << QString() << u"x"_s << false << none << 1 << true;
    }
    void parameters()
    {
        QFETCH(QString, provider);
        QFETCH(QString, filter);
        QFETCH(QString, value);
        QFETCH(bool, forUpdate);
        QFETCH(QString, baseline);
        QFETCH(int, hide);
        QFETCH(bool, sent);
        ProviderItem item;
        item.name = u"s3"_s;
        // The first option carries the provider chosen in the wizard, and its value is what the
        // filter of the second is matched against.
        item.options = {filtered(u"provider"_s, QString(), provider), filtered(u"opt"_s, filter, value)};
        item.options[1].hide = hide;
        // On an update the provider's baseline differs from its value, so the provider is sent in
        // each row and the result has one entry or two. On create the two are equal and it is
        // still expected, as a baseline matters for updates only.
        QHash<QString, QString> before{{u"provider"_s, forUpdate ? u"changed"_s : provider}};
        if (!baseline.isNull())
            before.insert(u"opt"_s, baseline);
        const auto chosen = NewRemoteController::chooseParameters(item, forUpdate, before);
        // The size is checked first because the lines below index into the list.
        QCOMPARE(chosen.size(), sent ? 2 : 1);
        QCOMPARE(chosen[0], (std::pair(u"provider"_s, provider)));
        if (sent)
            QCOMPARE(chosen[1], (std::pair(u"opt"_s, value)));
    }

    // A new remote's section in rclone.conf holds what the person set and nothing the wizard merely
    // showed: a default written there would stop following rclone's, and some are shown rounded.
    void createdRemoteHoldsOnlyWhatWasSet_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<QStringList>("typed");  // name=value, in the wizard's fields
        QTest::addColumn<QStringList>("stored"); // the section's lines besides type
        QTest::newRow("ftp") << u"ftp"_s << QStringList{u"host=ftp.example.invalid"_s}
                             << QStringList{u"host = ftp.example.invalid"_s};
        // 22 is the port rclone itself assumes, so typing it again must leave no port line behind.
        QTest::newRow("sftp, a default typed again")
            << u"sftp"_s << QStringList{u"host=sftp.example.invalid"_s, u"port=22"_s}
            << QStringList{u"host = sftp.example.invalid"_s};
        QTest::newRow("s3, an advanced size changed")
            << u"s3"_s << QStringList{u"provider=Minio"_s, u"endpoint=http://127.0.0.1:9/"_s, u"copy_cutoff=1Gi"_s}
            << QStringList{u"provider = Minio"_s, u"endpoint = http://127.0.0.1:9/"_s, u"copy_cutoff = 1Gi"_s};
        // With nothing typed the section holds its type line alone.
        QTest::newRow("local, nothing set") << u"local"_s << QStringList{} << QStringList{};
    }
    void createdRemoteHoldsOnlyWhatWasSet()
    {
        QFETCH(QString, type);
        QFETCH(QStringList, typed);
        QFETCH(QStringList, stored);
        ProviderItem item = described(type);
        // Splits at the first "=", so a value may contain more of them. For "port=22" eq is 4, the
        // name is the 4 characters before it and the value starts at 5.
        for (const QString& entry : typed) {
            // s3 describes some options once per group of providers: the one that applies goes.
            const qsizetype eq = entry.indexOf(u'=');
            // Goes on after a match and fills each option of that name, leaving it to the
            // controller to send the one whose filter fits the provider.
            for (Option& o : item.options) {
                if (o.name == entry.left(eq))
                    o.valueText = entry.mid(eq + 1);
            }
        }
        // The prefix keeps the new remote apart from the fixture's own ones, such as local.
        const QString name = u"set_"_s + type;
        QVERIFY(await(NewRemoteController::instance().createRemote(name, item)) == Created);
        // rclone may still be writing its config file when the creation's reply is out.
        const auto section = [&] {
            QFile file(_rclone.configPath());
            // A text no section can equal: the comparison goes on retrying, and if it fails in the
            // end the message names the cause.
            if (!file.open(QIODevice::ReadOnly))
                return QStringList{u"unreadable"_s};
            QStringList lines;
            // A header line switches the flag on for this remote and off for another one, so for
            // ftp the lines between [set_ftp] and the next header are collected.
            bool inside = false;
            for (const QByteArray& raw : file.readAll().split('\n')) {
                const QString line = QString::fromUtf8(raw).trimmed();
                if (line.startsWith(u'['))
                    inside = line == u'[' + name + u']';
                else if (inside && !line.isEmpty())
                    lines.append(line);
            }
            return lines;
        };
        // Runs on the early return of a failed check too. A remote left behind would break the
        // later tests that compare the whole list.
        auto removed = qScopeGuard([&] { await(NewRemoteController::instance().deleteRemote(name)); });
        // rclone keeps its own order of keys.
        QStringList expected = QStringList{u"type = "_s + type} + stored;
        // Both sides are sorted the same way, so for ftp the lists compared are the host line
        // followed by the type line.
        expected.sort();
        const auto sorted = [&] {
            QStringList lines = section();
            lines.sort();
            return lines;
        };
        // Calls sorted() again on each try, which reads the file afresh, until it matches or the
        // default timeout passes.
        QTRY_COMPARE(sorted(), expected);
    }

    // Takes remotes through their whole life. The crypt remote is built on the alias, so the alias
    // is created first and deleted last.
    void createUpdateDeleteRealRemotes()
    {
        auto& controller = NewRemoteController::instance();
        ProviderItem alias = described(u"alias"_s);
        option(alias, u"remote"_s).valueText = _rclone.dataDir();
        QVERIFY(await(controller.createRemote(u"made"_s, alias)) == Created);
        QCOMPARE(_rclone.call(u"config/get"_s, {{u"name"_s, u"made"_s}}).body.value(u"remote"_s).toString(),
                 _rclone.dataDir());
        QVERIFY(remoteNames().contains(u"made"_s)); // the list was rebuilt

        ProviderItem crypt = described(u"crypt"_s);
        // Points into the alias made above, which therefore has to exist for as long as vault
        // does.
        option(crypt, u"remote"_s).valueText = u"made:vault"_s;
        option(crypt, u"password"_s).valueText = u"first-S3cret"_s;
        QVERIFY(await(controller.createRemote(u"vault"_s, crypt)) == Created);
        // Shows that the rebuilt list carries the type along with the name.
        QCOMPARE(FetchRemoteList::instance().getRemoteItem(u"vault"_s).type, u"crypt"_s);
        QVERIFY(_rclone.call(u"config/get"_s, {{u"name"_s, u"vault"_s}}).body.value(u"password"_s).toString() !=
                u"first-S3cret"_s);

        // A typed password that happens to look obscured is still obscured: rclone reveals what was typed.
        ProviderItem web = described(u"webdav"_s);
        option(web, u"url"_s).valueText = u"https://dav.example.invalid/"_s;
        const QString typed = u"AAAAAAAAAAAAAAAAAAAAAAAAAAAA"_s;
        option(web, u"pass"_s).valueText = typed;
        QVERIFY(await(controller.createRemote(u"web"_s, web)) == Created);
        // rclone may still be writing its config file when the creation's reply is out.
        QString storedPass;
        // The assignment sits inside the retried condition, so storedPass keeps the value of the
        // last try for the checks below.
        QTRY_VERIFY(
            !(storedPass = _rclone.call(u"config/get"_s, {{u"name"_s, u"web"_s}}).body.value(u"pass"_s).toString())
                 .isEmpty());
        QVERIFY(storedPass != typed);
        QProcess reveal;
        // An obscured value may begin with "-": without the "--" rclone takes it for an option.
        reveal.start(u"rclone"_s, {u"reveal"_s, u"--"_s, storedPass});
        QVERIFY(reveal.waitForFinished(10000));
        // reveal ends its output with a newline, which the trimming takes off.
        QCOMPARE(QString::fromUtf8(reveal.readAllStandardOutput()).trimmed(), typed);
        QVERIFY(await(controller.deleteRemote(u"web"_s)));

        // An update sends what changed against what the edit started from, and logs names only;
        // a password typed in it is obscured by rclone.
        const QJsonObject before = _rclone.call(u"config/get"_s, {{u"name"_s, u"vault"_s}}).body;
        ProviderItem edit = described(u"crypt"_s);
        QHash<QString, QString> baseline;
        // Value and baseline start out equal for each option: the stored text if rclone returned
        // one, else the default. Only what is edited afterwards differs, here remote and
        // password2.
        for (Option& o : edit.options) {
            o.valueText = before.contains(o.name) ? before.value(o.name).toString() : o.defaultStr;
            baseline.insert(o.name, o.valueText);
        }
        option(edit, u"remote"_s).valueText = u"made:other"_s;
        option(edit, u"password2"_s).valueText = u"second-S3cret"_s;
        QVERIFY(await(controller.updateRemote(u"vault"_s, edit, baseline)));
        const QJsonObject stored = _rclone.call(u"config/get"_s, {{u"name"_s, u"vault"_s}}).body;
        QCOMPARE(stored.value(u"remote"_s).toString(), u"made:other"_s);
        // The stored form of the password stood in both the edit and the baseline, so it was not
        // sent and must come back unaltered.
        QCOMPARE(stored.value(u"password"_s).toString(), before.value(u"password"_s).toString());
        QVERIFY(!stored.value(u"password2"_s).toString().isEmpty());
        QVERIFY(stored.value(u"password2"_s).toString() != u"second-S3cret"_s);
        // The brackets list the names of the options that were sent and nothing more, so password
        // is missing from them.
        QVERIFY(vantyx::test::programLogHas(u"updateRemote body = vault [remote, password2]"_s));
        QVERIFY(vantyx::test::programLogHas(u"Remote edited successfully"_s));
        // Both typed passwords contain this piece, so one search covers the creation and the
        // update.
        QVERIFY(!vantyx::test::programLogHas(u"S3cret"_s));
        QVERIFY(!vantyx::test::programLogHas(u"made:other"_s));

        // vault goes before made, on which it is built.
        QVERIFY(await(controller.deleteRemote(u"vault"_s)));
        QVERIFY(await(controller.deleteRemote(u"made"_s)));
        QVERIFY(vantyx::test::programLogHas(u"Remote delete successfully"_s));
        // What remains are the fixture's three remotes in their order, so a remote left over from
        // an earlier test would show here as well.
        QCOMPARE(remoteNames(), (QStringList{u"mem"_s, u"local"_s, u"alias"_s}));
    }

    // rclone keeps every remote it has opened, under its name, for later requests: after an edit or a
    // delete those must reach what the configuration now says, not the folder the remote named before.
    void laterRequestsSeeTheChangedRemote()
    {
        const QString first = _rclone.rootDir() + u"/first"_s;
        const QString second = _rclone.rootDir() + u"/second"_s;
        for (const QString& dir : {first, second}) {
            QVERIFY(QDir().mkpath(dir));
            // Each folder gets a file named after it, in-first or in-second, so a listing tells
            // which folder rclone really read.
            QFile f(dir + u"/in-"_s + QFileInfo(dir).fileName());
            QVERIFY(f.open(QIODevice::WriteOnly));
        }
        // Asks rclone directly by the remote's name. A refused request comes back as an entry such
        // as "status 500", so it cannot pass for an empty folder.
        const auto listed = [this] {
            const auto r = _rclone.call(u"operations/list"_s, {{u"fs"_s, u"moved:"_s}, {u"remote"_s, QString()}});
            QStringList names;
            for (const QJsonValue& v : r.body.value(u"list"_s).toArray())
                names.append(v.toObject().value(u"Name"_s).toString());
            return r.status == 200 ? names : QStringList{u"status "_s + QString::number(r.status)};
        };
        auto& controller = NewRemoteController::instance();
        ProviderItem alias = described(u"alias"_s);
        option(alias, u"remote"_s).valueText = first;
        QVERIFY(await(controller.createRemote(u"moved"_s, alias)) == Created);
        // This listing also makes rclone open the remote and keep it; without it the check after
        // the update would not touch a kept one.
        QCOMPARE(listed(), QStringList{u"in-first"_s});

        ProviderItem edit = described(u"alias"_s);
        option(edit, u"remote"_s).valueText = second;
        // The baseline names the first folder, so remote counts as changed and is sent.
        QVERIFY(await(controller.updateRemote(u"moved"_s, edit, {{u"remote"_s, first}})));
        QCOMPARE(listed(), QStringList{u"in-second"_s});

        QVERIFY(await(controller.deleteRemote(u"moved"_s)));
        // Whether the request now fails or lists something else is left open; it must not reach
        // the second folder any more.
        QVERIFY(!listed().contains(u"in-second"_s));
    }

    // config/create would replace the remote: a name rclone already has, also one given to a remote made
    // outside the program after the list was read, is refused and nothing is sent.
    void aNameRcloneHasIsRefused()
    {
        auto& controller = NewRemoteController::instance();
        // Brings the list up to date before the remote is made behind the program's back.
        await(FetchRemoteList::instance().fetchAllRemoteDetails());
        QProcess cli;
        // A separate rclone process writes to the same config file, so the program is not told of
        // the new remote.
        cli.start(u"rclone"_s, {u"config"_s, u"create"_s, u"victim"_s, u"alias"_s, u"remote="_s + _rclone.dataDir(),
                                u"--config"_s, _rclone.configPath()});
        QVERIFY(cli.waitForFinished(30000));
        QCOMPARE(cli.exitCode(), 0);
        auto removed = qScopeGuard([&] { await(controller.deleteRemote(u"victim"_s)); });
        // The premise of the test: the program's own list does not know the name, so the refusal
        // has to come from asking rclone.
        QVERIFY(!remoteNames().contains(u"victim"_s));
        const auto bytes = [this] {
            QFile f(_rclone.configPath());
            return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
        };
        const QByteArray before = bytes();
        // bytes() gives an empty array for an unreadable file, and two of those would compare
        // equal. This makes sure the first reading is a real one.
        QVERIFY(before.contains("[victim]"));
        // A different type from the victim's alias, so that a replaced remote would be recognised
        // by its type.
        const ProviderItem memory = described(u"memory"_s);
        QVERIFY(await(controller.createRemote(u"victim"_s, memory)) == NewRemoteController::CreateOutcome::nameTaken);
        QCOMPARE(bytes(), before);
        QCOMPARE(_rclone.call(u"config/get"_s, {{u"name"_s, u"victim"_s}}).body.value(u"type"_s).toString(),
                 u"alias"_s);
        // Another letter case is another name to rclone.
        QVERIFY(await(controller.createRemote(u"Victim"_s, memory)) == Created);
        QVERIFY(await(controller.deleteRemote(u"Victim"_s)));
    }

    void refusalsLeaveTheListAsItWas()
    {
        auto& controller = NewRemoteController::instance();
        await(FetchRemoteList::instance().fetchAllRemoteDetails());
        ProviderItem alias = described(u"alias"_s);
        // The path carries a marker for the log check below.
        option(alias, u"remote"_s).valueText = u"/tmp/S3cret-path"_s;
        // rclone itself turns this name down, which counts as failed and not as nameTaken.
        QVERIFY(await(controller.createRemote(u"bad name!"_s, alias)) == Failed);
        QVERIFY(vantyx::test::programLogHas(u"Failed to create new remote. Status Code: 500"_s));
        QVERIFY(!vantyx::test::programLogHas(u"S3cret"_s)); // rclone's error reply repeats the parameters
        QCOMPARE(remoteNames(), (QStringList{u"mem"_s, u"local"_s, u"alias"_s}));
    }

    void providersKeptWhenTheFetchFails()
    {
        FakeRcServer fake;
        QVERIFY(fake.listen());
        vantyx::test::selectFakeServer(fake);
        auto& controller = NewRemoteController::instance();

        fake.setReply(u"config/providers"_s, {500, "{}", false});
        await(controller.fetchProviders());
        QCOMPARE(controller.providers().size(), _backEnds);
        QVERIFY(vantyx::test::programLogHas(u"Failed to fetch providers. Status Code: 500"_s));

        // The second entry has a number for its name. The whole reply is refused for it: keeping
        // the good first entry would leave a list of one.
        fake.setReply(u"config/providers"_s,
                      {200, R"({"providers":[{"Name":"x","Description":"d"},{"Name":3}]})", false});
        await(controller.fetchProviders());
        QCOMPARE(controller.providers().size(), _backEnds);
        QVERIFY(vantyx::test::programLogHas(u"fetchProviders - Error: "_s));

        fake.setReply(u"config/update"_s, {404, "{}", false});
        QVERIFY(!await(controller.updateRemote(u"gone"_s, ProviderItem(), {})));
        QVERIFY(vantyx::test::programLogHas(u"Failed to edit remote. Status Code: 404"_s));
        // keys() returns the names sorted. The request has its full shape even for an item without
        // options and an empty baseline.
        QCOMPARE(QJsonDocument::fromJson(fake.requestsTo(u"config/update"_s).last().body).object().keys(),
                 (QStringList{u"name"_s, u"opt"_s, u"parameters"_s}));

        // A sound reply does replace the list, so the old one survived above because of the
        // failures and not because fetching does nothing.
        fake.setReply(u"config/providers"_s, {200, R"({"providers":[{"Name":"x","Description":"d"}]})", false});
        await(controller.fetchProviders());
        QCOMPARE(controller.providers().size(), 1);
        // The list now holds nothing but x, so the real descriptions are fetched again;
        // described() in a later test would end the program without them.
        vantyx::test::connectApiTo(_rclone);
        await(controller.fetchProviders());
    }

    // Descriptions asked for an earlier connection that arrive after the current one's are dropped.
    void lateDescriptionsOfAnEarlierConnection()
    {
        auto& controller = NewRemoteController::instance();
        // Keeps a request open until answer() is called, which lets the test decide which of two
        // replies comes last.
        vantyx::test::HeldReplyServer earlier;
        QVERIFY(earlier.listen());
        ConnectionInfo::Fields f;
        f.displayName = u"earlier"_s;
        f.remoteAddress = earlier.address();
        f.useAccount = false;
        f.os = u"linux"_s;
        vantyx::test::selectForTest(ConnectionInfo(f));
        // Started but not awaited: a QCoro task runs at once up to its first wait, here the reply
        // being held back.
        QCoro::Task<> stale = controller.fetchProviders();
        // The request has to be with the earlier server before the connection changes, or it would
        // not be a request of that connection.
        QTRY_COMPARE(earlier.held(), QStringList{u"config/providers"_s});
        vantyx::test::connectApiTo(_rclone);
        await(controller.fetchProviders());
        QCOMPARE(controller.providers().size(), _backEnds);
        // A well-formed reply with one provider. If it were taken up the list would shrink to 1.
        earlier.answer(R"({"providers":[{"Name":"x","Description":"d","Prefix":"x","Options":[]}]})");
        // Lets the old fetch run to its end, so the count below is read after the late reply was
        // handled.
        await(std::move(stale));
        QCOMPARE(controller.providers().size(), _backEnds);
    }

    // The local authorisation server is asked only when the selected rclone is the embedded one.
    void authorisationIsEndedOnlyOnThisMachinesRclone_data()
    {
        QTest::addColumn<bool>("internal");
        QTest::newRow("embedded rclone") << true;
        QTest::newRow("another connection") << false;
    }
    void authorisationIsEndedOnlyOnThisMachinesRclone()
    {
        QFETCH(bool, internal);
        // Plays the authorisation server here, not rclone, and counts the requests that reach it.
        FakeRcServer authServer;
        QVERIFY(authServer.listen());
        authServer.setDefaultReply({200, QByteArrayLiteral("ok")});
        API::setAuthWebServerPort(authServer.port());
        // The port and the selected connection outlast the test, so both are put back even when a
        // check fails.
        const auto restore = qScopeGuard([this] {
            API::setAuthWebServerPort(53682);
            vantyx::test::connectApiTo(_rclone);
        });
        // Both rows use the same address and differ in isInternal alone, so that flag decides the
        // outcome.
        ConnectionInfo selected = vantyx::test::connectionTo(_rclone);
        selected.isInternal = internal;
        vantyx::test::selectForTest(selected);
        QCOMPARE(NewRemoteController::canEndAuthorisation(), internal);
        await(NewRemoteController::endAuthorisation());
        // endAuthorisation() is called in both rows and has to hold back by itself when the rclone
        // is not the embedded one.
        QCOMPARE(authServer.requests().size(), internal ? 1 : 0);
        if (internal)
            QCOMPARE(authServer.requests().first().method, QByteArray("GET"));
    }
};

// The .moc file is included below because a class with Q_OBJECT is declared in this source file
// and not in a header.
VANTYX_TEST_MAIN(TestNewRemoteController)
#include "tst_new_remote_controller.moc"
