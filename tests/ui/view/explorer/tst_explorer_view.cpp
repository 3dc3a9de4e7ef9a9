// ctest-label: integration
#include "api_test_util.h"
#include "dialog_driver.h"
#include "interface_language.h"
#include "picture_check.h"
#include "rclone_fixture.h"
#include "screenshot.h"
#include "ui_test_env.h"

#include "core/controller/files/fetch_child_file_items.h"
#include "core/controller/jobs/job_status_notifier.h"
#include "core/controller/remotes/fetch_remote_list.h"
#include "core/l10n/app_localizations.h"
#include "core/l10n/locale_notifier.h"
#include "core/model/sync_items_info.h"
#include "core/settings/settings_store.h"
#include "ui/view/compare/sync_folder_compare_dlg.h"
#include "ui/view/components/custom_filled_button.h"
#include "ui/view/components/custom_icon_text_button.h"
#include "ui/view/components/custom_tab_item.h"
#include "ui/view/components/dialogs/dialog_layer.h"
#include "ui/view/components/dialogs/modal_dialog.h"
#include "ui/view/components/plain_label.h"
#include "ui/view/explorer/explorer_list_model.h"
#include "ui/view/explorer/explorer_list_view.h"
#include "ui/view/explorer/explorer_name_dialog.h"
#include "ui/view/explorer/explorer_panel_empty_view.h"
#include "ui/view/explorer/explorer_panel_key.h"
#include "ui/view/explorer/explorer_panel_view.h"
#include "ui/view/explorer/explorer_tree_view.h"
#include "ui/view/explorer/explorer_view.h"
#include "ui/view/explorer/folder_tree_model.h"
#include "ui/view/explorer/folder_tree_view.h"
#include "ui/view/remote/remote_panel.h"
#include "ui/view/theme_notifier.h"
#include "ui/view/vantyx.h"

#include <QDir>
#include <QImage>
#include <QJsonObject>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QSplitter>
#include <QTableView>
#include <QTest>
#include <QToolButton>

#include <cmath>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;
using vantyx::test::drawnContrast;
using vantyx::test::RcloneFixture;

namespace {

// Drives real explorer panels against a running rclone process, then compares what the widgets
// show with the disk, the stored tab lists and the shared SyncItemsInfo. The class starts rclone
// and loads the remote list once; each test then builds its panels inside one window that is
// thrown away afterwards. The remote "alias" shows the fixture's data directory, so a folder made
// on disk through data() can be found again in a tab of that remote. Listings and jobs finish
// later, so their results are awaited with QTRY checks or signal spies, while plain compares
// demand that the effect is there at once.
QStringList tabLabels(ExplorerPanelView* panel)
{
    QStringList out;
    for (const ExplorerTabViewContent* tab : panel->tabs())
        out.append(tab->tabLabel);
    return out;
}

// Reads the index that each tab holds about itself, not its place in the list. After a tab is
// closed the two must agree again, so a result of 0, 1, 2 shows that the remaining tabs were
// renumbered.
QList<int> tabIndices(ExplorerPanelView* panel)
{
    QList<int> out;
    for (const ExplorerTabViewContent* tab : panel->tabs())
        out.append(tab->tabIndex);
    return out;
}

// Gives null for a panel without tabs. Callers mostly use the result unchecked, so they must have
// opened a tab first, and the panel's current index must lie inside its tab list.
ExplorerView* currentView(ExplorerPanelView* panel)
{
    const auto& tabs = panel->tabs();
    return tabs.isEmpty() ? nullptr : tabs.value(panel->currentTabIndex())->view();
}

// Builds the item by hand, without a listing, so dialogs and views can be given a folder directly.
// The name is the part after the last slash: "ren/one" gives "one", and "docs", which has no
// slash, gives "docs".
FileItem folderOf(const QString& remote, const QString& path)
{
    return FileItem(true, QString(), QString(), path.section(u'/', -1), path, -1, {.remote = remote});
}

} // namespace

// The rclone process, its data directory and the singletons (settings, remote list, job status,
// SyncItemsInfo) outlive a single test. What a test changes there is seen by the ones after it
// unless init(), cleanup() or the test itself puts it back.
class TestExplorerView : public QObject {
    Q_OBJECT

    RcloneFixture _rclone;
    // Parent and owner of the panels from makePanel(): they are created with plain new and go when
    // the window goes. Null until a test makes its first panel, and null again after cleanup().
    std::unique_ptr<QWidget> _window;

    // An empty path gives the directory itself, without a trailing slash. data("docs") on disk and
    // the folder "docs" of the remote "alias" are the same folder.
    QString data(const QString& path = QString()) const
    {
        return path.isEmpty() ? _rclone.dataDir() : _rclone.dataDir() + u'/' + path;
    }

    // Index 0 is the panel that starts with the local disk; the index also picks the panel's key,
    // so it must be within explorerPanelKeys(). The size shapes the window only on the first call
    // of a test, because a later call finds the window already there and sizes just its own panel.
    ExplorerPanelView* makePanel(int index, QSize size = QSize(900, 600))
    {
        if (!_window) {
            _window = std::make_unique<QWidget>();
            _window->resize(size);
            _window->show();
        }
        auto* panel = new ExplorerPanelView(index == 0, index, explorerPanelKeys()[size_t(index)], _window.get());
        panel->setGeometry(QRect(QPoint(0, 0), size));
        panel->show();
        QSignalSpy loaded(panel, &ExplorerPanelView::tabsLoaded);
        // Only panel 0 is waited for. The other panels are returned straight away, and tests read
        // their restored tabs without waiting. A timeout here only prints a warning, so the
        // failure itself shows up in the test's next check.
        if (index == 0 && !loaded.wait(10000))
            qWarning("panel 0 did not load its tabs");
        return panel;
    }

