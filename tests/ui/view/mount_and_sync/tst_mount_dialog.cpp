// ctest-label: integration
#include "api_test_util.h"
#include "dialog_driver.h"
#include "explorer_test_util.h"
#include "fake_rc_connection.h"
#include "interface_language.h"
#include "job_test_util.h"
#include "log_test_util.h"
#include "mount_fixture.h"
#include "picture_check.h"
#include "rclone_fixture.h"
#include "readable_in_both_themes.h"
#include "screenshot.h"
#include "text_fit.h"
#include "theme_test_util.h"
#include "ui_test_env.h"
#include "wheel.h"

#include "core/controller/engine/mount_controller.h"
#include "core/controller/remotes/fetch_remote_list.h"
#include "core/l10n/locale_notifier.h"
#include "core/model/sync_items_info.h"
#include "core/rc/api.h"
#include "ui/view/app_theme.h"
#include "ui/view/explorer/browse_folder_select_dialog.h"
#include "ui/view/explorer/folder_tree_picker.h"
#include "ui/view/mount_and_sync/mount_dialog.h"
#include "ui/view/mount_and_sync/mount_manager_dlg.h"
#include "ui/view/theme_notifier.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using namespace Qt::StringLiterals;
using namespace vantyx::test;
using namespace dialog_driver;

// Works the mount dialog in a real window as a user would, mostly against a running rclone that
// really mounts, and against FakeRcServer where the replies or the sent requests matter.
// initTestCase() loads the mount options and the remote list once into singletons that all cases
// share. init() gives each case and each data row a new window, a fresh SyncItemsInfo and the
// connection to the real rclone again, which undoes a fake or embedded connection chosen before.
// cleanup() destroys the window with its dialogs and then takes the mounts down.
class TestMountDialog : public QObject {
    Q_OBJECT
    MountFixture rclone;
    // The dialogs live in this window, so resetting it ends them as well.
    std::unique_ptr<QWidget> window;
    // Turns null by itself when the dialog is destroyed, which is how the cases see that it has
    // closed. Its data() is then null too, and expectMessage() relies on that.
    QPointer<ModalDialog> dialog;

    // The MountDialog is the content inside the modal frame that dialog points to; null is
    // returned once the frame is gone.
    MountDialog* body() const { return dialog ? dialog->findChild<MountDialog*>() : nullptr; }
    // Looks a child up by type and object name and gives null when either does not fit. Unlike
    // body() it does not check dialog, so it may only be used while the dialog is open.
    template <class T> T* find(const char* name) const { return dialog->findChild<T*>(QLatin1String(name)); }

    // Opens the dialog as the explorer does and waits until it stands at its start location; the
    // warning a connection other than the embedded one gets is acknowledged when expected.
    void openDialog(int panelIndex, bool expectWarning = true)
    {
        // A check that fails in this helper returns from the helper alone; the calling case goes
        // on with its next line.
        dialog = MountDialog::show(window.get(), panelIndex);
        QVERIFY(dialog);
        // The spy can be set after show() only because the dialog reports ready later, from the
        // event loop. The start location is filled in by then, so the cases can read the fields
        // right away.
        QSignalSpy ready(body(), &MountDialog::ready);
        QVERIFY(ready.wait(5000));
        if (expectWarning) {
            // Whatever lies over the dialog becomes the top one, so a top other than our dialog
            // means that the warning has appeared.
            QTRY_VERIFY(top(window.get()) != dialog.data());
            QCOMPARE(titleOf(top(window.get())), QStringLiteral("Warning"));
            QVERIFY(messageOf(top(window.get())).startsWith(u"Cannot check if software for mounting is installed"));
            // The warning says that nothing could be checked, so it must not offer a download
            // either.
            QVERIFY(!top(window.get())->findChild<QWidget*>(QStringLiteral("downloadButton")));
            acknowledge(window.get());
        }
        // With the warning gone the dialog has to be on top again before a case types or clicks in
        // it.
        QTRY_COMPARE(top(window.get()), dialog.data());
    }
    // A folder name that puts the mount under our temporary folder (Linux: below the root).
    QString folderNameFor(const QString& name) { return rclone.mountPoint(name, false).mid(1); }
    void pressMount() { press(find<CustomFilledButton>("mountButton")); }
    // Waits for a message over the window, compares title and text exactly and acknowledges it, so
    // that the next step finds the window free. It serves an open and a closed dialog.
    void expectMessage(const QString& title, const QString& text)
    {
        // After a successful mount the dialog is gone and dialog.data() is null; the first half of
        // the condition then keeps waiting until a message is really there. The long limit leaves
        // time for the mount itself.
        QTRY_VERIFY_WITH_TIMEOUT(top(window.get()) && top(window.get()) != dialog.data(), 15000);
        QCOMPARE(titleOf(top(window.get())), title);
        QCOMPARE(messageOf(top(window.get())), text);
        acknowledge(window.get());
    }
    // Picks a remote with the keyboard. QComboBox sends activated() for a user's choice but not
    // for setCurrentIndex(), so the keys take the path a person's choice takes.
    void chooseRemote(const QString& name)
    {
        auto* list = find<QComboBox>("sourceList");
        // The dialog reads the remote list again as it opens; a person picks once the entry is there.
        QTRY_VERIFY_WITH_TIMEOUT(list->findText(name) >= 0, 10000);
        list->setFocus();
        // From no choice, index -1, the first Down selects the first entry. The count bounds the
        // loop: with three entries there are at most three presses, and the comparison below fails
        // if the name was not reached, for instance because it lies above the current entry.
        for (int i = 0; i < list->count() && list->currentText() != name; ++i)
            QTest::keyClick(list, Qt::Key_Down);
        QCOMPARE(list->currentText(), name);
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(rclone.startForMounting());
        connectApiTo(rclone);
        await(MountController::instance().fetchMountOptions());
        // Later cases dereference mountOptions() without a check, so the options have to be here
        // before any of them runs.
        QVERIFY(MountController::instance().mountOptions());
        await(FetchRemoteList::instance().init());
        // Most cases mount or pick the remote "alias"; without it they would fail in less obvious
        // places.
        QVERIFY(FetchRemoteList::instance().getRemoteItem(QStringLiteral("alias")).remoteName == u"alias");
    }
    void init()
    {
        // A case may have left the program on a fake server or on the embedded connection, so the
        // real one is chosen again each time.
        connectApiTo(rclone);
        // A fresh object drops the panels' remotes and the roots added by the last case. With "/"
        // as the one local root, a case can compare the whole list after a mount.
        SyncItemsInfo::instance() = SyncItemsInfo();
        SyncItemsInfo::instance().localRoots = {QStringLiteral("/")};
        window = std::make_unique<QWidget>();
        window->resize(1000, 700);
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    }
    void cleanup()
    {
        // The dialogs go before the mounts. The wait on the QPointer catches a dialog that would
        // outlive its window. Qt calls cleanup() after a failed case as well, so a mount does not
        // stay behind for the next one.
        window.reset();
        QTRY_VERIFY(!dialog);
        rclone.unmountAll();
    }

