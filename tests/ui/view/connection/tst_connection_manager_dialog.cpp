// ctest-label: integration
#include "dialog_driver.h"
#include "rclone_fixture.h"
#include "screenshot.h"
#include "ui_test_env.h"

#include "core/controller/connections/connection_controller.h"
#include "core/controller/engine/embedded_rclone_manager.h"
#include "core/controller/files/fetch_child_file_items.h"
#include "core/controller/provider/job_state_log_notifier.h"
#include "core/controller/remotes/fetch_remote_list.h"
#include "core/db/job.h"
#include "core/l10n/app_localizations.h"
#include "core/l10n/locale_notifier.h"
#include "core/rc/api.h"
#include "core/settings/data_protection.h"
#include "core/settings/settings_store.h"
#include "ui/view/components/plain_label.h"
#include "ui/view/components/progress_circle.h"
#include "ui/view/connection/connection_card.h"
#include "ui/view/connection/connection_manager_dialog.h"
#include "ui/view/connection/new_connection_dialog.h"
#include "ui/view/main_page/main_page.h"
#include "ui/view/main_page/main_status_bar.h"
#include "ui/view/theme_notifier.h"

#include <QApplication>
#include <QCheckBox>
#include <QFile>
#include <QFileInfo>
#include <QPushButton>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QVBoxLayout>

using namespace vantyx::test;
using namespace dialog_driver;

namespace {

ConnectionInfo connectionTo(const RcloneFixture& rc, const QString& name, bool internal = false,
                            const QString& password = {})
{
    ConnectionInfo::Fields f;
    f.isInternal = internal;
    f.displayName = name;
    f.remoteAddress = rc.address();
    f.userName = rc.user();
    f.password = password.isEmpty() ? rc.password() : password;
    return ConnectionInfo(f);
}

QStringList shownTexts(QWidget* root)
{
    QStringList texts;
    for (auto* l : root->findChildren<QLabel*>())
        if (l->isVisible())
            texts << l->text();
    for (auto* b : root->findChildren<QAbstractButton*>())
        if (b->isVisible())
            texts << b->text();
    return texts;
}

} // namespace

class TestConnectionManagerDialog : public QObject {
    Q_OBJECT
    RcloneFixture embedded; // stands in for the embedded rclone where the manager itself is not under test
    RcloneFixture second;   // an external rclone with a remote of its own
    QWidget* window = nullptr;
    MainPage* page = nullptr;
    QPointer<ModalDialog> dialog;

    QString statusLine() const { return page->statusBar()->statusLabel()->text(); }

    ConnectionManagerDialog* manager() const
    {
        return dialog ? dialog->findChild<ConnectionManagerDialog*>() : nullptr;
    }
    ConnectionController& controller() const { return ConnectionController::instance(); }

    void openManager()
    {
        dialog = ConnectionManagerDialog::show(window);
        QVERIFY(dialog);
        QSignalSpy rebuilt(manager(), &ConnectionManagerDialog::rebuilt);
        QVERIFY(rebuilt.wait(15000)); // after the controller has been loaded again
    }
    void closeManager()
    {
        if (dialog)
            press(dialog->findChild<CustomFilledButton*>(QStringLiteral("closeButton")));
        QTRY_VERIFY(!dialog);
    }