    // Goes from the topmost dialog down. The loop ends only because a closed dialog is no longer
    // reported as the top one; a dialog that refused to close would keep it running.
    void closeDialogs()
    {
        if (!_window)
            return;
        while (ModalDialog* d = dialog_driver::top(_window.get()))
            d->close();
    }

private Q_SLOTS:
    // The order matters: rclone has to run before the API can be pointed at it, and the API must
    // be connected before the remotes are fetched. Tests rely on this tree: "docs/a.txt" and
    // "photos/2023" are the taken names of the new folder test.
    void initTestCase()
    {
        for (const QString& dir : {u"docs"_s, u"photos/2023"_s})
            QVERIFY(QDir().mkpath(data(dir)));
        QFile file(data(u"docs/a.txt"_s));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("abc");
        file.close();
        QVERIFY(_rclone.start());
        setListingRetryDelay(10ms);
        vantyx::test::connectApiTo(_rclone);
        // The spy exists before the request goes out, so the answer cannot slip by unseen. Without
        // the finished list, a tab opened by name alone could not have its type looked up.
        QSignalSpy listed(&FetchRemoteList::instance(), &FetchRemoteList::changed);
        FetchRemoteList::instance().fetchAllRemoteDetails();
        QVERIFY(listed.wait(10000));
    }
    // A new panel restores the tabs stored under its index, so leftovers of the previous test
    // would appear in this one. The job list is emptied too, so that no view starts by refreshing
    // a folder named in an earlier test.
    void init()
    {
        for (int i = 0; i < 3; ++i)
            SettingsStore::instance().remove(u"tabs_%1"_s.arg(i));
        jobStatusNotifier().set({});
    }
    // Runs after a failed test as well. A failed check leaves the test function at once, possibly
    // with a dialog still open, so dialogs are closed here before the window that holds them is
    // destroyed.
    void cleanup()
    {
        closeDialogs();
        _window.reset();
    }

    // Panel 0 opens on the local disk at "/": its tab cannot be closed and has neither Mount nor a close
    // button; the tree opens a folder and the list and the dialogs follow.
    void localTabBrowsesTheDisk()
    {
        ExplorerPanelView* panel = makePanel(0);
        QCOMPARE(tabLabels(panel), QStringList{u"Local Disk"_s});
        QVERIFY(!panel->tabItems().first()->props().closable);
        ExplorerView* view = currentView(panel);
        QVERIFY(view->isLocal());
        // The accessors return null when a button was not made, so this checks that it does not
        // exist, not merely that it is hidden.
        QVERIFY(!view->mountButton());
        QVERIFY(!view->closeButton());
        QCOMPARE(SyncItemsInfo::instance().localRoots, QStringList{u"/"_s});
        QCOMPARE(view->rootFolders().first().displayName(), u"Local Disk (/)"_s);
        // An external connection: the disk opens at its top.
        QCOMPARE(view->selectedFolder().path(), QString());
        QCOMPARE(view->listView()->selectedFolder().remote(), u"/"_s);
        // A location is a root and a path below it: the top of the disk is "/" with an empty path,
        // and /tmp is "/" with "tmp", without a leading slash. The first location is published
        // some time after the panel has loaded, hence the wait.
        QTRY_COMPARE(SyncItemsInfo::instance().panels[0], (SyncInfo{u"/"_s, QString()}));

        ExplorerTreeView* tree = view->treeView();
        // The tree fills when the listing of the disk arrives. Asking for the index any earlier
        // would give an invalid one, and the click below would hit nothing.
        QTRY_VERIFY(tree->nodeOf(u"/"_s, u"tmp"_s).has_value());
        const QModelIndex tmp = tree->model()->indexOf(u"/"_s, u"tmp"_s);
        // The row may lie outside the visible part on a disk with many folders; it is scrolled in
        // so that its rectangle is inside the viewport. The click goes to the viewport because
        // that is the widget which receives an item view's mouse events.
        tree->view()->scrollTo(tmp);
        QTest::mouseClick(tree->view()->viewport(), Qt::LeftButton, {}, tree->view()->tapRect(tmp).center());
        // From here on nothing is waited for: one click has to bring the view, the list, both
        // labels, the shared location and the tab's own folder into step before it returns.
        QCOMPARE(view->selectedFolder().path(), u"tmp"_s);
        QCOMPARE(view->listView()->selectedFolder().path(), u"tmp"_s);
        QCOMPARE(view->pathLabel()->text(), u"tmp"_s);
        QCOMPARE(view->remoteLabel()->text(), u"/"_s);
        QCOMPARE(SyncItemsInfo::instance().panels[0], (SyncInfo{u"/"_s, u"tmp"_s}));
        QCOMPARE(panel->tabs().first()->selectedFolder->path(), u"tmp"_s);

        // A double click in the list goes down a folder; the tree opens to it.
        ExplorerListView* list = view->listView();
        // The list now shows /tmp, so the fixture must lie below it to offer a folder that surely
        // exists. Split at the slashes, "/tmp/abc/data" gives "", "tmp", "abc", "data"; section 2
        // is "abc", the entry to look for.
        QVERIFY(_rclone.rootDir().startsWith(u"/tmp/"_s));
        const QString name = _rclone.rootDir().section(u'/', 2, 2);
        const QString below = u"tmp/"_s + name;
        int row = -1;
        // The lambda is called again and again until the listing has arrived, searching the rows
        // anew each time. It leaves the row number in row for the double click that follows.
        QTRY_VERIFY([&] {
            for (int r = 0; r < list->model()->rows().size(); ++r) {
                if (list->model()->rows()[r].name() == name)
                    row = r;
            }
            return row >= 0;
        }());
        const QModelIndex cell = list->model()->index(row, ExplorerListModel::NameColumn);
        list->table()->scrollTo(cell);
        QTest::mouseDClick(list->table()->viewport(), Qt::LeftButton, {}, list->table()->visualRect(cell).center());
        QTRY_COMPARE(view->selectedFolder().path(), below);
        // The tree has to list "tmp" before the folder below it has an index, so this comes later
        // than the change of the selected folder and needs its own wait.
        QTRY_VERIFY(tree->model()->indexOf(u"/"_s, below).isValid());
        QVERIFY(tree->model()->indexOf(u"/"_s, below).data(FolderTreeModel::SelectedRole).toBool());
        QCOMPARE(list->selectedFolder().path(), below);
        QCOMPARE(SyncItemsInfo::instance().panels[0], (SyncInfo{u"/"_s, below}));
    }

