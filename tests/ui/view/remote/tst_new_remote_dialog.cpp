// ctest-label: integration
#include "api_test_util.h"
#include "dialog_driver.h"
#include "fake_rc_connection.h"
#include "fake_rc_server.h"
#include "interface_language.h"
#include "log_test_util.h"
#include "rclone_fixture.h"
#include "screenshot.h"
#include "text_fit.h"
#include "ui_test_env.h"

#include "core/controller/connections/connection_controller.h"
#include "core/controller/remotes/new_remote_controller.h"
#include "core/l10n/app_localizations.h"
#include "core/l10n/locale_notifier.h"
#include "core/log/program_log.h"
#include "core/rc/api.h"
#include "ui/view/components/custom_filled_button.h"
#include "ui/view/components/dialogs/dialog_layer.h"
#include "ui/view/components/plain_label.h"
#include "ui/view/remote/new_remote_choice_sheet.h"
#include "ui/view/remote/new_remote_dialog.h"
#include "ui/view/remote/new_remote_loading_overlay.h"
#include "ui/view/remote/new_remote_name_page.h"
#include "ui/view/remote/new_remote_option_row.h"
#include "ui/view/remote/new_remote_options_page.h"
#include "ui/view/remote/new_remote_provider_page.h"
#include "ui/view/remote/new_remote_provider_tile.h"
#include "ui/view/remote/new_remote_step_title.h"
#include "ui/view/theme_notifier.h"

#include <QAction>
#include <QApplication>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QScopeGuard>
#include <QScrollArea>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QToolButton>

#include <memory>

using namespace Qt::StringLiterals;
using namespace vantyx::test;
using namespace dialog_driver;
using Look = NewRemoteStepTitle::Look;

namespace {

// Sets the theme in two places: ThemeNotifier for code that reads the program's own theme, and the
// application palette for plain Qt widgets. Changing one without the other would leave a
// screenshot with colours of both brightnesses.
void useTheme(Global::Brightness b)
{
    const AppTheme t = createTheme(0xFF2196F3, b, QLocale());
    ThemeNotifier::instance().set(t);
    QApplication::setPalette(t.palette());
}

// Collects label texts in the order findChildren returns them, leaving out labels that would stay
// hidden even if root were shown. No match gives an empty list, so comparing with a list of one
// text also proves that the label is not shown twice.
QStringList texts(QWidget* root, const QString& objectName)
{
    QStringList out;
    for (auto* l : root->findChildren<PlainLabel*>(objectName)) {
        if (l->isVisibleTo(root))
            out << l->text();
    }
    return out;
}

} // namespace

// Drives the wizard through real mouse and key events against a running rclone, then reads the
// outcome back from rclone itself. One rclone, one window and one configuration serve all tests.
// Remotes that a test saves stay there unless it deletes them, so tests use names of their own. A
// typical test calls openWizard(), walks the pages with choose(), next() or clicks on the step
// titles, and leaves closing to cleanup().
class TestNewRemoteDialog : public QObject {
    Q_OBJECT
    RcloneFixture rclone;
    QWidget* window = nullptr;
    // Turns null by itself when the dialog is destroyed. The tests wait for that as the sign that
    // a save or a cancel has finished, so nothing else may hold or delete the dialog.
    QPointer<ModalDialog> dialog;
    // Counts calls of the callback handed to the wizard. openWizard() sets it back to 0; the tests
    // then expect exactly 1 after a successful save and 0 after a cancel or a refusal.
    int savedCalls = 0;

    // Looked up afresh at each call and null once the dialog is gone. The helpers below
    // dereference it without a check, so they may be used only while the wizard is open.
    NewRemoteDialog* wizard() const { return dialog ? dialog->findChild<NewRemoteDialog*>() : nullptr; }
    ModalDialog* top() const { return dialog_driver::top(window); }

    // Without a name the wizard creates a remote, with one it edits that remote, and the title
    // follows the same choice. A failed QVERIFY in this or another helper marks the test as failed
    // but returns only from the helper, not from the test that called it.
    void openWizard(std::optional<QString> editName = std::nullopt)
    {
        savedCalls = 0;
        const AppLocalizations& l = AppLocalizations::of();
        dialog = NewRemoteDialog::open(
            window, [this] { ++savedCalls; }, editName ? l.editRemote() : l.newRemote(), editName);
        QVERIFY(dialog);
        QVERIFY(wizard());
    }

    // Searches the tiles that the search field currently lets through, comparing the whole title
    // with the back end's name. The result is null for a back end that is filtered out, which
    // callers waiting for the prefill test for.
    NewRemoteProviderTile* tile(const QString& type) const
    {
        for (NewRemoteProviderTile* t : wizard()->providerPage()->shownTiles()) {
            if (t->title()->text() == type)
                return t;
        }
        return nullptr;
    }

    void choose(const QString& type)
    {
        NewRemoteProviderTile* t = tile(type);
        QVERIFY2(t, qPrintable(type));
        // The list is longer than its viewport, so the tile is scrolled into view before the
        // click. The click goes to the middle of the tile rather than to its radio button, which
        // proves that the whole tile selects.
        wizard()->providerPage()->list()->ensureWidgetVisible(t);
        QTest::mouseClick(t, Qt::LeftButton, {}, QPoint(t->width() / 2, t->height() / 2));
        QVERIFY(t->radio()->isChecked());
    }

    // The shown row of the option with that name (an option name may appear once per provider).
    NewRemoteOptionRow* row(const QString& name) const
    {
        // Several rows can carry the same object name, one per provider group. Visibility is what
        // tells them apart, so a row hidden by the provider value or by the advanced toggle is not
        // found and the result is null.
        for (NewRemoteOptionRow* r : wizard()->optionsPage()->rows()) {
            if (r->caption()->buddy() && r->objectName() == QStringLiteral("optionRow_") + name &&
                r->isVisibleTo(wizard()))
                return r;
        }
        return nullptr;
    }
    // Keeps the order of rows() and repeats a name when more than one of its rows is shown. Tests
    // compare the complete list, so a change in the order of options shows up as a failure too.
    QStringList shownOptionNames() const
    {
        QStringList out;
        for (NewRemoteOptionRow* r : wizard()->optionsPage()->rows()) {
            if (r->isVisibleTo(wizard()))
                out << r->objectName().mid(QStringLiteral("optionRow_").size());
        }
        return out;
    }

    void next() { press(wizard()->nextButton()); }
    // Pages count from 1: provider, options, name, save. stepTitle() takes the same numbers.
    int page() const { return wizard()->state().currentPage(); }

    // Picks a value from the sheet that the row's arrow opens.
    void pickFromSheet(NewRemoteOptionRow* r, const QString& value, const QString& screenshot = QString())
    {
        // A row has an arrow only if there are values to offer, so a null arrow here means that
        // the option takes free text alone.
        QVERIFY(r && r->arrow());
        press(r->arrow());
        ModalDialog* sheet = top();
        QVERIFY(sheet && sheet->findChild<NewRemoteChoiceSheet*>());
        if (!screenshot.isEmpty())
            saveScreenshot(window, screenshot);
        QPushButton* pick = nullptr;
        for (auto* b : sheet->findChildren<QPushButton*>(QStringLiteral("choiceTile"))) {
            // Matches the value stored on the button instead of its visible text, so the pick does
            // not depend on how a tile words or lays out its value and help.
            if (b->property("choiceValue").toString() == value)
                pick = b;
        }
        QVERIFY2(pick, qPrintable(value));
        press(pick);
        // Waits until the wizard is the topmost dialog again. Without this the next click or top()
        // call could still meet the sheet that is closing.
        QTRY_COMPARE(top(), dialog.data());
    }

    // Fills in an alias remote and goes to the Save page; an empty name leaves the name page as it is.
    void fillInAlias(const QString& target, const QString& name)
    {
        // Selecting comes first because the options page is built from the chosen back end; before
        // that there is no "remote" row to type into. From there the step titles are clicked
        // instead of the next button, which covers the second way of moving between pages.
        choose(QStringLiteral("alias"));
        next();
        typeInto(row(QStringLiteral("remote"))->field(), target);
        QTest::mouseClick(wizard()->stepTitle(3), Qt::LeftButton);
        if (!name.isEmpty())
            typeInto(wizard()->namePage()->field(), name);
        QTest::mouseClick(wizard()->stepTitle(4), Qt::LeftButton);
    }