    QString header() const
    {
        auto* h = manager()->findChild<PlainLabel*>(QStringLiteral("connectedToHeader"));
        return h ? h->text() : QStringLiteral("<none>");
    }
    ConnectionCard* embeddedCard() const
    {
        return manager()->findChild<ConnectionCard*>(QStringLiteral("embeddedCard"));
    }
    ConnectionCard* card(const QString& name) const
    {
        for (auto* c : manager()->findChildren<ConnectionCard*>(QStringLiteral("connectionCard")))
            if (c->property("displayName").toString() == name)
                return c;
        return nullptr;
    }
    QPushButton* buttonOf(QWidget* c, const char* name) const
    {
        return c ? c->findChild<QPushButton*>(QLatin1String(name)) : nullptr;
    }
    // Presses a card button that opens the loading dialog and waits until the check is over.
    void pressAndWaitForCheck(QPushButton* b)
    {
        QVERIFY(b);
        QSignalSpy rebuilt(manager(), &ConnectionManagerDialog::rebuilt);
        press(b);
        QTRY_VERIFY_WITH_TIMEOUT(rebuilt.count() > 0 || titleOf(top(window)) == u"Connection failed", 15000);
    }

private Q_SLOTS:
    void initTestCase()
    {
        // The main page's explorer lists whatever connection is selected, and a listing of one the test
        // took away retries after a pause: a pause of seconds still runs when the program ends, and
        // leaves its coroutine frame behind.
        setListingRetryDelay(std::chrono::milliseconds(10));
        QVERIFY(embedded.start());
        QVERIFY(second.start());
        QCOMPARE(second
                     .call(QStringLiteral("config/create"), {{QStringLiteral("name"), QStringLiteral("onlysecond")},
                                                             {QStringLiteral("type"), QStringLiteral("memory")},
                                                             {QStringLiteral("parameters"), QJsonObject()}})
                     .status,
                 200);
        // What start-up wires: the remote list follows the connection (the saved jobs follow it by default).
        controller().setSelectionRefresh(ConnectionController::Refresh::remoteList,
                                         [] { FetchRemoteList::instance().init(); });
        await(controller().setInternalConnection(connectionTo(embedded, ConnectionInfo::kEmbeddedName, true)));
        QTRY_VERIFY(controller().selectedConnection() && controller().selectedConnection()->isInternal);
        window = new QWidget;
        auto* box = new QVBoxLayout(window);
        box->setContentsMargins(0, 0, 0, 0);
        MainPageServices services;
        services.showConnectionManager = [](QWidget* context) { ConnectionManagerDialog::show(context); };
        page = new MainPage(SettingsStore::instance(), services);
        box->addWidget(page);
        window->resize(1200, 1000);
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window));
    }
    void labelsTakeTheLanguagesColon_data()
    {
        QTest::addColumn<QLocale>("locale");
        QTest::addColumn<QString>("colon");
        QTest::newRow("de") << QLocale(QLocale::German, QLocale::Germany) << QStringLiteral(": ");
        QTest::newRow("fr") << QLocale(QLocale::French, QLocale::France) << QStringLiteral("\u00a0: ");
        QTest::newRow("ja") << QLocale(QLocale::Japanese, QLocale::Japan) << QStringLiteral("\uff1a");
        QTest::newRow("zh") << QLocale(QLocale::Chinese, QLocale::China) << QStringLiteral("\uff1a");
        QTest::newRow("zh_TW") << QLocale(QLocale::Chinese, QLocale::Taiwan) << QStringLiteral("\uff1a");
    }
    // "Connected to: …" and "Address: …" put the language's own colon between label and value.
    void labelsTakeTheLanguagesColon()
    {
        QFETCH(QLocale, locale);
        QFETCH(QString, colon);
        QVERIFY(LocaleNotifier::instance().setLocale(locale));
        // The interface font, as the root window sets it, so the picture shows what a user sees.
        const QFont font = QApplication::font();
        QApplication::setFont(currentTheme().font(currentTheme().textTheme.bodyMedium));
        const auto english = qScopeGuard([font] {
            LocaleNotifier::instance().setLocale(QLocale(QLocale::English, QLocale::UnitedStates));
            QApplication::setFont(font);
        });
        openManager();
        const AppLocalizations& l = AppLocalizations::of();
        QCOMPARE(header(), l.connectedTo() + colon + controller().selectedConnection()->displayName);
        QVERIFY2(shownTexts(embeddedCard()).contains(l.address() + colon + embedded.address()),
                 qPrintable(shownTexts(embeddedCard()).join(u'|')));
        saveScreenshot(window, QStringLiteral("connection-manager-%1").arg(QLatin1String(QTest::currentDataTag())));
    }

    void cleanupTestCase()
    {
        await(EmbeddedRcloneManager::instance().kill());
        delete window;
    }
    void cleanup()
    {
        while (top(window) && top(window) != dialog.data())
            top(window)->close();
        closeManager();
    }

    void anExternalRcloneIsAddedSelectedAndFollowed()
    {
        openManager();
        QCOMPARE(header(), QStringLiteral("Connected to: Embedded Rclone"));
        QVERIFY(embeddedCard()->isSelected());
        QCOMPARE(buttonOf(embeddedCard(), "connectButton")->text(), QStringLiteral("Connected"));
        QVERIFY2(shownTexts(embeddedCard()).contains(QStringLiteral("Address: ") + embedded.address()),
                 qPrintable(shownTexts(embeddedCard()).join(u'|')));

        // New Connection opens the editor; the saved connection's card appears.
        press(manager()->findChild<CustomFilledButton*>(QStringLiteral("newConnectionButton")));
        ModalDialog* editor = top(window);
        QCOMPARE(titleOf(editor), QStringLiteral("New Connection"));
        typeInto(editor->findChild<QLineEdit*>(QStringLiteral("displayNameField")), QStringLiteral("Second"));
        typeInto(editor->findChild<QLineEdit*>(QStringLiteral("remoteAddressField")), second.address());
        typeInto(editor->findChild<QLineEdit*>(QStringLiteral("userNameField")), second.user());
        typeInto(editor->findChild<QLineEdit*>(QStringLiteral("passwordField")), second.password());
        press(editor->findChild<QPushButton*>(QStringLiteral("testConnectionButton")));
        QTRY_VERIFY_WITH_TIMEOUT(notification(window), 15000);
        QSignalSpy rebuilt(manager(), &ConnectionManagerDialog::rebuilt);
        press(editor->findChild<QPushButton*>(QStringLiteral("saveButton")));
        QVERIFY(rebuilt.wait(5000));
        QVERIFY(card(QStringLiteral("Second")));
        QVERIFY(!card(QStringLiteral("Second"))->isSelected());
        QCOMPARE(header(), QStringLiteral("Connected to: Embedded Rclone")); // adding does not select
        const QStringList texts = shownTexts(card(QStringLiteral("Second")));
        QVERIFY(texts.contains(QStringLiteral("Address : ") + second.address()));
        QVERIFY(texts.contains(QStringLiteral("User name: ") + second.user()));
        QVERIFY(std::any_of(texts.begin(), texts.end(),
                            [](const QString& t) { return t.startsWith(u"Rclone Version: v1."); }));

        // Connect selects it: the client and the remote list follow.
        jobStateLogProvider().clear();
        pressAndWaitForCheck(buttonOf(card(QStringLiteral("Second")), "connectButton"));
        QCOMPARE(notification(window)->message(), QStringLiteral("Successfully connected to the server"));
        QCOMPARE(header(), QStringLiteral("Connected to: Second"));
        QVERIFY(card(QStringLiteral("Second"))->isSelected());
        QCOMPARE(buttonOf(card(QStringLiteral("Second")), "connectButton")->text(), QStringLiteral("Connected"));
        QCOMPARE(buttonOf(embeddedCard(), "connectButton")->text(), QStringLiteral("Connect"));
        QCOMPARE(API::serverURL(), second.address());
        const QString version = second.call(QStringLiteral("core/version")).body.value(u"version").toString();
        QTRY_COMPARE(statusLine(), QStringLiteral("Connected to rclone %1 (%2, linux)").arg(version, second.address()));
        QVERIFY(jobStateLogProvider().value().isEmpty()); // an external check writes no line
        QTRY_VERIFY_WITH_TIMEOUT(std::any_of(FetchRemoteList::instance().value().begin(),
                                             FetchRemoteList::instance().value().end(),
                                             [](const RemoteItem& r) { return r.remoteName == u"onlysecond"; }),
                                 15000);
        saveScreenshot(window, QStringLiteral("connection-manager"));

        // No card shows a password.
        for (const QString& t : shownTexts(manager())) {
            QVERIFY2(!t.contains(second.password()), qPrintable(t));
            QVERIFY2(!t.contains(embedded.password()), qPrintable(t));
        }

        // "Connected" on the embedded card checks it (with a job state line) and selects it again.
        pressAndWaitForCheck(buttonOf(embeddedCard(), "connectButton"));
        QCOMPARE(header(), QStringLiteral("Connected to: Embedded Rclone"));
        QCOMPARE(API::serverURL(), embedded.address());
        QTRY_VERIFY(statusLine().contains(embedded.address()));
        QCOMPARE(jobStateLogProvider().value().size(), 1);
        QCOMPARE(jobStateLogProvider().value().first().jobType, QStringLiteral("getVersion"));
    }

    void aConnectionThatFailsLeavesTheSelection_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("wrong password") << QStringLiteral("password");
        QTest::newRow("closed port") << QStringLiteral("closed");
    }
    void aConnectionThatFailsLeavesTheSelection()
    {
        QFETCH(QString, how);
        ConnectionInfo broken = connectionTo(second, QStringLiteral("Broken ") + how, false, QStringLiteral("wrong"));
        if (how == QLatin1String("closed"))
            broken.remoteAddress = QStringLiteral("http://127.0.0.1:%1").arg(RcloneFixture::freePort());
        QVERIFY(await(controller().addConnection(ConnectionInfo::copy(broken))));
        openManager();
        QVERIFY(card(broken.displayName));
        const QString before = header();
        pressAndWaitForCheck(buttonOf(card(broken.displayName), "connectButton"));
        QCOMPARE(notification(window)->message(), QStringLiteral("Failed to connect to the server"));
        ModalDialog* alert = top(window);
        QCOMPARE(titleOf(alert), QStringLiteral("Connection failed"));
        // Why, not only that it failed.
        const AppLocalizations& l = AppLocalizations::of();
        QCOMPARE(messageOf(alert), how == QLatin1String("closed")
                                       ? l.connectionNothingAnswers(broken.remoteAddress)
                                       : l.connectionCredentialsRefused(broken.remoteAddress));
        QCOMPARE(alert->findChild<CustomFilledButton*>(QStringLiteral("dialogButton"))->text(),
                 QStringLiteral("Close"));
        acknowledge(window);
        QCOMPARE(header(), before);
        QVERIFY(!card(broken.displayName)->isSelected());
    }

    void editRenamesTheCardAndTheSelectionFollows()
    {
        openManager();
        QVERIFY(card(QStringLiteral("Second")));
        pressAndWaitForCheck(buttonOf(card(QStringLiteral("Second")), "connectButton"));
        QCOMPARE(header(), QStringLiteral("Connected to: Second"));
        press(buttonOf(card(QStringLiteral("Second")), "editButton"));
        ModalDialog* editor = top(window);
        QCOMPARE(titleOf(editor), QStringLiteral("Edit Connection"));
        typeInto(editor->findChild<QLineEdit*>(QStringLiteral("displayNameField")), QStringLiteral("Second renamed"));
        press(editor->findChild<QPushButton*>(QStringLiteral("testConnectionButton")));
        QTRY_VERIFY_WITH_TIMEOUT(notification(window) && top(window) == editor, 15000);
        QSignalSpy rebuilt(manager(), &ConnectionManagerDialog::rebuilt);
        press(editor->findChild<QPushButton*>(QStringLiteral("saveButton")));
        QVERIFY(rebuilt.wait(5000));
        QVERIFY(!card(QStringLiteral("Second")));
        QVERIFY(card(QStringLiteral("Second renamed")));
        QCOMPARE(header(), QStringLiteral("Connected to: Second renamed"));
    }

    void deleteAsksOnlyWhenJobsGoWithTheConnection()
    {
        const QString name = QStringLiteral("Second renamed");
        QVERIFY(std::any_of(controller().connections().begin(), controller().connections().end(),
                            [&](const ConnectionInfo& c) { return c.displayName == name; }));
        Job job;
        job.title = QStringLiteral("nightly");
        job.type = Job::kTypeSync;
        job.connectionName = name;
        job.isChildJob = QStringLiteral("false");
        await(Job::insert(job));

        openManager();
        QCOMPARE(header(), QStringLiteral("Connected to: ") + name);
        // Declined: nothing changes.
        press(buttonOf(card(name), "deleteButton"));
        QTRY_VERIFY(titleOf(top(window)) == u"Delete Connection");
        QCOMPARE(messageOf(top(window)),
                 QStringLiteral("Delete this connection? Its saved job will be deleted with it."));
        press(top(window)->findChild<QToolButton*>(QStringLiteral("dialogCloseButton")));
        QTRY_COMPARE(top(window), dialog.data());
        QVERIFY(card(name));

        // Confirmed: the card goes at once, the job with it, and the embedded rclone is selected.
        press(buttonOf(card(name), "deleteButton"));
        QTRY_VERIFY(titleOf(top(window)) == u"Delete Connection");
        QSignalSpy rebuilt(manager(), &ConnectionManagerDialog::rebuilt);
        press(top(window)->findChild<CustomFilledButton*>(QStringLiteral("proceedButton")));
        QVERIFY(rebuilt.wait(5000));
        QVERIFY(!card(name));
        QTRY_VERIFY(controller().selectedConnection() && controller().selectedConnection()->isInternal);
        QCOMPARE(API::serverURL(), controller().internalConnection()->remoteAddress);
        const auto jobs = await(Job::getAll());
        QVERIFY(
            std::none_of(jobs.begin(), jobs.end(), [&](const Job& j) { return j.connectionName.valueOr({}) == name; }));
        manager()->rebuild();
        QCOMPARE(header(), QStringLiteral("Connected to: ") + ConnectionInfo::kEmbeddedName);
        QCOMPARE(buttonOf(embeddedCard(), "connectButton")->text(), QStringLiteral("Connected"));

        // Without saved jobs it goes without a question.
        const QString broken = QStringLiteral("Broken password");
        QVERIFY(card(broken));
        press(buttonOf(card(broken), "deleteButton"));
        QTRY_VERIFY(!card(broken));
        QCOMPARE(top(window), dialog.data());
    }

    void anRcloneThatCannotBeUpdatedIsSaidSo()
    {
        // The system's package (Debian's 1.60.1), whichever rclone the tests run against: one of the
        // user's own, as the current rclone unpacked into a cache folder is, can update itself, and the
        // confirmation of the test below is asked instead.
        const QString packaged = QStringLiteral("/usr/bin/rclone");
        QVERIFY(QFileInfo::exists(packaged));
        EmbeddedRcloneManager::setBundledExecutableForTesting(packaged);
        openManager();
        press(buttonOf(embeddedCard(), "selfUpdateButton"));
        QTRY_VERIFY(top(window) != dialog.data());
        QCOMPARE(titleOf(top(window)), QStringLiteral("Self Update"));
        QVERIFY(messageOf(top(window)).contains(packaged));
        QVERIFY(messageOf(top(window)).startsWith(u"This program cannot update the rclone in use"));
    }

    void selfUpdateReportsItsRealOutcome_data()
    {
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<bool>("closeManager");
        QTest::addColumn<QString>("text");
        QTest::newRow("success") << 0 << false << QStringLiteral("Rclone selfupdate succeeded");
        QTest::newRow("failure") << 1 << false << QStringLiteral("Rclone selfupdate failed: -1");
        QTest::newRow("manager closed meanwhile") << 0 << true << QStringLiteral("Rclone selfupdate succeeded");
    }
    void selfUpdateReportsItsRealOutcome()
    {
        QFETCH(int, exitCode);
        QFETCH(bool, closeManager);
        QFETCH(QString, text);
        // A writable rclone of our own whose "selfupdate" ends with the given code; everything else is
        // the real rclone.
        QTemporaryDir dir;
        const QString wrapper = dir.filePath(QStringLiteral("rclone"));
        QFile script(wrapper);
        QVERIFY(script.open(QIODevice::WriteOnly));
        script.write(QStringLiteral("#!/bin/sh\nif [ \"$1\" = selfupdate ]; then exit %1; fi\nexec \"%2\" \"$@\"\n")
                         .arg(exitCode)
                         .arg(RcloneFixture::rcloneExecutable())
                         .toUtf8());
        script.close();
        script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        EmbeddedRcloneManager::setBundledExecutableForTesting(wrapper);
        EmbeddedRcloneManager& rclone = EmbeddedRcloneManager::instance();
        // The program's own readiness bound stays: cut to 2 s, it was shorter than a start of rclone 1.75
        // takes on a machine busy with the rest of the suite.
        EmbeddedRcloneManager::Timing fast;
        fast.pauseAfterKill = std::chrono::milliseconds(50);
        rclone.setTiming(fast);
        if (rclone.port() == -1) {
            // Nothing to reuse: the internal connection names a port where nothing listens.
            await(controller().setInternalConnection(
                EmbeddedRcloneManager::internalConnectionFor(RcloneFixture::freePort())));
            QVERIFY(await(rclone.start({}), std::chrono::seconds(30)));
            await(controller().setInternalConnection(EmbeddedRcloneManager::internalConnectionFor(rclone.port())));
        }

        openManager();
        QTRY_VERIFY(shownTexts(embeddedCard()).join(u'\n').contains(u"Rclone Version: v1."));
        press(buttonOf(embeddedCard(), "selfUpdateButton"));
        QTRY_VERIFY(titleOf(top(window)) == u"Confirm Self Update");
        ModalDialog* confirm = top(window);
        QCOMPARE(confirm->findChild<PlainLabel*>(QStringLiteral("executablePath"))->text(), wrapper);
        QVERIFY(shownTexts(confirm).contains(QStringLiteral("This will stop all active transfers.")));
        saveScreenshot(window, QStringLiteral("connection-manager-self-update-confirmation"));
        press(confirm->findChild<CustomFilledButton*>(QStringLiteral("proceedButton")));
        QTRY_VERIFY(manager()->isSelfUpdating());
        QVERIFY(embeddedCard()->findChild<ProgressCircle*>());
        QVERIFY(!buttonOf(embeddedCard(), "selfUpdateButton"));
        if (closeManager)
            this->closeManager();

        QTRY_VERIFY_WITH_TIMEOUT(top(window) && top(window)->panel()->objectName() == u"selfUpdateResult", 60000);
        QCOMPARE(messageOf(top(window)), text);
        saveScreenshot(window, QStringLiteral("connection-manager-self-update-result"));
        acknowledge(window);
        if (!closeManager) {
            QVERIFY(!manager()->isSelfUpdating());
            QVERIFY(buttonOf(embeddedCard(), "selfUpdateButton"));
        }
        QVERIFY(rclone.port() != -1); // rclone runs again either way
    }

    // A connection whose stored password the key no longer opens says so on its card, and Connect says
    // why without sending anything, also to a server that would take the empty password. Last: the
    // connections are sealed under a key of its own meanwhile.
    void aPasswordThatCannotBeOpenedIsToldAndNotSent()
    {
        RcloneFixture takesAnyPassword;
        QVERIFY(takesAnyPassword.start({QStringLiteral("--rc-user="), QStringLiteral("--rc-pass=")}));
        QTemporaryDir keys;
        const QString keyPath = keys.filePath(QStringLiteral("data_protection.key"));
        DataProtection::setKeyPathForTesting(keyPath);
        const auto resetKey = qScopeGuard([] { DataProtection::setKeyPathForTesting({}); });
        const QString name = QStringLiteral("Unreadable");
        QVERIFY(await(controller().addConnection(connectionTo(takesAnyPassword, name, false, QStringLiteral("pw")))));
        {
            QFile key(keyPath);
            QVERIFY(key.open(QIODevice::WriteOnly));
            QCOMPARE(key.write(QByteArray(32, 'k')), 32); // another key
        }
        // The manager reads the connections again; the start notice of the password (rightly) comes too.
        dialog = ConnectionManagerDialog::show(window);
        QVERIFY(dialog);
        QTRY_VERIFY_WITH_TIMEOUT(
            card(name) && card(name)->findChild<PlainLabel*>(QStringLiteral("passwordUnreadableLine")), 15000);
        while (top(window) && top(window) != dialog.data() && titleOf(top(window)) == u"Notice")
            acknowledge(window);
        auto* line = card(name)->findChild<PlainLabel*>(QStringLiteral("passwordUnreadableLine"));
        QVERIFY(line && line->isVisible());
        QCOMPARE(line->text(), AppLocalizations::of().connectionPasswordCannotBeRead());
        const QString before = header();
        const QString address = API::serverURL();

        press(buttonOf(card(name), "connectButton"));
        QTRY_COMPARE(titleOf(top(window)), QStringLiteral("Connection failed"));
        QCOMPARE(messageOf(top(window)),
                 ConnectionController::unopenedPasswordNotice(name, DataProtection::Failure::notOpened));
        saveScreenshot(window, QStringLiteral("connection-manager-password-unreadable"));
        acknowledge(window);
        QCOMPARE(header(), before);
        QVERIFY(!card(name)->isSelected());
        QCOMPARE(API::serverURL(), address);
    }
};

VANTYX_UI_TEST_MAIN(TestConnectionManagerDialog)
#include "tst_connection_manager_dialog.moc"
