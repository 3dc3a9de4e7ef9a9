/*
 * Drives the connection controller against a real settings file and compares what it holds in
 * memory with what the file holds and what a second controller reads back from it. A new folder,
 * store and controller are set up before each slot, with a job store that just records renames and
 * removals. Passwords are sealed with a key file whose path is shared by the whole process, so
 * slots that change the path put it back. Where an answer matters, a real rclone or a fake server
 * gives it; other connections point to an address that is not expected to answer.
 */
#include "api_test_util.h"
#include "core/settings/settings_registry.h"
#include "fake_rc_server.h"
#include "job_test_util.h"
#include "log_test_util.h"
#include "rclone_fixture.h"
#include "test_env.h"
#include "unwritable.h"

#include "core/base/global.h"
#include "core/controller/connections/connection_controller.h"
#include "core/controller/provider/alert_notifier.h"
#include "core/log/program_log.h"
#include "core/model/connection_info.h"
#include "core/rc/api.h"
#include "core/settings/data_protection.h"
#include "core/settings/settings_store.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using vantyx::test::await;
using vantyx::test::FakeRcServer;
using vantyx::test::programLogHas;
using vantyx::test::RcloneFixture;

namespace {

// With an os given, selecting the connection sends no request, so most slots can use this address
// without anything listening there. Passing an empty os makes the selection ask for it.
ConnectionInfo external(const QString& name, const QString& password = QStringLiteral("s3cret-pw"),
                        const QString& os = QStringLiteral("linux"))
{
    ConnectionInfo::Fields f;
    f.displayName = name;
    f.remoteAddress = QStringLiteral("http://127.0.0.1:1");
    f.userName = QStringLiteral("user");
    f.password = password;
    f.os = os;
    return ConnectionInfo(f);
}

// A file that cannot be opened reads as empty, so a check that something is absent needs a check
// beside it that something is present.
QByteArray fileText(const QString& path)
{
    QFile f(path);
    f.open(QIODevice::ReadOnly);
    return f.readAll();
}

// The sealed password of a stored connection, as the file holds it.
QString storedSeal(SettingsStore& store, const QString& name)
{
    // The list holds one JSON text per connection. A missing key counts as an empty list.
    for (const QString& text : store.getStringList(AppSettings::connections.key()).value_or(QStringList())) {
        const QJsonObject entry = QJsonDocument::fromJson(text.toUtf8()).object();
        if (entry.value(QStringLiteral("displayName")).toString() == name)
            return entry.value(QStringLiteral("protectedPassword")).toString();
    }
    // Empty both when there is no such connection and when it has no sealed password.
    return {};
}

bool writeBytes(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    // Opening for writing truncates, so empty bytes leave an existing file with no content. A
    // partial write counts as a failure.
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

// Saved jobs as far as the controller is concerned: who was renamed and removed.
struct JobCalls {
    QStringList renamed;
    QStringList deleted;
    std::function<void()> onDelete; // what the test looks at when the jobs go
    // The callbacks keep a pointer to this object, so it has to stay where it is for as long as
    // the controller may call them. They contain no wait and therefore finish inside the call.
    ConnectionController::JobStore store()
    {
        return {[this](QString from, QString to) -> QCoro::Task<> {
                    renamed << from + QStringLiteral("->") + to;
                    co_return;
                },
                [this](QString name) -> QCoro::Task<> {
                    deleted << name;
                    if (onDelete)
                        onDelete();
                    co_return;
                }};
    }
};

} // namespace

class TestConnectionController : public QObject {
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> _dir;
    // Declared before the controller, so that when the members are destroyed the controller goes
    // first and the store it was given is still there.
    std::unique_ptr<SettingsStore> _store;
    std::unique_ptr<ConnectionController> _cc;
    JobCalls _jobs;

    QString storePath() const { return _dir->path() + QStringLiteral("/settings.ini"); }

private Q_SLOTS:
    // Qt Test runs this before each slot, so no slot sees the connections, jobs or settings of
    // another.
    void init()
    {
        _dir = std::make_unique<QTemporaryDir>();
        _store = std::make_unique<SettingsStore>(storePath());
        _cc = std::make_unique<ConnectionController>();
        // Assigning in place keeps the address that the callbacks hold and drops an onDelete left
        // by the slot before, which refers to that slot's locals.
        _jobs = {};
        _cc->setJobStore(_jobs.store());
        await(_cc->init(*_store));
        // Cleared last, so that what the setup itself logged is not taken for the slot's own
        // entries.
        ProgramLog::instance().clear();
    }