    // The local tab's title is painted whole in its 150-px tab, in the tab's own font, in every language.
    void localTabTitleIsWholeInEveryLanguage_data() { vantyx::test::addLanguageRows(); }
    void localTabTitleIsWholeInEveryLanguage()
    {
        QFETCH(QString, locale);
        // The language is switched before the panel is made, so the tab's title is created in it.
        // The object is a named variable because it must live until the end of the test.
        const vantyx::test::InterfaceLanguage language(locale);
        QVERIFY(language.ok);
        ExplorerPanelView* panel = makePanel(0);
        QTRY_VERIFY(!panel->tabItems().isEmpty());
        CustomTabItem* tab = panel->tabItems().first();
        QCOMPARE(tab->width(), ExplorerPanelView::kTabWidth);
        const QString title = AppLocalizations::of().localDisk();
        // Two separate checks: the tab was given the full title, and the title it paints is that
        // same text. Only the second one fails when a translation is too wide and gets shortened;
        // the message then tells how many pixels it would need.
        QCOMPARE(tab->props().title, title);
        QVERIFY2(tab->shownTitle() == title,
                 qPrintable(u"\"%1\" shows as \"%2\" (%3 px)"_s.arg(title, tab->shownTitle())
                                .arg(QFontMetrics(tab->font()).horizontalAdvance(title))));
    }

    // A remote tab opens from a card and from the "+" menu, is stored, and comes back in a new panel.
    void remoteTabsOpenAreStoredAndComeBack()
    {
        // Panel 1 has no local tab, so without stored tabs it starts with the empty view and its
        // cards.
        ExplorerPanelView* panel = makePanel(1);
        QVERIFY(panel->tabs().isEmpty());
        ExplorerPanelEmptyView* empty = panel->emptyView();
        QVERIFY(empty->isVisible());
        QTRY_VERIFY(!empty->cards().isEmpty());
        QCOMPARE(empty->columns(), 4);
        RemotePanel* alias = nullptr;
        for (RemotePanel* card : empty->cards()) {
            if (card->remoteItem().remoteName == u"alias"_s)
                alias = card;
        }
        QVERIFY(alias);
        QTest::mouseClick(alias->findChild<QPushButton*>(u"openButton"_s), Qt::LeftButton);
        QCOMPARE(tabLabels(panel), QStringList{u"alias"_s});
        // A stored entry is name, type and provider joined by slashes. The remote "alias" of type
        // "alias" has no provider, so its entry ends with a slash.
        QCOMPARE(SettingsStore::instance().getStringList(u"tabs_1"_s), QStringList{u"alias/alias/"_s});
        QVERIFY(!empty->isVisible());
        ExplorerView* view = currentView(panel);
        QVERIFY(view->mountButton());
        QVERIFY(view->closeButton());
        QTRY_COMPARE(SyncItemsInfo::instance().panels[1], (SyncInfo{u"alias"_s, QString()}));
        // Compare opens the comparison over the panel's window.
        view->compareButton()->findChild<QToolButton*>()->click();
        QTRY_VERIFY(view->window()->findChild<SyncFolderCompareDlg*>());
        // Removed directly, so that the comparison does not stay over the window during the
        // remaining steps.
        delete view->window()->findChild<SyncFolderCompareDlg*>();

        // The caller owns the menu that buildAddMenu() returns. Its entries are told apart by the
        // data of their actions, not by their visible text.
        std::unique_ptr<QMenu> menu(panel->buildAddMenu());
        QStringList entries;
        for (QAction* a : menu->actions())
            entries.append(a->data().toString());
        QVERIFY(entries.contains(u"mem"_s));
        QCOMPARE(entries.last(), u"New Remote"_s);
        for (QAction* a : menu->actions()) {
            if (a->data().toString() == u"mem"_s)
                a->trigger();
        }
        QCOMPARE(tabLabels(panel), (QStringList{u"alias"_s, u"mem"_s}));
        QCOMPARE(panel->currentTabIndex(), 1);
        QCOMPARE(SettingsStore::instance().getStringList(u"tabs_1"_s),
                 (QStringList{u"alias/alias/"_s, u"mem/memory/"_s}));

        // A restart of the panel brings both back, the last one current, without writing the list.
        menu.reset();
        delete panel;
        ExplorerPanelView* again = makePanel(1);
        QCOMPARE(tabLabels(again), (QStringList{u"alias"_s, u"mem"_s}));
        QCOMPARE(again->currentTabIndex(), 1);
        // The type comes back as well, not just the name: "alias/alias/" is taken apart into label
        // and type.
        QCOMPARE(again->tabs().first()->remoteType(), u"alias"_s);
    }

    void storedEntriesAreRead_data()
    {
        QTest::addColumn<QStringList>("stored");
        QTest::addColumn<QStringList>("labels");
        QTest::addColumn<QStringList>("types");
        // An entry with only a name, without slashes: its type has to come from the remote list
        // that was loaded at the start.
        QTest::newRow("type looked up") << QStringList{u"alias"_s} << QStringList{u"alias"_s}
                                        << QStringList{u"alias"_s};
        // Here the type is taken from the entry itself: "work/s3/AWS" gives the label "work" and
        // the type "s3", and "gd/drive/" shows that the provider may be empty.
        QTest::newRow("type and provider stored")
            << QStringList{u"work/s3/AWS"_s, u"gd/drive/"_s} << QStringList{u"work"_s, u"gd"_s}
            << QStringList{u"s3"_s, u"drive"_s};
        QTest::newRow("the local disk is never restored") << QStringList{u"Local Disk/local/"_s, u"mem/memory/"_s}
                                                          << QStringList{u"mem"_s} << QStringList{u"memory"_s};
        // Location texts stored by mistake ("left:/" of a sync job's double click) name no remote.
        QTest::newRow("a location text is never restored")
            << QStringList{u"left://remote/"_s, u"mem/memory/"_s} << QStringList{u"mem"_s} << QStringList{u"memory"_s};
    }
    void storedEntriesAreRead()
    {
        QFETCH(QStringList, stored);
        QFETCH(QStringList, labels);
        QFETCH(QStringList, types);
        // Stored before the panel is made, because the panel reads its list while it is being set
        // up.
        SettingsStore::instance().setStringList(u"tabs_2"_s, stored);
        ExplorerPanelView* panel = makePanel(2);
        QCOMPARE(tabLabels(panel), labels);
        QStringList got;
        for (const ExplorerTabViewContent* tab : panel->tabs())
            got.append(tab->remoteType());
        QCOMPARE(got, types);
        // Restoring must not rewrite the setting: even the "Local Disk" entry, which gets no tab,
        // is still stored afterwards. The row with the location text is left out of this check.
        // Comparing with a QByteArray compares the text of the tag, not two pointers.
        if (QTest::currentDataTag() != QByteArray("a location text is never restored"))
            QCOMPARE(SettingsStore::instance().getStringList(u"tabs_2"_s), stored);
    }

