// ctest-label: integration
#include "api_test_util.h"
#include "core/settings/settings_registry.h"
#include "job_test_util.h"
#include "log_test_util.h"
#include "picture_check.h"
#include "rclone_fixture.h"
#include "screenshot.h"
#include "test_env.h"
#include "ui_test_env.h"

#include "core/base/global.h"
#include "core/controller/connections/connection_controller.h"
#include "core/controller/connections/connection_health.h"
#include "core/controller/engine/embedded_rclone_manager.h"
#include "core/controller/engine/mount_controller.h"
#include "core/controller/program/settings_controller.h"
#include "core/controller/provider/alert_notifier.h"
#include "core/controller/provider/copy_cut_paste_state_notifier.h"
#include "core/controller/remotes/fetch_remote_list.h"
#include "core/l10n/app_localizations.h"
#include "core/log/program_log.h"
#include "core/model/cut_copy_paste.h"
#include "core/model/sync_items_info.h"
#include "core/rc/api.h"
#include "core/settings/settings_store.h"
#include "ui/view/components/custom_filled_button.h"
#include "ui/view/components/custom_menu_item.h"
#include "ui/view/components/dialogs/dialog_layer.h"
#include "ui/view/components/log_screen.h"
#include "ui/view/components/plain_label.h"
#include "ui/view/explorer/explorer_list_delegate.h"
#include "ui/view/explorer/explorer_list_model.h"
#include "ui/view/explorer/explorer_list_view.h"
#include "ui/view/explorer/explorer_panel_empty_view.h"
#include "ui/view/explorer/explorer_panel_key.h"
#include "ui/view/explorer/explorer_panel_view.h"
#include "ui/view/explorer/explorer_tree_view.h"
#include "ui/view/explorer/explorer_view.h"
#include "ui/view/explorer/folder_tree_model.h"
#include "ui/view/explorer/folder_tree_row_delegate.h"
#include "ui/view/explorer/folder_tree_view.h"
#include "ui/view/explorer/key_down_notifier.h"
#include "ui/view/jobs/jobs_tab_bar_view.h"
#include "ui/view/main_page/jobs_area_handle.h"
#include "ui/view/main_page/main_page.h"
#include "ui/view/main_page/main_status_bar.h"
#include "ui/view/main_page/main_title_bar.h"
#include "ui/view/main_page/title_bar_button.h"
#include "ui/view/main_page/window_edge_resizer.h"
#include "ui/view/menu_bar/main_menu_bar.h"
#include "ui/view/remote/remote_manager_dialog.h"
#include "ui/view/remote/remote_panel.h"
#include "ui/view/theme_notifier.h"
#include "ui/view/vantyx.h"

#include <QDir>
#include <QHeaderView>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QScrollBar>
#include <QSignalSpy>
#include <QSplitter>
#include <QTableView>
#include <QTest>
#include <QTextEdit>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWindow>

#include <cmath>
#include <memory>

using namespace Qt::StringLiterals;
using namespace vantyx::test;

namespace {

// A frameless top-level window holding one page, as the root object holds it.
struct Host {
    // The layout in makeHost makes the page a child of this window, so destroying the window
    // destroys the page too. `page` is a plain pointer for the tests' convenience: nobody deletes
    // it, and it is dead once the Host goes out of scope.
    std::unique_ptr<QWidget> window;
    MainPage* page = nullptr;
};

// Records what the page starts of the rest of the program.
struct Calls {
    // The counters are raised by the lambdas of TestMainPage::services() and put back to zero by
    // init() before each test function and each data row, so a test may compare them with absolute
    // values.
    int controllerInits = 0;
    int delayedActions = 0;
    int trayStops = 0;
    int managerOpened = 0;
    // Runs inside showConnectionManager, after `managerOpened` has gone up. A test sets it to
    // change the selected connection while the click is still being handled, as a person working
    // in the manager would. Left empty, opening the manager is merely counted.
    std::function<void(QWidget*)> onManager;
};

// The window of a person who has just started the program: the root with the main page at `size`.
struct ShownPage {
    // The root receives the page through setContent() and the tests never delete the page
    // themselves. Use `page` only while `root` lives.
    std::unique_ptr<Vantyx> root;
    MainPage* page = nullptr;
};

// Unlike makeHost, this goes through the program's own root object and comes back after the
// controllers have been initialised. It returns a value, so it cannot use QVERIFY, which expands
// to a bare return; a window that is not exposed or a late signal is logged, and the caller's next
// check then fails.
ShownPage showPage(QSize size, MainPageServices services)
{
    ShownPage shown;
    shown.root = std::make_unique<Vantyx>(SettingsController::instance(), SettingsStore::instance());
    // Set before show(), because changing the flags of a window that is already visible hides it
    // again.
    shown.root->setWindowFlag(Qt::FramelessWindowHint);
    shown.page = new MainPage(SettingsStore::instance(), std::move(services));
    shown.root->setContent(shown.page);
    shown.root->resize(size);
    shown.root->show();
    if (!QTest::qWaitForWindowExposed(shown.root.get()))
        qWarning("window not exposed");
    // The wait ends as soon as the signal comes; the 15 seconds are merely the upper bound for a
    // slow machine.
    QSignalSpy done(shown.page, &MainPage::controllersInitialized);
    if (!done.wait(15000))
        qWarning("controllers not initialised");
    return shown;
}

// Files of several types and sizes in the home folder, enough of them for a scroll bar in a short window.
void writeHomeFiles()
{
    // The files go straight into the home folder of the test process and are not removed here.
    // Calling this again is harmless: WriteOnly empties a file that exists, and resize() then
    // gives it the same length.
    const QString home = QDir::homePath();
    const QList<std::pair<QString, qint64>> files{{u"movie of the summer.mp4"_s, 2516582},
                                                  {u"letter.docx"_s, 12000},
                                                  {u"photos.zip"_s, 734003200},
                                                  {u"notes.txt"_s, 3},
                                                  {u"Quarterly report 2026 - final version.pdf"_s, 1288490},
                                                  {u"slides for the team meeting.ppt"_s, 4404019},
                                                  {u"budget.xlsx"_s, 45210},
                                                  {u"beach at sunset.jpg"_s, 3565158},
                                                  {u"song.mp3"_s, 5347737},
                                                  {u"backup of the old laptop.7z"_s, 12884901888},
                                                  {u"README"_s, 1024},
                                                  {u"archive.tar.gz"_s, 98304}};
    for (const auto& [name, size] : files) {
        // QVERIFY leaves this helper alone. When a file cannot be opened, the test is marked as
        // failed but the calling function carries on with the files written so far.
        QFile f(home + u'/' + name);
        QVERIFY(f.open(QIODevice::WriteOnly));
        // The length is set without writing data, so on a file system with sparse files even the
        // 12884901888 bytes (12 GiB) of the .7z take next to no disk space or time.
        QVERIFY(f.resize(size));
    }
}

// The file list of pane 0 once it shows the home folder's entries.
ExplorerListView* localList(MainPage* page)
{
    // Null stands for "not yet", so the function can be polled with QTRY_VERIFY while the page is
    // still building its panes, opening the first tab and reading the folder.
    ExplorerPanelView* pane = page->pane(0);
    if (!pane || pane->tabs().isEmpty())
        return nullptr;
    ExplorerListView* list = pane->tabs().first()->view()->listView();
    // The row count is the sole test of the content: five rows or more will do, whichever folder
    // they come from. fileListNamesComeFirst relies on this, as its list first shows the root
    // folder and is then walked down to the home folder.
    return list && list->page() == ExplorerListView::Page::list && list->model()->rowCount() > 4 ? list : nullptr;
}

// Opens the folder `name` shown in `list` with a double click on its name, as a person does.
bool openFolder(ExplorerListView* list, const QString& name)
{
    // Looks through the rows that are there now and does not wait for one to appear, so the list
    // must have finished its listing before the call. A name that is absent gives false at once;
    // the first row with the exact name is the one opened.
    for (int r = 0; r < list->model()->rowCount(); ++r) {
        const QModelIndex index = list->model()->index(r, ExplorerListModel::NameColumn);
        if (index.data().toString() != name)
            continue;
        // The click goes to a point of the viewport, so the row has to be scrolled into view
        // first; namePoint() of a row outside it would lie where no click can land.
        list->table()->scrollTo(index);
        QSignalSpy listed(list, &ExplorerListView::listingFinished);
        QTest::mouseDClick(list->table()->viewport(), Qt::LeftButton, {}, list->namePoint(r));
        // QTest's double click ends on the second press and leaves the button held for the rest of the
        // program (no enter or leave then reaches a widget): a person's double click ends with a release.
        QTest::mouseRelease(list->table()->viewport(), Qt::LeftButton, {}, list->namePoint(r));
        // Success needs both: a listing that finished within 15 seconds, and the list itself on
        // show afterwards rather than another page of the view. The list's model then holds the
        // new folder, which lets callers open a path one folder after another.
        return listed.wait(15000) && list->page() == ExplorerListView::Page::list;
    }
    return false;
}

// Keeps the order of the given list. Used on the result of findChildren(), a comparison therefore
// checks the order in which the buttons were created as well as their labels.
QStringList texts(const QList<CustomFilledButton*>& buttons)
{
    QStringList out;
    for (auto* b : buttons)
        out.append(b->text());
    return out;
}

// A key event delivered as the keyboard delivers it: to the native window first.
void sendKey(QWidget* window, QEvent::Type type, Qt::Key key, Qt::KeyboardModifiers mods = {}, bool repeat = false)
{
    // The event carries no text, so it works as a key for shortcuts and handlers but would type
    // nothing into a text field. `repeat` marks it as the auto-repeat of a key that is held down.
    QKeyEvent event(type, key, mods, QString(), repeat);
    // windowHandle() is null until the native window exists, so the window must have been shown
    // before. sendEvent() delivers at once and does not take ownership, which is why the event may
    // live on the stack and the caller may check the result on the next line.
    QApplication::sendEvent(window->windowHandle(), &event);
}

} // namespace

// Drives the main page against running rclone processes and checks what a person would see: the
// form without a connection, the panes, the jobs area, the status line, keys, window handling and
// how texts and icons read. A test selects a connection, stores the settings it needs and then
// builds the page in a bare window (makeHost) or in the program's root (showPage), since the page
// reads both as it starts. Connections, settings, theme, language and key state are process-wide;
// init() resets some of them, and a test that changes others puts them back. The order of the
// slots matters for the first test.
class TestMainPage : public QObject {
    Q_OBJECT

    RcloneFixture _rclone;
    // Made by the first data row of addYourStorageFitsItsPane and kept for the later rows, so that
    // its process is started and its remotes are deleted just once.
    std::unique_ptr<RcloneFixture> _bare; // an rclone without remotes
    // The service lambdas write here through `this`, also while a page is being destroyed
    // (trayStops). Pages are locals of the test functions, so this member outlives them.
    Calls _calls;

    // Replaces the program's start-up work with counters, which lets a test check when the page
    // asks for each piece without running it. No menu bar builder is set here;
    // screenshotsOfTheFullPage takes that one from MainPageServices::program().
    MainPageServices services()
    {
        MainPageServices s;
        // A coroutine lambda finds its captures in the lambda object, not in the coroutine's
        // frame. This body never suspends, so `this` is read while the object still exists; an
        // initialiser that awaits something would need the object to outlive the wait.
        s.controllerInits = {[this]() -> QCoro::Task<> {
            ++_calls.controllerInits;
            co_return;
        }};
        s.startDelayedActions = [this] { ++_calls.delayedActions; };
        s.stopTrayListener = [this] { ++_calls.trayStops; };
        s.showConnectionManager = [this](QWidget* context) {
            ++_calls.managerOpened;
            if (_calls.onManager)
                _calls.onManager(context);
        };
        return s;
    }