    // A check asks the connection's own rclone, selected or not, with what its editor holds; only the
    // person's test and the embedded rclone's check are lines of the job state log.
    void aConnectionIsCheckedWithItsRclone_data()
    {
        QTest::addColumn<bool>("personTests");
        QTest::addColumn<bool>("internal");
        QTest::addColumn<bool>("answers");
        // The person's test logs one line whether or not it succeeds. A check before selecting
        // another rclone logs none in either case.
        QTest::addColumn<int>("logLines");
        QTest::newRow("the person's test") << true << false << true << 1;
        QTest::newRow("the person's test, nothing listens") << true << false << false << 1;
        QTest::newRow("before selecting another rclone") << false << false << true << 0;
        QTest::newRow("before selecting, nothing listens") << false << false << false << 0;
        QTest::newRow("before selecting the embedded rclone") << false << true << true << 1;
    }
    void aConnectionIsCheckedWithItsRclone()
    {
        QFETCH(bool, personTests);
        QFETCH(bool, internal);
        QFETCH(bool, answers);
        QFETCH(int, logLines);
        RcloneFixture rclone;
        QVERIFY(vantyx::test::startOwnRclone(rclone));
        ConnectionInfo info = vantyx::test::connectionTo(rclone, QStringLiteral("checked"));
        info.isInternal = internal;
        // The edit text is what goes: the stored address is the editor's starting point only.
        if (!answers)
            info.remoteAddressText = QStringLiteral("http://127.0.0.1:%1").arg(RcloneFixture::freePort());
        // The state log is counted below, so lines from starting the rclone must not be in it.
        vantyx::test::resetLogs();
        // Both checks are called without a controller and answer with a tested record, so the
        // outcome is read from that and not from the controller's list.
        const ConnectionController::ConnectionCheck checked =
            await(personTests ? ConnectionController::testConnection(info)
                              : ConnectionController::checkBeforeSelecting(info));
        QCOMPARE(checked.result.ok, answers);
        QCOMPARE(checked.tested.displayName, info.displayName);
        if (answers) {
            QCOMPARE(checked.tested.os(), QStringLiteral("linux"));
            QVERIFY2(checked.tested.rcloneVersion.startsWith(u'v'), qPrintable(checked.tested.rcloneVersion));
        } else {
            // With nothing listening there is no version to fill in, and the failure says why
            // instead of just being false.
            QCOMPARE(checked.result.failure, API::ConnectionFailure::nothingAnswers);
            QVERIFY(checked.tested.rcloneVersion.isEmpty());
        }
        QCOMPARE(vantyx::test::stateLog().size(), logLines);
        // Checking a connection must not select it as a side effect.
        QVERIFY(!_cc->selectedConnection() || _cc->selectedConnection()->displayName != info.displayName);
    }

    void theSelectedConnectionIsChecked()
    {
        QVERIFY(!_cc->selectedConnection());
        // Without a selection there is nothing to ask, and the answer is false rather than an
        // error.
        QVERIFY(!await(_cc->checkSelectedConnection()));
        RcloneFixture rclone;
        QVERIFY(vantyx::test::startOwnRclone(rclone));
        ConnectionInfo embedded = vantyx::test::connectionTo(rclone, ConnectionInfo::kEmbeddedName);
        embedded.isInternal = true;
        await(_cc->setInternalConnection(embedded));
        // The selection is waited for here instead of being taken as done when
        // setInternalConnection() returns.
        QTRY_VERIFY(_cc->selectedConnection());
        QVERIFY(await(_cc->checkSelectedConnection()));
        // The version it answered with is the embedded record's, also in the store.
        const QString version = _cc->internalConnection()->rcloneVersion;
        QVERIFY2(version.startsWith(u'v'), qPrintable(version));
        // A second controller on the same store shows what was really saved, not what the first
        // one has in memory.
        ConnectionController again;
        await(again.init(*_store));
        QCOMPARE(again.internalConnection()->rcloneVersion, version);
        // An rclone that has gone answers nothing.
        rclone.stop();
        QVERIFY(!await(_cc->checkSelectedConnection()));
    }

    void storedFormIsOrderedAndSealed()
    {
        ConnectionInfo c = external(QStringLiteral("nas"));
        const QString text = c.toJson();
        // The stored form keeps this key order. The "password" key stays but is empty, and the
        // sealed text follows at the very end.
        QVERIFY(text.startsWith(QStringLiteral(
            "{\"isInternal\":false,\"displayName\":\"nas\",\"remoteAddress\":\"http:/"
            "/127.0.0.1:1\",\"userName\":\"user\","
            "\"password\":\"\",\"useAccount\":true,\"os\":\"linux\",\"rcloneVersion\":\"\",\"protectedPassword\":\"")));
        QVERIFY(!text.contains(QStringLiteral("s3cret-pw")));
        const ConnectionInfo back = ConnectionInfo::fromJsonText(text);
        // Reading opens the seal again, so the round trip gives an equal record with the password
        // in it.
        QCOMPARE(back, c);
        QCOMPARE(back.passwordText, QStringLiteral("s3cret-pw"));
        QVERIFY(!ConnectionInfo::toLogText(text).contains(QStringLiteral("protectedPassword")));
        // An empty password is not sealed: the key is left out altogether.
        QVERIFY(!external(QStringLiteral("x"), QString()).toJson().contains(QStringLiteral("protectedPassword")));
    }

