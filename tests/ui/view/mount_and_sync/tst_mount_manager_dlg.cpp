// ctest-label: integration
#include "api_test_util.h"
#include "dialog_driver.h"
#include "fake_rc_connection.h"
#include "job_test_util.h"
#include "mount_fixture.h"
#include "picture_check.h"
#include "readable_in_both_themes.h"
#include "screenshot.h"
#include "theme_test_util.h"
#include "ui_test_env.h"

#include "core/controller/engine/mount_controller.h"
#include "core/controller/remotes/fetch_remote_list.h"
#include "core/json/json_body.h"
#include "core/l10n/app_localizations.h"
#include "core/l10n/locale_notifier.h"
#include "core/model/sync_items_info.h"
#include "core/rc/api.h"
#include "ui/view/app_theme.h"
#include "ui/view/components/path_label.h"
#include "ui/view/components/progress_circle.h"
#include "ui/view/mount_and_sync/mount_manager_dlg.h"
#include "ui/view/theme_notifier.h"

#include <QApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QPushButton>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

#include <memory>

using namespace Qt::StringLiterals;
using namespace vantyx::test;
using namespace dialog_driver;

// Drives the mount manager dialog in a shown window against a running rclone that makes real
// mounts, and checks its rows, messages and list reads against what rclone itself reports. A test
// usually makes its mounts through the API first, then openManager() shows the dialog and waits
// for its first list. Button presses follow, and the outcome is read from the widgets, from rclone
// and from the local roots shared through SyncItemsInfo. init() selects the fixture's connection
// again and builds a new window; cleanup() drops that window before it unmounts, so that each test
// starts from an empty list.
class TestMountManagerDlg : public QObject {
    Q_OBJECT
    MountFixture rclone;
    // Parent of the dialog under test: destroying it has to take the dialog along, which cleanup()
    // waits for.
    std::unique_ptr<QWidget> window;
    // Becomes null by itself when the dialog is destroyed, so waiting for !dialog is how the tests
    // know that closing has finished.
    QPointer<ModalDialog> dialog;
    // File URLs caught by openUrl() instead of reaching the desktop; init() empties it, so a test
    // sees only its own.
    QList<QUrl> opened;

    // Looked up on every call rather than stored, so it gives null once the dialog is gone instead
    // of a dangling pointer.
    MountManagerDlg* manager() const { return dialog ? dialog->findChild<MountManagerDlg*>() : nullptr; }

    // Mounts through the program's own client with rclone's default options.
    void mountWithApi(const QString& fs, const QString& target)
    {
        // Filled by fetchMountOptions() in initTestCase(); without that call there are no defaults
        // to send and the helper stops here.
        const auto& held = MountController::instance().mountOptions();
        QVERIFY(held);
        const MountOptions o = held->copy();
        QVERIFY(await(API::mount(fs, target, QStringLiteral("mount"), o.mount.toRequest(false),
                                 o.vfs.toRequest(QStringLiteral("writes"), false))));
        // An answered request does not yet prove that files show through the mount, so this polls
        // for hello.txt for up to 10 seconds. A mem: remote has no such file to wait for:
        // "mem:bucket" passes at once, while "alias:" has to show the file.
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(target + QStringLiteral("/hello.txt")) || fs.startsWith(u"mem:"), 10000);
    }
    // What rclone itself lists, as the rows' texts.
    QStringList rcloneMounts() const
    {
        // Asks rclone directly instead of going through the program's client, so the comparison
        // with rowTexts() is independent of the code under test. The array's order is kept, so
        // comparing the two lists checks the order of the rows too.
        QStringList rows;
        for (const QJsonValue& v :
             rclone.call(QStringLiteral("mount/listmounts")).body.value(u"mountPoints"_s).toArray())
            rows << v[u"Fs"_s].toString() + QStringLiteral(" -> ") + v[u"MountPoint"_s].toString();
        return rows;
    }
    QList<QWidget*> rows() const { return manager()->findChildren<QWidget*>(QStringLiteral("mountRow")); }
    QStringList rowTexts() const
    {
        // Hidden rows are left out. isVisibleTo() asks whether a row would show if the manager
        // did, so the answer does not depend on the window being on screen.
        QStringList texts;
        for (QWidget* row : rows())
            if (row->isVisibleTo(manager()))
                texts << row->findChild<PlainLabel*>(QStringLiteral("mountText"))->text();
        return texts;
    }
    QWidget* row(const QString& mountPoint) const
    {
        // Matches the row's mountPoint property and not its text, which also holds the remote. A
        // null result means that no visible row has this mount point.
        for (QWidget* r : rows())
            if (r->property("mountPoint").toString() == mountPoint && r->isVisibleTo(manager()))
                return r;
        return nullptr;
    }
    void openManager()
    {
        dialog = MountManagerDlg::show(window.get());
        QVERIFY(dialog);
        // Connected after show() has returned, which works because the first list arrives later
        // through the event loop; a signal sent from within show() would be missed.
        QSignalSpy listed(manager(), &MountManagerDlg::mountsChanged);
        QVERIFY(listed.wait(15000));
    }
    // Presses a button that reports with a message, checks the message and closes it.
    void pressAndAcknowledge(QAbstractButton* button, const QString& title, const QString& message)
    {
        press(button);
        // The message opens as another dialog above the manager, so a changed topmost dialog is
        // the sign that the answer has come. The long limit leaves rclone time to do the work.
        QTRY_VERIFY_WITH_TIMEOUT(top(window.get()) != dialog.data(), 15000);
        QCOMPARE(titleOf(top(window.get())), title);
        QCOMPARE(messageOf(top(window.get())), message);
        acknowledge(window.get());
        // The manager has to be topmost again, which also proves that the action did not close it.
        QTRY_COMPARE(top(window.get()), dialog.data());
    }