    // At the program's default window every label, button and check box of the dialog shows its text
    // whole in each language.
    void textsAreWholeInEveryLanguage_data() { vantyx::test::addLanguageRows(); }
    void textsAreWholeInEveryLanguage()
    {
        QFETCH(QString, locale);
        // The language is set before the dialog is made, so its texts are built in it from the
        // start.
        const vantyx::test::InterfaceLanguage language(locale);
        QVERIFY(language.ok);
        window->resize(1280, 1000);
        // The resize takes effect through the event loop, and text widths measured before that
        // would belong to the old size.
        QTRY_COMPARE(window->size(), QSize(1280, 1000));
        SyncItemsInfo::instance().setSyncInfo(1, QStringLiteral("alias:"), QString());
        // The dialog is shown directly because openDialog() compares the warning with its English
        // title and text, which would fail in the other languages.
        dialog = MountDialog::show(window.get(), 1);
        QVERIFY(dialog);
        QSignalSpy ready(body(), &MountDialog::ready);
        QVERIFY(ready.wait(5000));
        // The warning this connection gets, in the language under test.
        QTRY_VERIFY(top(window.get()) != dialog.data());
        // Polled because the layout may still settle after the dialog appears. On failure the same
        // call supplies the list of cut texts for the report.
        QTRY_VERIFY2(cutTexts(top(window.get())).isEmpty(), qPrintable(cutTexts(top(window.get()))));
        acknowledge(window.get());
        QTRY_COMPARE(top(window.get()), dialog.data());
        // Measured only after the warning is gone, on the content of the mount dialog itself.
        QTRY_VERIFY2(cutTexts(body()).isEmpty(), qPrintable(cutTexts(body())));
    }

    // A wheel turned over the dialog's lists, advanced ones included, none of them chosen, changes none.
    void wheelOverTheListsChangesNone()
    {
        SyncItemsInfo::instance().setSyncInfo(1, QStringLiteral("alias:"), QString());
        openDialog(1);
        // The advanced lists are hidden until this is pressed, and the loop below takes visible
        // lists only.
        QTest::mouseClick(find<QPushButton>("advancedToggle"), Qt::LeftButton);
        QList<QComboBox*> lists;
        for (QComboBox* list : body()->findChildren<QComboBox*>()) {
            if (list->isVisible())
                lists.append(list);
        }
        // Guards against a loop over nothing, which would pass without having turned a wheel.
        QVERIFY(lists.size() >= 2);
        for (QComboBox* list : lists) {
            // The index is read from each list instead of being assumed, as some start with a
            // choice and others may start with none.
            const int chosen = list->currentIndex();
            // The turns are uneven, so away from the ends of its range a list that followed them
            // would stop one step off instead of returning to its start and hiding the change.
            turnWheel(list, -2);
            turnWheel(list, 3);
            QVERIFY2(list->currentIndex() == chosen, qPrintable(list->objectName()));
        }

        // A list just picked from with the mouse keeps the focus; the next turn of the wheel still leaves
        // the pick as it is.
        window->activateWindow();
        // A widget has the keyboard focus only in an active window, so without this wait
        // hasFocus() below could be false for a reason that has nothing to do with the list.
        QVERIFY(QTest::qWaitForWindowActive(window.get()));
        auto* modes = find<QComboBox>("cacheModeList");
        const int writes = modes->findText(QStringLiteral("writes"));
        // findText() gives -1 for a missing entry; picking that would choose nothing.
        QVERIFY(writes >= 0);
        QVERIFY(pickWithMouse(modes, writes));
        QVERIFY(modes->hasFocus());
        // The text is checked after each single turn. Checked only at the end, one step down and
        // one step up could cancel out unseen.
        turnWheel(modes, -1);
        QCOMPARE(modes->currentText(), QStringLiteral("writes"));
        turnWheel(modes, 1);
        QCOMPARE(modes->currentText(), QStringLiteral("writes"));
        saveScreenshot(window.get(), QStringLiteral("mount-dialog-after-wheel"));
    }

    // The panel's remote mounted onto a new folder: rclone makes the folder, the mount shows the remote's
    // files, the success message is shown over the window and the mount point becomes a local root.
    void mountsThePanelsRemote()
    {
        // The panel holds the remote with its colon, "alias:", while the dialog's list shows the
        // bare name "alias".
        SyncItemsInfo::instance().setSyncInfo(1, QStringLiteral("alias:"), QString());
        const QStringList rootsBefore = SyncItemsInfo::instance().localRoots;
        openDialog(1);
        QCOMPARE(find<QComboBox>("sourceList")->currentText(), QStringLiteral("alias"));
        QCOMPARE(find<QLineEdit>("sourcePath")->text(), QString());
        // Over this connection the target path starts empty, so the folder name is taken from the
        // root and has to carry the whole path: "a/b" means "/a/b".
        QCOMPARE(find<QLineEdit>("targetPath")->text(), QString());
        QVERIFY(find<PlainLabel>("folderNameError")->isVisible());
        QCOMPARE(find<PlainLabel>("folderNameError")->text(), QStringLiteral("This field is required"));
        const QString name = folderNameFor(QStringLiteral("viaDialog"));
        // The folder must not exist yet, or the mount would not show that it gets made.
        QVERIFY(!QFileInfo::exists(QLatin1Char('/') + name));
        typeInto(find<QLineEdit>("folderName"), name);
        QVERIFY(!find<PlainLabel>("folderNameError")->isVisible());
        saveScreenshot(window.get(), QStringLiteral("mount-dialog"));

        // Set before the button is pressed so that no signal is missed. The spy keeps what it has
        // recorded after the dialog, its sender, has been destroyed.
        QSignalSpy finished(body(), &MountDialog::mountFinished);
        pressMount();
        QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 1, 30000);
        QCOMPARE(finished.first().first().toBool(), true);
        // On success the dialog closes itself, so the message is expected over the bare window.
        QTRY_VERIFY(!dialog);
        expectMessage(QStringLiteral("Mount"), QStringLiteral("Drive mounted successfully."));