    void settingsFileHoldsNoPasswordInClear()
    {
        await(_cc->addConnection(external(QStringLiteral("nas"))));
        await(_cc->setInternalConnection(external(QStringLiteral("Embedded Rclone"), QStringLiteral("internal-pw"))));
        // The first connection added becomes the selected one, and that record carries the
        // password too, so the file is examined after it has been written.
        QTRY_VERIFY(_store->contains(AppSettings::selectedConnection.key()));
        // The settings have to be on disk before the raw bytes are read.
        _store->sync();
        const QByteArray ini = fileText(storePath());
        // This shows that a sealed password did reach the file; without it the two checks below
        // would also pass on an empty one.
        QVERIFY(ini.contains("protectedPassword"));
        QVERIFY(!ini.contains("s3cret-pw"));
        QVERIFY(!ini.contains("internal-pw"));
        QVERIFY(!programLogHas(QStringLiteral("s3cret-pw")) && !programLogHas(QStringLiteral("internal-pw")));
        const auto keyPermissions = QFile::permissions(DataProtection::defaultKeyPath());
        QVERIFY(keyPermissions & QFile::ReadOwner);
        // Masks out the six group and other permissions and expects none of them, so the key file
        // is for its owner alone.
        QCOMPARE(keyPermissions & (QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup | QFile::ReadOther |
                                   QFile::WriteOther | QFile::ExeOther),
                 QFile::Permissions());

        ConnectionController again;
        await(again.init(*_store));
        // The internal connection is kept apart from the list and so does not count here.
        QCOMPARE(again.connections().size(), 1);
        QCOMPARE(again.connections().first().password, QStringLiteral("s3cret-pw"));
        QCOMPARE(again.internalConnection()->password, QStringLiteral("internal-pw"));
    }

    void readingStoredEntries_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<bool>("isInternal");
        QTest::addColumn<QString>("address");
        QTest::addColumn<bool>("useAccount");
        QTest::addColumn<QString>("password");
        // The reserved name decides, even against an explicit "isInternal": false.
        QTest::newRow("embedded name is internal")
            << QByteArray(R"({"displayName":"Embedded Rclone","isInternal":false})") << true
            << ConnectionInfo::kDefaultAddress << true << "";
        // Missing keys get defaults: the standard address, an account in use and an empty
        // password.
        QTest::newRow("defaults") << QByteArray(R"({"displayName":"a"})") << false << ConnectionInfo::kDefaultAddress
                                  << true << "";
        // A password stored in clear is still accepted when reading; it is the next save that
        // seals it.
        QTest::newRow("stored in clear") << QByteArray(R"({"displayName":"a","password":"old","useAccount":false})")
                                         << false << ConnectionInfo::kDefaultAddress << false << "old";
    }
    void readingStoredEntries()
    {
        QFETCH(QByteArray, json);
        ConnectionInfo c = ConnectionInfo::fromJsonText(QString::fromUtf8(json));
        QTEST(c.isInternal, "isInternal");
        QTEST(c.remoteAddress, "address");
        QTEST(c.useAccount, "useAccount");
        QTEST(c.password, "password");
    }

    void wrongTypesAreRefused()
    {
        // A string where a boolean belongs is refused instead of being converted, and so is a JSON
        // text that is not an object.
        QVERIFY_THROWS_EXCEPTION(std::invalid_argument, ConnectionInfo::fromJsonText(QStringLiteral(
                                                            R"({"displayName":"a","useAccount":"yes"})")));
        QVERIFY_THROWS_EXCEPTION(std::invalid_argument, ConnectionInfo::fromJsonText(QStringLiteral("[1]")));
        // One bad entry does not cost the others.
        _store->setStringList(AppSettings::connections.key(),
                              {QStringLiteral(R"({"displayName":7})"), QStringLiteral(R"({"displayName":"ok"})")});
        // Taken before the controller reads the list, so that it can be compared with the copy
        // kept of the damaged file.
        const QByteArray withBadEntry = vantyx::test::sha256Of(storePath());
        ConnectionController again;
        await(again.init(*_store));
        QCOMPARE(again.connections().size(), 1);
        // The next save goes without it: the file as it was is kept, and the user hears of it.
        QCOMPARE(_store->damage()->unreadableKeys, QStringList{AppSettings::connections.key()});
        QCOMPARE(vantyx::test::sha256Of(_store->damage()->copyPath), withBadEntry);
    }