    // Closing tabs keeps every tab's index its position and the visible remote in view.
    void closingTabsKeepsIndicesRight()
    {
        ExplorerPanelView* panel = makePanel(1, QSize(800, 600));
        // "alias" is added twice on purpose: tabs are told apart by position, so the same remote
        // may be open more than once.
        for (const QString& name : {u"alias"_s, u"mem"_s, u"local"_s, u"alias"_s})
            panel->addTab(name);
        panel->selectTab(2);
        QCOMPARE(panel->tabItems().first()->props().width, ExplorerPanelView::kTabWidth);
        // The current tab is "local" at index 2. Closing "mem" at index 1 moves it to index 1, so
        // the current index has to drop by one to keep the same remote in view.
        QTest::mouseClick(panel->tabItems()[1]->closeButton(), Qt::LeftButton);
        QTRY_COMPARE(panel->tabs().size(), 3);
        QCOMPARE(tabLabels(panel), (QStringList{u"alias"_s, u"local"_s, u"alias"_s}));
        QCOMPARE(panel->currentTabIndex(), 1);
        QCOMPARE(tabIndices(panel), (QList<int>{0, 1, 2}));
        QCOMPARE(currentView(panel)->rootFolders().first().remote(), u"local"_s);
        // Closing the current first tab shows the new first tab.
        panel->selectTab(0);
        // The tab's own close button inside the view takes the other way in. The tabs are alias,
        // local, alias with the first one current; after closing it, index 0 stays current but now
        // means "local".
        currentView(panel)->closeButton()->click();
        QCOMPARE(tabLabels(panel), (QStringList{u"local"_s, u"alias"_s}));
        QCOMPARE(panel->currentTabIndex(), 0);
        QCOMPARE(SettingsStore::instance().getStringList(u"tabs_1"_s),
                 (QStringList{u"local/local/"_s, u"alias/alias/"_s}));
        // Index 0 twice, since the second tab moves up when the first one goes. The last removal
        // must also clear the panel's shared location, store an empty list and bring the cards
        // back.
        panel->removeTabByIndex(0);
        panel->removeTabByIndex(0);
        QVERIFY(panel->tabs().isEmpty());
        QCOMPARE(SyncItemsInfo::instance().panels[1], SyncInfo{});
        QCOMPARE(SettingsStore::instance().getStringList(u"tabs_1"_s), QStringList{});
        QVERIFY(panel->emptyView()->isVisible());
        // With ten tabs on 800 px, 32 px are set aside and 768 / 10 gives 76.8 px each. With four,
        // 768 / 4 would be 192 px, so the limit of 150 applies.
        QCOMPARE(ExplorerPanelView::tabWidthFor(10, 800), (800 - 32) / 10.0);
        QCOMPARE(ExplorerPanelView::tabWidthFor(4, 800), 150.0);
    }

    // A connection change drops the remote tabs; panel 0 gets one fresh local tab; the job tab of a
    // remote without a tab opens one of its type, at the job's folder; a name that is no known remote
    // opens a tab that is never stored.
    void resetAndJobTabs()
    {
        QVERIFY(QDir(_rclone.dataDir()).mkpath(u"jobs/out"_s));
        ExplorerPanelView* panel = makePanel(0);
        // No tab for "alias" is open yet, so one is added and made current. Only this tab is
        // stored; the local disk tab beside it leaves no entry.
        panel->selectJobTab(u"alias"_s, u"jobs/out"_s);
        QCOMPARE(tabLabels(panel), (QStringList{u"Local Disk"_s, u"alias"_s}));
        QCOMPARE(SettingsStore::instance().getStringList(u"tabs_0"_s), QStringList{u"alias/alias/"_s});
        QCOMPARE(currentView(panel)->selectedFolder().path(), u"jobs/out"_s);
        QTRY_COMPARE(SyncItemsInfo::instance().panels[0], (SyncInfo{u"alias"_s, u"jobs/out"_s}));
        panel->selectJobTab(u"/"_s);
        QCOMPARE(panel->currentTabIndex(), 0);
        // The open "alias" tab is used again and moved to the new folder, so the count stays at
        // two. The step before it shows the same for the local disk, which is found by its root
        // "/".
        panel->selectJobTab(u"alias"_s, u"jobs"_s);
        QCOMPARE(panel->currentTabIndex(), 1);
        QCOMPARE(panel->tabs().size(), 2);
        QCOMPARE(currentView(panel)->selectedFolder().path(), u"jobs"_s);
        panel->selectJobTab(u"left:/"_s);
        QCOMPARE(tabLabels(panel), (QStringList{u"Local Disk"_s, u"alias"_s, u"left:/"_s}));
        panel->selectTab(1);
        panel->removeTabByIndex(1); // a save of the tabs
        QCOMPARE(tabLabels(panel), (QStringList{u"Local Disk"_s, u"left:/"_s}));
        // Removing the tab saves the list, and neither of the two remaining tabs may be stored, so
        // the result is empty although two tabs are open.
        QCOMPARE(SettingsStore::instance().getStringList(u"tabs_0"_s), QStringList{});

        // Called twice without the event loop running in between, as when two changes of
        // connection come close together. Both calls together may produce just one local tab.
        panel->resetTabs();
        panel->resetTabs();
        QTRY_COMPARE(tabLabels(panel), QStringList{u"Local Disk"_s});
        // The check before this passes as soon as one tab is there. The pause gives a second one,
        // started by the other reset, the time to appear and fail the count.
        QTest::qWait(100);
        QCOMPARE(panel->tabs().size(), 1);
        QCOMPARE(SyncItemsInfo::instance().localRoots, QStringList{u"/"_s});
        QCOMPARE(SettingsStore::instance().getStringList(u"tabs_0"_s), QStringList{});
    }