    // Asks the fixture's rclone directly and not the wizard's state, so the result shows what was
    // really stored.
    QJsonObject configOf(const QString& name) const
    {
        return rclone.call(QStringLiteral("config/get"), {{u"name"_s, name}}).body;
    }

    // Selects the fixture's rclone again, and its catalogue.
    void reconnect()
    {
        // The connection has to be selected before init(), since the catalogue is read through it.
        // Tests that select a fake server or an embedded connection call this at their end;
        // otherwise the tests after them would run against the wrong server.
        connectApiTo(rclone);
        await(NewRemoteController::instance().init());
        // Guards against a catalogue that loaded empty or only in part, which would make later
        // failures look like faults of the wizard.
        QVERIFY(NewRemoteController::instance().providers().size() > 30);
    }

private Q_SLOTS:
    void initTestCase()
    {
        // rclone must be running before reconnect() can read its catalogue, and the window must be
        // exposed before the tests rely on isVisible() and on laid out positions.
        QVERIFY(rclone.start());
        reconnect();
        window = new QWidget;
        window->resize(1280, 1000);
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window));
        useTheme(Global::Brightness::light);
    }
    void cleanupTestCase() { delete window; }
    // Runs after each test, also after one that failed half way, and closes dialogs from the top
    // down until none is left. The wizard object may outlive its closing by a turn of the event
    // loop, hence the wait. The light theme is set again so that a dark row does not colour the
    // next test.
    void cleanup()
    {
        while (ModalDialog* d = top())
            d->close();
        QTRY_VERIFY(!dialog);
        useTheme(Global::Brightness::light);
    }

    // At the program's default window the wizard's first page shows its labels and buttons whole in
    // each language; a provider's description on its tile may be cut.
    void textsAreWholeInEveryLanguage_data() { vantyx::test::addLanguageRows(); }
    void textsAreWholeInEveryLanguage()
    {
        QFETCH(QString, locale);
        // Created before the wizard, whose labels take their texts when they are built, and kept
        // in scope until the measuring is done.
        const vantyx::test::InterfaceLanguage language(locale);
        QVERIFY(language.ok);
        openWizard();
        // Retried because sizes settle only after the layout has run. The second call supplies the
        // failure message with the texts that are cut.
        QTRY_VERIFY2(cutTexts(wizard()).isEmpty(), qPrintable(cutTexts(wizard())));
    }

    void createsARemoteThroughItsSteps_data()
    {
        QTest::addColumn<Global::Brightness>("brightness");
        QTest::newRow("light") << Global::Brightness::light;
        QTest::newRow("dark") << Global::Brightness::dark;
    }
    void createsARemoteThroughItsSteps()
    {
        QFETCH(Global::Brightness, brightness);
        useTheme(brightness);
        const QString look = brightness == Global::Brightness::dark ? QStringLiteral("dark") : QStringLiteral("light");
        // The two rows save under different names, dav-light and dav-dark. The first remote is
        // still in the configuration when the second row runs, and the wizard refuses a name that
        // is taken.
        const QString name = QStringLiteral("dav-") + look;
        // Not base64: rclone takes a password that decodes as base64 for one obscured already.
        const QString secret = QStringLiteral("Zq8.secret.") + look + QStringLiteral(".token");
        // Emptied first, so that the log checks below, above all the one for the secret, cover
        // exactly this run from opening to saving.
        ProgramLog::instance().clear();
        openWizard();
        const AppLocalizations& l = AppLocalizations::of();
        QCOMPARE(titleOf(dialog), l.newRemote());
        QCOMPARE(texts(wizard(), QStringLiteral("changeConfirmedFields")),
                 QStringList{QStringLiteral("* ") + l.changeConfirmedFields()});
        QCOMPARE(page(), 1);
        QVERIFY(!wizard()->backButton()->isVisible());
        QCOMPARE(wizard()->nextButton()->text(), l.next());
        QCOMPARE(wizard()->stepTitle(1)->look(), Look::current);
        QCOMPARE(wizard()->stepTitle(2)->look(), Look::other);
        // With an empty search field the page has one tile for each back end in the catalogue,
        // none dropped and none doubled.
        QCOMPARE(wizard()->providerPage()->shownTiles().size(), NewRemoteController::instance().providers().size());
        QVERIFY(tile(QStringLiteral("webdav"))->hasOwnIcon());

        choose(QStringLiteral("webdav"));
        saveScreenshot(window, QStringLiteral("new-remote-1-provider-") + look);
        next();
        QCOMPARE(page(), 2);
        QCOMPARE(wizard()->stepTitle(1)->look(), Look::complete);
        QCOMPARE(wizard()->stepTitle(2)->look(), Look::current);
        QVERIFY(wizard()->backButton()->isVisible());
        // Only the basic options until the advanced ones are asked for.
        QCOMPARE(shownOptionNames(), (QStringList{u"url"_s, u"vendor"_s, u"user"_s, u"pass"_s, u"bearer_token"_s}));
        QCOMPARE(row(QStringLiteral("url"))->caption()->text(), QStringLiteral("url *"));
        // Before the first edit the required field shows a fixed text, kRequiredBeforeCheck. The
        // translated message replaces it once a change has made the form check itself, as the
        // comparison after typing the user shows.
        QCOMPARE(row(QStringLiteral("url"))->error()->text(), NewRemoteOptionsPage::kRequiredBeforeCheck);
        QVERIFY(row(QStringLiteral("url"))->error()->isVisible());
        QCOMPARE(row(QStringLiteral("pass"))->field()->echoMode(), QLineEdit::Password);
        QVERIFY(!row(QStringLiteral("user"))->arrow());
        // The button's text names what the next press will do: with the advanced options shown it
        // offers to hide them, and the other way round. "headers" stands for the advanced options
        // here.
        press(wizard()->optionsPage()->advancedToggle());
        QVERIFY(shownOptionNames().contains(QStringLiteral("headers")));
        QCOMPARE(wizard()->optionsPage()->advancedToggle()->text(), l.hideAdvancedOptions());
        press(wizard()->optionsPage()->advancedToggle());
        QCOMPARE(wizard()->optionsPage()->advancedToggle()->text(), l.showAdvancedOptions());
        QVERIFY(!shownOptionNames().contains(QStringLiteral("headers")));

        // A change anywhere checks the form: the empty required url is reported.
        typeInto(row(QStringLiteral("user"))->field(), QStringLiteral("alice"));
        QVERIFY(programLogHas(QStringLiteral("url required true")));
        QCOMPARE(row(QStringLiteral("url"))->error()->text(), l.thisFieldIsRequired());
        QVERIFY(row(QStringLiteral("url"))->error()->isVisible());
        typeInto(row(QStringLiteral("url"))->field(), QStringLiteral("https://dav.example.invalid/remote.php"));
        QVERIFY(!row(QStringLiteral("url"))->error()->isVisible());
        // Filling in the last required field does not turn the title to complete while its page is
        // open. The current page keeps the current look, and complete appears only after moving
        // on.
        QCOMPARE(wizard()->stepTitle(2)->look(), Look::current);
        pickFromSheet(row(QStringLiteral("vendor")), QStringLiteral("nextcloud"),
                      QStringLiteral("new-remote-2-examples-") + look);
        QCOMPARE(row(QStringLiteral("vendor"))->field()->text(), QStringLiteral("nextcloud"));
        typeInto(row(QStringLiteral("pass"))->field(), secret);
        saveScreenshot(window, QStringLiteral("new-remote-2-options-") + look);

        next();
        QCOMPARE(page(), 3);
        QCOMPARE(wizard()->stepTitle(2)->look(), Look::complete);
        // A new remote starts without a name, so the error is there from the start and goes away
        // with the first valid text. The field is writable here, unlike in the edit test.
        NewRemoteNamePage* namePage = wizard()->namePage();
        QCOMPARE(namePage->caption()->text(), l.remoteName() + QStringLiteral("*"));
        QVERIFY(namePage->error()->isVisible());
        QVERIFY(!namePage->field()->isReadOnly());
        typeInto(namePage->field(), name);
        QVERIFY(!namePage->error()->isVisible());
        saveScreenshot(window, QStringLiteral("new-remote-3-name-") + look);

        next();
        QCOMPARE(page(), 4);
        // The same button moves forward on pages 1 to 3 and saves on page 4, so the next() further
        // down is the save.
        QCOMPARE(wizard()->nextButton()->text(), l.save());
        QCOMPARE(wizard()->stepTitle(3)->look(), Look::complete);
        QCOMPARE(wizard()->stepTitle(4)->look(), Look::current);
        QCOMPARE(texts(wizard(), QStringLiteral("readyToSave")), QStringList{l.readyToSave()});
        // The fixture's rclone is no embedded one: the user is told where a browser login would happen.
        QCOMPARE(texts(wizard(), QStringLiteral("oauthNote")), QStringList{l.addRemoteExtOAuthDescription()});
        saveScreenshot(window, QStringLiteral("new-remote-4-save-") + look);

        next();
        // A successful save closes the wizard, so its disappearance is the success signal. The
        // long limit leaves time for a real rclone process to write its configuration.
        QTRY_VERIFY_WITH_TIMEOUT(!dialog, 15000);
        QCOMPARE(savedCalls, 1);
        const QJsonObject config = configOf(name);
        QCOMPARE(config.value(u"type"_s).toString(), QStringLiteral("webdav"));
        QCOMPARE(config.value(u"url"_s).toString(), QStringLiteral("https://dav.example.invalid/remote.php"));
        QCOMPARE(config.value(u"vendor"_s).toString(), QStringLiteral("nextcloud"));
        QCOMPARE(config.value(u"user"_s).toString(), QStringLiteral("alice"));
        // rclone keeps the password obscured; the empty bearer token was not sent.
        QVERIFY(!config.value(u"pass"_s).toString().isEmpty());
        QVERIFY(config.value(u"pass"_s).toString() != secret);
        QVERIFY(!config.contains(u"bearer_token"_s));
        // The catalogue the wizard copied from is as it was.
        for (const ProviderItem& p : NewRemoteController::instance().providers()) {
            // Values typed in the wizard go into valueText of its own copy of the options. If they
            // reached the shared catalogue, the next wizard would open with this user and address
            // already filled in.
            for (const Option& o : p.options)
                QCOMPARE(o.valueText, o.defaultStr);
        }
        // Checked after the save, so that logging of the request itself is covered as well as
        // logging during typing.
        QVERIFY(!programLogHas(secret));
    }

    // config/create replaces a remote of the same name: the wizard refuses a name a remote has, on the
    // Name page and before anything is sent, also when the remote was made with rclone's own command
    // after the wizard had read the names. rclone.conf stays byte for byte as it was.
    void aNameARemoteHasIsRefused_data()
    {
        // false: the remote exists before the wizard opens, and the Name page itself reports it.
        // true: the name is still free when typed, and only the reading of names at Save discovers
        // it.
        QTest::addColumn<bool>("madeMeanwhile");
        QTest::newRow("a remote rclone has") << false;
        QTest::newRow("made with rclone's command meanwhile") << true;
    }
    void aNameARemoteHasIsRefused()
    {
        QFETCH(bool, madeMeanwhile);
        const AppLocalizations& l = AppLocalizations::of();
        // Runs rclone as a second process on the same configuration file, so the remote appears
        // without a request through the server that the wizard talks to. True only if the process
        // ended in time, normally and with exit code 0.
        const auto makeVictim = [this] {
            QProcess cli;
            cli.start(u"rclone"_s, {u"config"_s, u"create"_s, u"victim"_s, u"alias"_s, u"remote="_s + rclone.dataDir(),
                                    u"--config"_s, rclone.configPath()});
            return cli.waitForFinished(30000) && cli.exitStatus() == QProcess::NormalExit && cli.exitCode() == 0;
        };
        const auto configBytes = [this] {
            QFile file(rclone.configPath());
            return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
        };
        // A guard rather than code at the end, because a failed check returns from the test early.
        // It also lets the second row start without the "victim" that the first row made. Replies
        // are ignored, since either name may not exist yet.
        auto removed = qScopeGuard([this] {
            for (const QString& name : {u"victim"_s, u"victim2"_s})
                rclone.call(u"config/delete"_s, {{u"name"_s, name}});
        });
        if (!madeMeanwhile)
            QVERIFY(makeVictim());
        openWizard();
        // "memory" has no required option, so the options page can be skipped and the name is the
        // one thing that can hold up the save.
        choose(QStringLiteral("memory"));
        QTest::mouseClick(wizard()->stepTitle(3), Qt::LeftButton);
        NewRemoteNamePage* namePage = wizard()->namePage();
        typeInto(namePage->field(), QStringLiteral("victim"));
        QByteArray before;
        if (madeMeanwhile) {
            // Once rclone's own list is in (the program's may still hold a remote deleted since).
            QTRY_VERIFY(!namePage->error()->isVisible());
            // The name passes here and the page says ready, which proves that the refusal that
            // follows comes from the new reading of rclone's names and not from an older list.
            QTest::mouseClick(wizard()->stepTitle(4), Qt::LeftButton);
            QCOMPARE(texts(wizard(), QStringLiteral("readyToSave")), QStringList{l.readyToSave()});
            QVERIFY(makeVictim());
            before = configBytes();
            next(); // Save: rclone's names are read first, and nothing more is sent
            // Save leads back to the Name page, where the error is shown and can be mended.
            QTRY_COMPARE(page(), 3);
        } else {
            QTRY_VERIFY(namePage->error()->isVisible());
            before = configBytes();
            // Here the taken name is known before Save. The last page lists it as something
            // missing, the button has no effect and the page stays 4, so the test itself goes back
            // to the name.
            QTest::mouseClick(wizard()->stepTitle(4), Qt::LeftButton);
            QCOMPARE(texts(wizard(), QStringLiteral("missingText")), QStringList{l.remoteNameTaken()});
            next(); // nothing to save
            QCOMPARE(page(), 4);
            QTest::mouseClick(wizard()->stepTitle(3), Qt::LeftButton);
        }
        // configBytes() gives an empty array if the file cannot be opened, and two empty arrays
        // would compare equal. Finding the section first makes the byte comparison below
        // meaningful.
        QVERIFY(before.contains("[victim]"));
        QCOMPARE(namePage->error()->text(), l.remoteNameTaken());
        QVERIFY(namePage->error()->isVisible());
        QCOMPARE(wizard()->stepTitle(3)->look(), Look::current);
        QVERIFY(dialog);
        QCOMPARE(savedCalls, 0);
        saveScreenshot(window, QStringLiteral("new-remote-name-taken"));
        QCOMPARE(configBytes(), before);
        // The wizard was set to "memory" and the victim is an "alias". Had the save gone through,
        // the type read here would be "memory".
        QCOMPARE(configOf(u"victim"_s).value(u"type"_s).toString(), u"alias"_s);

        // Another name goes through, with what was chosen kept.
        typeInto(namePage->field(), QStringLiteral("victim2"));
        // Checked at once without waiting: rclone's names are already loaded, so typing alone
        // decides whether the name is free.
        QVERIFY(!namePage->error()->isVisible());
        QTest::mouseClick(wizard()->stepTitle(4), Qt::LeftButton);
        next();
        QTRY_VERIFY_WITH_TIMEOUT(!dialog, 15000);
        QCOMPARE(savedCalls, 1);
        QCOMPARE(configOf(u"victim2"_s).value(u"type"_s).toString(), u"memory"_s);
        QCOMPARE(configOf(u"victim"_s).value(u"type"_s).toString(), u"alias"_s);
    }

    void editsAnExistingRemote()
    {
        // The remote is made straight through rclone, so that the wizard meets a configuration it
        // did not write itself.
        QCOMPARE(rclone
                     .call(QStringLiteral("config/create"),
                           {{u"name"_s, u"box-sftp"_s},
                            {u"type"_s, u"sftp"_s},
                            {u"parameters"_s, QJsonObject{{u"host"_s, u"old.example.invalid"_s},
                                                          {u"user"_s, u"bob"_s},
                                                          {u"port"_s, u"2222"_s}}}})
                     .status,
                 200);
        ProgramLog::instance().clear();
        openWizard(QStringLiteral("box-sftp"));
        const AppLocalizations& l = AppLocalizations::of();
        QCOMPARE(titleOf(dialog), l.editRemote());
        QVERIFY(programLogHas(QStringLiteral("NewRemoteDialog show : editRemoteName = box-sftp")));
        // The prefill comes once rclone has answered.
        QTRY_VERIFY(tile(QStringLiteral("sftp")) && tile(QStringLiteral("sftp"))->radio()->isChecked());
        // Still on page 1, the prefill has already satisfied the required options and the name, so
        // both later steps count as complete.
        QCOMPARE(wizard()->stepTitle(2)->look(), Look::complete);
        QCOMPARE(wizard()->stepTitle(3)->look(), Look::complete);
        // The chosen tile is scrolled into the middle of the list.
        QScrollArea* list = wizard()->providerPage()->list();
        NewRemoteProviderTile* chosen = tile(QStringLiteral("sftp"));
        // Converts the tile's middle into viewport coordinates and allows less than one tile
        // height of deviation. With a viewport 600 high and tiles 60 high, for example, values
        // from 241 to 359 pass. An exact match would fail on rounding.
        const int tileMiddle = chosen->mapTo(list->viewport(), QPoint(0, chosen->height() / 2)).y();
        QVERIFY2(qAbs(tileMiddle - list->viewport()->height() / 2) < chosen->height(),
                 qPrintable(QString::number(tileMiddle)));
        saveScreenshot(window, QStringLiteral("edit-remote-1-provider"));

        QTest::mouseClick(wizard()->stepTitle(2), Qt::LeftButton);
        QCOMPARE(page(), 2);
        // Values from the remote's configuration, defaults for the rest.
        QCOMPARE(row(QStringLiteral("host"))->field()->text(), QStringLiteral("old.example.invalid"));
        QCOMPARE(row(QStringLiteral("user"))->field()->text(), QStringLiteral("bob"));
        QCOMPARE(row(QStringLiteral("port"))->field()->text(), QStringLiteral("2222"));
        QCOMPARE(row(QStringLiteral("key_file"))->field()->text(), QString());
        QCOMPARE(row(QStringLiteral("disable_hashcheck"))->field()->text(), QStringLiteral("false"));
        typeInto(row(QStringLiteral("host"))->field(), QStringLiteral("new.example.invalid"));
        const QString secret = QStringLiteral("Pw.9f3.never.logged"); // not base64, as above
        typeInto(row(QStringLiteral("pass"))->field(), secret);
        // A bool without examples offers true and false under the option's name and help.
        press(row(QStringLiteral("key_use_agent"))->arrow());
        ModalDialog* sheet = top();
        QVERIFY(sheet->findChild<NewRemoteChoiceSheet*>());
        QCOMPARE(texts(sheet, QStringLiteral("choiceSheetTitle")), QStringList{QStringLiteral("key_use_agent")});
        QCOMPARE(texts(sheet, QStringLiteral("choiceValue")), (QStringList{u"true"_s, u"false"_s}));
        saveScreenshot(window, QStringLiteral("edit-remote-2-bool-sheet"));
        QTest::mouseClick(sheet, Qt::LeftButton, {}, QPoint(5, 5)); // beside the sheet: nothing picked
        QTRY_COMPARE(top(), dialog.data());
        // Closing the sheet without a pick must leave the value at its default "false"; the pick
        // after it then shows that the same row can still be changed.
        QCOMPARE(row(QStringLiteral("key_use_agent"))->field()->text(), QStringLiteral("false"));
        pickFromSheet(row(QStringLiteral("key_use_agent")), QStringLiteral("true"));
        QCOMPARE(row(QStringLiteral("key_use_agent"))->field()->text(), QStringLiteral("true"));

        QTest::mouseClick(wizard()->stepTitle(3), Qt::LeftButton);
        NewRemoteNamePage* namePage = wizard()->namePage();
        QCOMPARE(namePage->field()->text(), QStringLiteral("box-sftp"));
        QVERIFY(namePage->field()->isReadOnly());
        QCOMPARE(namePage->caption()->text(),
                 l.remoteName() + QStringLiteral("* (") + l.readOnly() + QStringLiteral(")"));
        // Keys are sent to the field directly, as a keyboard would. A read-only QLineEdit drops
        // them, so the text has to stay as it was.
        QTest::keyClicks(namePage->field(), QStringLiteral("x"));
        QCOMPARE(namePage->field()->text(), QStringLiteral("box-sftp"));
        saveScreenshot(window, QStringLiteral("edit-remote-3-name"));

        QTest::mouseClick(wizard()->stepTitle(4), Qt::LeftButton);
        next();
        QTRY_VERIFY_WITH_TIMEOUT(!dialog, 15000);
        QCOMPARE(savedCalls, 1);
        // host, key_use_agent and pass were changed, while user and port were left alone. Finding
        // "bob" and "2222" again shows that an edit does not lose the values it did not touch.
        const QJsonObject config = configOf(QStringLiteral("box-sftp"));
        QCOMPARE(config.value(u"type"_s).toString(), QStringLiteral("sftp"));
        QCOMPARE(config.value(u"host"_s).toString(), QStringLiteral("new.example.invalid"));
        QCOMPARE(config.value(u"user"_s).toString(), QStringLiteral("bob"));
        QCOMPARE(config.value(u"port"_s).toString(), QStringLiteral("2222"));
        QCOMPARE(config.value(u"key_use_agent"_s).toString(), QStringLiteral("true"));
        QVERIFY(!config.value(u"pass"_s).toString().isEmpty() && config.value(u"pass"_s).toString() != secret);
        QVERIFY(!programLogHas(secret));
        QVERIFY(!programLogHas(QStringLiteral("old.example.invalid"))); // the configuration read is not logged
    }

    // An edit that changes only the host: a search keystroke and picking the back end again keep the
    // remote's values, another back end is refused, and the stored password is what it was.
    void editKeepsTheStoredSecrets()
    {
        const QString secret = QStringLiteral("ftp-S3cret");
        // The obscure option tells rclone to obscure the password itself. The check after it
        // confirms that the stored text differs from the secret, without which the later
        // comparisons would say little.
        QCOMPARE(rclone
                     .call(QStringLiteral("config/create"),
                           {{u"name"_s, u"files-ftp"_s},
                            {u"type"_s, u"ftp"_s},
                            {u"parameters"_s, QJsonObject{{u"host"_s, u"old.example.invalid"_s},
                                                          {u"user"_s, u"carol"_s},
                                                          {u"pass"_s, secret}}},
                            {u"opt"_s, QJsonObject{{u"obscure"_s, true}}}})
                     .status,
                 200);
        // Kept as the reference: after the edit the stored text must be the same, character for
        // character.
        const QString storedPass = configOf(QStringLiteral("files-ftp")).value(u"pass"_s).toString();
        QVERIFY(!storedPass.isEmpty() && storedPass != secret);
        ProgramLog::instance().clear();
        openWizard(QStringLiteral("files-ftp"));
        QTRY_VERIFY(tile(QStringLiteral("ftp")) && tile(QStringLiteral("ftp"))->radio()->isChecked());

        NewRemoteProviderPage* providers = wizard()->providerPage();
        QCOMPARE(providers->searchField()->placeholderText(), QStringLiteral("Search by name or description.."));
        // In an edit the choice survives typing in the search field, as "f" also matches "ftp". In
        // a new wizard the same action drops the choice, which searchDropsTheChoice() covers.
        typeInto(providers->searchField(), QStringLiteral("f"));
        QVERIFY(wizard()->state().hasProvider());
        QVERIFY(tile(QStringLiteral("ftp"))->radio()->isChecked());
        typeInto(providers->searchField(), QString());
        // Choosing the back end that is already chosen must not reset its options to the defaults;
        // host and user are compared with the stored values further down.
        choose(QStringLiteral("ftp"));
        // Another back end would leave the ftp keys and password under the new type: refused.
        NewRemoteProviderTile* alias = tile(QStringLiteral("alias"));
        providers->list()->ensureWidgetVisible(alias);
        QTest::mouseClick(alias, Qt::LeftButton, {}, QPoint(alias->width() / 2, alias->height() / 2));
        // The refusal is a dialog above the wizard. It has to be acknowledged before the wizard
        // can be used again, and afterwards neither the radio button nor the state may have moved
        // to "alias".
        QTRY_VERIFY(top() != dialog.data());
        QCOMPARE(titleOf(top()), AppLocalizations::of().error());
        QCOMPARE(messageOf(top()), AppLocalizations::of().cannotChangeRemoteType());
        acknowledge(window);
        QTRY_COMPARE(top(), dialog.data());
        QVERIFY(!alias->radio()->isChecked());
        QCOMPARE(wizard()->state().workingProvider().name, QStringLiteral("ftp"));

        QTest::mouseClick(wizard()->stepTitle(2), Qt::LeftButton);
        QCOMPARE(row(QStringLiteral("host"))->field()->text(), QStringLiteral("old.example.invalid"));
        QCOMPARE(row(QStringLiteral("user"))->field()->text(), QStringLiteral("carol"));
        QVERIFY(row(QStringLiteral("pass"))->field()->echoMode() == QLineEdit::Password);
        typeInto(row(QStringLiteral("host"))->field(), QStringLiteral("new.example.invalid"));
        QTest::mouseClick(wizard()->stepTitle(4), Qt::LeftButton);
        next();
        QTRY_VERIFY_WITH_TIMEOUT(!dialog, 15000);
        QCOMPARE(savedCalls, 1);
        // The log line names the keys that were sent. With [host] alone, the password was not part
        // of the request, and so rclone had no reason to obscure it anew.
        QVERIFY(programLogHas(QStringLiteral("updateRemote body = files-ftp [host]")));

        // Read back as a person would, from the configuration file itself: show masks the password,
        // dump gives the stored text, which rclone reveals as the password first set.
        auto rcloneCommand = [this](const QStringList& args) {
            QProcess p;
            QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
            // Points the command to the fixture's configuration. Without it rclone would read the
            // default configuration of whoever runs the tests. The rest of the environment is
            // passed on unchanged.
            env.insert(QStringLiteral("RCLONE_CONFIG"), rclone.configPath());
            p.setProcessEnvironment(env);
            p.start(RcloneFixture::rcloneExecutable(), args);
            p.waitForFinished(15000);
            return QString::fromUtf8(p.readAllStandardOutput());
        };
        const QString shown =
            rcloneCommand({QStringLiteral("config"), QStringLiteral("show"), QStringLiteral("files-ftp")});
        QVERIFY2(shown.contains(QStringLiteral("host = new.example.invalid")), qPrintable(shown));
        QVERIFY2(shown.contains(QStringLiteral("user = carol")), qPrintable(shown));
        QVERIFY2(shown.contains(QStringLiteral("pass = *** ENCRYPTED ***")), qPrintable(shown));
        const QJsonObject dumped =
            QJsonDocument::fromJson(rcloneCommand({QStringLiteral("config"), QStringLiteral("dump")}).toUtf8())
                .object();
        // Obscuring is not repeatable: rclone gives another text each time for the same password.
        // Equal texts therefore mean that the stored value was left alone, not just that the
        // password is still the same.
        QCOMPARE(dumped.value(u"files-ftp"_s).toObject().value(u"pass"_s).toString(), storedPass);
        // The "--" ends the options, because an obscured text may begin with a dash and would then
        // be read as a flag. The output ends with a line break, which trimmed() removes.
        QCOMPARE(rcloneCommand({QStringLiteral("reveal"), QStringLiteral("--"), storedPass}).trimmed(), secret);
        QCOMPARE(rclone.call(QStringLiteral("config/delete"), {{u"name"_s, u"files-ftp"_s}}).status, 200);
    }

    // A key or token is masked as a password is, by rclone's own mark where it sends one (1.75) and by
    // its name where it does not (1.60), and shown only while the person asks for it.
    void secretOptionsAreMaskedUntilShown_data()
    {
        // The third column selects the expectation: masked with a reveal button, or plain with
        // none. The address row keeps the rule from being met by masking everything.
        QTest::addColumn<QString>("provider");
        QTest::addColumn<QString>("option");
        QTest::addColumn<bool>("secret");
        QTest::newRow("webdav bearer token") << u"webdav"_s << u"bearer_token"_s << true;
        QTest::newRow("s3 secret access key") << u"s3"_s << u"secret_access_key"_s << true;
        QTest::newRow("webdav address") << u"webdav"_s << u"url"_s << false;
    }
    void secretOptionsAreMaskedUntilShown()
    {
        QFETCH(QString, provider);
        QFETCH(QString, option);
        QFETCH(bool, secret);
        openWizard();
        choose(provider);
        next();
        NewRemoteOptionRow* r = row(option);
        // Null if the option is not among the shown ones; the message then lists those that are,
        // which helps when an rclone version describes the back end differently.
        QVERIFY2(r, qPrintable(shownOptionNames().join(u' ')));
        const QString value = u"AKz9-value-typed"_s;
        typeInto(r->field(), value);
        QCOMPARE(r->field()->text(), value);
        // An ordinary option shows its text as typed and has no reveal button at all, so there is
        // nothing more to check in this row.
        if (!secret) {
            QCOMPARE(r->field()->echoMode(), QLineEdit::Normal);
            QVERIFY(!r->reveal());
            return;
        }
        QCOMPARE(r->field()->echoMode(), QLineEdit::Password);
        // displayText() is what the field draws, text() is what it holds. The mask may change only
        // the first, and the checks below confirm that the value survives both presses.
        QVERIFY(r->field()->displayText() != value);
        QVERIFY(r->reveal() && r->reveal()->isVisibleTo(wizard()));
        const AppLocalizations& l = AppLocalizations::of();
        QCOMPARE(r->reveal()->toolTip(), l.showSecretValue());
        // The button is a toggle between Password and Normal, and its tool tip names the action
        // that the next press would take.
        press(r->reveal());
        QCOMPARE(r->field()->echoMode(), QLineEdit::Normal);
        QCOMPARE(r->field()->displayText(), value);
        QCOMPARE(r->reveal()->toolTip(), l.hideSecretValue());
        press(r->reveal());
        QCOMPARE(r->field()->echoMode(), QLineEdit::Password);
        QCOMPARE(r->field()->text(), value);
    }

    void cancelLeavesNothingBehind_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("close icon") << QStringLiteral("icon");
        QTest::newRow("click outside") << QStringLiteral("outside");
    }
    void cancelLeavesNothingBehind()
    {
        QFETCH(QString, how);
        openWizard();
        // The wizard is taken as far as the Save page with everything filled in, so the cancel
        // happens at the point where one more press would have created the remote.
        fillInAlias(QStringLiteral("mem:ghost"), QStringLiteral("ghost"));
        if (how == QLatin1String("icon"))
            press(dialog->findChild<QToolButton*>(QStringLiteral("dialogCloseButton")));
        else
            QTest::mouseClick(dialog, Qt::LeftButton, {}, QPoint(4, 4));
        QTRY_VERIFY(!dialog);
        QCOMPARE(savedCalls, 0);
        // Asked of rclone itself, since an empty wizard would not prove that nothing was sent.
        const QJsonArray remotes = rclone.call(QStringLiteral("config/listremotes")).body.value(u"remotes"_s).toArray();
        QVERIFY(!remotes.contains(QStringLiteral("ghost")));
        // A new wizard starts from the defaults again.
        openWizard();
        choose(QStringLiteral("alias"));
        next();
        QCOMPARE(row(QStringLiteral("remote"))->field()->text(), QString());
        QCOMPARE(wizard()->namePage()->field()->text(), QString());
    }

    void searchDropsTheChoice()
    {
        const AppLocalizations& l = AppLocalizations::of();
        openWizard();
        choose(QStringLiteral("sftp"));
        next();
        // This value is typed so that its loss can be seen later: after the choice is dropped and
        // made again, the host field has to be empty.
        typeInto(row(QStringLiteral("host"))->field(), QStringLiteral("typed.example.invalid"));
        press(wizard()->backButton());
        QCOMPARE(page(), 1);
        NewRemoteProviderPage* providers = wizard()->providerPage();

        // Capitals find a back end whose description has the word in lower case.
        typeInto(providers->searchField(), QStringLiteral("ENCRYPT"));
        QStringList shown;
        // Two directions are checked: each tile shown has the word in its title or subtitle, and
        // "crypt" is among them. The first part alone would also hold for an empty list.
        for (NewRemoteProviderTile* t : providers->shownTiles()) {
            shown << t->title()->text();
            QVERIFY(t->title()->text().contains(QStringLiteral("encrypt"), Qt::CaseInsensitive) ||
                    t->subtitle()->text().contains(QStringLiteral("encrypt"), Qt::CaseInsensitive));
            QVERIFY(!t->radio()->isChecked());
        }
        QVERIFY2(shown.contains(QStringLiteral("crypt")), qPrintable(shown.join(u',')));
        // Dropping the choice takes its consequences along: the option rows are removed and the
        // second step falls back from complete to other.
        QVERIFY(!wizard()->state().hasProvider());
        QVERIFY(wizard()->optionsPage()->rows().isEmpty());
        QCOMPARE(wizard()->stepTitle(2)->look(), Look::other);
        saveScreenshot(window, QStringLiteral("new-remote-1-search"));

        // Nothing found: an empty list, and the Save page asks for a back end.
        typeInto(providers->searchField(), QStringLiteral("no-such-back-end"));
        QVERIFY(providers->shownTiles().isEmpty());
        QTest::mouseClick(wizard()->stepTitle(4), Qt::LeftButton);
        // Titles and texts are two parallel lists, so the entry for the provider and the entry for
        // the name have to come in the same order in both.
        QCOMPARE(texts(wizard(), QStringLiteral("missingTitle")), (QStringList{l.selectProvider(), l.remoteName()}));
        QCOMPARE(texts(wizard(), QStringLiteral("missingText")),
                 (QStringList{l.chooseAProvider(), l.thisFieldIsRequired()}));
        saveScreenshot(window, QStringLiteral("new-remote-4-missing"));
        // Save with something missing does nothing visible.
        ProgramLog::instance().clear();
        // As nothing changes on screen, the log line is the one trace that the press arrived. The
        // log was emptied just before, so the line belongs to this press.
        next();
        QCOMPARE(top(), dialog.data());
        QCOMPARE(page(), 4);
        QVERIFY(programLogHas(QStringLiteral("save not okay")));

        // The clear icon empties the search; choosing the same back end again shows its defaults.
        QTest::mouseClick(wizard()->stepTitle(1), Qt::LeftButton);
        // The line edit makes a tool button of its own for the action and offers no accessor for
        // it. The action's associated objects include the line edit as well, hence the cast that
        // picks the button.
        QToolButton* clear = nullptr;
        for (QObject* o : providers->clearAction()->associatedObjects()) {
            if (auto* b = qobject_cast<QToolButton*>(o))
                clear = b;
        }
        press(clear);
        QCOMPARE(providers->searchField()->text(), QString());
        // With the search empty again the page is back to the full catalogue, including the tile
        // chosen before.
        QCOMPARE(providers->shownTiles().size(), wizard()->state().allProviders().size());
        // This time through the tile's radio button.
        providers->list()->ensureWidgetVisible(tile(QStringLiteral("sftp")));
        press(tile(QStringLiteral("sftp"))->radio());
        QVERIFY(tile(QStringLiteral("sftp"))->radio()->isChecked());
        QCOMPARE(wizard()->state().workingProvider().name, QStringLiteral("sftp"));
        next();
        QCOMPARE(row(QStringLiteral("host"))->field()->text(), QString());
        // The clear icon of an empty search still drops the choice.
        press(wizard()->backButton());
        press(clear);
        QVERIFY(!wizard()->state().hasProvider());
        QCOMPARE(wizard()->stepTitle(1)->look(), Look::current);
    }

    // s3 on the fixture's own rclone. Up to 1.71 rclone describes region, endpoint and location per group
    // of providers, one option each, some with a negated list ("!AWS,..."); later versions have one
    // option of each, listing every provider it applies to (with "Other", never an empty value), with
    // examples that carry their own providers, and hide a few options from the configurator.
    void optionsFollowTheProviderValue()
    {
        // The second part of the version decides which layout to expect: "v1.71.2" gives 71, which
        // is below 72 and so per group, while "v1.72.0" gives 72 and one option for all. The check
        // for "v1." is needed because the major number plays no part in the comparison.
        const QString version = rclone.call(u"core/version"_s).body.value(u"version"_s).toString();
        QVERIFY(version.startsWith(u"v1."_s));
        const bool perGroup = version.section(u'.', 1, 1).toInt() < 72;
        openWizard();
        choose(QStringLiteral("s3"));
        next();
        // Gives the provider filter of each shown row of the option, using the row's index to find
        // its entry in the state. An empty list means no such row, while a list holding an empty
        // text means one row without a filter.
        auto filtersShown = [this](const QString& name) {
            QStringList out;
            const auto& options = wizard()->state().workingProvider().options;
            for (NewRemoteOptionRow* r : wizard()->optionsPage()->rows()) {
                if (r->isVisibleTo(wizard()) && options.at(r->index()).name == name)
                    out << options.at(r->index()).provider.value_or(QString());
            }
            return out;
        };
        // The test for an empty list is needed because all_of() is true when there is nothing to
        // look at, which would let a missing row pass as a negated one.
        auto allNegated = [](const QStringList& filters) {
            return !filters.isEmpty() &&
                   std::all_of(filters.cbegin(), filters.cend(), [](const QString& f) { return f.startsWith(u'!'); });
        };
        // One shown row of the option, whose list names the provider.
        auto listedOnce = [&](const QString& name, const QString& provider) {
            // Splitting at the commas compares whole names, so a name that is merely part of a
            // longer one does not count. A negated list does not match by its first item either,
            // as that keeps its exclamation mark.
            const QStringList filters = filtersShown(name);
            return filters.size() == 1 && filters.first().split(u',').contains(provider);
        };
        // Opens the sheet, reads its values and clicks beside it so that nothing is picked. It
        // does not wait for the sheet to go; callers wait for the wizard to be on top before they
        // go on.
        auto examplesOf = [this](const QString& name) {
            press(row(name)->arrow());
            ModalDialog* sheet = top();
            const QStringList values = sheet ? texts(sheet, QStringLiteral("choiceValue")) : QStringList();
            if (sheet)
                QTest::mouseClick(sheet, Qt::LeftButton, {}, QPoint(5, 5));
            return values;
        };
        // The program makes an S3 remote name its provider.
        QCOMPARE(row(QStringLiteral("provider"))->caption()->text(), QStringLiteral("provider *"));
        // No provider value: options negated for some providers apply, those listing providers do not.
        if (perGroup) {
            QVERIFY(allNegated(filtersShown(QStringLiteral("region"))));
            QVERIFY(filtersShown(QStringLiteral("location_constraint")).size() == 1);
            QVERIFY(!filtersShown(QStringLiteral("region")).contains(QStringLiteral("AWS")));
        } else {
            QCOMPARE(filtersShown(QStringLiteral("region")), QStringList());
            QCOMPARE(filtersShown(QStringLiteral("location_constraint")), QStringList());
        }
        QTest::mouseClick(wizard()->stepTitle(4), Qt::LeftButton);
        // The empty required "provider" is named on the Save page, and the options step loses its
        // current look without becoming complete.
        QVERIFY(texts(wizard(), QStringLiteral("missingTitle")).contains(QStringLiteral("provider")));
        QCOMPARE(wizard()->stepTitle(2)->look(), Look::other);
        QTest::mouseClick(wizard()->stepTitle(2), Qt::LeftButton);

        // Picking an example of "provider" changes the rows at once.
        pickFromSheet(row(QStringLiteral("provider")), QStringLiteral("AWS"));
        if (perGroup) {
            // The row with the negated filter has to give way to the one for AWS. Two entries here
            // would mean two region fields on the page at once.
            QCOMPARE(filtersShown(QStringLiteral("region")), QStringList{QStringLiteral("AWS")});
            QCOMPARE(filtersShown(QStringLiteral("location_constraint")), QStringList{QStringLiteral("AWS")});
            // The exclamation mark applies to the entire list: AWS is neither Storj nor
            // Cloudflare, so this option is shown.
            QCOMPARE(filtersShown(QStringLiteral("acl")), QStringList{QStringLiteral("!Storj,Cloudflare")});
        } else {
            QVERIFY(listedOnce(QStringLiteral("region"), QStringLiteral("AWS")));
            QVERIFY(listedOnce(QStringLiteral("location_constraint"), QStringLiteral("AWS")));
            QVERIFY(listedOnce(QStringLiteral("acl"), QStringLiteral("AWS")));
            // The one region option offers AWS's regions only, not Cloudflare's "auto".
            const QStringList regions = examplesOf(QStringLiteral("region"));
            QVERIFY2(regions.contains(u"us-east-1"_s) && !regions.contains(u"auto"_s), qPrintable(regions.join(u' ')));
            QTRY_COMPARE(top(), dialog.data());
            // Options rclone's own configurator hides stay hidden, advanced options shown or not.
            press(wizard()->optionsPage()->advancedToggle());
            // An advanced option that rclone does not hide proves that the toggle has worked, so
            // the absence of the two below it is not due to a closed section.
            QVERIFY(shownOptionNames().contains(QStringLiteral("directory_bucket")));
            QVERIFY(!shownOptionNames().contains(QStringLiteral("sts_endpoint")));
            QVERIFY(!shownOptionNames().contains(QStringLiteral("memory_pool_flush_time")));
            press(wizard()->optionsPage()->advancedToggle());
        }
        saveScreenshot(window, QStringLiteral("new-remote-2-s3-aws"));
        // Typing a provider has to rearrange the rows just as picking one does, including taking
        // the AWS rows away again.
        typeInto(row(QStringLiteral("provider"))->field(), QStringLiteral("Ceph"));
        if (perGroup) {
            QVERIFY(allNegated(filtersShown(QStringLiteral("region"))));
            QVERIFY(!filtersShown(QStringLiteral("location_constraint")).contains(QStringLiteral("AWS")));
        } else {
            QVERIFY(listedOnce(QStringLiteral("region"), QStringLiteral("Ceph")));
            QVERIFY(!examplesOf(QStringLiteral("region")).contains(u"us-east-1"_s));
            QTRY_COMPARE(top(), dialog.data());
        }
        QTest::mouseClick(wizard()->stepTitle(3), Qt::LeftButton);
        QCOMPARE(wizard()->stepTitle(2)->look(), Look::complete);
    }

    void refusedSaveShowsTheError_data()
    {
        QTest::addColumn<bool>("edit");
        QTest::newRow("create") << false;
        QTest::newRow("edit") << true;
    }
    void refusedSaveShowsTheError()
    {
        QFETCH(bool, edit);
        const AppLocalizations& l = AppLocalizations::of();
        FakeRcServer fake;
        QVERIFY(fake.listen());
        // Both saving calls are refused, as create and edit use different ones. The list of names
        // has to succeed and be empty, since the wizard reads it before saving and would otherwise
        // stop before the request under test.
        const FakeRcServer::Reply refusal{500, QByteArrayLiteral("{\"error\":\"refused\",\"status\":500}")};
        fake.setReply(QStringLiteral("config/create"), refusal);
        fake.setReply(QStringLiteral("config/update"), refusal);
        fake.setReply(QStringLiteral("config/listremotes"), {200, QByteArrayLiteral("{\"remotes\":[]}")});
        selectFakeServer(fake); // the catalogue of the fixture's rclone stays loaded
        openWizard(edit ? std::optional(QStringLiteral("elsewhere")) : std::nullopt);
        if (edit) {
            // config/get fails on this server: nothing is chosen, and the user picks a back end.
            QTRY_COMPARE(fake.requestsTo(QStringLiteral("config/get")).size(), 1);
            QCoreApplication::processEvents();
            QVERIFY(!wizard()->state().hasProvider());
        }
        // An edit already has its name, "elsewhere", in a read-only field, so the empty text
        // leaves it alone. Creating needs a name typed.
        fillInAlias(QStringLiteral("mem:kept"), edit ? QString() : QStringLiteral("refused"));
        next();
        QTRY_COMPARE(titleOf(top()), l.error());
        QCOMPARE(messageOf(top()), l.failedToSaveRemoteConfig());
        saveScreenshot(window, QStringLiteral("new-remote-refused"));
        acknowledge(window);
        QTRY_COMPARE(top(), dialog.data());
        QCOMPARE(savedCalls, 0);
        // The saving state has to end with the error, or the user could not press Save again after
        // correcting something.
        QVERIFY(!wizard()->isSaving());
        QCOMPARE(page(), 4);
        QCOMPARE(wizard()->state().workingProvider().providerValue(), QString());
        QTest::mouseClick(wizard()->stepTitle(2), Qt::LeftButton);
        QCOMPARE(row(QStringLiteral("remote"))->field()->text(), QStringLiteral("mem:kept"));
        const QString endpoint = edit ? QStringLiteral("config/update") : QStringLiteral("config/create");
        // Exactly one request: the refusal is reported and not retried, and it went to the
        // endpoint that belongs to the mode.
        QCOMPARE(fake.requestsTo(endpoint).size(), 1);
        QVERIFY(fake.requestsTo(endpoint).first().body.contains(edit ? "\"elsewhere\"" : "\"refused\""));
        QVERIFY(programLogHas(QStringLiteral("Status Code: 500")));
        dialog->close();
        QTRY_VERIFY(!dialog);
        reconnect();
    }

    void closeControlEndsTheBrowserWait_data()
    {
        // keepOpen decides whether the wizard is still there when the pending request ends.
        // internal decides whether the overlay offers its close control.
        QTest::addColumn<bool>("keepOpen");
        QTest::addColumn<bool>("internal");
        QTest::newRow("wizard stays open") << true << true;
        QTest::newRow("wizard closed meanwhile") << false << true;
        // The authorisation server of another rclone is on its machine, not on this one's port.
        QTest::newRow("another connection: no control") << true << false;
    }
    void closeControlEndsTheBrowserWait()
    {
        QFETCH(bool, keepOpen);
        QFETCH(bool, internal);
        const AppLocalizations& l = AppLocalizations::of();
        // Held by pointer so that the test can destroy the server while a request is open. That
        // breaks the connection and ends the request without a reply, at the moment the test
        // chooses.
        auto fake = std::make_unique<FakeRcServer>();
        QVERIFY(fake->listen());
        fake->setReply(QStringLiteral("config/create"),
                       {200, QByteArrayLiteral("{}"), true}); // rclone waits for a browser
        fake->setReply(QStringLiteral("config/listremotes"), {200, QByteArrayLiteral("{\"remotes\":[]}")});
        // Takes the place of the authorisation server and records what reaches it. The API is
        // pointed to its port, so pressing the close control can be seen as a request here.
        FakeRcServer authServer;
        QVERIFY(authServer.listen());
        authServer.setDefaultReply({200, QByteArrayLiteral("ok")});
        API::setAuthWebServerPort(authServer.port());
        selectFakeServer(*fake);
        if (internal) {
            // Copies the connection that selectFakeServer() has just selected and changes only the
            // internal mark, so the requests still go to the fake server. Selecting in the other
            // order would overwrite the mark.
            ConnectionInfo embedded = *ConnectionController::instance().selectedConnection();
            embedded.isInternal = true;
            selectForTest(embedded);
        }
        openWizard();
        fillInAlias(QStringLiteral("mem:x"), QStringLiteral("pending"));
        next();
        // Once the request has reached the server, the save is under way and the overlay must be
        // the topmost dialog.
        QTRY_COMPARE(fake->requestsTo(QStringLiteral("config/create")).size(), 1);
        auto* overlay = top()->findChild<NewRemoteLoadingOverlay*>();
        QVERIFY(overlay);
        QVERIFY(wizard()->isSaving());
        // Neither Escape nor a click beside it takes the overlay away.
        QTest::keyClick(top(), Qt::Key_Escape);
        QTest::mouseClick(top(), Qt::LeftButton, {}, QPoint(4, 4));
        QVERIFY(top()->findChild<NewRemoteLoadingOverlay*>());
        saveScreenshot(window, QStringLiteral("new-remote-saving"));
        // Without the control the wait can end only with the connection. Destroying the server
        // produces the error, and the authorisation server must have heard nothing.
        if (!internal) {
            QVERIFY(!overlay->closeControl()->isVisible());
            fake.reset();
            QTRY_COMPARE(titleOf(top()), l.error());
            QVERIFY(authServer.requests().isEmpty());
            API::setAuthWebServerPort(53682);
            reconnect();
            return;
        }
        QVERIFY(overlay->closeControl()->isVisible());
        press(overlay->closeControl());
        QTRY_COMPARE(authServer.requests().size(), 1);
        QCOMPARE(authServer.requests().first().method, QByteArray("GET"));
        QTRY_COMPARE(top(), dialog.data());
        // The control ends the browser wait and removes the overlay, but the create request has
        // not been answered yet. The wizard therefore still counts as saving, which is what blocks
        // the second Save below.
        QVERIFY(wizard()->isSaving());
        // A second Save does not send a second request while the first is pending.
        next();
        QCOMPARE(fake->requestsTo(QStringLiteral("config/create")).size(), 1);
        if (!keepOpen) {
            // Closes the wizard with its request still open, so the reply handling has to cope
            // with a wizard that no longer exists.
            dialog->close();
            QTRY_VERIFY(!dialog);
        }
        // The pending request ends now, without an answer: the open wizard says so, a closed one is gone.
        fake.reset();
        // The failure is logged in both rows, so the log is the signal to wait for even when no
        // wizard is left to show an error.
        QTRY_VERIFY(programLogHas(QStringLiteral("Error during remote creation: ")));
        if (keepOpen) {
            QTRY_COMPARE(titleOf(top()), l.error());
            QVERIFY(!wizard()->isSaving());
        } else {
            // Gives a late error dialog the chance to appear before its absence is checked.
            QCoreApplication::processEvents();
            QVERIFY(!top());
        }
        QCOMPARE(savedCalls, 0);
        // The port is shared by the whole program, so it is set back. Otherwise later tests would
        // address a server that ends with this one.
        API::setAuthWebServerPort(53682);
        reconnect();
    }

    void embeddedRcloneNeedsNoOAuthNote()
    {
        // The fixture's own rclone, marked as embedded. Nothing is saved in this test, so the mark
        // affects just what the wizard displays.
        ConnectionInfo embedded = connectionTo(rclone);
        embedded.isInternal = true;
        selectForTest(embedded);
        openWizard();
        fillInAlias(QStringLiteral("mem:"), QStringLiteral("unused"));
        // Checked before the note, because a list without the note would also come from a page
        // that was never reached.
        QCOMPARE(texts(wizard(), QStringLiteral("readyToSave")).size(), 1);
        QVERIFY(texts(wizard(), QStringLiteral("oauthNote")).isEmpty());
        dialog->close();
        QTRY_VERIFY(!dialog);
        reconnect();
    }

    // The rules of which options apply and what is missing, on a description made for them.
    void shouldShowOption_data()
    {
        QTest::addColumn<QString>("filter");
        QTest::addColumn<QString>("providerValue");
        QTest::addColumn<bool>("applies");
        QTest::newRow("no filter") << QString() << QStringLiteral("Minio") << true;
        QTest::newRow("listed") << QStringLiteral("AWS,Ceph") << QStringLiteral("Ceph") << true;
        QTest::newRow("not listed") << QStringLiteral("AWS,Ceph") << QStringLiteral("Minio") << false;
        QTest::newRow("case counts") << QStringLiteral("AWS,Ceph") << QStringLiteral("ceph") << false;
        QTest::newRow("negated, other") << QStringLiteral("!AWS") << QStringLiteral("Minio") << true;
        QTest::newRow("negated, empty") << QStringLiteral("!AWS") << QString() << true;
        QTest::newRow("negated, listed") << QStringLiteral("!AWS") << QStringLiteral("AWS") << false;
        // The mark stands once at the start and negates all names after it, so "!AWS,Ceph"
        // excludes Ceph too.
        QTest::newRow("negated, second item") << QStringLiteral("!AWS,Ceph") << QStringLiteral("Ceph") << false;
        // An empty provider value is treated like a name that is not listed: it fails a plain
        // list, as here, and passes a negated one, as in the row "negated, empty".
        QTest::newRow("listed, empty value") << QStringLiteral("AWS") << QString() << false;
    }
    void shouldShowOption()
    {
        QFETCH(QString, filter);
        QFETCH(QString, providerValue);
        QFETCH(bool, applies);
        // A null text in the table stands for an option without a filter. isNull() is used and not
        // isEmpty(), since an empty but present filter is a different input.
        const std::optional<QString> f = filter.isNull() ? std::nullopt : std::optional(filter);
        QCOMPARE(NewRemoteDialogState::shouldShowOption(f, providerValue), applies);
    }

    void requiredOptionsCountWhereverTheyAre()
    {
        // Builds an option with just the fields these rules read; the others keep their defaults,
        // and the value starts out empty.
        auto option = [](const QString& name, bool required, bool advanced, std::optional<QString> provider) {
            Option o;
            o.name = name;
            o.required = required;
            o.advanced = advanced;
            o.provider = std::move(provider);
            return o;
        };
        ProviderItem p;
        p.name = QStringLiteral("made");
        p.description = QStringLiteral("A back end without a provider option");
        // Index 0 is plain, 1 is advanced with an empty filter, 2 applies unless the provider is
        // AWS and 3 applies to AWS alone. All four are required, so what is missing depends only
        // on whether an option applies.
        p.options = {option(QStringLiteral("plain"), true, false, std::nullopt),
                     option(QStringLiteral("hidden"), true, true, QString()),
                     option(QStringLiteral("notAws"), true, false, QStringLiteral("!AWS")),
                     option(QStringLiteral("awsOnly"), true, false, QStringLiteral("AWS"))};
        // The state is used without widgets: one back end in the catalogue and no name to edit.
        // The option indexes below refer to its working copy, so a back end has to be selected
        // first.
        NewRemoteDialogState state({p}, std::nullopt);
        state.selectProvider(0);
        using Missing = NewRemoteDialogState::Missing;
        QCOMPARE(state.providerValue(), QString());
        QVERIFY(!state.isOptionShown(state.workingProvider().options.at(1))); // advanced, not asked for
        QVERIFY(state.isOptionShown(state.workingProvider().options.at(2)));
        QVERIFY(!state.isOptionShown(state.workingProvider().options.at(3)));
        // The name comes first, then the options in their own order. "hidden" is listed although
        // its row is not shown, because being advanced affects the display and not the need for a
        // value. "awsOnly" is absent, as it does not apply without a provider value.
        QCOMPARE(state.missing(), (QList<Missing>{{Missing::Kind::remoteName, {}},
                                                  {Missing::Kind::option, QStringLiteral("plain")},
                                                  {Missing::Kind::option, QStringLiteral("hidden")},
                                                  {Missing::Kind::option, QStringLiteral("notAws")}}));
        // The index counts all options, not only the shown ones: 0 is "plain" and 2 is "notAws",
        // while 1 is skipped on purpose.
        state.setOptionValue(0, QStringLiteral("a"));
        state.setOptionValue(2, QStringLiteral("c"));
        state.setRemoteName(QStringLiteral("r"));
        // The hidden advanced option still keeps page 2 open and the remote unsaveable.
        QVERIFY(!state.checkComplete(2));
        QCOMPARE(state.missing(), (QList<Missing>{{Missing::Kind::option, QStringLiteral("hidden")}}));
        state.setOptionValue(1, QStringLiteral("b"));
        QVERIFY(state.checkComplete(2));
        QVERIFY(state.saveable());
        // The Save page itself does not count as complete, even when nothing is missing and the
        // remote can be saved.
        QVERIFY(!state.checkComplete(4));
    }
};

// The class with Q_OBJECT is declared in a source file and not in a header, so its generated
// meta-object code has to be included below, after the class.
VANTYX_UI_TEST_MAIN(TestNewRemoteDialog)
#include "tst_new_remote_dialog.moc"