    void clearEntryIsSealedAtTheNextSave()
    {
        // Written straight to the store, because the controller would have sealed the password on
        // the way.
        _store->setStringList(AppSettings::connections.key(),
                              {QStringLiteral(R"({"displayName":"old","password":"clear-pw"})")});
        await(_cc->init(*_store));
        QCOMPARE(_cc->connections().first().password, QStringLiteral("clear-pw"));
        await(_cc->saveConnections());
        const QString stored = _store->getStringList(AppSettings::connections.key())->first();
        // The key is still there but empty, so the clear text is gone from the entry.
        QCOMPARE(QJsonDocument::fromJson(stored.toUtf8()).object().value(QStringLiteral("password")).toString(),
                 QString());
        QVERIFY(!stored.contains(QStringLiteral("clear-pw")));
    }

    void passwordSealedUnderAnotherKey()
    {
        const QString sealed = external(QStringLiteral("foreign"), QStringLiteral("pw")).toJson();
        QTemporaryDir other;
        // Points to another key file than the one the password was sealed with, so the seal cannot
        // be opened.
        DataProtection::setKeyPathForTesting(other.path() + QStringLiteral("/other.key"));
        const ConnectionInfo c = ConnectionInfo::fromJsonText(sealed);
        // Put back before the checks, because a failed QCOMPARE leaves the slot and would leave
        // the other path to the later ones.
        DataProtection::setKeyPathForTesting({});
        QCOMPARE(c.password, QString());
        // The log names the connection, so the person can tell which password has to be entered
        // again.
        QVERIFY(programLogHas(QStringLiteral("\"foreign\"")));
    }

    // A password that cannot be sealed (the key file is unusable) is never kept in memory as if saved.
    void unsealablePasswordIsNotSaved()
    {
        // Saved while the key still works, which gives the failing calls below an entry they could
        // spoil.
        QVERIFY(await(_cc->addConnection(external(QStringLiteral("nas")))));
        const QStringList before = *_store->getStringList(AppSettings::connections.key());
        QTemporaryDir dir;
        const QString brokenKey = dir.filePath(QStringLiteral("broken.key"));
        QFile key(brokenKey);
        QVERIFY(key.open(QIODevice::WriteOnly));
        // Three bytes are not a usable key, so sealing fails while the file is in place.
        key.write("bad");
        key.close();
        DataProtection::setKeyPathForTesting(brokenKey);
        // The results are held back and checked after the key path has been restored, so a failure
        // here does not affect other slots.
        const bool added = await(_cc->addConnection(external(QStringLiteral("second"))));
        const bool edited = await(_cc->editConnection(_cc->connections().first(), external(QStringLiteral("renamed"))));
        DataProtection::setKeyPathForTesting({});
        QVERIFY(!added);
        QVERIFY(!edited);
        QCOMPARE(_cc->connections().size(), 1);
        // The refused edit must not show in memory either, or the list would differ from the file
        // until the next start.
        QCOMPARE(_cc->connections().first().displayName, QStringLiteral("nas"));
        QCOMPARE(*_store->getStringList(AppSettings::connections.key()), before);
        // The jobs refer to a connection by name, so they must not be renamed when the connection
        // was not.
        QVERIFY(_jobs.renamed.isEmpty());
        QVERIFY(programLogHas(QStringLiteral("could not be protected")));
    }

    void unopenedPasswordIsToldAndKept_data()
    {
        QTest::addColumn<QString>("damage");
        QTest::addColumn<int>("whyIndex");
        QTest::newRow("key deleted") << "delete" << int(DataProtection::Failure::keyMissing);
        // A replaced key can be read as a key but does not open the seal, so the reason differs
        // from that of an empty or garbled file.
        QTest::newRow("key replaced") << "replace" << int(DataProtection::Failure::notOpened);
        QTest::newRow("key emptied") << "empty" << int(DataProtection::Failure::keyDamaged);
        QTest::newRow("key garbled") << "garble" << int(DataProtection::Failure::keyDamaged);
    }