    // Returns when the window is exposed and does not wait for the controllers. Tests that depend
    // on them put a QSignalSpy on controllersInitialized right after this call and wait there,
    // which also gives them the signal's argument.
    Host makeHost(MainPageServices s, QSize size = QSize(1280, 1000))
    {
        Host h;
        h.window = std::make_unique<QWidget>(nullptr, Qt::FramelessWindowHint);
        auto* box = new QVBoxLayout(h.window.get());
        // The page has to fill the window to its edges, as under the root. With the style's
        // default margins the close button would not reach the corner that
        // aPressOnTheBorderIsTheBordersNotTheButtons clicks.
        box->setContentsMargins(0, 0, 0, 0);
        h.page = new MainPage(SettingsStore::instance(), std::move(s));
        box->addWidget(h.page);
        h.window->resize(size);
        h.window->show();
        if (!QTest::qWaitForWindowExposed(h.window.get()))
            qWarning("window not exposed");
        return h;
    }

    // A page that has no dialog layer gives an empty list, the same as a layer without dialogs.
    // Tests can therefore poll the size without caring whether the layer has been created yet.
    static QList<ModalDialog*> dialogsOf(QWidget* w)
    {
        DialogLayer* layer = DialogLayer::of(w);
        return layer ? layer->dialogs() : QList<ModalDialog*>();
    }

    // The name changes nothing but the connection record; the rclone behind it stays the same
    // process. connectionChangeResetsTheShownPanes uses a second name to get a different
    // connection without starting another rclone.
    void selectFixture(const QString& name = QStringLiteral("fixture")) { selectForTest(connectionTo(_rclone, name)); }

    // Opens the remote manager over the page, as its menu entry does; it reads the list again.
    static RemoteManagerDialog* openRemoteManager(MainPage* page)
    {
        // Null when no dialog was opened or when its panel holds no remote manager. cardCount()
        // accepts that null, so the two can be combined in a polled comparison.
        ModalDialog* dialog = RemoteManagerDialog::show(page);
        return dialog ? dialog->panel()->findChild<RemoteManagerDialog*>() : nullptr;
    }

    // A missing manager counts as -1, which differs from an open manager without cards (0):
    // waiting for 3 cards then fails with a telling number instead of crashing.
    static int cardCount(RemoteManagerDialog* manager) { return manager ? int(manager->cards().size()) : -1; }

private Q_SLOTS:
    // A failure here stops the whole run, since Qt Test executes no test function after a failed
    // initTestCase(). The version is fixed so that the status bar's "Vantyx v1.0.0" does not
    // depend on the build.
    void initTestCase()
    {
        Global::appVersion = QStringLiteral("1.0.0");
        QVERIFY(startOwnRclone(_rclone));
    }

    // Runs before every test function and every data row. The selected connection, theme, language
    // and stored tabs are left alone here, so a test that changes those must select its own
    // connection and restore the rest itself.
    void init()
    {
        _calls = Calls();
        // Without a stored value the page falls back to two panes, the count that tests expect
        // when they store none.
        SettingsStore::instance().remove(AppSettings::viewCount.key());
        copyCutPasteStateProvider().resetState();
        // Zero marks the main window, which has the home mark and starts the delayed actions.
        // furtherWindowHasNoHomeMarkAndNoTimers sets another id, and a failed check there must not
        // carry over into the next test.
        Global::windowId = 0;
    }

    // Runs first: nothing has been selected in this process yet.
    void noConnectionFormOffersTheManagerAndLeavesOnceAConnectionWorks()
    {
        // Guards the precondition: Qt Test runs the slots in the order of declaration, and any
        // test placed before this one would leave a selected connection behind in the singleton.
        QVERIFY(!ConnectionController::instance().selectedConnection());
        Host h = makeHost(services());
        MainPage* page = h.page;
        QVERIFY(page->showsNoConnectionForm());
        QVERIFY(page->logScreen());
        // Null rather than hidden: without a connection the pane row and the menu bar's slot have
        // not been built at all. They come into being when a connection works, as checked at the
        // end of this test.
        QVERIFY(!page->paneRow());
        QVERIFY(!page->menuBarSlot());
        // The window keeps its title bar so that it can still be moved and closed.
        QVERIFY(page->titleBar()->isVisible());
        QCOMPARE(page->statusBar()->statusLabel()->text(), QString());

        // The dialog opens after the page is on screen, hence the polling. Its panel is kept in
        // `dialog` for the clicks below and stays usable until the connection manager button
        // closes it.
        QTRY_COMPARE(dialogsOf(page).size(), 1);
        QWidget* dialog = dialogsOf(page).first()->panel();
        QCOMPARE(dialog->objectName(), QStringLiteral("noConnectionDialog"));
        QStringList labels;
        for (auto* l : dialog->findChildren<QLabel*>())
            labels.append(l->text());
        QVERIFY(labels.contains(QStringLiteral("No connection")));
        QVERIFY(labels.contains(QStringLiteral("No valid connection is selected or the connection is not working. "
                                               "Please check your connection settings.")));
        const auto buttons = dialog->findChildren<CustomFilledButton*>();
        QCOMPARE(texts(buttons), (QStringList{QStringLiteral("Connection Manager"), QStringLiteral("Application Log"),
                                              QStringLiteral("Close")}));
        // Without a connection there is nothing to initialise, so the start-up functions must not
        // have been called.
        QCOMPARE(_calls.controllerInits, 0);
        saveScreenshot(h.window.get(), QStringLiteral("main-page-no-connection"));

        // The log opens over the dialog, which stays.
        QTest::mouseClick(dialog->findChild<CustomFilledButton*>(QStringLiteral("applicationLogButton")),
                          Qt::LeftButton);
        QTRY_COMPARE(dialogsOf(page).size(), 2);
        // The last dialog in the list is the one on top, here the log. Closing the first instead
        // would take away the panel that the next click needs.
        dialogsOf(page).last()->close();
        QTRY_COMPARE(dialogsOf(page).size(), 1);

        // The manager first selects a connection that does not answer: the form stays; then a working one.
        _calls.onManager = [](QWidget*) { selectUnreachable(); };
        QTest::mouseClick(dialog->findChild<CustomFilledButton*>(QStringLiteral("connectionManagerButton")),
                          Qt::LeftButton);
        // Checked without waiting, because the click opens the manager synchronously. `dialog`
        // must not be touched from here on: its dialog goes away with the next line.
        QCOMPARE(_calls.managerOpened, 1);
        QTRY_COMPARE(dialogsOf(page).size(), 0);
        // The connection is tried in the background, and the log line is the sign that the attempt
        // is over. Without waiting for it, the check that the form stays would pass simply because
        // nothing had happened yet.
        QTRY_VERIFY(programLogHas(QStringLiteral("The selected connection does not answer")));
        QVERIFY(page->showsNoConnectionForm());

        // Attached before the selection, so that the signal is caught however quickly the
        // connection is found to work.
        QSignalSpy shown(page, &MainPage::fullPageShown);
        selectFixture();
        QVERIFY(shown.wait(15000));
        QVERIFY(!page->showsNoConnectionForm());
        // Polled, because the log screen need not be gone at the very moment fullPageShown is
        // emitted.
        QTRY_VERIFY(!page->logScreen());
        QVERIFY(page->paneRow()->isVisible());
        QVERIFY(page->menuBarSlot());
        QVERIFY(page->pane(0));
        // Only the beginning is compared, as the rest depends on the rclone in use;
        // statusLineAndControllersOfTheConnectedRclone checks the full line.
        QVERIFY(page->statusBar()->statusLabel()->text().startsWith(QStringLiteral("Connected to rclone v")));
    }

    void deadSelectedConnectionShowsThePageAndTheDialog()
    {
        // Selected before the page is built, unlike in the first test. A page that starts with a
        // selection builds its panes even if the connection is dead and puts the dialog over them;
        // a page that starts without one keeps the form until a connection works.
        selectUnreachable();
        Host h = makeHost(services());
        QSignalSpy done(h.page, &MainPage::controllersInitialized);
        QVERIFY(done.wait(15000));
        // The argument tells whether the connection answered. The signal comes in both cases, so a
        // test can wait for it and read the outcome; with false the initialisers have been
        // skipped, as the counter below shows.
        QCOMPARE(done.first().first().toBool(), false);
        QVERIFY(!h.page->showsNoConnectionForm());
        QVERIFY(h.page->paneRow());
        QTRY_COMPARE(dialogsOf(h.page).size(), 1);
        QCOMPARE(dialogsOf(h.page).first()->panel()->objectName(), QStringLiteral("noConnectionDialog"));
        QCOMPARE(_calls.controllerInits, 0);
        // The Close button only closes it.
        QTest::mouseClick(
            dialogsOf(h.page).first()->panel()->findChild<CustomFilledButton*>(QStringLiteral("closeButton")),
            Qt::LeftButton);
        QTRY_COMPARE(dialogsOf(h.page).size(), 0);
    }

    void statusLineAndControllersOfTheConnectedRclone()
    {
        selectFixture();
        // The program's own services, so that the remote list and the mount options are read from
        // rclone and can be checked below. Only the delayed actions are replaced by a counter, and
        // the wait is longer because several requests are made.
        MainPageServices s = MainPageServices::program();
        s.startDelayedActions = [this] { ++_calls.delayedActions; };
        Host h = makeHost(std::move(s));
        QSignalSpy done(h.page, &MainPage::controllersInitialized);
        QVERIFY(done.wait(30000));
        QCOMPARE(done.first().first().toBool(), true);

        // The version is asked from rclone directly instead of being written into the test, so the
        // expected line follows whichever rclone is installed. The platform word in it is fixed to
        // linux.
        const QString version = _rclone.call(QStringLiteral("core/version")).body.value(u"version").toString();
        QCOMPARE(h.page->statusBar()->statusLabel()->text(),
                 QStringLiteral("Connected to rclone %1 (%2, linux)").arg(version, _rclone.address()));
        QCOMPARE(h.page->statusBar()->versionLabel()->text(), QStringLiteral("Vantyx v1.0.0"));
        QStringList names;
        for (const RemoteItem& r : FetchRemoteList::instance().remoteItems())
            names.append(r.remoteName);
        // Sorted because the order in which rclone lists its remotes is of no interest here.
        names.sort();
        QCOMPARE(names, (QStringList{QStringLiteral("alias"), QStringLiteral("local"), QStringLiteral("mem")}));
        QVERIFY(MountController::instance().mountOptions().has_value());
        QVERIFY(dialogsOf(h.page).isEmpty());
        QTRY_COMPARE(_calls.delayedActions, 1);
        // Both global accessors have to give this very page while it lives, as code elsewhere
        // reaches the page through them.
        QCOMPARE(mainPageRef(), h.page);
        QCOMPARE(scaffoldKey(), h.page);
    }

    // An invalid QVariant stands for a setting that was never stored. Counts from 1 to 3 are taken
    // as they are; anything else gives the default of two and is not clamped, so 7 shows two panes
    // and not three.
    void storedPaneCount_data()
    {
        QTest::addColumn<QVariant>("stored");
        QTest::addColumn<int>("shown");
        QTest::newRow("absent") << QVariant() << 2;
        QTest::newRow("one") << QVariant(1) << 1;
        QTest::newRow("three") << QVariant(3) << 3;
        QTest::newRow("out of range") << QVariant(7) << 2;
        QTest::newRow("zero") << QVariant(0) << 2;
    }

