// ctest-label: integration
#include "dialog_driver.h"
#include "fake_rc_server.h"
#include "other_user_listener.h"
#include "rclone_fixture.h"
#include "screenshot.h"
#include "ui_test_env.h"

#include "core/controller/connections/connection_controller.h"
#include "core/controller/provider/job_state_log_notifier.h"
#include "core/l10n/app_localizations.h"
#include "core/rc/api.h"
#include "core/settings/data_protection.h"
#include "core/settings/settings_store.h"
#include "ui/view/connection/new_connection_dialog.h"

#include <QCheckBox>
#include <QFile>
#include <QHostInfo>
#include <QPushButton>
#include <QRegularExpression>
#include <QTcpServer>
#include <QTemporaryDir>

using namespace vantyx::test;
using namespace dialog_driver;

// Drives the connection editor through its widgets against a running rclone and checks its hints,
// its connection test, its save rules and what ends up stored. A test opens the editor over one
// shared window, fills fields found by object name, runs the connection test, then reads the
// dialog on top, the controller's list or the settings file. The dialog's outcome lands in result
// and what reaches the save callback lands in handedToSave; openEditor resets both. Text must be
// entered before the connection test, because a later change voids it. The stored connection
// "Second rclone" outlives single tests, so those that need it ask savedSecondRclone for it.
class TestNewConnectionDialog : public QObject {
    Q_OBJECT
    RcloneFixture rclone;
    QWidget* window = nullptr;
    // Turns null by itself once the dialog is destroyed, which is how tests notice that the editor
    // has really gone.
    QPointer<ModalDialog> editor;
    // Empty while the editor is open, false when it ended without saving, true when it saved.
    std::optional<bool> result;
    // Filled before the controller is asked to store anything, so it also counts saves that fail
    // later. An empty list means the editor refused before calling back.
    QList<ConnectionInfo> handedToSave;

    NewConnectionDialog* content() const { return editor ? editor->findChild<NewConnectionDialog*>() : nullptr; }
    // Builds the object name from the short one: "userName" finds "userNameField". The editor must
    // be open, since the pointer is used unchecked.
    QLineEdit* field(const char* name) const
    {
        return editor->findChild<QLineEdit*>(QLatin1String(name) + QStringLiteral("Field"));
    }
    // isVisible is true only if the label and all its parents are shown, so the answer depends on
    // the window having been shown in initTestCase.
    bool hintShown(const char* name) const
    {
        auto* hint = editor->findChild<PlainLabel*>(QLatin1String(name) + QStringLiteral("Hint"));
        return hint && hint->isVisible();
    }
    QPushButton* button(const char* name) const { return editor->findChild<QPushButton*>(QLatin1String(name)); }

    // Without a connection the editor starts as "New Connection"; with one it starts as "Edit
    // Connection", filled from it.
    void openEditor(std::optional<ConnectionInfo> toEdit = std::nullopt)
    {
        result.reset();
        handedToSave.clear();
        // The connection is taken by value, so it lives in the coroutine's frame while
        // addConnection is awaited. The controller's answer goes back to the editor, which stays
        // open on false.
        auto save = [this](ConnectionInfo info) -> QCoro::Task<bool> {
            handedToSave << info;
            co_return co_await ConnectionController::instance().addConnection(info);
        };
        editor = NewConnectionDialog::open(window, save, std::move(toEdit));
        QVERIFY(editor);
        // Finishing without a value counts as false, so closing by the icon and an unsuccessful
        // save look the same here.
        connect(editor, &ModalDialog::finished, this,
                [this](const QVariant& r) { result = r.isValid() && r.toBool(); });
    }

    void fillIn(const QString& name, const QString& address, const QString& user, const QString& password)
    {
        typeInto(field("displayName"), name);
        typeInto(field("remoteAddress"), address);
        typeInto(field("userName"), user);
        typeInto(field("password"), password);
    }

    // Presses "Test connection" and waits until the loading dialog has gone.
    void runTest()
    {
        press(button("testConnectionButton"));
        // Two endings count: the editor is on top again after a success, or a dialog with a title
        // is on top after a failure. The loading dialog has no title, so it keeps the wait going.
        // The limit lies above the 10 seconds that failedTests sets as the normal version timeout.
        QTRY_VERIFY_WITH_TIMEOUT(top(window) == editor || !titleOf(top(window)).isEmpty(), 15000);
    }