    // A stored password the key no longer opens is told, with its connection and why; the sealed text
    // stays in the file through every later save, so that the old key put back opens it again, until
    // the person enters a new password. The program's own writes at start tell nothing of sealing.
    void unopenedPasswordIsToldAndKept()
    {
        QFETCH(QString, damage);
        QFETCH(int, whyIndex);
        // The reason travels through the data table as a number and is turned back into the
        // enumeration here.
        const auto why = DataProtection::Failure(whyIndex);
        QTemporaryDir keys;
        const QString keyPath = keys.filePath(QStringLiteral("data_protection.key"));
        DataProtection::setKeyPathForTesting(keyPath);
        const auto resetKey = qScopeGuard([] { DataProtection::setKeyPathForTesting({}); });
        QVERIFY(await(_cc->addConnection(external(QStringLiteral("nas"), QStringLiteral("nas-pw")))));
        // The exact sealed text is kept to prove later that other saves carry it over unchanged.
        const QString sealed = storedSeal(*_store, QStringLiteral("nas"));
        QVERIFY(!sealed.isEmpty());
        QFile keyFile(keyPath);
        QVERIFY(keyFile.open(QIODevice::ReadOnly));
        // Needed to put the key back further down.
        const QByteArray oldKey = keyFile.readAll();
        keyFile.close();
        if (damage == u"delete")
            QVERIFY(QFile::remove(keyPath));
        else if (damage == u"replace")
            QVERIFY(writeBytes(keyPath, QByteArray(32, 'k')));
        else if (damage == u"garble")
            QVERIFY(writeBytes(keyPath, "not a key"));
        else
            QVERIFY(writeBytes(keyPath, {}));
        const QByteArray damagedKey = vantyx::test::sha256Of(keyPath);

        // The alert is shared by all controllers in the process, so an older message could be
        // mistaken for a new one.
        globalAlertProvider().clearAlert();
        {
            // A further window reads the same store and leaves the telling to the main window.
            Global::windowId = 1;
            // The window number is global, so it is set back when the block ends, also after a
            // failed check.
            const auto mainAgain = qScopeGuard([] { Global::windowId = 0; });
            ConnectionController further;
            await(further.init(*_store));
            QCOMPARE(further.connections().first().password, QString());
            // The further window sees the empty password as well but raises no alert, so the
            // person is not told twice.
            QCOMPARE(globalAlertProvider().value().message, QString());
        }
        ConnectionController next;
        next.setJobStore(_jobs.store());
        await(next.init(*_store));
        // The notice is made from the connection's name and the reason. The checks below make sure
        // that the name and the path of the key file can be read in it.
        QCOMPARE(globalAlertProvider().value().message,
                 ConnectionController::unopenedPasswordNotice(QStringLiteral("nas"), why));
        QVERIFY(globalAlertProvider().value().message.contains(QStringLiteral("\"nas\"")));
        QVERIFY(globalAlertProvider().value().message.contains(keyPath));
        QCOMPARE(next.connections().first().password, QString());
        // The record keeps the reason with the unopened password, so an empty password here is not
        // the same as having none.
        QCOMPARE(next.connections().first().unopenedPassword()->why, why);

        // What the program stores of its own at start, and a later save of the list.
        globalAlertProvider().clearAlert();
        ConnectionInfo internal = external(QStringLiteral("Embedded Rclone"), QStringLiteral("internal-pw"));
        internal.isInternal = true;
        await(next.setInternalConnection(internal));
        // This connection has no password and needs no sealing, so it can be saved even while the
        // key file is unusable. Saving it writes the whole list again, including "nas".
        QVERIFY(await(next.addConnection(external(QStringLiteral("second"), QString()))));
        await(next.init(*_store)); // the connection manager opened again: told once is enough
        QCOMPARE(globalAlertProvider().value().message, QString());
        // The seal is carried over as it was. Sealing the empty password from memory instead would
        // have lost the old one for good.
        QCOMPARE(storedSeal(*_store, QStringLiteral("nas")), sealed);
        if (damage == u"replace" || damage == u"garble")
            QCOMPARE(vantyx::test::sha256Of(keyPath), damagedKey); // a key file that holds anything stays

        // With the old key back the kept seal opens again, which is what makes keeping it
        // worthwhile.
        QVERIFY(writeBytes(keyPath, oldKey));
        ConnectionController restored;
        await(restored.init(*_store));
        QCOMPARE(restored.connections().first().password, QStringLiteral("nas-pw"));

        // A password entered takes the kept one's place.
        ConnectionInfo entered = ConnectionInfo::copy(next.connections().first());
        entered.passwordText = QStringLiteral("new-pw");
        // This controller still holds the connection as unopened, because it read it before the
        // key was put back.
        QVERIFY(await(next.editConnection(next.connections().first(), entered)));
        QVERIFY(storedSeal(*_store, QStringLiteral("nas")) != sealed);
        ConnectionController reread;
        await(reread.init(*_store));
        QCOMPARE(reread.connections().first().password, QStringLiteral("new-pw"));
    }