        const QString point = QLatin1Char('/') + name;
        // The success message and the moment the kernel shows the mounted files are not tied
        // together, so the file is waited for.
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(point + QStringLiteral("/hello.txt")), 15000);
        QFile mountedFile(point + QStringLiteral("/hello.txt"));
        QVERIFY(mountedFile.open(QIODevice::ReadOnly));
        QCOMPARE(mountedFile.readAll(), QByteArray("hello"));
        // Closed by hand before the unmount below, because an open file keeps a mount busy.
        mountedFile.close();
        // The new root is added at the end and with a closing slash: a mount on "/a/b" becomes the
        // root "/a/b/".
        QCOMPARE(SyncItemsInfo::instance().localRoots, rootsBefore + QStringList{point + QLatin1Char('/')});
        // rclone itself is asked as well, so the result does not rest on what the dialog reports
        // about its own work.
        const QJsonArray listed =
            rclone.call(QStringLiteral("mount/listmounts")).body.value(u"mountPoints"_s).toArray();
        QCOMPARE(listed.size(), 1);
        QCOMPARE(listed.first()[u"MountPoint"_s].toString(), point);
        QCOMPARE(rclone.call(QStringLiteral("mount/unmount"), {{u"mountPoint"_s, point}}).status, 200);
        // The mount is really gone only when its file can no longer be seen; the folder itself may
        // remain.
        QTRY_VERIFY_WITH_TIMEOUT(!QFile::exists(point + QStringLiteral("/hello.txt")), 15000);
    }

    // A remote made outside the program since the list was last read (`rclone config create`): the
    // dialog reads the list as rclone holds it now, so its "Mount:" list names the panel's remote and
    // offers it when opened from the manager.
    void theListNamesARemoteMadeSinceTheLastRead_data()
    {
        QTest::addColumn<int>("panelIndex");
        QTest::newRow("the panel showing it") << 1;
        QTest::newRow("no panel (the manager)") << -1;
    }
    void theListNamesARemoteMadeSinceTheLastRead()
    {
        QFETCH(int, panelIndex);
        const QString name = QStringLiteral("madeOutside");
        // An alias remote needs only the place it points to, here the fixture's data folder, so it
        // can be made without an account or a network.
        QJsonObject created{{u"name"_s, name},
                            {u"type"_s, u"alias"_s},
                            {u"parameters"_s, QJsonObject{{u"remote"_s, rclone.dataDir()}}}};
        QCOMPARE(rclone.call(QStringLiteral("config/create"), created).status, 200);
        // Runs on each way out of the function, including a failed check. The remote is deleted in
        // rclone first and the list read afterwards; in the other order the shared list would keep
        // a remote that no longer exists.
        const auto removed = qScopeGuard([&] {
            rclone.call(QStringLiteral("config/delete"), {{u"name"_s, name}});
            await(FetchRemoteList::instance().init());
        });
        // An unknown name yields an item with an empty remoteName. Were the remote known already,
        // the case would not show that the dialog reads the list anew.
        QVERIFY(!FetchRemoteList::instance().getRemoteItem(name).remoteName.size()); // not read yet
        SyncItemsInfo::instance().setSyncInfo(1, name + u':', QString());
        openDialog(panelIndex);
        auto* list = find<QComboBox>("sourceList");
        // With a panel the new remote has to become the current entry. From the manager nothing is
        // chosen, so it is enough that the list offers it.
        if (panelIndex >= 0)
            QTRY_COMPARE_WITH_TIMEOUT(list->currentText(), name, 10000);
        else
            QTRY_VERIFY_WITH_TIMEOUT(list->findText(name) >= 0, 10000);
        // rclone's remotes in rclone's order, the others kept.
        QStringList entries;
        for (int i = 0; i < list->count(); ++i)
            entries << list->itemText(i);
        const QJsonArray listed = rclone.call(QStringLiteral("config/listremotes")).body.value(u"remotes"_s).toArray();
        QStringList names;
        for (const QJsonValue& v : listed)
            names << v.toString();
        // Comparing the complete lists also catches an entry that is doubled, dropped or out of
        // place.
        QCOMPARE(entries, names);
        QVERIFY(entries.contains(QStringLiteral("alias")));
        // The icon is checked for the chosen entry, since a list read again has to bring the icons
        // along with the names. Without a panel there is no chosen entry to ask.
        if (panelIndex >= 0)
            QCOMPARE(list->itemIcon(list->currentIndex()).isNull(), false);
        else
            QCOMPARE(list->currentIndex(), -1); // still no choice made for the person
    }

    // The embedded rclone mounts into ~/mnt/<remote>, made when missing: New mount in the manager, the
    // files at the mount point, the manager's list read again, and Unmount there.
    void mountsFromTheManagerIntoTheHomeFolder()
    {
        ConnectionInfo internal = connectionTo(rclone, QStringLiteral("Embedded Rclone"));
        // It is still the same rclone; the flag makes the program treat it as its embedded one,
        // which changes the start folder and leaves out the warning.
        internal.isInternal = true;
        selectForTest(internal);
        const QString point = QDir::homePath() + QStringLiteral("/mnt/alias");
        rclone.willMountOn(point);
        // A folder left from an earlier run would hide whether the mount makes it.
        QVERIFY(!QFileInfo::exists(point));
        QPointer<ModalDialog> manager = MountManagerDlg::show(window.get());
        auto* list = manager->findChild<MountManagerDlg*>();
        // This one spy counts the manager's reads through the whole case: 1 after opening, 2 after
        // the mount, 3 after the unmount.
        QSignalSpy listed(list, &MountManagerDlg::mountsChanged);
        QVERIFY(listed.wait(15000));
        QVERIFY(list->mounts().isEmpty());
        press(manager->findChild<CustomFilledButton*>(QStringLiteral("newMountButton")));
        QTRY_VERIFY(top(window.get())->findChild<MountDialog*>());
        // The manager has opened this dialog itself, so the member is set by hand for body() and
        // find() to work on it.
        dialog = top(window.get());
        QSignalSpy ready(body(), &MountDialog::ready);
        // wait() sees only new signals, so one that has already been recorded is accepted first.
        QVERIFY(ready.count() == 1 || ready.wait(5000));
        // The two are the manager and the mount dialog; a message about mounting software would be
        // a third.
        QCOMPARE(DialogLayer::of(window.get())->dialogs().size(), 2); // FUSE is here: no message
        // The field shows the path without its first slash: a home of "/home/me" gives
        // "home/me/mnt".
        QCOMPARE(find<QLineEdit>("targetPath")->text(), QDir::homePath().mid(1) + QStringLiteral("/mnt"));
        QCOMPARE(find<QLineEdit>("folderName")->text(), QString());
        chooseRemote(QStringLiteral("alias"));
        // Choosing a remote fills in the folder name, which was empty a moment ago. Path and name
        // together give the ~/mnt/alias expected above.
        QCOMPARE(find<QLineEdit>("folderName")->text(), QStringLiteral("alias"));
        saveScreenshot(window.get(), QStringLiteral("mount-dialog-home"));

        QSignalSpy finished(body(), &MountDialog::mountFinished);
        pressMount();
        QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 1, 30000);
        QCOMPARE(finished.first().first().toBool(), true);
        expectMessage(QStringLiteral("Mount"), QStringLiteral("Drive mounted successfully."));
        // The manager has to read its list again by itself after the mount; nothing in this case
        // asks it to.
        QTRY_VERIFY_WITH_TIMEOUT(listed.count() == 2, 15000);
        QCOMPARE(list->mounts().size(), 1);
        QCOMPARE(list->mounts().first().mountPoint, point);
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(point + QStringLiteral("/hello.txt")), 15000);
        QVERIFY(manager->findChild<QPushButton*>(QStringLiteral("openButton")));
        saveScreenshot(window.get(), QStringLiteral("mount-manager-after-mount"));

        // Copied before the unmount, because the list is empty afterwards and the message is
        // checked against this name.
        const QString fs = list->mounts().first().fs;
        press(manager->findChild<QPushButton*>(QStringLiteral("unmountButton")));
        // The manager is the top dialog now, so anything else on top is the answer to the unmount.
        QTRY_VERIFY_WITH_TIMEOUT(top(window.get()) != manager.data(), 15000);
        QCOMPARE(messageOf(top(window.get())), fs + QStringLiteral(" unmount success"));
        acknowledge(window.get());
        QTRY_VERIFY_WITH_TIMEOUT(listed.count() == 3, 15000);
        QVERIFY(list->mounts().isEmpty());
        // The list alone could be empty by mistake, so both the file system and rclone are asked
        // whether the mount is gone.
        QVERIFY(!QFile::exists(point + QStringLiteral("/hello.txt")));
        QVERIFY(rclone.call(QStringLiteral("mount/listmounts")).body.value(u"mountPoints"_s).toArray().isEmpty());
        manager->close();
    }

    // Mount points over which rclone would hide what the system or the user needs: refused with a
    // message, nothing made and nothing mounted, the dialog stays open.
    void refusedMountPoints_data()
    {
        // True runs the row over the embedded connection, whose target path starts at ~/mnt; false
        // runs it from the root.
        QTest::addColumn<bool>("internal");
        QTest::addColumn<QString>("folderName");
        QTest::addColumn<QString>("message");
        // The %1 is filled with the resolved path, not with what was typed, so the rows also check
        // how the path is worked out.
        const QString hides = QStringLiteral("\"%1\" cannot be a mount point: the mount would hide everything in it. "
                                             "Enter the name of a folder inside it.");
        const QString system = QStringLiteral("\"%1\" is a system folder and cannot be a mount point. Choose a folder "
                                              "in your home folder.");
        const QString required = QStringLiteral("Enter the name of the mount folder.");
        QTest::newRow("empty") << false << QString() << required;
        // Blanks alone count as no name, so the row expects the same text as the empty one.
        QTest::newRow("blank") << false << QStringLiteral("  ") << required;
        QTest::newRow("the root") << false << QStringLiteral(".") << hides.arg(u"/");
        // The path is resolved before it is judged: "/a/.." is "/", though the text typed does not
        // look like the root.
        QTest::newRow("the root, walked back") << false << QStringLiteral("a/..") << hides.arg(u"/");
        QTest::newRow("system tree") << false << QStringLiteral("etc") << system.arg(u"/etc");
        // The message names the full path asked for, "/usr/local/cloud", not the system folder
        // above it.
        QTest::newRow("below a system tree")
            << false << QStringLiteral("usr/local/cloud") << system.arg(u"/usr/local/cloud");
        QTest::newRow("a system folder itself") << false << QStringLiteral("tmp") << system.arg(u"/tmp");
        QTest::newRow("someone's home") << false << QStringLiteral("home/alice") << hides.arg(u"/home/alice");
        // From ~/mnt, ".." leads back to the home folder. This needs the embedded connection, as
        // from the root the same text would mean another folder.
        QTest::newRow("own home") << true << QStringLiteral("..") << hides.arg(QDir::homePath());
    }
    void refusedMountPoints()
    {
        QFETCH(bool, internal);
        QFETCH(QString, folderName);
        QFETCH(QString, message);
        if (internal) {
            ConnectionInfo info = connectionTo(rclone, QStringLiteral("Embedded Rclone"));
            info.isInternal = true;
            selectForTest(info);
        }
        SyncItemsInfo::instance().setSyncInfo(0, QStringLiteral("alias:"), QString());
        // The embedded connection gets no warning, so openDialog() must not wait for one there.
        openDialog(0, !internal);
        typeInto(find<QLineEdit>("folderName"), folderName);
        pressMount();
        expectMessage(QStringLiteral("Mount"), message);
        // The message has gone and the dialog stands on top again, ready for another name.
        QCOMPARE(top(window.get()), dialog.data());
        QVERIFY(rclone.call(QStringLiteral("mount/listmounts")).body.value(u"mountPoints"_s).toArray().isEmpty());
        dialog->close();
    }

    // Before rclone is asked: a folder that holds entries would be hidden under the mount, and a file
    // gives a mount that fails on every access. Both are refused with a message, the dialog stays
    // open, nothing is mounted and what was there is untouched.
    void mountPointsRefusedBeforeMounting_data()
    {
        // This is both the name made under the mounts folder and the switch between the two kinds
        // of obstacle.
        QTest::addColumn<QString>("what");
        QTest::addColumn<QString>("message");
        QTest::newRow("a folder with a file") << u"full"_s
                                              << u"\"%1\" is not empty: a mount there would hide what it holds. "
                                                 "Choose an empty folder or a new folder name."_s;
        QTest::newRow("a file") << u"file.txt"_s << u"\"%1\" is a file, not a folder, and cannot be a mount point."_s;
    }
    void mountPointsRefusedBeforeMounting()
    {
        QFETCH(QString, what);
        QFETCH(QString, message);
        const QString point = rclone.mountsDir() + u'/' + what;
        // In the first row the obstacle is a folder with keep.txt in it, in the second the path
        // itself is a file.
        if (what == u"full")
            QVERIFY(writeTestFile(point + u"/keep.txt"_s, "keep"));
        else
            QVERIFY(writeTestFile(point, "file"));
        SyncItemsInfo::instance().setSyncInfo(0, QStringLiteral("alias:"), QString());
        const QStringList rootsBefore = SyncItemsInfo::instance().localRoots;
        openDialog(0);
        // The target path is empty here, so the folder name is the full path without its first
        // slash.
        typeInto(find<QLineEdit>("folderName"), point.mid(1));
        pressMount();
        expectMessage(QStringLiteral("Mount"), message.arg(point));
        QCOMPARE(top(window.get()), dialog.data());
        QVERIFY(rclone.call(QStringLiteral("mount/listmounts")).body.value(u"mountPoints"_s).toArray().isEmpty());
        // A refused mount point must not turn up as a local root, or the panels would offer a
        // place that was never mounted.
        QCOMPARE(SyncItemsInfo::instance().localRoots, rootsBefore);
        // The content is read back, not just the existence checked, so an emptied or rewritten
        // file would be noticed.
        QCOMPARE(readTestFile(what == u"full" ? point + u"/keep.txt"_s : point),
                 QByteArray(what == u"full" ? "keep" : "file"));
        // An empty folder is a mount point: rclone mounts there.
        const QString empty = rclone.mountsDir() + u"/empty-"_s + QString::number(what.size());
        // The length of the row's name keeps the folders apart: "full" gives empty-4 and
        // "file.txt" gives empty-8, so the second row does not meet the first one's mount folder.
        QVERIFY(QDir().mkpath(empty));
        rclone.willMountOn(empty);
        // The same open dialog is used again, which shows that a refusal leaves it able to mount
        // once the name is corrected.
        typeInto(find<QLineEdit>("folderName"), empty.mid(1));
        QSignalSpy finished(body(), &MountDialog::mountFinished);
        pressMount();
        QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 1, 30000);
        QCOMPARE(finished.first().first().toBool(), true);
        expectMessage(QStringLiteral("Mount"), QStringLiteral("Drive mounted successfully."));
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(empty + QStringLiteral("/hello.txt")), 15000);
    }

    // A mount that rclone refuses says why in rclone's own words, under the catalogue's failure text.
    void rcloneRefusalIsShownInItsWords()
    {
        // The name passes the dialog's own checks as it is not empty; that no such remote exists
        // comes out only when rclone is asked to mount it.
        SyncItemsInfo::instance().setSyncInfo(0, QStringLiteral("nosuchremote:"), QString());
        openDialog(0);
        const QString point = folderNameFor(QStringLiteral("refused"));
        typeInto(find<QLineEdit>("folderName"), point);
        QSignalSpy finished(body(), &MountDialog::mountFinished);
        pressMount();
        QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 1, 30000);
        // A refusal reports the end of the attempt too, with false, so one signal covers both
        // outcomes.
        QCOMPARE(finished.first().first().toBool(), false);
        QTRY_VERIFY_WITH_TIMEOUT(top(window.get()) && top(window.get()) != dialog.data(), 15000);
        const QString message = messageOf(top(window.get()));
        // Only the start is fixed here. What follows comes from rclone and is compared below with
        // a reply fetched at run time, so the case does not depend on rclone's wording.
        QVERIFY2(message.startsWith(u"Failed to mount\n\n"_s), qPrintable(message));
        // What rclone says of that remote, as it says it to any request on it.
        const QString said =
            rclone.call(QStringLiteral("operations/list"), {{u"fs"_s, u"nosuchremote:"_s}, {u"remote"_s, QString()}})
                .body.value(u"error"_s)
                .toString();
        // Every text contains the empty string, so without this check the next one could pass on
        // nothing.
        QVERIFY(!said.isEmpty());
        QVERIFY2(message.contains(said), qPrintable(message + u" / "_s + said));
        // The catalogue's 17 characters, two line breaks included, are cut off; the rest, rclone's
        // reason, has to be in the program log as well.
        QVERIFY(programLogHas(message.mid(QStringLiteral("Failed to mount\n\n").size())));
        acknowledge(window.get());
        QCOMPARE(top(window.get()), dialog.data());
        dialog->close();
    }

    // rclone's 200 alone is no success: the mount must be among rclone's active mounts.
    void successOnlyWhenRcloneListsTheMount_data()
    {
        QTest::addColumn<QByteArray>("listed");
        QTest::addColumn<bool>("success");
        QTest::newRow("listed") << QByteArray(R"({"mountPoints":[{"Fs":"mem:","MountPoint":"/mnt/cloud"}]})") << true;
        QTest::newRow("not listed") << QByteArray(R"({"mountPoints":[]})") << false;
        // An empty array stands for a list request that fails; the reply set below turns it into a
        // 500.
        QTest::newRow("list refused") << QByteArray() << false;
    }
    void successOnlyWhenRcloneListsTheMount()
    {
        QFETCH(QByteArray, listed);
        QFETCH(bool, success);
        FakeRcServer fake;
        QVERIFY(fake.listen());
        // A null item tells the dialog that nothing exists at the mount point, so its checks for a
        // file or a filled folder let the mount go on.
        fake.setReply(QStringLiteral("operations/stat"), {200, R"({"item":null})"});
        fake.setReply(QStringLiteral("operations/mkdir"), {200, "{}"});
        fake.setReply(QStringLiteral("mount/mount"), {200, "{}"});
        fake.setReply(QStringLiteral("mount/listmounts"), listed.isEmpty()
                                                              ? FakeRcServer::Reply{500, R"({"error":"busy"})"}
                                                              : FakeRcServer::Reply{200, listed});
        // From here on requests go to the fake server. init() connects the next row to the real
        // rclone again.
        selectFakeServer(fake);
        SyncItemsInfo::instance().setSyncInfo(0, QStringLiteral("mem"), QString());
        const QStringList rootsBefore = SyncItemsInfo::instance().localRoots;
        openDialog(0);
        // This has to match the "/mnt/cloud" in the listed row above, since the mount is looked up
        // in the list by its mount point.
        typeInto(find<QLineEdit>("folderName"), QStringLiteral("mnt/cloud"));
        QSignalSpy finished(body(), &MountDialog::mountFinished);
        pressMount();
        QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 1, 10000);
        QCOMPARE(finished.first().first().toBool(), success);
        // After a success the dialog has closed itself, so this row ends early; the checks and the
        // close() at the end need it open.
        if (success) {
            expectMessage(QStringLiteral("Mount"), QStringLiteral("Drive mounted successfully."));
            QCOMPARE(SyncItemsInfo::instance().localRoots, rootsBefore + QStringList{u"/mnt/cloud/"_s});
            return;
        }
        // Both failing rows end in the same text: a list that cannot be read counts like one
        // without the mount.
        expectMessage(QStringLiteral("Mount"),
                      QStringLiteral("Failed to mount\n\nrclone accepted the mount but does not list it among its "
                                     "active mounts."));
        QCOMPARE(top(window.get()), dialog.data());
        QCOMPARE(SyncItemsInfo::instance().localRoots, rootsBefore);
        dialog->close();
    }

    // What is sent, read from a stand-in rclone that refuses the mount: the failure message over the
    // window, the dialog stays open and no local root is added. A number field that is not a number
    // sends nothing.
    void refusedMount()
    {
        FakeRcServer fake;
        QVERIFY(fake.listen());
        fake.setReply(QStringLiteral("operations/stat"), {200, R"({"item":null})"});
        fake.setReply(QStringLiteral("operations/mkdir"), {200, "{}"});
        // Everything before the mount succeeds, so the refusal comes from the mount call and the
        // requests leading up to it can be read.
        fake.setReply(QStringLiteral("mount/mount"), {500, R"({"error":"mount failed"})"});
        selectFakeServer(fake);
        SyncItemsInfo::instance().setSyncInfo(0, QStringLiteral("mem"), QStringLiteral("bucket/photos"));
        const QStringList rootsBefore = SyncItemsInfo::instance().localRoots;
        openDialog(0);
        QCOMPARE(find<QLineEdit>("sourcePath")->text(), QStringLiteral("bucket/photos"));
        typeInto(find<QLineEdit>("folderName"), QStringLiteral("mnt/cloud"));
        // The advanced fields used below have to be shown before they can be typed in or clicked.
        press(find<QPushButton>("advancedToggle"));
        QCOMPARE(find<QPushButton>("advancedToggle")->text(), QStringLiteral("Hide advanced options"));
        QCOMPARE(find<QComboBox>("cacheModeList")->currentText(), QStringLiteral("writes"));
        typeInto(find<QLineEdit>("volumeName"), QStringLiteral("Cloud"));
        // The click turns the box over from whatever rclone's options held, so the value sent is
        // compared with the opposite of that and not with a fixed true.
        QTest::mouseClick(find<QCheckBox>("readOnlyBox"), Qt::LeftButton);

        // The digits at the front must not be taken for 12: the whole text has to be a number.
        typeInto(find<QLineEdit>("cacheMaxAge"), QStringLiteral("12x"));
        QSignalSpy finished(body(), &MountDialog::mountFinished);
        pressMount();
        QTRY_COMPARE(finished.count(), 1);
        // The failure is found before rclone is asked, so there is no reason from rclone under the
        // text.
        expectMessage(QStringLiteral("Mount"), QStringLiteral("Failed to mount"));
        QVERIFY(fake.requestsTo(QStringLiteral("mount/mount")).isEmpty());
        // No folder may be made either, which shows that the fields are read before the first
        // request that changes something.
        QVERIFY(fake.requestsTo(QStringLiteral("operations/mkdir")).isEmpty());

        // 60000000000 nanoseconds are one minute. The number does not fit in 32 bits, so the case
        // also shows that it reaches rclone whole.
        typeInto(find<QLineEdit>("cacheMaxAge"), QStringLiteral("60000000000"));
        pressMount();
        // The spy still holds the first attempt, so the second one brings the count to 2 and is
        // read with last().
        QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 2, 10000);
        QCOMPARE(finished.last().first().toBool(), false);
        expectMessage(QStringLiteral("Mount"), QStringLiteral("Failed to mount\n\nmount failed"));
        QCOMPARE(top(window.get()), dialog.data());
        QCOMPARE(SyncItemsInfo::instance().localRoots, rootsBefore);

        const auto mkdirs = fake.requestsTo(QStringLiteral("operations/mkdir"));
        // One request for two attempts: the first one, stopped at the number field, made none.
        QCOMPARE(mkdirs.size(), 1);
        const QJsonObject mkdir = QJsonDocument::fromJson(mkdirs.first().body).object();
        // rclone takes a local folder as a root and a path below it, so "/mnt/cloud" is sent as
        // "/" and "mnt/cloud".
        QCOMPARE(mkdir.value(u"fs"_s).toString(), QStringLiteral("/"));
        QCOMPARE(mkdir.value(u"remote"_s).toString(), QStringLiteral("mnt/cloud"));
        const auto requests = fake.requestsTo(QStringLiteral("mount/mount"));
        QCOMPARE(requests.size(), 1);
        const QJsonObject sent = QJsonDocument::fromJson(requests.first().body).object();
        // The folder as the pane listed it, without a slash put in front.
        QCOMPARE(sent.value(u"fs"_s).toString(), QStringLiteral("mem:bucket/photos"));
        QCOMPARE(sent.value(u"mountPoint"_s).toString(), QStringLiteral("/mnt/cloud"));
        // The controller's options are the measure for what was left alone: the edits live in the
        // dialog, so this object still holds the values it started from.
        const MountOptions& held = *MountController::instance().mountOptions();
        // No type was chosen, so the first one on offer is sent; value(0) gives an empty string if
        // there is none.
        QCOMPARE(sent.value(u"mountType"_s).toString(), held.mountTypes.value(0));
        const QJsonObject mountOpt = sent.value(u"mountOpt"_s).toObject();
        QCOMPARE(mountOpt.value(u"VolumeName"_s).toString(), QStringLiteral("Cloud"));
        QCOMPARE(mountOpt.value(u"AllowNonEmpty"_s).toBool(), true);
        const QJsonObject vfsOpt = sent.value(u"vfsOpt"_s).toObject();
        QCOMPARE(vfsOpt.value(u"CacheMode"_s).toString(), QStringLiteral("writes"));
        QCOMPARE(vfsOpt.value(u"CacheMaxAge"_s).toInteger(), 60000000000LL);
        QCOMPARE(vfsOpt.value(u"ReadOnly"_s).toBool(), !held.vfs.ReadOnly);
        // This field and the next were not edited and must go out as they were held, not as zero.
        QCOMPARE(vfsOpt.value(u"DirPerms"_s).toInteger(), held.vfs.DirPerms);
        QCOMPARE(vfsOpt.value(u"CacheMaxSize"_s).toInteger(), held.vfs.CacheMaxSize);
    }

    // Opened without a panel (as the mount manager does): no remote, Mount asks for one; edits and a
    // cancel leave the controller's options as they were; choosing a remote sets the path to its root.
    void withoutRemoteAndCancel()
    {
        // A copy, not a reference: a reference would change along with the controller's object and
        // the comparison at the end could not fail.
        const MountOptions before = *MountController::instance().mountOptions();
        openDialog(-1);
        QVERIFY(!body()->sourceRemote());
        QCOMPARE(find<QLineEdit>("sourcePath")->text(), QString());
        pressMount();
        // The folder name is empty as well, yet the missing remote is what the user is told first.
        expectMessage(QStringLiteral("Remote Selection Required"),
                      QStringLiteral("To proceed with the mount, you need to select a remote. Please select a remote "
                                     "and try again."));
        QCOMPARE(top(window.get()), dialog.data());
        // A path belongs to the remote it was typed for, so the choice below has to clear it.
        typeInto(find<QLineEdit>("sourcePath"), QStringLiteral("/somewhere"));
        chooseRemote(QStringLiteral("mem"));
        QCOMPARE(body()->sourceRemote().value_or(QString()), QStringLiteral("mem"));
        QCOMPARE(find<QLineEdit>("sourcePath")->text(), QString());
        press(find<QPushButton>("advancedToggle"));
        typeInto(find<QLineEdit>("cacheMaxSize"), QStringLiteral("1"));
        typeInto(find<QLineEdit>("volumeName"), QStringLiteral("changed"));
        QTest::mouseClick(find<QCheckBox>("allowOtherBox"), Qt::LeftButton);
        // Shows that the edit did reach the dialog's options. Without it, the unchanged controller
        // at the end would prove nothing.
        QVERIFY(body()->options().mount.AllowOther != before.mount.AllowOther);
        press(find<CustomFilledButton>("cancelButton"));
        QTRY_VERIFY(!dialog);
        // Cancel has to drop all three edits, the size, the name and the box, so the whole object
        // is compared.
        QCOMPARE(*MountController::instance().mountOptions(), before);
        QVERIFY(rclone.call(QStringLiteral("mount/listmounts")).body.value(u"mountPoints"_s).toArray().isEmpty());
    }

    // Browse opens the folder picker on the source remote at the source path; its folder becomes the
    // source path. Without a remote it does nothing.
    void browseChoosesTheSourceFolder()
    {
        // The nested folder makes the picker go down two levels to reach its start path.
        QVERIFY(QDir(rclone.dataDir()).mkpath(QStringLiteral("photos/2024")));
        openDialog(-1);
        press(find<CustomFilledButton>("sourceBrowseButton"));
        // Gives a picker the chance to open before the check that none did; otherwise the check
        // could simply come too early.
        QCoreApplication::processEvents();
        QCOMPARE(top(window.get()), dialog.data());
        chooseRemote(QStringLiteral("alias"));
        // Typed with a slash in front on purpose: the picker is expected to get the path without
        // it.
        typeInto(find<QLineEdit>("sourcePath"), QStringLiteral("/photos/2024"));
        press(find<CustomFilledButton>("sourceBrowseButton"));
        QTRY_VERIFY(top(window.get())->findChild<BrowseFolderSelectDialog*>());
        auto* picker = top(window.get())->findChild<BrowseFolderSelectDialog*>();
        QCOMPARE(picker->remoteName(), QStringLiteral("alias"));
        QCOMPARE(picker->startPath(), QStringLiteral("photos/2024"));
        // The tree has to open photos before it can select 2024 in it, so this may take a while.
        // OK is pressed only afterwards, because it hands over the folder selected at that moment.
        QTRY_COMPARE_WITH_TIMEOUT(picker->tree()->selectedFolder().path(), QStringLiteral("photos/2024"), 20000);
        press(top(window.get())->findChild<CustomFilledButton*>(QStringLiteral("okButton")));
        QTRY_COMPARE(top(window.get()), dialog.data());
        // The picked folder as the picker lists it: no slash in front of a remote's path.
        QTRY_COMPARE(find<QLineEdit>("sourcePath")->text(), QStringLiteral("photos/2024"));
        // The accessor is checked beside the field, as the text shown and the path used for the
        // mount could differ.
        QCOMPARE(body()->sourcePath(), QStringLiteral("photos/2024"));
        dialog->close();
    }

    void hintsFollowTheFields_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("hint");
        // The closing blank belongs to the text: with no limit it is all that follows the
        // sentence, otherwise the bracket comes right after it.
        const QString size = QStringLiteral("*The unit for Cache Max Size is bytes. -1 means there is no limit on the "
                                            "cache size. ");
        const QString time = QStringLiteral("*The time unit is in nanoseconds. (");
        QTest::newRow("no limit") << "cacheMaxSize"
                                  << "-1" << size;
        // 2147483648 is twice 1073741824, hence 2.00 GB. In the next row 524288000 divided by
        // 1048576 is 500, which stays in megabytes.
        QTest::newRow("gigabytes") << "cacheMaxSize" << u"2147483648"_s << size + u"(2.00 GB)"_s;
        QTest::newRow("megabytes") << "cacheMaxSize" << u"524288000"_s << size + u"(500.00 MB)"_s;
        QTest::newRow("zero") << "cacheMaxSize" << u"0"_s << size + u"(0.00 MB)"_s;
        // Text that is no number is shown as zero, while an empty field leaves the brackets empty.
        QTest::newRow("not a number") << "cacheMaxSize" << u"abc"_s << size + u"(0.00 MB)"_s;
        QTest::newRow("empty") << "cacheMaxSize" << u""_s << size + u"()"_s;
        // A minute has 60000000000 nanoseconds: 300000000000 of them make 5.00 and the 90000000000
        // of the next row 1.50.
        QTest::newRow("five minutes") << "cacheMaxAge" << u"300000000000"_s << time + u"5.00 minutes)"_s;
        QTest::newRow("dir cache") << "dirCacheTime" << u"90000000000"_s << time + u"1.50 minutes)"_s;
    }
    void hintsFollowTheFields()
    {
        QFETCH(QString, field);
        QFETCH(QString, text);
        QFETCH(QString, hint);
        openDialog(-1);
        press(find<QPushButton>("advancedToggle"));
        typeInto(dialog->findChild<QLineEdit*>(field), text);
        // A hint label carries the name of its field with "Hint" added, so cacheMaxAge has
        // cacheMaxAgeHint. A new field needs the same pattern to be tested here.
        QCOMPARE(dialog->findChild<PlainLabel*>(field + QStringLiteral("Hint"))->text(), hint);
        dialog->close();
    }

    // A hint's number is written as the interface language writes numbers, in its own parentheses.
    void hintsInTheInterfaceLanguage_data()
    {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("text");
        // A hint that begins with a star is compared whole; one that does not is only the expected
        // end of the text.
        QTest::addColumn<QString>("hint");
        QTest::newRow("de minutes") << u"de_DE"_s << u"cacheMaxAge"_s << u"3600000000000"_s
                                    << u"*Die Zeiteinheit ist Nanosekunden. (60,00 Minuten)"_s;
        // 1610612736 bytes are one and a half times 1073741824, written 1,50 with a comma in
        // French.
        QTest::newRow("fr size") << u"fr_FR"_s << u"cacheMaxSize"_s << u"1610612736"_s << u" (1,50 GB)"_s;
        QTest::newRow("es size") << u"es_ES"_s << u"cacheMaxSize"_s << u"524288000"_s << u" (500,00 MB)"_s;
        // Japanese and Chinese use full-width brackets and a decimal point, so neither the
        // brackets nor the separator can be fixed in the code.
        QTest::newRow("ja minutes") << u"ja_JP"_s << u"dirCacheTime"_s << u"90000000000"_s
                                    << u"*時間の単位はナノ秒です。（1.50 分）"_s;
        QTest::newRow("zh size") << u"zh_CN"_s << u"cacheMaxSize"_s << u"524288000"_s << u"。（500.00 MB）"_s;
        QTest::newRow("ko minutes") << u"ko_KR"_s << u"cacheMaxAge"_s << u"300000000000"_s
                                    << u"*시간 단위는 나노초입니다. (5.00분)"_s;
    }
    void hintsInTheInterfaceLanguage()
    {
        QFETCH(QString, locale);
        QFETCH(QString, field);
        QFETCH(QString, text);
        QFETCH(QString, hint);
        const vantyx::test::InterfaceLanguage language(locale);
        QVERIFY(language.ok);
        // Shown without openDialog(), which expects the warning in English.
        dialog = MountDialog::show(window.get(), -1);
        QVERIFY(dialog);
        QSignalSpy ready(body(), &MountDialog::ready);
        QVERIFY(ready.wait(5000));
        // The warning of a connection other than the embedded one, in this language.
        QTRY_VERIFY(top(window.get()) != dialog.data());
        acknowledge(window.get());
        QTRY_COMPARE(top(window.get()), dialog.data());
        press(find<QPushButton>("advancedToggle"));
        typeInto(dialog->findChild<QLineEdit*>(field), text);
        const QString shown = dialog->findChild<PlainLabel*>(field + QStringLiteral("Hint"))->text();
        // The star decides which comparison applies: the French row, for example, looks only for "
        // (1,50 GB)" at the end.
        QVERIFY2(hint.startsWith(u'*') ? shown == hint : shown.endsWith(hint), qPrintable(shown));
        dialog->close();
    }

    void formatters_data()
    {
        // One text goes through both formatters, so the rows chosen for bytes have a small number
        // of minutes as well: 1073741824 nanoseconds are about 0.018 minutes, shown as 0.02.
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("megabytes");
        QTest::addColumn<QString>("minutes");
        QTest::newRow("empty") << ""
                               << ""
                               << "";
        QTest::newRow("zero") << "0"
                              << "0.00 MB"
                              << "0.00";
        QTest::newRow("not a number") << "12x"
                                      << "0.00 MB"
                                      << "0.00";
        // 1023 times 1048576, one megabyte short of the change to GB. The next row lies exactly on
        // the limit and already counts as a gigabyte.
        QTest::newRow("just below a gigabyte") << "1072693248"
                                               << "1023.00 MB"
                                               << "0.02";
        QTest::newRow("one gigabyte") << "1073741824"
                                      << "1.00 GB"
                                      << "0.02";
        QTest::newRow("five minutes") << "300000000000"
                                      << "279.40 GB"
                                      << "5.00";
        // Gigabytes are the largest unit, so even this many are not turned into a higher one.
        QTest::newRow("an hour") << "3600000000000"
                                 << "3352.76 GB"
                                 << "60.00";
        // A negative number stays in MB whatever its size, as it is below the limit for GB:
        // -60000000000 divided by 1048576 is -57220.46.
        QTest::newRow("negative") << "-60000000000"
                                  << "-57220.46 MB"
                                  << "-1.00";
    }
    void formatters()
    {
        QFETCH(QString, text);
        QFETCH(QString, megabytes);
        QFETCH(QString, minutes);
        // Both are static and need no dialog, so the rows call them directly on the text.
        QCOMPARE(MountDialog::formatBytesToMegabytes(text), megabytes);
        QCOMPARE(MountDialog::formatNanosecondsToMinutes(text), minutes);
    }

    // The embedded rclone runs here, where FUSE is in place: no message.
    void embeddedRcloneWithDriver()
    {
        ConnectionInfo internal = connectionTo(rclone, QStringLiteral("Embedded Rclone"));
        internal.isInternal = true;
        selectForTest(internal);
        // Both names must give the same answer here, as it depends on what this machine has and
        // not on the name.
        QCOMPARE(MountDialog::isMountDriverInstalled(QStringLiteral("linux")),
                 MountDialog::isMountDriverInstalled(QStringLiteral("windows")));
        // Mounting needs the device and at least one of the two helper programs; either version
        // will do. The expected value is worked out on the spot, so this comparison holds on a
        // machine without FUSE as well.
        QCOMPARE(MountDialog::isMountDriverInstalled(QStringLiteral("windows")),
                 QFile::exists(QStringLiteral("/dev/fuse")) &&
                     !(QStandardPaths::findExecutable(QStringLiteral("fusermount3")).isEmpty() &&
                       QStandardPaths::findExecutable(QStringLiteral("fusermount")).isEmpty()));
        QVERIFY(!MountDialog::isMountDriverInstalled(QStringLiteral("plan9")));
        openDialog(-1, false);
        // The mount dialog is the only one open; a message about a missing driver would make it
        // two.
        QCOMPARE(DialogLayer::of(window.get())->dialogs().size(), 1);
    }

    // Every text of the dialog, the advanced options open, stands out from what it is drawn on as far as
    // readable text must (4.5:1) and fits where it is shown, in both themes.
    void readableInBothThemes()
    {
        SyncItemsInfo::instance().setSyncInfo(0, QStringLiteral("mem"), QStringLiteral("bucket"));
        // The helper gets three steps: open the dialog with its advanced part, hand over the panel
        // to look at, and close it again. The middle one gives null if the dialog is not there.
        const QStringList unreadable = unreadableInBothThemes(
            window.get(), QStringLiteral("mount-dialog-advanced"),
            [&] {
                openDialog(0);
                press(find<QPushButton>("advancedToggle"));
            },
            [&]() -> const QWidget* { return dialog ? dialog->panel() : nullptr; },
            [&] {
                dialog->close();
                // The next openDialog() sets the same member, so the old dialog has to be gone
                // completely first.
                QTRY_VERIFY(!dialog);
            });
        QVERIFY2(unreadable.isEmpty(), qPrintable(unreadable.join(u"; ")));
    }

    // The mount manager's New mount opens the dialog, which a click outside does not close; a cancelled
    // dialog leaves the list unread.
    void fromTheMountManager()
    {
        QPointer<ModalDialog> manager = MountManagerDlg::show(window.get());
        QVERIFY(manager);
        auto* list = manager->findChild<MountManagerDlg*>();
        QSignalSpy listed(list, &MountManagerDlg::mountsChanged);
        // The manager's first read must be over before anything is pressed: it is the one read
        // that the count at the end allows.
        QVERIFY(listed.wait(15000));
        auto* newMount = manager->findChild<CustomFilledButton*>(QStringLiteral("newMountButton"));
        QVERIFY(newMount->isEnabled());
        press(newMount);
        QTRY_COMPARE(titleOf(top(window.get())), QStringLiteral("Warning")); // over the mount dialog
        acknowledge(window.get());
        QTRY_VERIFY(top(window.get())->findChild<MountDialog*>());
        // Taken over only after the warning is acknowledged; before that the top dialog is the
        // warning.
        dialog = top(window.get());
        // A click beside the dialog would otherwise throw away what the user has filled in.
        QVERIFY(!dialog->options().dismissOnBarrier);
        QVERIFY(!body()->sourceRemote());
        press(find<CustomFilledButton>("cancelButton"));
        QTRY_VERIFY(!dialog);
        QCOMPARE(top(window.get()), manager.data());
        // Lets a read that the cancel might have set off report itself before the count is
        // checked.
        QCoreApplication::processEvents();
        QCOMPARE(listed.count(), 1);
    }
};

// Supplies main() for this class, and the moc output has to follow in this file because the
// Q_OBJECT class is defined here and not in a header.
VANTYX_UI_TEST_MAIN(TestMountDialog)
#include "tst_mount_dialog.moc"