    void storedPaneCount()
    {
        QFETCH(QVariant, stored);
        QFETCH(int, shown);
        selectFixture();
        // Has to be stored before makeHost(), because the page reads the count as it starts. For
        // the "absent" row the setting stays as init() left it, removed.
        if (stored.isValid())
            SettingsStore::instance().setInt(AppSettings::viewCount.key(), stored.toInt());
        Host h = makeHost(services());
        QTRY_COMPARE(h.page->viewCount(), shown);
        QCOMPARE(SyncItemsInfo::instance().viewCount, shown);
        for (int i = 0; i < 3; ++i) {
            // Past the shown count pane() gives null, and the global panel keys must agree. These
            // keys outlive the page, so one still pointing at a pane of an earlier row would be
            // caught here: with one pane, keys 1 and 2 have to be null.
            QCOMPARE(bool(h.page->pane(i)), i < shown);
            QCOMPARE(explorerPanelKeys()[size_t(i)].currentState(), h.page->pane(i));
        }
        // One divider between each two neighbours: three panes have two, a single pane has none.
        QCOMPARE(h.page->paneRow()->findChildren<QWidget*>(QStringLiteral("paneDivider")).size(), shown - 1);
        // The panes share the width equally.
        const auto equalWidths = [&] {
            for (int i = 1; i < shown; ++i) {
                // One pixel of difference is allowed because the width need not divide evenly:
                // 1270 px over three panes makes 423, 423 and 424.
                if (qAbs(h.page->pane(i)->width() - h.page->pane(0)->width()) > 1)
                    return false;
            }
            // A child widget that has not been laid out is 100 px wide by default, so panes would
            // count as equal before the layout ran. Asking for more than 100 makes the poll wait
            // for the true widths.
            return h.page->pane(0)->width() > 100;
        };
        QTRY_VERIFY(equalWidths());
        QCOMPARE(h.page->pane(0)->isFirstPanel(), true);
        if (shown > 1)
            QCOMPARE(h.page->pane(1)->isFirstPanel(), false);
    }

    void paneToggleCyclesAndIsStored()
    {
        selectFixture();
        Host h = makeHost(services());
        QTRY_COMPARE(h.page->viewCount(), 2);
        // A QPointer turns null when its widget is destroyed, so the comparison at the end fails
        // if pane 0 was replaced, even by a new pane at the same address.
        QPointer<ExplorerPanelView> first = h.page->pane(0);
        // The cycle goes 2, 3, 1 and back to 2, one step per toggle. Each count is written to the
        // settings and to SyncItemsInfo at once, hence the comparisons without polling.
        for (int expected : {3, 1, 2}) {
            h.page->toggleViewCount();
            QCOMPARE(h.page->viewCount(), expected);
            QCOMPARE(SettingsStore::instance().getInt(AppSettings::viewCount.key()), std::optional<int>(expected));
            QCOMPARE(SyncItemsInfo::instance().viewCount, expected);
            // Counts the child widgets and not the page's own list of panes: a removed pane has to
            // leave the row immediately, since one that merely waited for its deletion would still
            // be found here.
            QCOMPARE(h.page->paneRow()->findChildren<ExplorerPanelView*>().size(), expected);
        }
        // Pane 0 keeps its state through the changes.
        QCOMPARE(h.page->pane(0), first.data());
        // A count outside the cycle leads back to the default of two.
        QCOMPARE(MainPage::nextViewCount(5), 2);
    }

    // The page must end with two panes from fewer, from more and from exactly two. The name "/" is
    // the local disk, and an empty source stands for a job that has none: pane 0 is then not
    // checked, while pane 1 must still show the target.
    void jobDoubleClickShowsItsRemotesInTwoPanes_data()
    {
        QTest::addColumn<int>("stored");
        QTest::addColumn<QString>("src");
        QTest::addColumn<QString>("dst");
        QTest::newRow("one pane") << 1 << QStringLiteral("mem") << QStringLiteral("alias");
        QTest::newRow("three panes") << 3 << QStringLiteral("/") << QStringLiteral("local");
        QTest::newRow("no source") << 2 << QString() << QStringLiteral("alias");
    }

    void jobDoubleClickShowsItsRemotesInTwoPanes()
    {
        QFETCH(int, stored);
        QFETCH(QString, src);
        QFETCH(QString, dst);
        selectFixture();
        SettingsStore::instance().setInt(AppSettings::viewCount.key(), stored);
        Host h = makeHost(services());
        QTRY_COMPARE(h.page->viewCount(), stored);
        // What a job row's double click calls.
        h.page->jobsTabBar()->onJobDoubleTap()(src, QString(), dst, QString());
        QCOMPARE(h.page->viewCount(), 2);
        QCOMPARE(SyncItemsInfo::instance().viewCount, 2);
        // Showing two panes for a job is temporary: the stored count stays what the person chose,
        // 1 or 3 for example, so the next start brings that layout back. toggleViewCount(), in
        // contrast, does store its result.
        QCOMPARE(SettingsStore::instance().getInt(AppSettings::viewCount.key()), std::optional<int>(stored));
        // Each pane shows the remote now, in a tab opened for it where it had none.
        const auto shown = [&](int pane) {
            ExplorerPanelView* p = h.page->pane(pane);
            return p->tabs().isEmpty() ? QString() : p->tabs()[p->currentTabIndex()]->firstRoot().remoteName;
        };
        if (!src.isEmpty())
            QTRY_COMPARE(shown(0), src);
        QCOMPARE(shown(1), dst);
    }

    void connectionChangeResetsTheShownPanes()
    {
        selectFixture();
        SettingsStore::instance().setInt(AppSettings::viewCount.key(), 2);
        Host h = makeHost(services());
        QTRY_COMPARE(h.page->viewCount(), 2);
        // The same selection again changes nothing.
        QTRY_VERIFY(!h.page->pane(0)->tabs().isEmpty());
        // These two tabs serve as markers: they survive if the panes are left alone and vanish if
        // the panes are reset.
        h.page->pane(0)->addTab(QStringLiteral("alias"));
        h.page->pane(1)->addTab(QStringLiteral("mem"));
        selectFixture();
        QCOMPARE(h.page->pane(0)->tabs().last()->tabLabel, QStringLiteral("alias"));
        QCOMPARE(h.page->pane(1)->tabs().last()->tabLabel, QStringLiteral("mem"));
        // Same rclone and same address, yet another display name makes it a different connection.
        // Pane 1 is emptied at once, whereas pane 0 afterwards gets its local tab back, which
        // takes a moment and is polled.
        selectFixture(QStringLiteral("another name"));
        QVERIFY(h.page->pane(1)->tabs().isEmpty());
        QTRY_COMPARE(h.page->pane(0)->tabs().size(), 1);
        QVERIFY(h.page->pane(0)->tabs().first()->isLocal());
        // The stored list is empty although pane 0 shows a tab, because the local tab is not
        // written to the settings.
        QCOMPARE(SettingsStore::instance().getStringList(QStringLiteral("tabs_0")), QStringList());
        QCOMPARE(h.page->rememberedConnection()->displayName, QStringLiteral("another name"));
        QCOMPARE(h.page->statusBar()->statusLabel()->text().isEmpty(), false);
    }

    // The embedded rclone ends as a crash would end it: the window says so at the next request, keeps the
    // remotes it knew, and one click starts rclone again.
    void lostEmbeddedRcloneIsShownAndStartedAgain()
    {
        SettingsStore& store = SettingsStore::instance();
        // No extra flags from the settings and a port known to be free, so that the start depends
        // on nothing but the paths given below.
        store.setString(AppSettings::rcloneGlobalFlags.key(), QString());
        EmbeddedRcloneManager& manager = EmbeddedRcloneManager::instance();
        manager.setFirstPort(RcloneFixture::freePort());
        EmbeddedRcloneManager::StartSettings settings;
        settings.rclonePath = RcloneFixture::rcloneExecutable();
        settings.configPath = _rclone.configPath();
        // await() drives the event loop until the coroutine is done and gives its result, which
        // lets this function be written as a plain sequence.
        QVERIFY(await(manager.start(settings)));
        ConnectionInfo embedded = EmbeddedRcloneManager::internalConnectionFor(manager.port());
        QVERIFY(await(API::getVersion(embedded)));
        selectForTest(embedded);
        // What start-up wires: a selection reads the remote list of the new connection.
        ConnectionController::instance().setSelectionRefresh(ConnectionController::Refresh::remoteList,
                                                             [] { FetchRemoteList::instance().init(); });
        // Locals are destroyed in reverse order, so the page `h`, created further down, is gone
        // before this runs. Inside, the hook is removed first: otherwise selecting the fixture
        // again would start one more reading of the remote list. The tab stored below is removed
        // so that later tests begin without it.
        const auto unwire = qScopeGuard([&] {
            ConnectionController::instance().setSelectionRefresh(ConnectionController::Refresh::remoteList, {});
            await(manager.kill());
            selectFixture();
            SettingsStore::instance().remove(QStringLiteral("tabs_0"));
        });

        // The program's initialisers and menu bar stay in use. Delayed actions and the tray are
        // switched off, and the connection manager is merely counted, since this test expects it
        // never to be opened.
        MainPageServices s = MainPageServices::program();
        s.startDelayedActions = [] {};
        s.stopTrayListener = [] {};
        s.showConnectionManager = [this](QWidget*) { ++_calls.managerOpened; };
        Host h = makeHost(std::move(s));
        QSignalSpy done(h.page, &MainPage::controllersInitialized);
        QVERIFY(done.wait(30000));
        QCOMPARE(done.first().first().toBool(), true);
        MainStatusBar* bar = h.page->statusBar();
        const QString connected = MainStatusBar::statusText(embedded);
        QCOMPARE(bar->statusLabel()->text(), connected);
        QVERIFY(!bar->offerButton()->isVisible());
        RemoteManagerDialog* remotes = openRemoteManager(h.page);
        QTRY_COMPARE(cardCount(remotes), 3);
        // isHidden() asks whether the notice itself has been hidden. !isVisible() would also be
        // true while an ancestor is not on show, and would prove less.
        QVERIFY(remotes->failureNotice()->isHidden());
        DialogLayer::of(h.page)->dialogs().first()->close();

        // Ended through the process object and not through manager.kill(), so the manager is not
        // asked to stop and the end comes unannounced. Waiting for the exit makes sure that the
        // next request finds nobody listening.
        QProcess* rclone = manager.process();
        QVERIFY(rclone);
        rclone->kill();
        QVERIFY(rclone->waitForFinished(10000));
        // The next request is the remote manager's reading of the list.
        remotes = openRemoteManager(h.page);
        QTRY_COMPARE_WITH_TIMEOUT(bar->statusLabel()->text(),
                                  QStringLiteral("Not connected to rclone (%1)").arg(embedded.remoteAddress), 5000);
        QVERIFY(bar->offerButton()->isVisible());
        QCOMPARE(bar->offerButton()->text(), QStringLiteral("Start rclone again"));
        // The failure shows in addition to the cards: the old list of three must not be replaced
        // by an empty one merely because reading it failed.
        QTRY_VERIFY(remotes->failureNotice()->isVisible());
        QCOMPARE(remotes->failureNotice()->text(),
                 QStringLiteral(
                     "The remote list could not be read from rclone. The remotes shown are the ones last known."));
        QCOMPARE(cardCount(remotes), 3);
        // The explorer's remote cards tell the same.
        QVERIFY(h.page->pane(1));
        // Kept across the new start below and used again afterwards to see its notice disappear,
        // so pane 1 has to remain the same pane throughout.
        ExplorerPanelEmptyView* empty = h.page->pane(1)->emptyView();
        QVERIFY(empty);
        QTRY_VERIFY(empty->failureNotice());
        QCOMPARE(empty->cards().size(), 3);
        // The invitation to add storage belongs to a list that was read and found empty. A list
        // that could not be read says nothing about how many remotes there are.
        QVERIFY(!empty->addYourStorage());
        saveScreenshot(h.window.get(), QStringLiteral("main-page-embedded-rclone-lost"));
        DialogLayer::of(h.page)->dialogs().first()->close();
        QTRY_VERIFY(dialogsOf(h.page).isEmpty());
        saveScreenshot(h.window.get(), QStringLiteral("main-page-embedded-rclone-lost-panes"));

        // The remote tab a person opened stays through the new start, though that rclone listens on
        // another port (and is a new record of the embedded rclone).
        h.page->pane(0)->addTab(QStringLiteral("alias"));
        const QStringList stored{QStringLiteral("alias/alias/")};
        // One stored entry for two tabs: the remote tab is written down, the local one in front of
        // it is not.
        QCOMPARE(SettingsStore::instance().getStringList(QStringLiteral("tabs_0")), stored);
        // The exact size matters as much as the labels: a start that restored the stored tab on
        // top of the kept one would show three tabs.
        const auto keptTabs = [&] {
            const QList<ExplorerTabViewContent*> tabs = h.page->pane(0)->tabs();
            return tabs.size() == 2 && tabs.first()->isLocal() && tabs.last()->tabLabel == QStringLiteral("alias");
        };
        // Another free port is chosen on purpose, so that the new rclone has a different address.
        // The check on remoteAddress below confirms that the tabs were kept across a true change
        // and not because everything stayed equal.
        manager.setFirstPort(RcloneFixture::freePort());
        QSignalSpy restarted(bar, &MainStatusBar::restartFinished);
        QTest::mouseClick(bar->offerButton(), Qt::LeftButton);
        QVERIFY(restarted.wait(30000));
        QCOMPARE(restarted.first().first().toBool(), true);
        QVERIFY(ConnectionController::instance().selectedConnection()->remoteAddress != embedded.remoteAddress);
        QVERIFY(keptTabs());
        QCOMPARE(SettingsStore::instance().getStringList(QStringLiteral("tabs_0")), stored);
        QVERIFY(bar->statusLabel()->text().startsWith(QStringLiteral("Connected to rclone v")));
        QVERIFY(!bar->offerButton()->isVisible());
        QTRY_VERIFY(!FetchRemoteList::instance().listFailed());
        QCOMPARE(FetchRemoteList::instance().remoteItems().size(), 3);
        remotes = openRemoteManager(h.page);
        QTRY_COMPARE(cardCount(remotes), 3);
        QVERIFY(remotes->failureNotice()->isHidden());
        QTRY_VERIFY(!empty->failureNotice());
        // Starting rclone again is done by the button itself, without a detour through the
        // connection manager.
        QCOMPARE(_calls.managerOpened, 0);

        // Settings' "Restart rclone" ends the running rclone and starts it again: the tabs stay too.
        const QString before = ConnectionController::instance().selectedConnection()->remoteAddress;
        // manager.restart() replaces a running process, while the button above started one after a
        // loss. Both lead to a new address and have to leave the pane's tabs and their stored form
        // unchanged.
        manager.setFirstPort(RcloneFixture::freePort());
        QVERIFY(await(manager.restart(settings)));
        QVERIFY(ConnectionController::instance().selectedConnection()->remoteAddress != before);
        QVERIFY(keptTabs());
        QCOMPARE(SettingsStore::instance().getStringList(QStringLiteral("tabs_0")), stored);
    }