    // A connection whose stored password cannot be opened is not used until the password is entered
    // again: its requests would carry an empty password, which a server may take. This rclone asks for no account, so
    // it takes any.
    void aPasswordThatCannotBeOpenedIsNeitherSentNorSelected()
    {
        vantyx::test::RcloneFixture takesAnyPassword;
        // Empty user and password options make this rclone accept whatever it is sent, so a
        // refusal seen below comes from the program and not from the server.
        QVERIFY(takesAnyPassword.start({QStringLiteral("--rc-user="), QStringLiteral("--rc-pass=")}));
        QTemporaryDir keys;
        const QString keyPath = keys.filePath(QStringLiteral("data_protection.key"));
        DataProtection::setKeyPathForTesting(keyPath);
        const auto resetKey = qScopeGuard([] { DataProtection::setKeyPathForTesting({}); });
        // The os is left empty, so selecting this connection has to reach the server to learn it.
        ConnectionInfo nas = external(QStringLiteral("nas"), QStringLiteral("nas-pw"), QString());
        // The stored address and its edit text are set together, since a request uses the edit
        // text.
        nas.remoteAddress = nas.remoteAddressText = takesAnyPassword.address();
        nas.userName = nas.userNameText = takesAnyPassword.user();
        QVERIFY(await(_cc->addConnection(ConnectionInfo::copy(nas))));
        // The selection is stored too, so the next controller would find it and could take it over
        // at its start.
        await(_cc->selectConnection(ConnectionInfo::copy(nas)));
        QCOMPARE(_cc->selectedConnection()->displayName, QStringLiteral("nas"));
        QVERIFY(writeBytes(keyPath, QByteArray(32, 'k'))); // another key

        ConnectionController next;
        next.setJobStore(_jobs.store());
        await(next.init(*_store));
        const ConnectionInfo stored = next.connections().first();
        // From here on the record has an account but no password that can be used.
        QVERIFY(stored.lacksItsPassword());
        // Not taken over from the store, nor selected when asked, nor checked.
        QVERIFY(!next.selectedConnection());
        // Selecting such a record leaves the selection empty instead of raising an error.
        await(next.selectConnection(stored));
        QVERIFY(!next.selectedConnection());
        ConnectionInfo probe = ConnectionInfo::copy(stored);
        const API::VersionCheck check = await(API::checkVersion(probe));
        QVERIFY(!check.ok);
        // The reason is the unreadable password and not a missing answer, so the person can be
        // told what to do.
        QCOMPARE(check.failure, API::ConnectionFailure::passwordUnreadable);
        QVERIFY(probe.os().isEmpty()); // nothing answered, because nothing was sent

        // A connection that needs no account, or whose password is entered again, is used.
        ConnectionInfo entered = ConnectionInfo::copy(stored);
        // Typing a password is enough to lift the bar, even before the record is saved.
        entered.passwordText = QStringLiteral("again");
        QVERIFY(!entered.lacksItsPassword());
        ConnectionInfo noAccount = ConnectionInfo::copy(stored);
        // Without an account no password is sent, so the unopened one does not matter.
        noAccount.useAccount = false;
        QVERIFY(!noAccount.lacksItsPassword());
        await(next.selectConnection(entered));
        QVERIFY(next.selectedConnection());
        QCOMPARE(next.selectedConnection()->displayName, QStringLiteral("nas"));
    }