public Q_SLOTS:
    // QDesktopServices calls this by name, so it must be a slot. It is a public one because QtTest
    // runs private slots as tests.
    void openUrl(const QUrl& url) { opened.append(url); }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(rclone.startForMounting());
        connectApiTo(rclone);
        // Needs the connection made just above, and mountWithApi() relies on its result.
        await(MountController::instance().fetchMountOptions());
        await(FetchRemoteList::instance().init()); // the rows find their remotes' icons here
        QDesktopServices::setUrlHandler(QStringLiteral("file"), this, "openUrl");
    }
    // The handler points to this object, so it is removed before the object goes away.
    void cleanupTestCase() { QDesktopServices::unsetUrlHandler(QStringLiteral("file")); }
    void init()
    {
        // Tests may leave another connection selected, such as the internal one or a fake server;
        // this brings the fixture's back.
        connectApiTo(rclone);
        opened.clear();
        window = std::make_unique<QWidget>();
        window->resize(900, 650);
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    }
    void cleanup()
    {
        // The window goes first, so no manager is still open while its mounts are taken down.
        window.reset();
        QTRY_VERIFY(!dialog);
        rclone.unmountAll();
    }

    // A progress indicator until the first answer, then "No active mounts".
    void withoutMounts()
    {
        // Does not use openManager(), which would return only after the first answer, when the
        // loading state is already over.
        dialog = MountManagerDlg::show(window.get());
        QVERIFY(dialog);
        QCOMPARE(titleOf(dialog), QStringLiteral("Mount Manager"));
        QVERIFY(manager()->isLoading());
        QVERIFY(manager()->findChild<ProgressCircle*>()->isVisible());
        QSignalSpy listed(manager(), &MountManagerDlg::mountsChanged);
        QVERIFY(listed.wait(15000));
        QVERIFY(!manager()->isLoading());
        auto* none = manager()->findChild<PlainLabel*>(QStringLiteral("noActiveMountsLabel"));
        QVERIFY(none && none->isVisible());
        QCOMPARE(none->text(), QStringLiteral("No active mounts"));
        QCOMPARE(manager()->findChild<PlainLabel*>(QStringLiteral("currentMountsLabel"))->text(),
                 QStringLiteral("Current mounts"));
        // The indicator must be gone from the widget tree, not merely hidden.
        QVERIFY(!manager()->findChild<ProgressCircle*>());
        QVERIFY(dialog->findChild<CustomFilledButton*>(QStringLiteral("newMountButton"))->isEnabled());
        press(dialog->findChild<CustomFilledButton*>(QStringLiteral("closeButton")));
        QTRY_VERIFY(!dialog);
    }

    void followsTheLanguage()
    {
        // The dialog is already open when the language changes, so these checks cover texts that
        // are replaced in place.
        openManager();
        QVERIFY(LocaleNotifier::instance().setLocale(QLocale(QStringLiteral("de"))));
        const AppLocalizations& l = AppLocalizations::of();
        QCOMPARE(titleOf(dialog), l.mountManager());
        QCOMPARE(manager()->findChild<PlainLabel*>(QStringLiteral("currentMountsLabel"))->text(), l.currentMounts());
        QCOMPARE(manager()->findChild<PlainLabel*>(QStringLiteral("noActiveMountsLabel"))->text(), l.noActiveMounts());
        QCOMPARE(dialog->findChild<CustomFilledButton*>(QStringLiteral("unmountAllButton"))->text(), l.unmountAll());
        // Guards the comparisons above: if the German text equalled the English one, they would
        // pass without any translation.
        QVERIFY(l.unmountAll() != u"Unmount all");
        // The locale is shared by the whole process and other tests compare English texts, so it
        // is set back here.
        QVERIFY(LocaleNotifier::instance().setLocale(QLocale(QStringLiteral("en_US"))));
        QCOMPARE(titleOf(dialog), QStringLiteral("Mount Manager"));
    }

    // Real FUSE mounts in rclone's order, each with its remote's icon; Open shows the folder, Unmount
    // takes one down and reads the list again; an unmount rclone refuses leaves the row.
    void listsOpensAndUnmountsOne()
    {
        const QString memTarget = rclone.mountPoint(QStringLiteral("mem"));
        const QString folderTarget = rclone.mountPoint(QStringLiteral("folder"));
        mountWithApi(QStringLiteral("mem:bucket"), memTarget);
        mountWithApi(QStringLiteral("alias:"), folderTarget);
        // Another rclone's mount point is a path on its machine: nothing to open here.
        openManager();
        QVERIFY(!row(folderTarget)->findChild<QPushButton*>(QStringLiteral("openButton")));
        dialog->close();
        QTRY_VERIFY(!dialog);
        // The same rclone, now described as the program's own. The dialog was closed and is opened
        // again so that its rows are built under this connection and get their Open buttons.
        ConnectionInfo internal = connectionTo(rclone, QStringLiteral("Embedded Rclone"));
        internal.isInternal = true;
        selectForTest(internal);
        openManager();
        // Checked before the comparison with rclone, because two empty lists would also be equal.
        QCOMPARE(rowTexts().size(), 2);
        QCOMPARE(rowTexts(), rcloneMounts());
        QVERIFY(rowTexts().contains(QStringLiteral("mem:bucket -> ") + memTarget));
        // The alias is named by the folder behind it: no remote of that name, so the local-disk icon.
        QVERIFY(rowTexts().contains(rclone.dataDir() + QStringLiteral(" -> ") + folderTarget));
        QCOMPARE(row(memTarget)->findChild<QLabel*>(QStringLiteral("mountIcon"))->property("remoteName").toString(),
                 QStringLiteral("mem"));
        QCOMPARE(row(folderTarget)->findChild<QLabel*>(QStringLiteral("mountIcon"))->property("remoteName").toString(),
                 QString());
        QVERIFY(!row(folderTarget)->findChild<QLabel*>(QStringLiteral("mountIcon"))->pixmap().isNull());

        press(row(folderTarget)->findChild<QPushButton*>(QStringLiteral("openButton")));
        // Compares the whole list, so a second opening from one press would fail as well.
        QTRY_COMPARE(opened, QList<QUrl>{QUrl::fromLocalFile(folderTarget)});
        {
            // A desktop where nothing can show a folder (no opener or browser on PATH): Open says so
            // and names the folder, and the manager stays.
            QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
            // Kept so that the guard below can put it back for the tests that follow.
            const QByteArray path = qgetenv("PATH");
            // An empty directory as the only PATH entry means that no program can be found by
            // name.
            const QTemporaryDir nothing;
            qputenv("PATH", QFile::encodeName(nothing.path()));
            // Runs on every way out of the block, including the early return of a failed check, so
            // later tests get PATH and the URL handler back.
            const auto restore = qScopeGuard([&] {
                qputenv("PATH", path);
                QDesktopServices::setUrlHandler(QStringLiteral("file"), this, "openUrl");
            });
            // Either variable could name a browser by its full path, which an empty PATH would not
            // stop.
            for (const char* variable : {"BROWSER", "DEFAULT_BROWSER"})
                qunsetenv(variable);
            pressAndAcknowledge(
                row(folderTarget)->findChild<QPushButton*>(QStringLiteral("openButton")), QStringLiteral("Open"),
                u"The folder \""_s + folderTarget + u"\" could not be opened: no file manager started."_s);
        }

        // Created after the opening list has arrived, so it counts only the reads that the presses
        // below cause.
        QSignalSpy listed(manager(), &MountManagerDlg::mountsChanged);
        // The mount dialog made both mount points local roots; the one taken down goes, the other stays.
        SyncItemsInfo::instance().localRoots = {u"/"_s, memTarget + u'/', folderTarget + u'/'};
        pressAndAcknowledge(row(memTarget)->findChild<QPushButton*>(QStringLiteral("unmountButton")),
                            QStringLiteral("Unmount"), QStringLiteral("mem:bucket unmount success"));
        QTRY_VERIFY_WITH_TIMEOUT(listed.count() == 1, 15000);
        // Roots carry a trailing slash while mount points do not, so the manager has to match the
        // two forms. From "/", the mem root and the folder root, only the mem root is removed and
        // the order stays.
        QCOMPARE(SyncItemsInfo::instance().localRoots, (QStringList{u"/"_s, folderTarget + u'/'}));
        QCOMPARE(rowTexts(), QStringList{rclone.dataDir() + QStringLiteral(" -> ") + folderTarget});
        QCOMPARE(rcloneMounts(), rowTexts());

        // Taken down behind the manager's back: rclone refuses, the row stays and the list is not read.
        QCOMPARE(rclone.call(QStringLiteral("mount/unmount"), {{u"mountPoint"_s, folderTarget}}).status, 200);
        pressAndAcknowledge(row(folderTarget)->findChild<QPushButton*>(QStringLiteral("unmountButton")),
                            QStringLiteral("Unmount"), rclone.dataDir() + QStringLiteral(" unmount failed"));
        // The one signal is from the successful unmount above; the refused one must add none.
        QCOMPARE(listed.count(), 1);
        QVERIFY(row(folderTarget));
    }

    // A long mount point is cut in the middle, so the remote and the folder's own name stay readable,
    // with the whole text as tooltip; the row's buttons stay on screen. At the default window size and
    // at the size a 1366 x 768 screen gives it.
    void longMountPointsAreElidedInTheMiddle_data()
    {
        // Both sizes have the same width, so what varies is the height left for the dialog.
        QTest::addColumn<QSize>("size");
        QTest::newRow("default window") << QSize(1280, 1000);
        QTest::newRow("1366 x 768 screen") << QSize(1280, 768);
    }
    void longMountPointsAreElidedInTheMiddle()
    {
        QFETCH(QSize, size);
        window->resize(size);
        // Three parts of 60 characters with "deep/" before and "/the-end" after add 195 characters
        // to the fixture's path, while each folder name stays well within file system limits.
        const QString part = QString(60, u'x');
        const QString target = rclone.mountPoint(u"deep/"_s + part + u"/"_s + part + u"/"_s + part + u"/the-end"_s);
        mountWithApi(QStringLiteral("alias:"), target);
        openManager();
        QWidget* r = row(target);
        QVERIFY(r);
        auto* text = r->findChild<PathLabel*>(QStringLiteral("mountText"));
        QVERIFY(text);
        const QString full = rclone.dataDir() + QStringLiteral(" -> ") + target;
        QCOMPARE(text->fullText(), full);
        QCOMPARE(text->toolTip(), full);
        const QString shown = text->shownText();
        QVERIFY2(shown.size() < full.size() && shown.contains(u'…'), qPrintable(shown));
        // The first 8 characters of the source folder and the last folder name must both survive,
        // which rules out cutting at either end.
        QVERIFY2(shown.startsWith(rclone.dataDir().left(8)) && shown.endsWith(u"/the-end"_s), qPrintable(shown));
        auto* unmountButton = r->findChild<QPushButton*>(QStringLiteral("unmountButton"));
        // The button's rectangle in window coordinates. In a window 1280 wide its right edge may
        // be 1279 at most; a row stretched by its text would push it beyond that.
        const QRect onWindow(unmountButton->mapTo(window.get(), QPoint(0, 0)), unmountButton->size());
        QVERIFY2(window->rect().contains(onWindow), qPrintable(u"%1,%2"_s.arg(onWindow.right()).arg(window->width())));
        // Being inside the window is not enough, as the button could still stick out of the
        // dialog.
        QVERIFY(dialog->rect().contains(QRect(unmountButton->mapTo(dialog, QPoint(0, 0)), unmountButton->size())));
        dialog->close();
    }

    void unmountAll()
    {
        const QString a = rclone.mountPoint(QStringLiteral("a"));
        const QString b = rclone.mountPoint(QStringLiteral("b"));
        mountWithApi(QStringLiteral("alias:"), a);
        mountWithApi(QStringLiteral("mem:other"), b);
        openManager();
        QCOMPARE(rowTexts().size(), 2);
        QSignalSpy listed(manager(), &MountManagerDlg::mountsChanged);
        SyncItemsInfo::instance().localRoots = {u"/"_s, a + u'/', b + u'/'};
        pressAndAcknowledge(dialog->findChild<CustomFilledButton*>(QStringLiteral("unmountAllButton")),
                            QStringLiteral("Unmount all"), QStringLiteral("Unmount all success"));
        // Exactly one new read for the whole action, not one for each mount.
        QTRY_VERIFY_WITH_TIMEOUT(listed.count() == 1, 15000);
        // Both mount points leave the local roots, and "/", which is no mount, stays.
        QCOMPARE(SyncItemsInfo::instance().localRoots, QStringList{u"/"_s});
        QVERIFY(rowTexts().isEmpty());
        QVERIFY(manager()->findChild<PlainLabel*>(QStringLiteral("noActiveMountsLabel"))->isVisible());
        QVERIFY(rcloneMounts().isEmpty());
        // Seen from the file system: the file was visible through the alias mount only, so its
        // absence shows that the mount is really gone.
        QVERIFY(!QFile::exists(a + QStringLiteral("/hello.txt")));
    }

    // rclone refuses to unmount everything: the failure message, and the list stays as it was.
    void refusedUnmountAll()
    {
        // A fake server with fixed replies makes the refusal certain, without having to keep a
        // real mount busy.
        FakeRcServer fake;
        QVERIFY(fake.listen());
        fake.setReply(QStringLiteral("mount/listmounts"),
                      {200, R"({"mountPoints":[{"Fs":"gdrive:Photos","MountPoint":"/mnt/x"}]})"});
        fake.setReply(QStringLiteral("mount/unmountall"), {500, R"({"error":"busy"})"});
        selectFakeServer(fake);
        openManager();
        QCOMPARE(rowTexts(), QStringList{u"gdrive:Photos -> /mnt/x"_s});
        pressAndAcknowledge(dialog->findChild<CustomFilledButton*>(QStringLiteral("unmountAllButton")),
                            QStringLiteral("Unmount all"), QStringLiteral("Unmount all failed"));
        // The single request is the one from opening; a refused unmount must not read the list
        // again.
        QCOMPARE(fake.requestsTo(QStringLiteral("mount/listmounts")).size(), 1);
        QCOMPARE(rowTexts(), QStringList{u"gdrive:Photos -> /mnt/x"_s});
    }

    // Every text of the manager with a mount listed stands out from what it is drawn on as far as
    // readable text must (4.5:1) and fits where it is shown, in both themes.
    void readableInBothThemes()
    {
        const QString target = rclone.mountPoint(QStringLiteral("shown"));
        mountWithApi(QStringLiteral("mem:bucket"), target);
        // Opening, finding the panel and closing are passed as steps, so the dialog can be built
        // afresh under a theme. The panel is looked up when asked for, since no dialog exists
        // before the first step has run.
        const QStringList unreadable = unreadableInBothThemes(
            window.get(), QStringLiteral("mount-manager"),
            [&] {
                openManager();
                // Makes sure the row is there, so that its text is among those measured.
                QCOMPARE(rowTexts(), QStringList{u"mem:bucket -> "_s + target});
            },
            [&]() -> const QWidget* { return dialog ? dialog->panel() : nullptr; },
            [&] {
                dialog->close();
                QTRY_VERIFY(!dialog);
            });
        QVERIFY2(unreadable.isEmpty(), qPrintable(unreadable.join(u"; ")));
    }
};

VANTYX_UI_TEST_MAIN(TestMountManagerDlg)
#include "tst_mount_manager_dlg.moc"