    void lostExternalConnectionOffersTheConnectionManager()
    {
        // Started by the test and not by EmbeddedRcloneManager, so the program cannot start it
        // again; the offer has to be the connection manager. Declared before the page, it also
        // outlives it.
        RcloneFixture external;
        QVERIFY(startOwnRclone(external));
        selectForTest(connectionTo(external, QStringLiteral("external")));
        Host h = makeHost(services());
        QSignalSpy done(h.page, &MainPage::controllersInitialized);
        QVERIFY(done.wait(15000));
        MainStatusBar* bar = h.page->statusBar();
        QVERIFY(bar->statusLabel()->text().startsWith(QStringLiteral("Connected to rclone v")));

        external.stop();
        // Opened for the request it makes: nothing notices that rclone has gone until something
        // asks it. The returned pointer is not needed.
        openRemoteManager(h.page);
        QTRY_COMPARE_WITH_TIMEOUT(bar->statusLabel()->text(),
                                  QStringLiteral("Not connected to rclone (%1)").arg(external.address()), 5000);
        QVERIFY(bar->offerButton()->isVisible());
        QCOMPARE(bar->offerButton()->text(), QStringLiteral("Connection Manager"));
        DialogLayer::of(h.page)->dialogs().first()->close();
        QTRY_VERIFY(dialogsOf(h.page).isEmpty());
        QTest::mouseClick(bar->offerButton(), Qt::LeftButton);
        QCOMPARE(_calls.managerOpened, 1);
        // Once a request is answered again, the line says so.
        QVERIFY(external.restartOnSamePort());
        await(FetchRemoteList::instance().fetchAllRemoteDetails());
        QTRY_VERIFY(bar->statusLabel()->text().startsWith(QStringLiteral("Connected to rclone v")));
        QVERIFY(!bar->offerButton()->isVisible());
    }

    // A positive `dy` is a move down and makes the area smaller: 240 with 10 gives 230. Results
    // are held between a floor of 100 (115 - 50 = 65 becomes 100) and, in this window, 800 (590 +
    // 300 = 890 becomes 800). Before that, a step down is ignored from a height of 110 or less and
    // a step up from 600 or more. Only the height before the step counts, so 599 may go to 604.
    void jobsAreaDragRule_data()
    {
        QTest::addColumn<qreal>("height");
        QTest::addColumn<qreal>("dy");
        QTest::addColumn<qreal>("window");
        QTest::addColumn<qreal>("expected"); // -1: the step is ignored
        QTest::newRow("down at 110") << 110.0 << 5.0 << 1000.0 << -1.0;
        QTest::newRow("up at 110") << 110.0 << -5.0 << 1000.0 << 115.0;
        QTest::newRow("down below the floor") << 115.0 << 50.0 << 1000.0 << 100.0;
        QTest::newRow("up at 600") << 600.0 << -5.0 << 1000.0 << -1.0;
        QTest::newRow("down at 600") << 600.0 << 5.0 << 1000.0 << 595.0;
        QTest::newRow("up from 599 passes 600") << 599.0 << -5.0 << 1000.0 << 604.0;
        QTest::newRow("up far, capped at 800") << 590.0 << -300.0 << 1000.0 << 800.0;
        QTest::newRow("plain") << 240.0 << 10.0 << 1000.0 << 230.0;
    }

    void jobsAreaDragRule()
    {
        QFETCH(qreal, height);
        QFETCH(qreal, dy);
        QFETCH(qreal, window);
        QFETCH(qreal, expected);
        // No value means that the step is ignored, which differs from a step that leaves the
        // height as it is. With value_or(-1) a missing result shows up as a failed comparison
        // instead of being read.
        const std::optional<qreal> next = MainPage::nextJobsAreaHeight(height, dy, window);
        if (expected < 0)
            QVERIFY(!next);
        else
            QCOMPARE(next.value_or(-1), expected);
    }

    void jobsAreaFollowsTheHandle()
    {
        selectFixture();
        Host h = makeHost(services(), QSize(1280, 1000));
        QCOMPARE(h.page->jobsAreaHeight(), 240.0);
        // The page's own number changes with the drag itself, while the widget gets its height
        // from the next layout pass. The first can therefore be compared directly and the second
        // is polled, here and below.
        QTRY_COMPARE(h.page->jobsArea()->height(), 240);
        JobsAreaHandle* handle = h.page->jobsAreaHandle();
        QCOMPARE(handle->height(), 10);
        const QPoint mid = handle->rect().center();
        QTest::mousePress(handle, Qt::LeftButton, {}, mid);
        // 60 px up from the press point: 240 + 60 = 300.
        QTest::mouseMove(handle, mid - QPoint(0, 60));
        QCOMPARE(h.page->jobsAreaHeight(), 300.0);
        QTRY_COMPARE(h.page->jobsArea()->height(), 300);
        QTest::mouseRelease(handle, Qt::LeftButton, {}, mid - QPoint(0, 60));

        // Down to the floor; once at 110 or less further downward steps do nothing.
        const QPoint start = handle->rect().center();
        QTest::mousePress(handle, Qt::LeftButton, {}, start);
        // 300 - 195 = 105, which is above the floor of 100 but within the zone of 110 and less.
        // The next move, 200 px from the press point, is a further step of 5 downwards and is
        // ignored, so 105 stays where plain arithmetic would give 100.
        QTest::mouseMove(handle, start + QPoint(0, 195));
        QCOMPARE(h.page->jobsAreaHeight(), 105.0);
        QTest::mouseMove(handle, start + QPoint(0, 200));
        QCOMPARE(h.page->jobsAreaHeight(), 105.0);
        QTest::mouseRelease(handle, Qt::LeftButton, {}, start + QPoint(0, 200));
        QTRY_COMPARE(h.page->jobsArea()->height(), 105);
    }

    void keyHandlerSetsTheHolders()
    {
        selectFixture();
        Host h = makeHost(services());
        QWidget* w = h.window.get();
        // Counts the changes of the Control holder over the sequence up to the release. The total
        // must be 2, one for the press and one for the release; the letters in between and the
        // repeated events must not set it again.
        QSignalSpy ctrl(&ctrlKeyDownProvider(), &StateHolderBase::changed);

        sendKey(w, QEvent::KeyPress, Qt::Key_Control);
        QVERIFY(ctrlKeyPressed);
        QVERIFY(ctrlKeyDownProvider().value());
        sendKey(w, QEvent::KeyPress, Qt::Key_C, Qt::ControlModifier);
        // The first field is the copy request, the second cut and the third paste. A new request
        // replaces the one before, so no more than one is set after each key.
        QCOMPARE(copyCutPasteStateProvider().value(), (CopyCutPasteState{true, false, false, false}));
        sendKey(w, QEvent::KeyRelease, Qt::Key_C, Qt::ControlModifier);
        sendKey(w, QEvent::KeyPress, Qt::Key_X, Qt::ControlModifier);
        QCOMPARE(copyCutPasteStateProvider().value(), (CopyCutPasteState{false, true, false, false}));
        sendKey(w, QEvent::KeyPress, Qt::Key_V, Qt::ControlModifier);
        QCOMPARE(copyCutPasteStateProvider().value(), (CopyCutPasteState{false, false, true, false}));

        // A held key repeats: nothing happens again.
        copyCutPasteStateProvider().resetState();
        // A held key can arrive as pairs of release and press, both marked as repeats. The state
        // was cleared just before, so a handler that took the repeated press for a new one would
        // set paste again.
        sendKey(w, QEvent::KeyRelease, Qt::Key_V, Qt::ControlModifier, true);
        sendKey(w, QEvent::KeyPress, Qt::Key_V, Qt::ControlModifier, true);
        QCOMPARE(copyCutPasteStateProvider().value(), CopyCutPasteState{});
        QVERIFY(ctrlKeyDownProvider().value());

        sendKey(w, QEvent::KeyRelease, Qt::Key_Control);
        QVERIFY(!ctrlKeyPressed);
        QVERIFY(!ctrlKeyDownProvider().value());
        QCOMPARE(ctrl.size(), 2);
        // Without Control a plain C asks nothing.
        sendKey(w, QEvent::KeyPress, Qt::Key_C);
        QCOMPARE(copyCutPasteStateProvider().value(), CopyCutPasteState{});

        sendKey(w, QEvent::KeyPress, Qt::Key_Shift);
        QVERIFY(shiftKeyPressed);
        QVERIFY(shiftKeyDownProvider().value());
        sendKey(w, QEvent::KeyRelease, Qt::Key_Shift);
        QVERIFY(!shiftKeyPressed);
        QVERIFY(!shiftKeyDownProvider().value());

        // Command counts as Control for the clipboard keys.
        cmdKeyDownProvider().setValue(true);
        sendKey(w, QEvent::KeyPress, Qt::Key_C);
        QCOMPARE(copyCutPasteStateProvider().value().isCopyPressed, true);
        cmdKeyDownProvider().setValue(false);

        // Escape empties the file clipboard, pending requests too, even when nothing was copied.
        CutCopyPaste::copyItem(FileItem(false, {}, {}, QStringLiteral("a"), QStringLiteral("a"), 1));
        copyCutPasteStateProvider().setCopyWaiting();
        sendKey(w, QEvent::KeyPress, Qt::Key_Escape);
        QVERIFY(!CutCopyPaste::hasItems());
        QCOMPARE(copyCutPasteStateProvider().value(), CopyCutPasteState{});
        sendKey(w, QEvent::KeyPress, Qt::Key_Escape);
        QVERIFY(!CutCopyPaste::hasItems());
    }