    // After a change of connection a second panel shows no tab, so the job editor must not take the
    // folder it showed before as its destination.
    void resetForgetsTheLocationOfASecondPanel()
    {
        ExplorerPanelView* panel = makePanel(1);
        panel->addTab(u"alias"_s, u"alias"_s);
        // The location has to be filled in first; otherwise finding it empty after the reset would
        // prove nothing.
        QTRY_COMPARE(SyncItemsInfo::instance().panels[1], (SyncInfo{u"alias"_s, QString()}));
        panel->resetTabs();
        QVERIFY(panel->tabs().isEmpty());
        QCOMPARE(SyncItemsInfo::instance().panels[1], SyncInfo{});
    }

    // A remote whose folder was removed: the tree says why instead of showing an empty folder.
    void failingListingShowsTheError()
    {
        // The folder lies beside the data directory, so it does not show up in listings of
        // "alias". It is removed only after the remote has been created, which leaves a valid
        // remote that points nowhere.
        const QString gone = _rclone.rootDir() + u"/vanished"_s;
        QVERIFY(QDir().mkpath(gone));
        QVERIFY(_rclone
                    .call(u"config/create"_s, {{u"name"_s, u"vanished"_s},
                                               {u"type"_s, u"alias"_s},
                                               {u"parameters"_s, QJsonObject{{u"remote"_s, gone}}}})
                    .status == 200);
        QVERIFY(QDir(gone).removeRecursively());
        ExplorerPanelView* panel = makePanel(1);
        // The type is passed along because the remote was created directly at rclone and the
        // remote list has not been fetched since.
        panel->addTab(u"vanished"_s, u"alias"_s);
        ExplorerTreeView* tree = currentView(panel)->treeView();
        const FileItem root = tree->rootFolders().first();
        QTRY_COMPARE_WITH_TIMEOUT(tree->model()->expanderOf(root), FolderTreeModel::Expander::failed, 10000);
        QVERIFY(!tree->model()->errorOf(root).isEmpty());
    }