    void reservedNameIsRefused_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("exact") << "Embedded Rclone";
        QTest::newRow("lower") << "embedded rclone";
        // The comparison ignores case and surrounding blanks, so a look-alike of the embedded
        // connection is refused as well.
        QTest::newRow("upper, blanks") << " EMBEDDED RCLONE ";
    }
    void reservedNameIsRefused()
    {
        QFETCH(QString, name);
        QVERIFY(!await(_cc->addConnection(external(name))));
        QVERIFY(_cc->connections().isEmpty());
        QVERIFY(await(_cc->addConnection(external(QStringLiteral("nas")))));
        // Renaming is the second way to reach the reserved name and has to be barred like adding.
        QVERIFY(!await(_cc->editConnection(_cc->connections().first(), external(name))));
        QCOMPARE(_cc->connections().first().displayName, QStringLiteral("nas"));
        QVERIFY(_jobs.renamed.isEmpty());
    }

    void selectingAKnownOsAsksNothing()
    {
        FakeRcServer fake;
        QVERIFY(fake.listen());
        // The answer says darwin while the first connection says linux, so the platform getters
        // show which of the two was used.
        fake.setReply(QStringLiteral("core/version"), {200, R"({"os":"darwin","version":"v1.70.0"})", false});
        ConnectionInfo known = external(QStringLiteral("known"));
        known.remoteAddress = known.remoteAddressText = fake.address();
        QSignalSpy changed(_cc.get(), &StateHolderBase::changed);
        await(_cc->selectConnection(known));
        QCOMPARE(changed.count(), 1);
        QVERIFY(fake.requests().isEmpty());
        // Still linux, so the os that was already known was neither asked for nor replaced.
        QVERIFY(_cc->isLinux() && !_cc->isMacOS());

        ConnectionInfo unknown = external(QStringLiteral("unknown"), QStringLiteral("p"), QString());
        unknown.remoteAddress = unknown.remoteAddressText = fake.address();
        await(_cc->selectConnection(unknown));
        // One request in total: the first selection sent none and this one asked once.
        QCOMPARE(fake.requests().size(), 1);
        QVERIFY(_cc->isMacOS());
        QCOMPARE(_cc->selectedConnection()->rcloneVersion, QStringLiteral("v1.70.0"));
        const auto stored = ConnectionInfo::fromJsonText(*_store->getString(AppSettings::selectedConnection.key()));
        // The server's "darwin" is stored as "macos", so code reading the stored os has to expect
        // that name.
        QCOMPARE(stored.os(), QStringLiteral("macos"));
    }

    void selectionStartsTheRefreshesInOrder()
    {
        QStringList order;
        // The refreshes are set in another order than the expected one, which shows that the
        // controller fixes the order and not the caller: remotes, then providers, then mount
        // options.
        _cc->setSelectionRefresh(ConnectionController::Refresh::mountOptions,
                                 [&] { order << QStringLiteral("mount"); });
        _cc->setSelectionRefresh(ConnectionController::Refresh::remoteList,
                                 [&] { order << QStringLiteral("remotes"); });
        _cc->setSelectionRefresh(ConnectionController::Refresh::providers,
                                 [&] { order << QStringLiteral("providers"); });
        await(_cc->selectConnection(external(QStringLiteral("a"))));
        QCOMPARE(order, (QStringList{QStringLiteral("remotes"), QStringLiteral("providers"), QStringLiteral("mount")}));
    }

    void editingFollowsTheJobs()
    {
        await(_cc->addConnection(external(QStringLiteral("a"))));
        QTRY_COMPARE(_cc->selectedConnection()->displayName, QStringLiteral("a")); // the first one is selected
        // A record that is not in the list: nothing at all happens.
        QVERIFY(!await(_cc->editConnection(external(QStringLiteral("ghost")), external(QStringLiteral("b")))));
        QVERIFY(_jobs.renamed.isEmpty());

        QVERIFY(await(_cc->editConnection(_cc->connections().first(), external(QStringLiteral("b")))));
        // The jobs get the old and the new name, so those saved under "a" follow the connection to
        // "b".
        QCOMPARE(_jobs.renamed, QStringList{QStringLiteral("a->b")});
        QCOMPARE(_cc->connections().first().displayName, QStringLiteral("b"));
        // The edited connection was the selected one, so the selection has to take the new record,
        // in memory and in the store. Otherwise the old name would come back at the next start.
        QCOMPARE(_cc->selectedConnection()->displayName, QStringLiteral("b"));
        QCOMPARE(ConnectionInfo::fromJsonText(*_store->getString(AppSettings::selectedConnection.key())).displayName,
                 QStringLiteral("b"));
    }

    void removing()
    {
        ConnectionInfo internal = external(QStringLiteral("Embedded Rclone"));
        internal.isInternal = true;
        await(_cc->setInternalConnection(internal));
        await(_cc->addConnection(external(QStringLiteral("a"))));
        await(_cc->addConnection(external(QStringLiteral("b"))));
        // Selects "a" explicitly so that the removal below hits the connection in use.
        await(_cc->selectConnection(_cc->connections().first()));
        QCOMPARE(_cc->selectedConnection()->displayName, QStringLiteral("a"));
        // Not in the list: its jobs go all the same and the list is written again.
        await(_cc->removeConnection(external(QStringLiteral("ghost"))));
        QCOMPARE(_jobs.deleted, QStringList{QStringLiteral("ghost")});
        QCOMPARE(_cc->connections().size(), 2);

        // The jobs go once the list without the connection is stored.
        qsizetype storedWhenJobsWent = -1;
        // Reads the store at the very moment the jobs go. Two connections were stored and one is
        // being removed, so 1 means that the shorter list was already written.
        _jobs.onDelete = [&] { storedWhenJobsWent = _store->getStringList(AppSettings::connections.key())->size(); };
        QSignalSpy changed(_cc.get(), &StateHolderBase::changed);
        QVERIFY(await(_cc->removeConnection(_cc->connections().first())));
        QCOMPARE(storedWhenJobsWent, 1);
        QCOMPARE(_jobs.deleted.last(), QStringLiteral("a"));
        QCOMPARE(_cc->connections().size(), 1);
        // Requests go on to the embedded rclone, with its own credentials, and that is stored.
        QCOMPARE(_cc->selectedConnection(), std::optional(internal));
        QVERIFY(changed.count() >= 1);
        QCOMPARE(ConnectionInfo::fromJsonText(*_store->getString(AppSettings::selectedConnection.key())).displayName,
                 QStringLiteral("Embedded Rclone"));
        // A new controller finds the same list and the same selection, so the fallback survives a
        // restart.
        ConnectionController next;
        await(next.init(*_store));
        QCOMPARE(next.connections().size(), 1);
        QCOMPARE(next.selectedConnection()->displayName, QStringLiteral("Embedded Rclone"));
    }

    // A list that cannot be stored keeps the connection and its jobs, and says so.
    void removalThatCannotBeSavedKeepsEverything()
    {
        await(_cc->addConnection(external(QStringLiteral("a"))));
        await(_cc->addConnection(external(QStringLiteral("b"))));
        // A copy taken beforehand, to show that neither the content nor the order of the list
        // changes.
        const QList<ConnectionInfo> before = _cc->connections();
        // The store's folder turns into a file: nothing can be written there any more, not even by root.
        const QString folder = _dir->path();
        QVERIFY(QDir(folder).removeRecursively());
        QFile blocker(folder);
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        // A file now stands where the temporary folder was, so it is removed as a file when the
        // slot ends.
        const auto cleanup = qScopeGuard([&] { QFile::remove(folder); });

        QVERIFY(!await(_cc->removeConnection(before.first())));
        QCOMPARE(_cc->connections(), before);
        // Had the jobs gone first, they would be lost while their connection stayed.
        QVERIFY(_jobs.deleted.isEmpty());
        QVERIFY(programLogHas(QStringLiteral("was not deleted")));
    }

    void internalConnectionLeavesAnExternalSelection()
    {
        await(_cc->selectConnection(external(QStringLiteral("nas"))));
        ConnectionInfo internal = external(QStringLiteral("Embedded Rclone"));
        internal.isInternal = true;
        await(_cc->setInternalConnection(internal));
        // The embedded rclone's record is renewed without taking the selection away from a
        // connection the person chose.
        QCOMPARE(_cc->selectedConnection()->displayName, QStringLiteral("nas"));
        QCOMPARE(_cc->internalConnection()->displayName, QStringLiteral("Embedded Rclone"));

        // With the internal one selected, a new internal record is selected in its place.
        await(_cc->selectConnection(internal));
        ConnectionInfo moved = internal;
        moved.remoteAddress = QStringLiteral("http://127.0.0.1:2");
        // Created after the selections above, so it counts just the change caused by the new
        // internal record.
        QSignalSpy changed(_cc.get(), &StateHolderBase::changed);
        await(_cc->setInternalConnection(moved));
        QTRY_COMPARE(changed.count(), 1);
        // The selection holds a record of its own, so it has to be replaced or requests would
        // still go to the old address.
        QCOMPARE(_cc->selectedConnection()->remoteAddress, QStringLiteral("http://127.0.0.1:2"));
    }

    void platformGetters()
    {
        // Without a selection there is no os, and the getters answer false.
        QVERIFY(!_cc->isWindows() && !_cc->isLinux());
        await(_cc->selectConnection(external(QStringLiteral("w"), QStringLiteral("p"), QStringLiteral("windows"))));
        QVERIFY(_cc->isWindows() && !_cc->isLinux() && !_cc->isMacOS() && !_cc->isAndroid() && !_cc->isIOS());
    }

    void copyMakesFreshTexts()
    {
        ConnectionInfo c = external(QStringLiteral("a"));
        c.displayNameText = QStringLiteral("edited");
        // A copy starts its edit texts from the stored values, so unfinished edits do not come
        // along.
        QCOMPARE(ConnectionInfo::copy(c).displayNameText, QStringLiteral("a"));
        QVERIFY(ConnectionInfo::copy(c) == c); // the edit texts take no part
        // Records that compare equal must have the same hash, so the edit texts have to stay out
        // of the hash too.
        QCOMPARE(qHash(ConnectionInfo::copy(c)), qHash(c));
        // Writing the record out is not a pure read: it first takes the edit texts over into the
        // fields, so displayName changes from "a" to "edited".
        c.toJson();
        QCOMPARE(c.displayName, QStringLiteral("edited"));
    }
};

VANTYX_TEST_MAIN(TestConnectionController)
#include "tst_connection_controller.moc"