    // Checks a refused save as a whole: the error dialog with this message appears, acknowledging
    // it leads back to the same editor, and the editor has not finished.
    void expectSaveError(const QString& message)
    {
        press(button("saveButton"));
        QCOMPARE(titleOf(top(window)), AppLocalizations::of().saveError());
        QCOMPARE(messageOf(top(window)), message);
        acknowledge(window);
        QCOMPARE(top(window), editor.data());
        QVERIFY(!result);
    }

    // The connection "Second rclone" to the fixture's rclone, saved as the editor saves it; made here when
    // no earlier test left it, so that each test runs alone and in any order.
    ConnectionInfo savedSecondRclone()
    {
        auto& controller = ConnectionController::instance();
        const auto named = [](const ConnectionInfo& c) { return c.displayName == u"Second rclone"; };
        // Looked up by name in the controller's list, so a connection saved through the editor by
        // another test is reused.
        auto found = std::find_if(controller.connections().begin(), controller.connections().end(), named);
        if (found == controller.connections().end()) {
            ConnectionInfo info;
            info.displayName = QStringLiteral("Second rclone");
            info.remoteAddress = rclone.address();
            info.userName = rclone.user();
            info.password = rclone.password();
            info.setOs(QStringLiteral("linux"));
            info = ConnectionInfo::copy(info);
            if (!await(controller.addConnection(info)))
                return {};
            // Searched again because adding changed the list, and the earlier iterator can't be
            // relied on after that.
            found = std::find_if(controller.connections().begin(), controller.connections().end(), named);
        }
        // On failure the caller gets an empty connection, which is why the tests compare its
        // displayName before going on.
        return found == controller.connections().end() ? ConnectionInfo{} : *found;
    }

private Q_SLOTS:
    void initTestCase()
    {
        // A failure in initTestCase makes Qt Test skip the test functions, so none of them runs
        // without a working rclone.
        QVERIFY(rclone.start());
        window = new QWidget;
        window->resize(1100, 900);
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window));
    }
    void cleanupTestCase() { delete window; }
    // Runs after each test, also after a failed or skipped one. Waiting until no dialog is left
    // gives the next test a bare window, which top(window) relies on.
    void cleanup()
    {
        if (editor)
            editor->close();
        QTRY_VERIFY(!top(window));
    }

    // The address is the one field with a default, so its hint alone is hidden at first. Clearing
    // it brings the hint up, just as typing a single letter takes the name's hint away.
    void opensWithTheDefaultsAndTheRequiredHints()
    {
        openEditor();
        QCOMPARE(titleOf(editor), QStringLiteral("New Connection"));
        QVERIFY(editor->findChild<QCheckBox*>(QStringLiteral("useAccountBox"))->isChecked());
        QCOMPARE(field("remoteAddress")->text(), QStringLiteral("http://127.0.0.1:5572"));
        QVERIFY(hintShown("displayName"));
        QVERIFY(!hintShown("remoteAddress"));
        QVERIFY(hintShown("userName"));
        QVERIFY(hintShown("password"));
        QCOMPARE(field("password")->echoMode(), QLineEdit::Password);
        typeInto(field("displayName"), QStringLiteral("x"));
        QVERIFY(!hintShown("displayName"));
        typeInto(field("remoteAddress"), QString());
        QVERIFY(hintShown("remoteAddress"));
        saveScreenshot(window, QStringLiteral("connection-editor-new"));

        // The account box hides the account fields.
        QTest::mouseClick(editor->findChild<QCheckBox*>(QStringLiteral("useAccountBox")), Qt::LeftButton, {},
                          QPoint(8, 8));
        QVERIFY(!field("userName")->isVisible());
        QVERIFY(!field("password")->isVisible());
    }

    // The "This field is required" hints come and go while a person types, and the form stays where it
    // is: every field and button keeps its place and the editor its height.
    void theFormStaysPutWhileHintsComeAndGo()
    {
        openEditor();
        QWidget* form = content();
        QVERIFY(form);
        const QList<QWidget*> parts = {field("displayName"), field("remoteAddress"),         field("userName"),
                                       field("password"),    button("testConnectionButton"), button("saveButton")};
        // Posted events are delivered first so that a pending layout change has taken effect
        // before positions are read. Positions are relative to the editor, so moving the dialog
        // itself would not count as a change.
        const auto places = [&] {
            QCoreApplication::sendPostedEvents();
            QList<QPoint> at;
            for (QWidget* w : parts)
                at << w->mapTo(editor, QPoint(0, 0));
            return at;
        };
        const QList<QPoint> before = places();
        const int height = editor->height();
        QVERIFY(hintShown("displayName"));
        typeInto(field("displayName"), QStringLiteral("Home"));
        QVERIFY(!hintShown("displayName"));
        QCOMPARE(places(), before);
        typeInto(field("remoteAddress"), QString());
        QVERIFY(hintShown("remoteAddress"));
        QCOMPARE(places(), before);
        typeInto(field("userName"), QStringLiteral("me"));
        typeInto(field("password"), QStringLiteral("secret"));
        QVERIFY(!hintShown("userName"));
        QVERIFY(!hintShown("password"));
        QCOMPARE(places(), before);
        // Emptying a field that was filled brings its hint back, which covers the way back as well
        // as the first disappearance.
        typeInto(field("displayName"), QString());
        QVERIFY(hintShown("displayName"));
        QCOMPARE(places(), before);
        QCOMPARE(editor->height(), height);
    }

    // The entries would pass a connection test, so the missing test is the single reason for the
    // refusal.
    void saveBeforeATestIsRefusedEvenWhenAllIsFilledIn()
    {
        openEditor();
        fillIn(QStringLiteral("untested"), rclone.address(), rclone.user(), rclone.password());
        expectSaveError(QStringLiteral("Test connection must be successful before saving."));
        QVERIFY(handedToSave.isEmpty());
    }

    // A failed test says why, in the person's words: the address is not valid, the account was refused,
    // nothing answers, or another user's program listens there (and got nothing).
    void failedTests_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("address without http://") << QStringLiteral("scheme");
        QTest::newRow("wrong password") << QStringLiteral("password");
        QTest::newRow("closed port") << QStringLiteral("closed");
        QTest::newRow("never answers") << QStringLiteral("hang");
        QTest::newRow("another user listens there") << QStringLiteral("other");
        // A name of this machine leads to the same listener, and is told the same way.
        QTest::newRow("another user listens at this machine's name") << QStringLiteral("other by name");
    }
    // The values set first describe the "wrong password" row, which matches no branch below. Each
    // other row replaces what differs and names the reason it expects.
    void failedTests()
    {
        QFETCH(QString, how);
        const AppLocalizations& l = AppLocalizations::of();
        FakeRcServer fake;
        std::unique_ptr<OtherUserListener> other;
        QString address = rclone.address();
        QString password = QStringLiteral("wrong");
        QString reason = l.connectionCredentialsRefused(address);
        if (how == QLatin1String("scheme")) {
            // Port and password are right here, so the missing scheme is all that can make the
            // test fail.
            address = QStringLiteral("127.0.0.1:%1").arg(rclone.port());
            password = rclone.password();
            reason = l.connectionAddressNotValid(address);
        } else if (how == QLatin1String("closed")) {
            // A port that was just found free has nothing listening, so the connection is refused
            // at once instead of timing out.
            address = QStringLiteral("http://127.0.0.1:%1").arg(RcloneFixture::freePort());
            reason = l.connectionNothingAnswers(address);
        } else if (how == QLatin1String("hang")) {
            QVERIFY(fake.listen());
            fake.setReply(QStringLiteral("core/version"), {200, {}, true});
            address = fake.address();
            // The fake server holds back its answer, so only the timeout can end this test; 300 ms
            // keeps that short. The setting is shared by the process and must be put back
            // afterwards.
            API::setVersionTimeout(std::chrono::milliseconds(300));
            reason = l.connectionNothingAnswers(address);
        } else if (how.startsWith(QLatin1String("other"))) {
            const bool byName = how == QLatin1String("other by name");
            // For the row by name the listener binds to all interfaces, because the machine's name
            // may resolve to an address other than loopback.
            other = std::make_unique<OtherUserListener>(
                RcloneFixture::freePort(), byName ? QStringLiteral("0.0.0.0") : QStringLiteral("127.0.0.1"));
            if (!other->started())
                QSKIP("Needs root to run a listener as another user");
            address = QStringLiteral("http://%1:%2")
                          .arg(byName ? QHostInfo::localHostName() : QStringLiteral("127.0.0.1"))
                          .arg(other->port());
            // The real password is used so that the check at the end means something: had the
            // editor sent anything to the listener, it would have been the account's true
            // credentials.
            password = rclone.password();
            reason = l.connectionAnotherUser(address);
        }
        // Entries left by earlier tests would break the count of exactly one below.
        jobStateLogProvider().clear();
        openEditor();
        fillIn(QStringLiteral("failing"), address, rclone.user(), password);
        runTest();
        // Restored before the first check, because a failing QCOMPARE returns from the function
        // and would leave the short timeout to later tests.
        API::setVersionTimeout(std::chrono::seconds(10));
        QCOMPARE(titleOf(top(window)), QStringLiteral("Connection Test"));
        QCOMPARE(messageOf(top(window)), reason);
        acknowledge(window);
        const auto log = jobStateLogProvider().value();
        QCOMPARE(log.size(), 1);
        QCOMPARE(log[0].eventType, QStringLiteral("ERROR"));
        // A timeout is told apart from other failures in the log, although the person reads the
        // same "nothing answers" message for both a hanging and a closed port.
        QCOMPARE(log[0].jobType,
                 how == QLatin1String("hang") ? QStringLiteral("getVersion timed out") : QStringLiteral("getVersion"));
        QVERIFY(!log[0].details.contains(rclone.password()));
        QCOMPARE(field("password")->text(), password); // the fields stay as they were
        // A failed test counts as no test, so saving is refused with the same message as before
        // any test.
        expectSaveError(QStringLiteral("Test connection must be successful before saving."));
        if (other) {
            // Every connection it got brought it nothing.
            QTRY_VERIFY2_WITH_TIMEOUT(other->gotOnlyEmptyConnections(), other->said().constData(), 10000);
        }
    }

    // Follows the whole good path: test, voided test, new test, save, and then the settings file
    // on disk.
    void aSuccessfulTestLetsSaveStoreTheConnectionProtected()
    {
        openEditor();
        const QString name = QStringLiteral("Second rclone");
        fillIn(name, rclone.address(), rclone.user(), rclone.password());
        runTest();
        // Success opens no message dialog; it is told by a notification, and the editor is on top
        // again.
        QCOMPARE(top(window), editor.data());
        QVERIFY(notification(window));
        QCOMPARE(notification(window)->title(), QStringLiteral("Connection Test"));
        QCOMPARE(notification(window)->message(), QStringLiteral("Successfully connected to the server"));
        QCOMPARE(jobStateLogProvider().value().first().eventType, QStringLiteral("INFO"));
        saveScreenshot(window, QStringLiteral("connection-editor-tested"));

        // A changed text voids the test; the same text again still needs a new test.
        typeInto(field("userName"), rclone.user() + QStringLiteral("x"));
        typeInto(field("userName"), rclone.user());
        expectSaveError(QStringLiteral("Test connection must be successful before saving."));
        runTest();

        press(button("saveButton"));
        QTRY_VERIFY(result.has_value());
        QVERIFY(*result);
        // The dialog object may be deleted a little after it reports its result, hence the wait.
        QTRY_VERIFY(!editor);
        QCOMPARE(handedToSave.size(), 1);
        QCOMPARE(handedToSave[0].displayName, name);
        // Version and operating system were never typed in; they must have been added by the time
        // the connection is handed over.
        QVERIFY(handedToSave[0].rcloneVersion.startsWith(QStringLiteral("v1.")));
        QCOMPARE(handedToSave[0].os(), QStringLiteral("linux"));
        QTRY_VERIFY(std::any_of(ConnectionController::instance().connections().begin(),
                                ConnectionController::instance().connections().end(),
                                [&](const ConnectionInfo& c) { return c.displayName == name; }));

        // Pending settings are written out first, otherwise the file read next could lack the new
        // connection.
        SettingsStore::instance().sync();
        QFile file(SettingsStore::instance().filePath());
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray stored = file.readAll();
        QVERIFY(stored.contains("protectedPassword"));
        QVERIFY(!stored.contains(rclone.password().toUtf8()));
        // The mask keeps just the two read bits of group and others. Owner-only permissions leave
        // nothing, while a file readable by the group would leave ReadGroup and fail.
        QCOMPARE(file.permissions() & (QFile::ReadGroup | QFile::ReadOther), QFile::Permissions());
    }

    void namesThatSaveRefuses_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("message");
        QTest::newRow("empty") << QString()
                               << QStringLiteral("Display name cannot be empty. Please enter a display name.");
        QTest::newRow("taken") << QStringLiteral("Second rclone")
                               << QStringLiteral("Display name already exists. Please enter a different display name.");
        // The different case shows that the comparison ignores case, and the message quotes the
        // built-in spelling instead of what was typed.
        QTest::newRow("embedded, other case")
            << QStringLiteral("embedded RCLONE")
            << QStringLiteral(
                   "\"Embedded Rclone\" is the name of the embedded rclone. Please enter a different display name.");
    }
    void namesThatSaveRefuses()
    {
        QFETCH(QString, name);
        QFETCH(QString, message);
        // Makes sure the "taken" row has a name to collide with, even when it runs alone.
        QCOMPARE(savedSecondRclone().displayName, QStringLiteral("Second rclone"));
        openEditor();
        fillIn(name, rclone.address(), rclone.user(), rclone.password());
        // The connection test has to succeed first, otherwise save would be refused for the
        // missing test and not for the name.
        runTest();
        QCOMPARE(top(window), editor.data());
        expectSaveError(message);
        QVERIFY(handedToSave.isEmpty());
    }

    // A password that cannot be protected: the editor says the connection was not saved and stays open
    // with what was entered, so that nothing is silently lost at the next start.
    void aPasswordThatCannotBeProtectedKeepsTheEditorOpen()
    {
        QTemporaryDir dir;
        const QString brokenKey = dir.filePath(QStringLiteral("broken.key"));
        QFile key(brokenKey);
        QVERIFY(key.open(QIODevice::WriteOnly));
        // Three bytes that do not make a usable key. The file is closed right after, so the
        // content is on disk before anything reads it.
        key.write("bad");
        key.close();
        openEditor();
        const QString name = QStringLiteral("Unprotected");
        fillIn(name, rclone.address(), rclone.user(), rclone.password());
        runTest();
        QCOMPARE(top(window), editor.data());
        // Set only after the connection test succeeded, so the broken key affects nothing but the
        // save.
        DataProtection::setKeyPathForTesting(brokenKey);
        expectSaveError(AppLocalizations::of().connectionNotSaved());
        // The override is removed at once, so that a failing check below cannot leave the broken
        // key in place for later tests.
        DataProtection::setKeyPathForTesting({});
        // One entry shows that the editor accepted the form and called back; the failure came from
        // storing, unlike the refused names, where the list stays empty.
        QCOMPARE(handedToSave.size(), 1);
        QCOMPARE(field("displayName")->text(), name);
        QVERIFY(std::none_of(ConnectionController::instance().connections().begin(),
                             ConnectionController::instance().connections().end(),
                             [&](const ConnectionInfo& c) { return c.displayName == name; }));

        // With the key usable again the same editor saves.
        press(button("saveButton"));
        // No second connection test is run: a failed save leaves the successful one valid as long
        // as the fields are untouched.
        QTRY_VERIFY(result.has_value());
        QVERIFY(*result);
        QTRY_VERIFY(!editor);
        auto& controller = ConnectionController::instance();
        // The connection just saved is the last in the list. Removing it matters because the
        // editing test looks at the last entry, too.
        await(controller.removeConnection(controller.connections().last()));
    }

    // The warning depends on three things together: a plain http address, a host that is not this
    // machine, and the account box being ticked. Each is switched in turn.
    void plainHttpToAnotherMachineWarns()
    {
        openEditor();
        auto* warning = editor->findChild<PlainLabel*>(QStringLiteral("plainHttpWarning"));
        QVERIFY(!warning->isVisible());
        // An address from the range reserved for documentation, so no real machine is meant. The
        // warning shows right away, with no connection test.
        typeInto(field("remoteAddress"), QStringLiteral("http://192.0.2.10:5572"));
        QVERIFY(warning->isVisible());
        saveScreenshot(window, QStringLiteral("connection-editor-http-warning"));
        // Without an account there is no password to send in the clear, so the warning goes. The
        // click at (8, 8) lands on the box's indicator.
        QTest::mouseClick(editor->findChild<QCheckBox*>(QStringLiteral("useAccountBox")), Qt::LeftButton, {},
                          QPoint(8, 8));
        QVERIFY(!warning->isVisible());
        QTest::mouseClick(editor->findChild<QCheckBox*>(QStringLiteral("useAccountBox")), Qt::LeftButton, {},
                          QPoint(8, 8));
        typeInto(field("remoteAddress"), QStringLiteral("https://192.0.2.10:5572"));
        QVERIFY(!warning->isVisible());
        // The wildcard address and a name of this machine reach this machine, not another one.
        typeInto(field("remoteAddress"), QStringLiteral("http://0.0.0.0:5572"));
        QVERIFY(!warning->isVisible());
        typeInto(field("remoteAddress"), QStringLiteral("http://%1:5572").arg(QHostInfo::localHostName()));
        // Whether the machine's name means this machine is known only after a host lookup, so the
        // check waits, while the numeric addresses above are judged at once.
        QTRY_VERIFY(!warning->isVisible());
        // Names under .invalid are reserved and never resolve. The warning must show before the
        // lookup ends and must still be there once it has ended without a result.
        typeInto(field("remoteAddress"), QStringLiteral("http://nas.example.invalid:5572"));
        QVERIFY(warning->isVisible());
        QTRY_VERIFY_WITH_TIMEOUT(content()->form().hostLookedUp(QStringLiteral("nas.example.invalid")), 15000);
        QVERIFY(warning->isVisible());
    }

    // Edits the same stored connection three times: tested but closed, saved under its old name,
    // and saved under a new one.
    void editingKeepsOrChangesTheNameAndTheCloseIconStoresNothing()
    {
        ConnectionController& controller = ConnectionController::instance();
        // A copy, so it stays usable for the first two edits whatever happens to the controller's
        // list.
        const ConnectionInfo original = savedSecondRclone();
        QCOMPARE(original.displayName, QStringLiteral("Second rclone"));

        // The close icon after a successful test stores nothing.
        openEditor(original);
        QCOMPARE(titleOf(editor), QStringLiteral("Edit Connection"));
        QCOMPARE(field("password")->text(), rclone.password());
        typeInto(field("displayName"), QStringLiteral("Renamed"));
        runTest();
        press(editor->findChild<QToolButton*>(QStringLiteral("dialogCloseButton")));
        QTRY_VERIFY(result.has_value());
        QVERIFY(!*result);
        // The new name was typed and tested, yet the stored entry is unchanged. The entry is
        // expected at the end of the list.
        QCOMPARE(controller.connections().last().displayName, QStringLiteral("Second rclone"));

        // Keeping the name saves; so does a new name.
        openEditor(original);
        runTest();
        press(button("saveButton"));
        // openEditor emptied the result, so the true seen here belongs to this editor. Keeping the
        // name must not be refused as already taken by the connection itself.
        QTRY_VERIFY(result.has_value() && *result);
        QCOMPARE(controller.connections().last().displayName, QStringLiteral("Second rclone"));

        // Starts from the stored entry, not from the first copy, because the edit before this one
        // has just saved it.
        openEditor(controller.connections().last());
        typeInto(field("displayName"), QStringLiteral("Renamed"));
        runTest();
        press(button("saveButton"));
        QTRY_VERIFY(result.has_value() && *result);
        // From here on "Second rclone" is gone from the list; a test that needs it afterwards gets
        // a new one from savedSecondRclone.
        QCOMPARE(controller.connections().last().displayName, QStringLiteral("Renamed"));
        QVERIFY(handedToSave.isEmpty()); // an edit goes to editConnection, not the save callback
    }
};

// Because the Q_OBJECT class is defined in a .cpp file, its moc code has to be included at the
// end, after the class is complete.
VANTYX_UI_TEST_MAIN(TestNewConnectionDialog)
#include "tst_new_connection_dialog.moc"