    void keysTypedInATextFieldStayTheFields()
    {
        selectFixture();
        Host h = makeHost(services());
        // Placed inside the page, so that the page's key handling would see the keys if it did not
        // give way to the field. It belongs to the tab bar and is destroyed with the page.
        auto* field = new QLineEdit(h.page->jobsTabBar());
        field->setText(QStringLiteral("abc"));
        field->show();
        h.window->activateWindow();
        // QApplication::focusWidget() gives a widget of the active window only, so the window must
        // be active before the focus can be checked.
        QVERIFY(QTest::qWaitForWindowActive(h.window.get()));
        field->setFocus();
        QTRY_COMPARE(QApplication::focusWidget(), field);
        field->selectAll();
        QTest::keyClick(h.window->windowHandle(), Qt::Key_X, Qt::ControlModifier);
        // The field cut its text; the explorer was asked nothing.
        QCOMPARE(field->text(), QString());
        QCOMPARE(copyCutPasteStateProvider().value(), CopyCutPasteState{});
        QVERIFY(!ctrlKeyDownProvider().value());
        // Outside a field the same keys reach the field that has the focus and the explorer.
        auto* plain = new QWidget(h.page->jobsTabBar());
        plain->setFocusPolicy(Qt::StrongFocus);
        plain->show();
        plain->setFocus();
        QTRY_COMPARE(QApplication::focusWidget(), plain);
        // A request no pane under the pointer takes is swept away again, so watch it being raised.
        bool raised = false;
        QMetaObject::Connection watch =
            connect(&copyCutPasteStateProvider(), &StateHolderBase::changed, this,
                    [&raised] { raised |= copyCutPasteStateProvider().value().isCopyPressed; });
        QTest::keyClick(h.window->windowHandle(), Qt::Key_C, Qt::ControlModifier);
        // The lambda holds a reference to the local `raised`, so the connection must not outlive
        // this function; the holder it listens to lives on, and its next change would write to a
        // variable that no longer exists.
        disconnect(watch);
        QVERIFY(raised);
    }

    void ctrlWClosesTheWindowCmdWDoesNot()
    {
        selectFixture();
        Host h = makeHost(services());
        // Command is set through its holder and the key event carries no modifier, so the page can
        // learn about it from that holder alone.
        cmdKeyDownProvider().setValue(true);
        sendKey(h.window.get(), QEvent::KeyPress, Qt::Key_W);
        // Nothing is expected to happen, so there is no condition to wait for. The short pause
        // gives a close that was wrongly queued time to show itself.
        QTest::qWait(50);
        QVERIFY(h.window->isVisible());
        cmdKeyDownProvider().setValue(false);
        QTest::keyClick(h.window->windowHandle(), Qt::Key_W, Qt::ControlModifier);
        QTRY_VERIFY(!h.window->isVisible());
    }

    void keysHeldWhenTheWindowLosesTheFocusAreLetGo()
    {
        selectFixture();
        Host h = makeHost(services());
        sendKey(h.window.get(), QEvent::KeyPress, Qt::Key_Control);
        sendKey(h.window.get(), QEvent::KeyPress, Qt::Key_Shift);
        QVERIFY(ctrlKeyDownProvider().value() && shiftKeyDownProvider().value());
        // A window that has lost the focus no longer receives key releases, so keys held at that
        // moment would count as held until pressed again. Sending the event directly avoids the
        // need for a second window to take the focus.
        QEvent deactivate(QEvent::WindowDeactivate);
        QApplication::sendEvent(h.window.get(), &deactivate);
        QVERIFY(!ctrlKeyDownProvider().value());
        QVERIFY(!shiftKeyDownProvider().value());
        QVERIFY(!ctrlKeyPressed && !shiftKeyPressed);
    }

    void queuedAlertsShowOnceAndAreCleared()
    {
        selectFixture();
        Host h = makeHost(services());
        globalAlertProvider().showAlert(QStringLiteral("first"));
        // Both alerts arrive before the event loop runs, and one dialog appears, showing the
        // second. The terminal's colour codes are gone from its text, while the tag is shown as
        // the characters "<b>" and not applied as formatting.
        globalAlertProvider().showAlert(QStringLiteral("\x1b[31msecond\x1b[0m <b>x</b>"));
        QTRY_COMPARE(dialogsOf(h.page).size(), 1);
        QCOMPARE(globalAlertProvider().value(), AlertState{});
        auto* text = dialogsOf(h.page).first()->panel()->findChild<QTextEdit*>(QStringLiteral("richTextMessage"));
        QVERIFY(text);
        QCOMPARE(text->toPlainText(), QStringLiteral("second <b>x</b>"));
        dialogsOf(h.page).first()->close();
        QTRY_COMPARE(dialogsOf(h.page).size(), 0);
        // A closed alert must not come back. The pause gives a second dialog, had one been queued,
        // the time to appear before the size is checked again.
        QTest::qWait(50);
        QCOMPARE(dialogsOf(h.page).size(), 0);
    }

    void titleBarMovesMaximisesAndCloses()
    {
        selectFixture();
        Host h = makeHost(services(), QSize(1000, 700));
        MainTitleBar* bar = h.page->titleBar();
        QCOMPARE(bar->height(), 32);
        QCOMPARE(bar->titleLabel()->text(), QStringLiteral("Vantyx"));
        QVERIFY(bar->homeMark());
        QCOMPARE(bar->homeMark()->toolTip(), QStringLiteral("Main Window"));
        for (TitleBarButton* b : {bar->minimiseButton(), bar->maximiseButton(), bar->closeButton()})
            QCOMPARE(b->size(), QSize(40, 32));

        // Dragging moves the window (here, where the platform cannot, by following the pointer).
        const QPoint before = h.window->pos();
        // Half way down the 32 px bar and far from the buttons at its right end, so the press
        // neither falls on the resizing border nor on a button.
        const QPoint grip(200, 16);
        QTest::mousePress(bar, Qt::LeftButton, {}, grip);
        QTest::mouseMove(bar, grip + QPoint(40, 30));
        QTest::mouseRelease(bar, Qt::LeftButton, {}, grip + QPoint(40, 30));
        // The pointer moved by (40, 30) and the window has to follow by the same amount, polled
        // because the window system may apply a move later.
        QTRY_COMPARE(h.window->pos(), before + QPoint(40, 30));

        QTest::mouseDClick(bar, Qt::LeftButton, {}, grip);
        QTRY_VERIFY(h.window->isMaximized());
        // The same button that would maximise a normal window brings a maximised one back.
        QTest::mouseClick(bar->maximiseButton(), Qt::LeftButton);
        QTRY_VERIFY(!h.window->isMaximized());

        QTest::mouseClick(bar->closeButton(), Qt::LeftButton);
        QTRY_VERIFY(!h.window->isVisible());
    }

    void closeGoesThroughTheRootObjectsCloseHandling()
    {
        selectFixture();
        int handled = 0;
        // The handler is static and refers to the local `handled`, so it is taken off again at the
        // end of the function. It only counts and closes nothing, which lets the test see whether
        // something else closes the window.
        Vantyx::setCloseHandler([&handled](Vantyx&) -> QCoro::Task<> {
            ++handled;
            co_return;
        });
        // Built by hand on the root object, because the bare window of makeHost has no such close
        // handling and would simply close.
        auto root = std::make_unique<Vantyx>(SettingsController::instance(), SettingsStore::instance());
        auto* page = new MainPage(SettingsStore::instance(), services());
        root->setContent(page);
        root->resize(1000, 700);
        root->show();
        QVERIFY(QTest::qWaitForWindowExposed(root.get()));
        QTest::mouseClick(page->titleBar()->closeButton(), Qt::LeftButton);
        QTRY_COMPARE(handled, 1);
        QTest::keyClick(root->windowHandle(), Qt::Key_W, Qt::ControlModifier);
        QTRY_COMPARE(handled, 2);
        // After two requests, one from the button and one from Ctrl+W, the window is still there:
        // whether it closes is left to the handler entirely.
        QVERIFY(root->isVisible());
        Vantyx::setCloseHandler({});
    }

    void edgesResizeTheFramelessWindow_data()
    {
        // The positions belong to a window of 1000 x 700, whose last pixel is (999, 699). x = 996
        // still counts as the right border, near a corner both edges are set together, and x =
        // 1000 lies just outside and gives none.
        QTest::addColumn<QPointF>("pos");
        QTest::addColumn<int>("edges");
        const QSize s(1000, 700);
        Q_UNUSED(s);
        QTest::newRow("inside") << QPointF(500, 300) << 0;
        QTest::newRow("left") << QPointF(2, 300) << int(Qt::LeftEdge);
        QTest::newRow("right") << QPointF(996, 300) << int(Qt::RightEdge);
        QTest::newRow("top") << QPointF(500, 0) << int(Qt::TopEdge);
        QTest::newRow("bottom") << QPointF(500, 699) << int(Qt::BottomEdge);
        QTest::newRow("top left") << QPointF(1, 1) << int(Qt::TopEdge | Qt::LeftEdge);
        QTest::newRow("bottom right") << QPointF(999, 699) << int(Qt::BottomEdge | Qt::RightEdge);
        QTest::newRow("outside") << QPointF(1000, 300) << 0;
    }

    void edgesResizeTheFramelessWindow()
    {
        QFETCH(QPointF, pos);
        QFETCH(int, edges);
        QCOMPARE(int(WindowEdgeResizer::edgesAt(pos, QSize(1000, 700))), edges);
    }

    void aPressOnTheBorderIsTheBordersNotTheButtons()
    {
        selectFixture();
        Host h = makeHost(services(), QSize(1000, 700));
        QSignalSpy closing(h.page->titleBar()->closeButton(), &QAbstractButton::clicked);
        QWindow* handle = h.window->windowHandle();
        // The close button reaches the window's top right corner.
        QTest::mouseClick(handle, Qt::LeftButton, {}, QPoint(998, 2));
        QCOMPARE(closing.size(), 0);
        QVERIFY(h.window->isVisible());
        QTest::mouseClick(handle, Qt::LeftButton, {}, QPoint(980, 16));
        QCOMPARE(closing.size(), 1);
    }