    // A location is a remote or a disk root, a colon and a path. A disk root may itself contain a
    // colon, as "C:/" does, so the rows cover the texts where cutting at the first colon would be
    // wrong.
    void locationsAreParsed_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("remote");
        QTest::addColumn<QString>("path");
        QTest::newRow("remote root") << u"gd:"_s << u"gd"_s << QString();
        QTest::newRow("remote folder") << u"gd:a/b"_s << u"gd"_s << u"a/b"_s;
        // The first colon ends the name and later ones belong to the path: "gd:a:b/c:d" is "gd"
        // and "a:b/c:d".
        QTest::newRow("colon in the path") << u"gd:a:b/c:d"_s << u"gd"_s << u"a:b/c:d"_s;
        QTest::newRow("leading slash") << u"gd:/a"_s << u"gd"_s << u"a"_s;
        QTest::newRow("linux home") << u"/:home/me"_s << u"/"_s << u"home/me"_s;
        QTest::newRow("linux folder with a colon") << u"/:tmp/x:y"_s << u"/"_s << u"tmp/x:y"_s;
        QTest::newRow("drive root") << u"C:/:Users/me"_s << u"C:/"_s << u"Users/me"_s;
        // The test passes only "/" and "C:/" as known roots, so "D:/" has to be recognised by its
        // form: a letter, a colon and a slash.
        QTest::newRow("drive root, unknown") << u"D:/:data"_s << u"D:/"_s << u"data"_s;
        // A digit is no drive letter, so "1:/:x" is the remote "1". What follows the colon is
        // "/:x", and dropping the leading slash leaves ":x".
        QTest::newRow("remote named by a digit") << u"1:/:x"_s << u"1"_s << u":x"_s;
        // A drive path put behind the root "/" still belongs to the drive:
        // "/:C:/Users/me/Downloads" becomes "C:/" and "Users/me/Downloads". In the next row "1:/x"
        // is no drive, so "/" stays the root and the path keeps its colon.
        QTest::newRow("download into a drive folder")
            << u"/:C:/Users/me/Downloads"_s << u"C:/"_s << u"Users/me/Downloads"_s;
        QTest::newRow("linux folder named like a drive") << u"/:1:/x"_s << u"/"_s << u"1:/x"_s;
    }
    void locationsAreParsed()
    {
        QFETCH(QString, text);
        QFETCH(QString, remote);
        QFETCH(QString, path);
        const auto at = ExplorerView::parseLocation(text, {u"/"_s, u"C:/"_s});
        QCOMPARE(at.remote, remote);
        QCOMPARE(at.path, path);
    }

    // A job's folder to refresh: the view showing it lists it again once, and the entry goes 100 ms
    // later; a view of the same remote elsewhere takes it too; an unrelated entry stays.
    void refreshAfterJobs()
    {
        ExplorerPanelView* panel = makePanel(1);
        panel->addTab(u"alias"_s);
        panel->addTab(u"alias"_s);
        ExplorerView* root = panel->tabs()[0]->view();
        ExplorerView* docs = panel->tabs()[1]->view();
        // Puts the second view into "docs" without a click, so one view shows the folder that the
        // job changed and the other a folder below it.
        docs->onFolderSelectedByTreeView(folderOf(u"alias"_s, u"docs"_s));
        // The first listing must be complete before "fresh" is made. Only then does its later
        // appearance in the tree prove that the folder was listed again.
        QTRY_VERIFY(root->treeView()->nodeOf(u"alias"_s, u"photos"_s).has_value());

        QVERIFY(QDir().mkpath(data(u"fresh"_s)));
        QSignalSpy rootTook(root, &ExplorerView::refreshedFromJobs);
        QSignalSpy docsTook(docs, &ExplorerView::refreshedFromJobs);
        // "alias:" is the top of the remote. Both views have to take it before set() returns,
        // which is why the counts are compared at once; "mem:x" belongs to no open view.
        jobStatusNotifier().set({u"alias:"_s, u"mem:x"_s});
        QCOMPARE(rootTook.size(), 1);
        QCOMPARE(rootTook[0][0].toStringList(), QStringList{u"alias:"_s});
        QCOMPARE(docsTook.size(), 1);
        // Another change before the removal takes nothing again.
        jobStatusNotifier().set(jobStatusNotifier().value());
        QCOMPARE(rootTook.size(), 1);
        // Only the entry that was taken leaves the list. "mem:x" stays, since no view has shown
        // that folder yet.
        QTRY_COMPARE(jobStatusNotifier().value(), QStringList{u"mem:x"_s});
        QTRY_VERIFY(root->treeView()->nodeOf(u"alias"_s, u"fresh"_s).has_value());
        QDir(data(u"fresh"_s)).removeRecursively();
    }

    // New folder: the name is trimmed; names that are no single entry, and names taken in the folder
    // (by a file or a folder), are refused at the field, where the name can be changed.
    void newFolderDialog_data()
    {
        // An empty refusal marks the row where the folder must be made. In "dot dot" the typed
        // text has spaces around it, so the name has to be trimmed before it is checked.
        QTest::addColumn<QString>("parent");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("refusal");
        QTest::newRow("trimmed") << u"docs"_s << u"  new  "_s << QString();
        QTest::newRow("dot") << u"docs"_s << u"."_s << u"A name cannot be \".\" or \"..\""_s;
        QTest::newRow("dot dot") << u"docs"_s << u" .. "_s << u"A name cannot be \".\" or \"..\""_s;
        QTest::newRow("slash") << u"docs"_s << u"a/b"_s << u"A name cannot contain a path separator"_s;
        QTest::newRow("a file's name") << u"docs"_s << u"a.txt"_s << u"\"a.txt\" already exists in this folder"_s;
        QTest::newRow("a folder's name") << u"photos"_s << u"2023"_s << u"\"2023\" already exists in this folder"_s;
    }
    void newFolderDialog()
    {
        QFETCH(QString, parent);
        QFETCH(QString, typed);
        QFETCH(QString, refusal);
        ExplorerPanelView* panel = makePanel(1);
        panel->addTab(u"alias"_s);
        ExplorerView* view = currentView(panel);
        // Taken before the dialog opens, so that after a refusal the folder's content can be
        // compared with what it was, including the entry that caused the refusal.
        const QStringList before = QDir(data(parent)).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
        ModalDialog* dialog = view->onCreateDirectory(view, folderOf(u"alias"_s, parent));
        QVERIFY(dialog);
        QCOMPARE(dialog->findChild<PlainLabel*>(u"dialogTitle"_s)->text(),
                 u"Create Directory under \"%1\""_s.arg(parent));
        auto* field = dialog->findChild<QLineEdit*>(u"nameField"_s);
        QCOMPARE(field->placeholderText(), u"Directory Name"_s);
        QVERIFY(field->text().isEmpty());
        QTest::keyClicks(field, typed);
        QTest::keyClick(field, Qt::Key_Return);
        if (!refusal.isEmpty()) {
            // Names taken in the folder may be known only after it has been listed, so the problem
            // text is awaited rather than read right after the Return key.
            QTRY_COMPARE_WITH_TIMEOUT(dialog->findChild<PlainLabel*>(u"nameProblem"_s)->text(), refusal, 10000);
            QVERIFY(!dialog->isClosed());
            QVERIFY(dialog->findChild<PlainLabel*>(u"nameProblem"_s)->isVisible());
            dialog->findChild<CustomFilledButton*>(u"cancelButton"_s)->click();
            // A folder made in spite of the refusal could arrive late; the short pause lets it
            // show before the two lists are compared.
            QTest::qWait(50);
            QCOMPARE(QDir(data(parent)).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), before);
            return;
        }
        // Only the row that types "  new  " gets here, hence the fixed path. The folder is removed
        // again to leave "docs" as the other rows expect it.
        QTRY_VERIFY_WITH_TIMEOUT(QFileInfo(data(u"docs/new"_s)).isDir(), 10000);
        QDir(data(u"docs/new"_s)).removeRecursively();
    }

    // Rename: the field starts empty; a name taken in the folder is refused there, a free one renames.
    void renameDialog()
    {
        QVERIFY(QDir().mkpath(data(u"ren/one"_s)));
        QVERIFY(QDir().mkpath(data(u"ren/two"_s)));
        ExplorerPanelView* panel = makePanel(1);
        panel->addTab(u"alias"_s);
        ExplorerView* view = currentView(panel);
        FileItem one = folderOf(u"alias"_s, u"ren/one"_s);
        ModalDialog* dialog = view->onRename(view, one);
        QCOMPARE(dialog->findChild<PlainLabel*>(u"dialogTitle"_s)->text(), u"Rename \"one\""_s);
        auto* field = dialog->findChild<QLineEdit*>(u"nameField"_s);
        auto* body = dialog->findChild<ExplorerNameDialog*>();
        QVERIFY(field->text().isEmpty());
        // The dialog's body reports when its check of the name is done. The spy is set up before
        // the click, and the problem text is read only after the report.
        QSignalSpy checked(body, &ExplorerNameDialog::checked);
        QTest::keyClicks(field, u"two"_s);
        dialog->findChild<CustomFilledButton*>(u"confirmButton"_s)->click();
        QVERIFY(checked.wait(10000));
        QCOMPARE(dialog->findChild<PlainLabel*>(u"nameProblem"_s)->text(), u"\"two\" already exists in this folder"_s);
        QVERIFY(!dialog->isClosed());
        // keyClicks() adds to what the field holds: without clearing it, the name would become
        // "twothree".
        field->clear();
        QTest::keyClicks(field, u"three"_s);
        QTest::keyClick(field, Qt::Key_Return);
        QTRY_VERIFY_WITH_TIMEOUT(QFileInfo(data(u"ren/three"_s)).isDir(), 10000);
        // The refused target must still be there, and the rename to the free name must not have
        // touched it.
        QVERIFY(QFileInfo(data(u"ren/two"_s)).isDir());
        QDir(data(u"ren"_s)).removeRecursively();
    }

    // Delete asks with the count; Cancel deletes nothing, Delete deletes.
    void deleteDialog()
    {
        QVERIFY(QDir().mkpath(data(u"del/a"_s)));
        QVERIFY(QDir().mkpath(data(u"del/b"_s)));
        ExplorerPanelView* panel = makePanel(1);
        panel->addTab(u"alias"_s);
        ExplorerView* view = currentView(panel);
        const QList<FileItem> items{folderOf(u"alias"_s, u"del/a"_s), folderOf(u"alias"_s, u"del/b"_s)};
        ModalDialog* dialog = view->onDelete(view, items);
        QCOMPARE(dialog->findChild<PlainLabel*>(u"deleteQuestion"_s)->text(),
                 u"Are you sure you want to delete 2 item(s)?"_s);
        dialog->findChild<CustomFilledButton*>(u"cancelButton"_s)->click();
        // Deleting takes a moment, so the folder is looked at only after a pause; an immediate
        // check would pass even if Cancel had started a deletion.
        QTest::qWait(100);
        QVERIFY(QFileInfo(data(u"del/a"_s)).isDir());
        dialog = view->onDelete(view, items);
        dialog->findChild<CustomFilledButton*>(u"deleteButton"_s)->click();
        // Both folders have to be gone, not just the first of the selection. Their parent "del"
        // was not selected and is removed by the test itself.
        QTRY_VERIFY_WITH_TIMEOUT(!QFileInfo(data(u"del/a"_s)).exists() && !QFileInfo(data(u"del/b"_s)).exists(), 10000);
        QDir(data(u"del"_s)).removeRecursively();
    }

    // The divider shares the space; the layout setting turns every open view.
    // The icon bar and the path row are readable on the window in both themes: each icon and text
    // stands out from the bar's background at least as far as readable text must (4.5:1).
    void barsAreReadableInBothThemes_data()
    {
        QTest::addColumn<int>("mode");
        QTest::newRow("light") << int(ThemeMode::light);
        QTest::newRow("dark") << int(ThemeMode::dark);
    }
    void barsAreReadableInBothThemes()
    {
        QFETCH(int, mode);
        const bool dark = mode == int(ThemeMode::dark);
        // Set before the window is made, so that it is built and painted in the wanted theme from
        // the start.
        SettingsController::instance().updateThemeMode(ThemeMode(mode));
        // The window root applies the theme, as in the program.
        auto root = std::make_unique<Vantyx>(SettingsController::instance(), SettingsStore::instance());
        auto* panel = new ExplorerPanelView(false, 1, explorerPanelKeys()[1]);
        root->setContent(panel);
        root->resize(900, 600);
        root->show();
        QVERIFY(QTest::qWaitForWindowExposed(root.get()));
        panel->addTab(u"alias"_s);
        ExplorerView* view = currentView(panel);
        // The picture is taken only when the list page is showing, so that the view has finished
        // loading and its bars have their final state.
        QTRY_COMPARE(view->listView()->page(), ExplorerListView::Page::list);
        QCOMPARE(view->remoteLabel()->text(), u"alias"_s);
        const QImage shot = root->grab().toImage();
        vantyx::test::saveScreenshot(root.get(), dark ? u"explorer-view-dark"_s : u"explorer-view-light"_s);

        // Turns a widget's place into coordinates of the root window. They serve as pixel
        // positions in the picture as long as it has one pixel per logical pixel.
        const auto areaOf = [&](QWidget* w) { return QRect(w->mapTo(root.get(), QPoint(0, 0)), w->size()); };
        QWidget* bar = view->findChild<QWidget*>(u"iconBar"_s);
        QVERIFY(bar);
        const QRect barArea = areaOf(bar);
        // Sampled 2 px inside the left edge at half height, where the bar is expected to show its
        // plain background and no icon.
        const QColor background = shot.pixelColor(barArea.left() + 2, barArea.center().y());
        // Lightness runs from 0 to 255. This makes sure that the theme really reached the bar;
        // otherwise the dark row could pass on good contrast in the light theme.
        QVERIFY2(dark ? background.lightness() < 80 : background.lightness() > 180, qPrintable(background.name()));
        const QList<std::pair<const char*, QWidget*>> shown = {
            {"sync", view->syncButton()->iconButton()},
            {"compare", view->compareButton()->iconButton()},
            {"mount", view->mountButton()->iconButton()},
            {"close", view->closeButton()},
            {"remote", view->remoteLabel()},
            {"path chevron", view->findChild<QLabel*>(u"pathChevron"_s)}};
        for (const auto& [what, widget] : shown) {
            QVERIFY2(widget && widget->isVisible(), what);
            // The contrast is measured in the drawn picture, not from the configured colours, so
            // an icon that is painted too faintly is caught as well. A failure names the widget
            // and the ratio with two decimals.
            const double ratio = drawnContrast(shot, areaOf(widget), background);
            QVERIFY2(ratio >= 4.5, qPrintable(u"%1: %2:1"_s.arg(QLatin1StringView(what)).arg(ratio, 0, 'f', 2)));
        }
        root.reset();
        // The theme lives in the shared controller and would otherwise carry over into the tests
        // that follow.
        SettingsController::instance().updateThemeMode(ThemeMode::system);
    }

    // Remotes made outside the program (straight at rclone, as `rclone config create` does) are
    // offered by the next press on "+" and by the cards the next time they show, without the Remote
    // Manager; cards stay as they are when the list read again says nothing new.
    void remotesMadeOutsideTheProgramAreOffered()
    {
        const auto made = [this](const QString& name) {
            return _rclone
                       .call(u"config/create"_s,
                             {{u"name"_s, name}, {u"type"_s, u"memory"_s}, {u"parameters"_s, QJsonObject{}}})
                       .status == 200;
        };
        // Runs on every way out of the test, including a failed check. Both remotes are deleted at
        // rclone, and the list is then fetched again so that later tests do not find them among
        // the known remotes.
        const auto cleanUp = qScopeGuard([this] {
            for (const QString& name : {u"outside1"_s, u"outside2"_s})
                _rclone.call(u"config/delete"_s, {{u"name"_s, name}});
            QSignalSpy listed(&FetchRemoteList::instance(), &FetchRemoteList::changed);
            FetchRemoteList::instance().fetchAllRemoteDetails();
            listed.wait(10000);
        });
        ExplorerPanelView* panel = makePanel(1);
        ExplorerPanelEmptyView* empty = panel->emptyView();
        QTRY_VERIFY(!empty->cards().isEmpty());
        // A QPointer turns null when its object is deleted, so it shows whether the card itself
        // survived and was not replaced by a new one for the same remote.
        QPointer<RemotePanel> firstCard = empty->cards().first();
        // Shown again with the same remotes: the same cards.
        QSignalSpy listed(&FetchRemoteList::instance(), &FetchRemoteList::changed);
        empty->hide();
        empty->show();
        QVERIFY(listed.wait(10000));
        // One turn of the event loop lets work queued by the answer run first, so that a rebuild
        // of the cards would be noticed here.
        QTest::qWait(0);
        QVERIFY(firstCard);
        QCOMPARE(empty->cards().first(), firstCard.data());

        QVERIFY(made(u"outside1"_s));
        auto* plus = panel->findChild<QToolButton*>(u"addTabButton"_s);
        QVERIFY(plus);
        QTest::mouseClick(plus, Qt::LeftButton);
        QMenu* menu = nullptr;
        // The menu appears only after the remote list has been read again, so it is searched for
        // repeatedly; the assignment inside the condition keeps the one that was found.
        QTRY_VERIFY((menu = panel->findChild<QMenu*>(u"addTabMenu"_s)) && menu->isVisible());
        QStringList entries;
        for (QAction* a : menu->actions())
            entries.append(a->data().toString());
        QVERIFY2(entries.contains(u"outside1"_s), qPrintable(entries.join(u", "_s)));
        QCOMPARE(entries.last(), u"New Remote"_s);
        // Chosen, it opens as a tab like any other.
        for (QAction* a : menu->actions()) {
            if (a->data().toString() == u"outside1"_s)
                a->trigger();
        }
        QCOMPARE(tabLabels(panel), QStringList{u"outside1"_s});

        // Closed again, the panel shows its cards: a remote made meanwhile has one.
        QVERIFY(made(u"outside2"_s));
        ExplorerView* view = currentView(panel);
        QVERIFY(view && view->closeButton());
        // This is the only tab, so closing it makes the empty view visible again, and showing it
        // starts the new read of the remotes that the last check waits for.
        QTest::mouseClick(view->closeButton(), Qt::LeftButton);
        QTRY_VERIFY(empty->isVisible());
        const auto cardNames = [empty] {
            QStringList names;
            for (RemotePanel* card : empty->cards())
                names.append(card->remoteItem().remoteName);
            return names;
        };
        QTRY_VERIFY2(cardNames().contains(u"outside2"_s), qPrintable(cardNames().join(u", "_s)));
    }

    // In a pane of three the tree takes the room its names need from the list, up to half the pane,
    // until the person drags the divider; then the divider stays where it was put.
    void treeTakesRoomForItsNamesUntilTheDividerIsDragged()
    {
        const QString deep = u"photos/Photographs of the summer/Holidays by the sea"_s;
        QVERIFY(QDir().mkpath(data(deep)));
        const auto cleanUp =
            qScopeGuard([this] { QDir(data(u"photos/Photographs of the summer"_s)).removeRecursively(); });
        ExplorerPanelView* panel = makePanel(1, QSize(530, 700));
        panel->addTab(u"alias"_s);
        ExplorerView* view = currentView(panel);
        QSplitter* splitter = view->splitter();
        QTRY_VERIFY(splitter->width() > 0);
        // The space that the tree and the list share, without the divider. With a splitter 530 px
        // wide and a divider of 10 it is 520.
        const int total = splitter->width() - ExplorerView::kDividerWidth;
        ExplorerTreeView* tree = view->treeView();
        FileItem target = folderOf(u"alias"_s, deep);
        tree->folderSelected(target);
        QTRY_VERIFY(tree->model()->indexOf(u"alias"_s, deep).isValid());
        // The names must need more than the tree's usual share of 0.3, or the next compare could
        // hold without the tree having grown.
        QTRY_VERIFY(tree->naturalWidth() > int(0.3 * total));
        // At a total of 520 the limit is 260: names that need 200 px get 200, and names that need
        // 300 get 260.
        QTRY_COMPARE(splitter->sizes()[0], std::min(tree->naturalWidth(), int(0.5 * total)));
        QVERIFY(splitter->sizes()[0] <= total / 2 + 1);

        splitter->setSizes({100, total - 100});
        // setSizes() does not send splitterMoved, which is how the view learns of a drag, so the
        // signal is emitted by hand.
        Q_EMIT splitter->splitterMoved(100, 1);
        panel->resize(600, 700);
        QTRY_VERIFY(splitter->width() > total + ExplorerView::kDividerWidth);
        // What is kept is the share, not the pixels: 100 of 520 is about 0.19, so a wider pane
        // gives the tree a little more than 100. The 2 px allow for rounding.
        QVERIFY(std::abs(splitter->sizes()[0] - int(view->treeShare() * (splitter->width() - 10))) <= 2);
    }

    void dividerAndLayout()
    {
        ExplorerPanelView* panel = makePanel(1, QSize(1010, 600));
        panel->addTab(u"alias"_s);
        ExplorerView* view = currentView(panel);
        QSplitter* splitter = view->splitter();
        QTRY_VERIFY(splitter->width() > 0);
        QCOMPARE(splitter->orientation(), Qt::Horizontal);
        // At a width of 1010 with a divider of 10, 1000 px are shared, and the starting share of
        // 0.3 gives the tree about 300.
        QVERIFY(qAbs(splitter->sizes()[0] - 0.3 * (splitter->width() - 10)) <= 2);
        splitter->setSizes({0, 1000});
        Q_EMIT splitter->splitterMoved(0, 1);
        QCOMPARE(view->treeShare(), 0.0);
        SettingsController::instance().updateExplorerViewLayout(ExplorerViewLayout::vertical);
        QCOMPARE(splitter->orientation(), Qt::Vertical);
        // A tree that was pushed shut stays shut when the layout turns; the share of 0 is carried
        // over to the new direction instead of falling back to 0.3.
        QCOMPARE(splitter->sizes()[0], 0);
        // Turns the same open view back, and also leaves the shared setting horizontal for
        // whatever runs next.
        SettingsController::instance().updateExplorerViewLayout(ExplorerViewLayout::horizontal);
        QCOMPARE(splitter->orientation(), Qt::Horizontal);
    }
};

// The class has Q_OBJECT and is defined in a .cpp file, so the moc output has to be included below
// for its meta-object code to be compiled.
VANTYX_UI_TEST_MAIN(TestExplorerView)
#include "tst_explorer_view.moc"