    void furtherWindowHasNoHomeMarkAndNoTimers()
    {
        selectFixture();
        Global::windowId = 2;
        {
            // The inner block ends the page's life before the counters are read again, since
            // stopping the tray is something the page does as it goes. A further window must leave
            // the tray to the main window.
            Host h = makeHost(services());
            QVERIFY(!h.page->titleBar()->homeMark());
            QTest::qWait(50);
            QCOMPARE(_calls.delayedActions, 0);
        }
        QCOMPARE(_calls.trayStops, 0);
        Global::windowId = 0;
        {
            Host h = makeHost(services());
            QTRY_COMPARE(_calls.delayedActions, 1);
            // The delayed actions belong to the first time the window is shown. Hiding it and
            // showing it again, as happens with the tray, must not start them a second time.
            h.window->hide();
            h.window->show();
            QTest::qWait(20);
            QCOMPARE(_calls.delayedActions, 1);
        }
        // Going, the main window's page stops listening to the tray.
        QCOMPARE(_calls.trayStops, 1);
    }

    // Every pane count is shown in both themes, six rows in all. Qt Test pairs this function with
    // its test by the name alone, so the two may stand far apart.
    void screenshotsOfTheFullPage_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<int>("panes");
        for (int panes : {1, 2, 3}) {
            QTest::addRow("light, %d panes", panes) << int(ThemeMode::light) << panes;
            QTest::addRow("dark, %d panes", panes) << int(ThemeMode::dark) << panes;
        }
    }

    void fileListNamesComeFirst_data()
    {
        // The layouts are tried in English, and the other languages only with two panes at the
        // default size, where their longer headers and folder words compete with the names for
        // room.
        QTest::addColumn<int>("panes");
        QTest::addColumn<QSize>("size");
        QTest::addColumn<int>("language");
        const int en = int(UILanguage::english);
        QTest::newRow("1 pane, default window") << 1 << QSize(1280, 1000) << en;
        QTest::newRow("2 panes, default window") << 2 << QSize(1280, 1000) << en;
        QTest::newRow("2 panes, 1366 x 768 screen") << 2 << QSize(1280, 768) << en;
        QTest::newRow("3 panes, default window") << 3 << QSize(1280, 1000) << en;
        QTest::newRow("3 panes, 1366 x 768 screen") << 3 << QSize(1280, 768) << en;
        // Their date headers are longer than any date and their folder words longer than "Folder".
        for (const auto& [name, language] : {std::pair{"de", UILanguage::german}, std::pair{"fr", UILanguage::french},
                                             std::pair{"es", UILanguage::spanish}})
            QTest::addRow("%s, 2 panes, default window", name) << 2 << QSize(1280, 1000) << int(language);
    }

    // A person chooses what to delete or move by its name: in every pane layout of the default window
    // the name column has its 450 px and every name shows from its start, whole or cut only at its end
    // where the pane is narrower; the list then scrolls sideways to the date, type and size, which gave
    // way first but still show their titles, dates and sizes whole (a long type may be cut at its end).
    // The first pane's folder tree shows the name of the folder it has open, in a pane of three too.
    // The window starts tall enough for all rows and is resized to its size: on the way the list gets
    // its vertical scroll bar, which narrows the rows without resizing the list.
    void fileListNamesComeFirst()
    {
        QFETCH(int, panes);
        QFETCH(QSize, size);
        QFETCH(int, language);
        selectFixture();
        SettingsController::instance().updateUILanguage(UILanguage(language));
        // The language is process-wide, and other tests compare English texts. The guard also runs
        // when a check below fails and returns early.
        const auto english = qScopeGuard([] { SettingsController::instance().updateUILanguage(UILanguage::english); });
        writeHomeFiles();
        SettingsStore::instance().setInt(AppSettings::viewCount.key(), panes);
        ShownPage shown = showPage(QSize(size.width(), 1800), services());
        QTRY_COMPARE(shown.page->viewCount(), panes);
        // The first wait is for a list that is filled; the call after it fetches the pointer,
        // which stays the same while the folders are opened one by one.
        QTRY_VERIFY_WITH_TIMEOUT(localList(shown.page), 15000);
        ExplorerListView* list = localList(shown.page);
        // The local tab of an rclone the program did not start opens at the root.
        for (const QString& folder : QDir::homePath().split(u'/', Qt::SkipEmptyParts))
            QVERIFY2(openFolder(list, folder), qPrintable(folder));
        QTableView* table = list->table();
        QHeaderView* header = table->horizontalHeader();
        const QFontMetrics head(header->font());
        QVERIFY(!table->verticalScrollBar()->isVisible());
        shown.root->resize(size);
        QTRY_VERIFY(table->verticalScrollBar()->isVisible());

        QCOMPARE(header->sectionSize(ExplorerListModel::NameColumn), 450);
        // The right end of the last column. The scroll range has to be exactly what sticks out:
        // columns of 800 px in a viewport of 600 give 200, and columns that fit give 0.
        int right = 0;
        for (int c = 0; c < header->count(); ++c)
            right += header->sectionSize(c);
        const int room = table->viewport()->width();
        QTRY_COMPARE(table->horizontalScrollBar()->maximum(), std::max(0, right - room));
        // Measured with the theme's text font for the cells, whereas the titles are measured with
        // the header's own font.
        const QFontMetrics cells(currentTheme().font(currentTheme().textTheme.bodyMedium));
        for (int r = 0; r < list->model()->rowCount(); ++r) {
            const QModelIndex index = list->model()->index(r, ExplorerListModel::NameColumn);
            const QString name = index.data().toString();
            const QRect cell = table->visualRect(index);
            // shownName() gives the text as it would be painted in this cell, with an ellipsis if
            // it had to be cut. Equality means that the 450 px hold the whole name, even though
            // the pane may show only part of the column.
            QCOMPARE(ExplorerListDelegate::shownName(cell, name), name);
            // Its first letters at least are in view.
            const int start = cell.left() + ExplorerListDelegate::kNameChrome;
            QVERIFY2(start >= 0 && start + cells.horizontalAdvance(name.left(4)) <= room,
                     qPrintable(u"%1 starts at %2 of %3 px"_s.arg(name).arg(start).arg(room)));
        }
        for (int c : {int(ExplorerListModel::DateModifiedColumn), int(ExplorerListModel::TypeColumn),
                      int(ExplorerListModel::SizeColumn)}) {
            // Scrolled to, the column shows whole.
            table->horizontalScrollBar()->setValue(
                std::min(header->sectionPosition(c), table->horizontalScrollBar()->maximum()));
            const QString title = list->model()->headerData(c, Qt::Horizontal).toString();
            QVERIFY2(head.horizontalAdvance(title) <= header->sectionSize(c), qPrintable(title));
            for (int r = 0; r < list->model()->rowCount(); ++r) {
                const QModelIndex index = list->model()->index(r, c);
                const QString text = index.data().toString();
                const QRect cell = table->visualRect(index);
                QVERIFY2(cell.left() >= 0 && cell.right() < room,
                         qPrintable(u"%1 at %2..%3 of %4"_s.arg(text).arg(cell.left()).arg(cell.right()).arg(room)));
                const QString shownText = ExplorerListDelegate::shownText(cell, text);
                // Dates and sizes must never be cut, nor the word for a folder. Another type may
                // be, if at least one letter is left before the ellipsis and the letters are the
                // beginning of the full text: "Spread…" without its last character has to start
                // "Spreadsheet".
                const bool mayBeCut = c == ExplorerListModel::TypeColumn && text != AppLocalizations::of().folder();
                QVERIFY2(shownText == text || (mayBeCut && shownText.size() >= 2 && shownText.endsWith(u'…') &&
                                               text.startsWith(shownText.chopped(1))),
                         qPrintable(u"%1 shows as \"%2\" in %3 px"_s.arg(text, shownText).arg(header->sectionSize(c))));
            }
        }
        table->horizontalScrollBar()->setValue(0);

        ExplorerTreeView* tree = shown.page->pane(0)->tabs().first()->view()->treeView();
        // Looked up afresh on each call, as the model is still loading and an index kept from
        // before may no longer be valid. A local folder has no remote, for which the empty string
        // is used.
        const auto openRow = [&] {
            return tree->model()->indexOf(list->selectedFolder().remote().value_or(QString()),
                                          list->selectedFolder().path());
        };
        QTRY_VERIFY_WITH_TIMEOUT(openRow().isValid() && !tree->view()->visualRect(openRow()).isEmpty(), 10000);
        // The part of the name that is really in view: the row's clickable area without its icon,
        // cut to the viewport. It can be narrower than the name when the tree is narrow, and 40 px
        // of it are required.
        const auto nameShown = [&] {
            const QRect name = tree->view()->tapRect(openRow()).adjusted(FolderTreeRowDelegate::kIconSize, 0, 0, 0);
            return tree->view()->viewport()->rect().intersected(name).width();
        };
        QTRY_VERIFY2(
            nameShown() >= 40,
            qPrintable(
                u"%1 px of the name in a tree %2 px wide"_s.arg(nameShown()).arg(tree->view()->viewport()->width())));
        saveScreenshot(shown.root.get(),
                       u"main-page-columns-%1-panes-%2x%3"_s.arg(panes).arg(size.width()).arg(size.height()));
    }

    // Three panes at the default window, each with a tree opened deep down (names with accents, a long
    // name, five levels): no tree scrolls sideways, every row starts inside its tree and its name
    // reads whole or cut only at its end, the levels closing up and the divider giving the tree room
    // first.
    void treesOfThreePanesKeepTheirNamesReadable()
    {
        const QString deep = u"Photos/Ünïcödé Ärchive/Photographs 2023/summer/beach"_s;
        QVERIFY(QDir().mkpath(_rclone.dataDir() + u'/' + deep));
        // Takes the folders out of the fixture's data again, which all tests share. It stands
        // before the page, so the page and its views are gone by the time the folders are deleted.
        const auto cleanUp = qScopeGuard([this] { QDir(_rclone.dataDir() + u"/Photos"_s).removeRecursively(); });
        selectFixture();
        SettingsStore::instance().setInt(AppSettings::viewCount.key(), 3);
        // Stored before the page is built, so panes 1 and 2 open with a tab on the remote. Pane 0
        // needs none, as it starts with its local tab.
        for (int i : {1, 2})
            SettingsStore::instance().setStringList(u"tabs_%1"_s.arg(i), {u"alias/alias/"_s});
        const auto noTabs = qScopeGuard([] {
            for (int i : {1, 2})
                SettingsStore::instance().remove(u"tabs_%1"_s.arg(i));
        });
        ShownPage shown = showPage(QSize(1280, 1000), services());
        QTRY_COMPARE(shown.page->viewCount(), 3);
        QList<ExplorerView*> views;
        for (int i = 0; i < 3; ++i) {
            ExplorerPanelView* pane = shown.page->pane(i);
            QTRY_VERIFY_WITH_TIMEOUT(pane && !pane->tabs().isEmpty(), 15000);
            views.append(pane->tabs().value(pane->currentTabIndex())->view());
        }
        // Panes 1 and 2 go down to the deep folder by double clicks in their lists; the trees follow.
        for (int i : {1, 2}) {
            ExplorerListView* list = views[i]->listView();
            // openFolder() does not wait for rows to appear, so each list has to show its first
            // listing before the walk begins.
            QTRY_VERIFY_WITH_TIMEOUT(list->page() == ExplorerListView::Page::list, 15000);
            for (const QString& folder : deep.split(u'/'))
                QVERIFY2(openFolder(list, folder), qPrintable(folder));
        }
        for (int i = 0; i < 3; ++i) {
            ExplorerTreeView* tree = views[i]->treeView();
            FolderTreeView* view = tree->view();
            // For panes 1 and 2 this is the deep folder just opened, for pane 0 the folder its
            // local tab started with. The tree loads on its own, so its row for that folder is
            // waited for.
            const FileItem open = views[i]->listView()->selectedFolder();
            QTRY_VERIFY_WITH_TIMEOUT(tree->model()->indexOf(open.remote().value_or(QString()), open.path()).isValid(),
                                     10000);
            QTRY_VERIFY(tree->naturalWidth() > 0);
            // A range of zero means that nothing lies beyond the sides of the tree, however deep
            // the levels go.
            QCOMPARE(view->horizontalScrollBar()->maximum(), 0);
            const int width = view->viewport()->width();
            // indexBelow() walks over the rows as displayed, entering the folders that are
            // expanded, and gives an invalid index after the last one. Rows that are scrolled out
            // of view above or below are checked as well.
            for (QModelIndex row = tree->model()->index(0, 0); row.isValid(); row = view->indexBelow(row)) {
                const QString name = row.data().toString();
                const QRect tap = view->tapRect(row);
                QVERIFY2(tap.left() >= 0 && tap.right() < width, qPrintable(name));
                const int nameLeft = tap.left() + FolderTreeRowDelegate::kIconSize + FolderTreeRowDelegate::kIconGap;
                // QRect::right() is the last pixel inside, not the one after it, hence the + 1: an
                // area that starts at 100 and is 20 wide has right() 119, and a name starting at
                // 105 has 15 px.
                const int room = tap.right() + 1 - nameLeft;
                const QString shownName = FolderTreeRowDelegate::shownName(name, room);
                const bool whole = shownName == name;
                // A cut name has to keep at least ten letters before the ellipsis and must be the
                // beginning of the full name.
                QVERIFY2(whole || (shownName.endsWith(QChar(0x2026)) && name.startsWith(shownName.chopped(1)) &&
                                   shownName.size() > 10),
                         qPrintable(u"pane %1: %2 as %3 in %4 px"_s.arg(i).arg(name, shownName).arg(room)));
            }
            // The tree took room from the list before cutting names.
            const QList<int> sizes = views[i]->splitter()->sizes();
            // The first size is the tree's and the second the list's. The tree must have at least
            // 0.3 of both together, about 126 px of 420, so that names are not cut while the list
            // could still give way.
            QVERIFY(sizes[0] >= int(0.3 * (sizes[0] + sizes[1])));
        }
        for (int i : {1, 2}) {
            const QModelIndex deepest = views[i]->treeView()->model()->indexOf(u"alias"_s, deep);
            QCOMPARE(deepest.data().toString(), u"beach"_s);
            // The rows were checked wherever they are; this one, the folder that is open, must
            // also have been scrolled into view as a whole.
            QVERIFY(views[i]->treeView()->view()->viewport()->rect().contains(
                views[i]->treeView()->view()->visualRect(deepest)));
        }
        saveScreenshot(shown.root.get(), u"main-page-three-panes-trees"_s);
    }

    // With no remote at all an empty pane invites to add one. Its tile keeps inside the pane, in a pane
    // of three too, and its text shows whole, on two lines where one is too wide.
    void addYourStorageFitsItsPane_data()
    {
        QTest::addColumn<int>("panes");
        QTest::addColumn<int>("language");
        for (const auto& [name, language] : {std::pair{"en", UILanguage::english}, std::pair{"de", UILanguage::german},
                                             std::pair{"fr", UILanguage::french}, std::pair{"es", UILanguage::spanish},
                                             std::pair{"ja", UILanguage::japanese}}) {
            QTest::addRow("%s, 2 panes", name) << 2 << int(language);
            QTest::addRow("%s, 3 panes", name) << 3 << int(language);
        }
    }
    void addYourStorageFitsItsPane()
    {
        QFETCH(int, panes);
        QFETCH(int, language);
        // The first row starts this rclone and deletes its three remotes one by one; later rows
        // find it ready. The status of each deletion is checked, as a remaining remote would show
        // cards in place of the invitation.
        if (!_bare) {
            _bare = std::make_unique<RcloneFixture>();
            QVERIFY(startOwnRclone(*_bare));
            for (const char* remote : {"mem", "local", "alias"})
                QCOMPARE(_bare->call(u"config/delete"_s, {{u"name"_s, QString::fromLatin1(remote)}}).status, 200);
        }
        selectForTest(connectionTo(*_bare, u"bare"_s));
        // Selecting a connection does not read its remotes in this test, so the list is read
        // explicitly. The guard below does the same after going back to the fixture, because
        // FetchRemoteList is shared and would stay empty for later tests.
        await(FetchRemoteList::instance().init());
        QVERIFY(FetchRemoteList::instance().remoteItems().isEmpty());
        const auto fixture = qScopeGuard([&] {
            selectFixture();
            await(FetchRemoteList::instance().init());
        });
        SettingsController::instance().updateUILanguage(UILanguage(language));
        const auto english = qScopeGuard([] { SettingsController::instance().updateUILanguage(UILanguage::english); });
        SettingsStore::instance().setInt(AppSettings::viewCount.key(), panes);
        ShownPage shown = showPage(QSize(1280, 1000), services());
        QTRY_COMPARE(shown.page->viewCount(), panes);
        // Starts at 1 because pane 0 opens the local disk and therefore never shows its empty
        // view.
        for (int pane = 1; pane < panes; ++pane) {
            ExplorerPanelEmptyView* empty = shown.page->pane(pane)->emptyView();
            QVERIFY(empty);
            QTRY_VERIFY_WITH_TIMEOUT(empty->addYourStorage() && empty->addYourStorage()->isVisible(), 10000);
            QWidget* tile = empty->addYourStorage();
            auto* text = tile->findChild<QLabel*>(u"addYourStorageText"_s);
            QVERIFY(text);
            QCOMPARE(text->text(), AppLocalizations::of().addYourStorage());
            // The tile may sit inside other widgets, so its rectangle is first brought into the
            // coordinates of the empty view it must not leave.
            const QRect onPane(tile->mapTo(empty, QPoint(0, 0)), tile->size());
            QVERIFY2(empty->rect().contains(onPane),
                     qPrintable(u"tile %1 px wide in a pane of %2 px"_s.arg(tile->width()).arg(empty->width())));
            const QFontMetrics fm(text->font());
            const QRect room = text->contentsRect();
            // With word wrap the result is the area the text needs when broken at this width.
            // Centring keeps it on the middle of the label, so text that is too tall sticks out at
            // the top and bottom and is no longer contained.
            const QRect needed = fm.boundingRect(room, Qt::AlignCenter | Qt::TextWordWrap, text->text());
            QVERIFY2(room.contains(needed), qPrintable(u"\"%1\" needs %2 x %3 px, has %4 x %5"_s.arg(text->text())
                                                           .arg(needed.width())
                                                           .arg(needed.height())
                                                           .arg(room.width())
                                                           .arg(room.height())));
            // Wrapping helps between words only, so each single word must fit the width. A text
            // without spaces counts as one word and thus has to fit on one line.
            for (const QString& word : text->text().split(u' '))
                QVERIFY2(fm.horizontalAdvance(word) <= room.width(), qPrintable(word));
        }
    }

    // A theme switched while the program runs reaches every view at once: the file list and the jobs
    // area stay readable, also after the pointer has passed over the list (which restyles its pane).
    void viewsFollowALiveThemeSwitch()
    {
        selectFixture();
        writeHomeFiles();
        SettingsController::instance().updateThemeMode(ThemeMode::light);
        ShownPage shown = showPage(QSize(1280, 1000), services());
        QTRY_VERIFY_WITH_TIMEOUT(localList(shown.page), 15000);
        ExplorerListView* list = localList(shown.page);
        // More than one label can carry this name, so the visible one is picked. It is fetched
        // once and used through all switches below, which have to restyle the label and not
        // replace it.
        const auto shownNotice = [&]() -> PlainLabel* {
            for (PlainLabel* l : shown.page->findChildren<PlainLabel*>(u"jobsEmptyNotice"_s))
                if (l->isVisible())
                    return l;
            return nullptr;
        };
        QTRY_VERIFY(shownNotice());
        PlainLabel* noJobs = shownNotice();
        // Brings a rectangle from a widget's coordinates into the root's, which are then used as
        // pixels of the picture. That holds at a device pixel ratio of 1.
        const auto onRoot = [&](QWidget* w, QRect r) { return r.translated(w->mapTo(shown.root.get(), QPoint(0, 0))); };
        // Three switches, so that both directions are covered and dark is reached a second time
        // after light; a colour kept from an earlier theme would show.
        for (ThemeMode mode : {ThemeMode::dark, ThemeMode::light, ThemeMode::dark}) {
            SettingsController::instance().updateThemeMode(mode);
            QCOMPARE(Global::brightness,
                     mode == ThemeMode::dark ? Global::Brightness::dark : Global::Brightness::light);
            // The pointer passes over the list and leaves it.
            QWidget* viewport = list->table()->viewport();
            QEnterEvent enter(QPointF(10, 10), QPointF(10, 10), viewport->mapToGlobal(QPointF(10, 10)));
            QApplication::sendEvent(list, &enter);
            QEvent leave(QEvent::Leave);
            QApplication::sendEvent(list, &leave);
            // Lets restyling and repainting that the switch and the events have queued take place
            // before the picture is made.
            QCoreApplication::processEvents();
            const QImage shot = shown.root->grab().toImage();
            const QString name = mode == ThemeMode::dark ? u"dark"_s : u"light"_s;
            saveScreenshot(shown.root.get(), u"main-page-live-theme-"_s + name);

            // A name of the list against the list's background below the rows.
            const QRect nameText =
                onRoot(viewport, list->table()
                                     ->visualRect(list->model()->index(1, ExplorerListModel::NameColumn))
                                     .adjusted(ExplorerListDelegate::kNameChrome, 0, 0, 0)
                                     .intersected(viewport->rect()));
            const QPoint below = onRoot(viewport, QRect(QPoint(4, viewport->height() - 4), QSize(1, 1))).topLeft();
            const QColor listBackground = shot.pixelColor(below);
            // lightness() runs from 0 to 255, and below 80 counts as dark. The page's own
            // surfaces, 0x1E1E1E with 30 and 0xECECEC with 236, lie far on either side. Checking
            // the background first keeps a good contrast in the wrong theme from passing.
            QCOMPARE(listBackground.lightness() < 80, mode == ThemeMode::dark);
            const double listRatio = drawnContrast(shot, nameText, listBackground);
            QVERIFY2(listRatio >= 4.5, qPrintable(name + u" list: "_s + QString::number(listRatio)));

            const QRect notice = onRoot(noJobs, noJobs->rect());
            const QColor noticeBackground = shot.pixelColor(notice.topLeft() + QPoint(2, 2));
            QCOMPARE(noticeBackground.lightness() < 80, mode == ThemeMode::dark);
            const double noticeRatio = drawnContrast(shot, notice, noticeBackground);
            QVERIFY2(noticeRatio >= 4.5, qPrintable(name + u" jobs: "_s + QString::number(noticeRatio)));
        }
        // The theme setting is shared by the process and is put back for the tests that follow.
        SettingsController::instance().updateThemeMode(ThemeMode::system);
    }

    void screenshotsOfTheFullPage()
    {
        QFETCH(int, mode);
        QFETCH(int, panes);
        selectFixture();
        SettingsStore::instance().setInt(AppSettings::viewCount.key(), panes);
        SettingsStore::instance().setStringList(QStringLiteral("tabs_1"), {QStringLiteral("alias/alias/")});
        SettingsController::instance().updateThemeMode(ThemeMode(mode));
        auto root = std::make_unique<Vantyx>(SettingsController::instance(), SettingsStore::instance());
        root->setWindowFlag(Qt::FramelessWindowHint);
        // The page as the program builds it, with its ribbon, reading the remote list that the third pane
        // offers as it starts.
        MainPageServices withRibbon = services();
        withRibbon.buildMenuBar = MainPageServices::program().buildMenuBar;
        // Placed ahead of the counting function from services(). The lambda captures nothing, so
        // the coroutine it starts depends on no object of this test.
        withRibbon.controllerInits.prepend([] { return FetchRemoteList::instance().init(); });
        auto* page = new MainPage(SettingsStore::instance(), std::move(withRibbon));
        root->setContent(page);
        root->resize(1280, 800);
        root->show();
        QVERIFY(QTest::qWaitForWindowExposed(root.get()));
        QSignalSpy done(page, &MainPage::controllersInitialized);
        QVERIFY(done.wait(15000));
        QTRY_COMPARE(page->viewCount(), panes);
        // Pane 0 browses the local disk; pane 1 has its stored remote tab; pane 2 offers the remotes.
        QTRY_VERIFY(!page->pane(0)->tabs().isEmpty());
        ExplorerTreeView* tree = page->pane(0)->tabs().first()->view()->treeView();
        // The tree fills as folders are read, so an entry that the root of the disk is expected to
        // have, "tmp", serves as the sign that it is ready for the picture.
        QTRY_VERIFY(tree->nodeOf(QStringLiteral("/"), QStringLiteral("tmp")).has_value());
        if (panes > 1) {
            QCOMPARE(page->pane(1)->tabs().size(), 1);
            ExplorerTreeView* remote = page->pane(1)->tabs().first()->view()->treeView();
            QTRY_VERIFY(remote->model()->hasEntry(remote->rootFolders().first()));
        }
        if (panes > 2)
            QTRY_VERIFY(!page->pane(2)->emptyView()->cards().isEmpty());
        QCOMPARE(Global::brightness,
                 mode == int(ThemeMode::dark) ? Global::Brightness::dark : Global::Brightness::light);
        const QColor surface =
            mode == int(ThemeMode::dark) ? QColor::fromRgba(0xFF1E1E1E) : QColor::fromRgba(0xFFECECEC);
        QCOMPARE(page->palette().color(QPalette::Window), surface);

        // The title bar's and the ribbon's texts read on what they stand on and show whole: the title and
        // the command labels, and the tab titles, which the tabs paint themselves, on the tab's fill, the
        // selected one's, the others' and the one under the pointer.
        const QString theme = mode == int(ThemeMode::dark) ? u"dark"_s : u"light"_s;
        const QImage shot = pictureOf(root.get());
        // Findings are gathered here and judged on the last line. One run then names everything
        // that is hard to read, and the screenshot is saved even if something is.
        QStringList unreadable;
        QVERIFY(page->menuBar());
        for (QWidget* part : {static_cast<QWidget*>(page->titleBar()), page->menuBar()})
            for (const QString& text : unreadableTexts(shot, root.get(), part))
                unreadable << theme + u": "_s + text;
        auto* bar = qobject_cast<MainMenuBar*>(page->menuBar());
        QVERIFY(bar && bar->isPanelShown());
        const QRect tabRow = areaIn(bar->findChild<QWidget*>(u"menuTabRow"_s), root.get());
        const auto measureTab = [&](CustomMenuItem* tab, const QString& state) {
            const QString title = tab->title();
            // The title is found by comparing two pictures of the tab, one with the title and one
            // without; what differs is the text. The first must be taken before the title is
            // emptied, and the title is set again before anything else looks at the tab.
            const QImage with = pictureOf(tab);
            tab->setTitle(QString());
            const PaintedText text = paintedText(with, pictureOf(tab));
            tab->setTitle(title);
            const QString what = u"%1: tab '%2' (%3)"_s.arg(theme, title, state);
            // A title counts as cut if nothing was painted, if it is wider than its tab, or if the
            // tab itself reaches beyond the row of tabs.
            if (text.area.isEmpty() || tab->fontMetrics().horizontalAdvance(title) > tab->width() ||
                !tabRow.contains(areaIn(tab, root.get())))
                unreadable << what + u": cut off"_s;
            if (text.ratio < 4.5)
                unreadable << what + u": %1:1 on %2"_s.arg(text.ratio, 0, 'f', 2).arg(text.weakestOn.name());
        };
        for (int i = 0; i < 4; ++i)
            measureTab(bar->tab(i), bar->tab(i)->isSelected() ? u"selected"_s : u"not selected"_s);
        CustomMenuItem* pointed = bar->tab(1);
        QEnterEvent enter(QPointF(2, 2), QPointF(2, 2), pointed->mapToGlobal(QPointF(2, 2)));
        // The event is sent to the tab directly, which sets its hover state without depending on
        // where the pointer is. The leave event after the measurement takes it back.
        QApplication::sendEvent(pointed, &enter);
        QVERIFY(pointed->isHovered());
        measureTab(pointed, u"under the pointer"_s);
        QEvent leave(QEvent::Leave);
        QApplication::sendEvent(pointed, &leave);

        // The title bar's icons and the ribbon's pin stand out from what they are drawn on as far as a
        // control must (3:1): at rest, on the highlight under the pointer, and the close button held down.
        const auto measureIcon = [&](QWidget* icon, const QString& state) {
            // A new picture is taken for every measurement, because the state of the control has
            // changed since the last one.
            const double ratio = iconContrast(pictureOf(root.get()), areaIn(icon, root.get()));
            if (ratio < 3)
                unreadable << u"%1: %2 (%3): %4:1"_s.arg(theme, icon->objectName(), state).arg(ratio, 0, 'f', 2);
        };
        MainTitleBar* titleBar = page->titleBar();
        TitleBarButton* close = titleBar->closeButton();
        for (QWidget* icon :
             QList<QWidget*>{titleBar->homeMark(), titleBar->minimiseButton(), titleBar->maximiseButton(), close})
            measureIcon(icon, u"at rest"_s);
        QEnterEvent enterClose(QPointF(2, 2), QPointF(2, 2), close->mapToGlobal(QPointF(2, 2)));
        QApplication::sendEvent(close, &enterClose);
        // The highlight fades in, so its full strength is awaited; half way there the contrast
        // measured would be neither that of the rest state nor that of the highlight.
        QTRY_COMPARE(close->highlight(), 1.0);
        measureIcon(close, u"under the pointer"_s);
        // setDown() gives the pressed look without emitting clicked, so the window is not closed
        // in the middle of the test.
        close->setDown(true);
        measureIcon(close, u"held down"_s);
        close->setDown(false);
        QEvent leaveClose(QEvent::Leave);
        QApplication::sendEvent(close, &leaveClose);
        QTRY_COMPARE(close->highlight(), 0.0);
        // Each pane's "+" and the file list's check boxes, ticked or not, stand out from the pane.
        for (int i = 0; i < panes; ++i) {
            auto* plus = page->pane(i)->findChild<QToolButton*>(u"addTabButton"_s);
            QVERIFY(plus && plus->isVisible());
            measureIcon(plus, u"pane %1"_s.arg(i));
        }
        ExplorerListView* files = page->pane(0)->tabs().first()->view()->listView();
        QTRY_VERIFY(files->model()->rowCount() > 2);
        QTableView* table = files->table();
        const auto measureBox = [&](int row, const QString& state) {
            const QRect cell = table->visualRect(files->model()->index(row, ExplorerListModel::NameColumn));
            // The box is known within its cell, in the viewport's coordinates, and is moved into
            // the root's because the picture shows the whole window.
            const QRect box =
                ExplorerListDelegate::checkBoxRect(cell).translated(table->viewport()->mapTo(root.get(), QPoint()));
            const double ratio = iconContrast(pictureOf(root.get()), box);
            if (ratio < 3)
                unreadable << u"%1: check box of row %2 (%3): %4:1"_s.arg(theme).arg(row).arg(state).arg(ratio, 0, 'f',
                                                                                                         2);
        };
        measureBox(1, u"not ticked"_s);
        QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, files->checkBoxPoint(1));
        QTRY_VERIFY(files->model()->index(1, 0).data(ExplorerListModel::SelectedRole).toBool());
        // The pointer is moved away from the list, so that the ticked box is measured without a
        // highlight under the pointer. The click after the measurement unticks the row again.
        QTest::mouseMove(page->statusBar());
        measureBox(1, u"ticked"_s);
        QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, files->checkBoxPoint(1));

        // The pin shows an arrow while pinned and a push pin while the panel is open unpinned.
        const auto measurePin = [&](const QString& state) {
            QToolButton* pin = bar->pinButton();
            measureIcon(pin, state);
            // Here the pointer itself is moved, as underMouse() is what tells whether the pin has
            // noticed. Moving it to the status bar afterwards brings the pin back to rest for the
            // next call.
            QTest::mouseMove(pin);
            QTRY_VERIFY(pin->underMouse());
            measureIcon(pin, state + u", under the pointer"_s);
            QTest::mouseMove(page->statusBar());
            QTRY_VERIFY(!pin->underMouse());
        };
        measurePin(u"pinned"_s);
        // Unpinning closes the panel, and a click on a tab then opens it for the time being. That
        // is the way to the pin's second picture.
        QTest::mouseClick(bar->pinButton(), Qt::LeftButton);
        QVERIFY(!bar->isPanelShown());
        QTest::mouseClick(bar->tab(0), Qt::LeftButton);
        QVERIFY(bar->isOpenWhileUnpinned());
        QWidget* panelBox = bar->findChild<QWidget*>(u"menuPanelBox"_s);
        // The panel opens with an animation. It is over when the full height is reached and the
        // graphics effect has been taken off; a picture made earlier would show the pin faded.
        QTRY_VERIFY(panelBox->height() == MainMenuBar::kPanelHeight + 1 && !panelBox->graphicsEffect());
        measurePin(u"unpinned"_s);
        // Pinned again, so that the saved screenshot shows the ribbon with its panel.
        QTest::mouseClick(bar->pinButton(), Qt::LeftButton);
        QVERIFY(bar->isPinned());

        saveScreenshot(root.get(),
                       QStringLiteral("main-page-%1-panes-%2")
                           .arg(panes)
                           .arg(mode == int(ThemeMode::dark) ? QStringLiteral("dark") : QStringLiteral("light")));
        // The settings are put back before the final check, because a failing QVERIFY leaves the
        // function at once and would skip anything after it.
        SettingsStore::instance().remove(QStringLiteral("tabs_1"));
        SettingsController::instance().updateThemeMode(ThemeMode::system);
        QVERIFY2(unreadable.isEmpty(), qPrintable(unreadable.join(u"; "_s)));
    }
};

// Supplies main() for this test class. The class is declared in a .cpp file, so its moc output has
// to be included here for the slots and signals to be defined.
VANTYX_UI_TEST_MAIN(TestMainPage)
#include "tst_main_page.moc"
