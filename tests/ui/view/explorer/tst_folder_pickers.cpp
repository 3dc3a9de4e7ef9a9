// ctest-label: integration
#include "api_test_util.h"
#include "log_test_util.h"
#include "rclone_fixture.h"
#include "screenshot.h"
#include "ui_test_env.h"

#include "core/controller/files/fetch_child_file_items.h"
#include "core/controller/remotes/fetch_remote_list.h"
#include "core/l10n/app_localizations.h"
#include "core/log/program_log.h"
#include "core/model/sync_items_info.h"
#include "core/rc/api.h"
#include "core/rc/rc_http_client.h"
#include "ui/view/components/custom_filled_button.h"
#include "ui/view/components/dialogs/dialog_layer.h"
#include "ui/view/components/dialogs/modal_dialog.h"
#include "ui/view/components/plain_label.h"
#include "ui/view/explorer/browse_folder_select_dialog.h"
#include "ui/view/explorer/explorer_name_dialog.h"
#include "ui/view/explorer/folder_tree_model.h"
#include "ui/view/explorer/folder_tree_picker.h"
#include "ui/view/explorer/folder_tree_view.h"
#include "ui/view/explorer/remote_folder_dialog.h"

#include <QAbstractItemModelTester>
#include <QDir>
#include <QFileInfo>
#include <QLineEdit>
#include <QListWidget>
#include <QScrollBar>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QTest>
#include <QToolButton>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;
using vantyx::test::await;
using vantyx::test::programLogHas;
using vantyx::test::RcloneFixture;

namespace {

constexpr int kManyFolders = 150;

// The shown row of the folder with that Path, or an invalid index.
QModelIndex rowOf(FolderTreeModel* model, const QString& path, const QModelIndex& from = QModelIndex())
{
    for (int r = 0; r < model->rowCount(from); ++r) {
        const QModelIndex at = model->index(r, 0, from);
        if (at.data(FolderTreeModel::PathRole).toString() == path)
            return at;
        if (path.startsWith(at.data(FolderTreeModel::PathRole).toString())) {
            const QModelIndex below = rowOf(model, path, at);
            if (below.isValid())
                return below;
        }
    }
    return QModelIndex();
}

QStringList childNames(FolderTreePicker* tree, const QString& path)
{
    const FileItem node = tree->model()->itemAt(rowOf(tree->model(), path));
    QStringList names;
    for (const FileItem& child : tree->childrenProvider(node).value_or(QList<FileItem>()))
        names.append(child.name());
    return names;
}

void pressExpander(FolderTreePicker* tree, const QString& path)
{
    const QModelIndex row = rowOf(tree->model(), path);
    QVERIFY2(row.isValid(), qPrintable(path));
    tree->view()->scrollTo(row);
    QTest::mouseClick(tree->view()->viewport(), Qt::LeftButton, {}, tree->view()->expanderRect(row).center());
}

void tapFolder(FolderTreePicker* tree, const QString& path)
{
    const QModelIndex row = rowOf(tree->model(), path);
    QVERIFY2(row.isValid(), qPrintable(path));
    tree->view()->scrollTo(row);
    QTest::mouseClick(tree->view()->viewport(), Qt::LeftButton, {}, tree->view()->tapRect(row).center());
}

void press(ModalDialog* dialog, const QString& button)
{
    auto* b = dialog->findChild<QAbstractButton*>(button);
    QVERIFY2(b && b->isVisible() && b->isEnabled(), qPrintable(button));
    QTest::mouseClick(b, Qt::LeftButton);
}

template <typename Body> Body* bodyOf(ModalDialog* dialog)
{
    return dialog ? dialog->findChild<Body*>() : nullptr;
}

// Waits until the dialog has walked its start path. Every change of its tree from the walk on is checked
// against the model rules; the tester goes with its model.
template <typename Body> Body* opened(ModalDialog* dialog)
{
    Body* body = bodyOf<Body>(dialog);
    if (!body)
        return nullptr;
    FolderTreeModel* model = body->tree()->model();
    new QAbstractItemModelTester(model, QAbstractItemModelTester::FailureReportingMode::QtTest, model);
    QSignalSpy spy(body, &Body::opened);
    if (!spy.wait(20000))
        return nullptr;
    return body;
}

} // namespace

class TestFolderPickers : public QObject {
    Q_OBJECT

    RcloneFixture _rclone;
    QWidget* _window = nullptr;

private Q_SLOTS:
    void initTestCase()
    {
        const QString data = _rclone.dataDir();
        for (const QString& dir :
             {u"docs"_s, u"photos/2023/may"_s, u"photos/summer trip %1 ünï"_s, u"pre/ab"_s, u"pre/abc/x"_s})
            QVERIFY(QDir().mkpath(data + u'/' + dir));
        for (int i = 0; i < kManyFolders; ++i)
            QVERIFY(QDir().mkpath(data + u"/many/d%1"_s.arg(i, 3, 10, QLatin1Char('0'))));
        QFile file(data + u"/photos/not a folder.txt"_s);
        QVERIFY(file.open(QIODevice::WriteOnly));
        QVERIFY(_rclone.start());
        setListingRetryDelay(50ms);
        vantyx::test::connectApiTo(_rclone);
        await(FetchRemoteList::instance().fetchAllRemoteDetails());
        QVERIFY(!FetchRemoteList::instance().remoteItems().isEmpty());
        _window = new QWidget;
        _window->resize(1280, 900);
        _window->show();
        QVERIFY(QTest::qWaitForWindowExposed(_window));
    }
    void init()
    {
        ProgramLog::instance().clear();
        SyncItemsInfo::instance().localRoots = {u"/"_s};
    }
    void cleanup()
    {
        while (ModalDialog* d = DialogLayer::of(_window)->top())
            d->close();
        QTRY_VERIFY(DialogLayer::of(_window)->dialogs().isEmpty());
    }
    void cleanupTestCase() { delete _window; }

    // --- the walk along the start path (the same in both pickers) ---

    void startPath_data()
    {
        QTest::addColumn<QString>("start");
        QTest::addColumn<QString>("selected");
        QTest::addColumn<QStringList>("listed");
        QTest::addColumn<QString>("notFound");
        QTest::newRow("empty: the root, nothing listed") << QString() << QString() << QStringList() << QString();
        QTest::newRow("a slash: the root listed, still selected")
            << u"/"_s << QString() << QStringList{QString()} << QString();
        QTest::newRow("a/b") << u"photos/2023"_s << u"photos/2023"_s << QStringList{QString(), u"photos"_s}
                             << QString();
        QTest::newRow("/a/b") << u"/photos/2023"_s << u"photos/2023"_s << QStringList{QString(), u"photos"_s}
                              << QString();
        QTest::newRow("a missing folder stops the walk")
            << u"/photos/2024"_s << QString() << QStringList{QString(), u"photos"_s} << u"2024"_s;
        QTest::newRow("names match exactly") << u"/Photos"_s << QString() << QStringList{QString()} << u"Photos"_s;
        QTest::newRow("a file is no folder") << u"photos/not a folder.txt"_s << QString()
                                             << QStringList{QString(), u"photos"_s} << u"not a folder.txt"_s;
        QTest::newRow("a trailing slash selects nothing new")
            << u"photos/"_s << QString() << QStringList{QString(), u"photos"_s} << QString();
        QTest::newRow("spaces, unicode and %1") << u"photos/summer trip %1 ünï"_s << u"photos/summer trip %1 ünï"_s
                                                << QStringList{QString(), u"photos"_s} << QString();
    }
    void startPath()
    {
        QFETCH(QString, start);
        QFETCH(QString, selected);
        QFETCH(QStringList, listed);
        QFETCH(QString, notFound);
        QSignalSpy requests(&RcTraffic::instance(), &RcTraffic::requestFinished);
        auto* body = opened<BrowseFolderSelectDialog>(BrowseFolderSelectDialog::show(_window, u"alias"_s, start));
        QVERIFY(body);
        FolderTreePicker* tree = body->tree();
        QCOMPARE(tree->selectedFolder().path(), selected);
        QCOMPARE(tree->model()->selectedPath(), selected);
        QCOMPARE(requests.size(), listed.size());
        for (const QString& path : listed) {
            QVERIFY2(tree->model()->hasEntry(path), qPrintable(path));
            QVERIFY(tree->view()->isExpanded(rowOf(tree->model(), path)));
        }
        if (!notFound.isEmpty()) {
            QVERIFY(programLogHas(u"item not found: "_s + notFound, LogLevel::debug));
            QVERIFY(programLogHas(u"currentItem is kErrorFileItem"_s, LogLevel::debug));
        }
        const QModelIndex root = tree->model()->index(0, 0);
        QCOMPARE(root.data().toString(), u"/"_s);
        QCOMPARE(tree->rootItem().remote(), u"alias"_s);
    }

    // --- BrowseFolderSelectDialog ---

    void browseNavigateAndPick()
    {
        auto picking = BrowseFolderSelectDialog::pick(_window, u"alias"_s, QString());
        ModalDialog* dialog = DialogLayer::of(_window)->top();
        auto* body = opened<BrowseFolderSelectDialog>(dialog);
        QVERIFY(body);
        FolderTreePicker* tree = body->tree();
        QCOMPARE(dialog->findChild<PlainLabel*>(u"dialogTitleText"_s)->text(), u"Select Folder"_s);

        QSignalSpy loaded(tree, &FolderTreePicker::childrenLoaded);
        pressExpander(tree, QString());
        QVERIFY(tree->model()->isLoading(QString())); // the row shows a spinner meanwhile
        QVERIFY(loaded.wait(10000));
        QCOMPARE(childNames(tree, QString()), (QStringList{u"docs"_s, u"many"_s, u"photos"_s, u"pre"_s}));
        pressExpander(tree, u"photos"_s);
        QVERIFY(loaded.wait(10000));
        QCOMPARE(childNames(tree, u"photos"_s), (QStringList{u"2023"_s, u"summer trip %1 ünï"_s}));
        pressExpander(tree, u"docs"_s);
        QVERIFY(loaded.wait(10000));
        QCOMPARE(tree->model()->expanderOf(tree->model()->itemAt(rowOf(tree->model(), u"docs"_s))),
                 FolderTreeModel::Expander::empty);

        // Closing and opening a listed folder asks rclone nothing more.
        QSignalSpy requests(&RcTraffic::instance(), &RcTraffic::requestFinished);
        pressExpander(tree, u"photos"_s);
        QVERIFY(!tree->view()->isExpanded(rowOf(tree->model(), u"photos"_s)));
        pressExpander(tree, u"photos"_s);
        QVERIFY(tree->view()->isExpanded(rowOf(tree->model(), u"photos"_s)));
        QCOMPARE(requests.size(), 0);

        tapFolder(tree, u"photos/2023"_s);
        QCOMPARE(tree->selectedFolder().path(), u"photos/2023"_s);
        QVERIFY(programLogHas(u"Selected folder path: photos/2023"_s, LogLevel::debug));
        vantyx::test::saveScreenshot(_window, u"browse_folder_select_dialog"_s);
        press(dialog, u"okButton"_s);
        QCOMPARE(await(std::move(picking)), std::optional<QString>(u"photos/2023"_s));
    }

    void browseRootIsTheEmptyPath()
    {
        auto picking = BrowseFolderSelectDialog::pick(_window, u"alias"_s, u"/"_s);
        ModalDialog* dialog = DialogLayer::of(_window)->top();
        QVERIFY(opened<BrowseFolderSelectDialog>(dialog));
        press(dialog, u"okButton"_s);
        QCOMPARE(await(std::move(picking)), std::optional<QString>(QString()));
    }

    void closingOtherwiseGivesNothing_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("Cancel") << u"cancel"_s;
        QTest::newRow("close button") << u"close"_s;
        QTest::newRow("Escape") << u"escape"_s;
    }
    void closingOtherwiseGivesNothing()
    {
        QFETCH(QString, how);
        for (bool remoteFirst : {false, true}) {
            std::optional<QCoro::Task<std::optional<QString>>> browse;
            std::optional<QCoro::Task<std::optional<FileItem>>> remote;
            if (remoteFirst)
                remote.emplace(RemoteFolderDialog::pick(_window, u"alias"_s, u"photos"_s));
            else
                browse.emplace(BrowseFolderSelectDialog::pick(_window, u"alias"_s, u"photos"_s));
            ModalDialog* dialog = DialogLayer::of(_window)->top();
            QVERIFY(dialog);
            QSignalSpy openedSpy(
                dialog->findChild<QWidget*>(remoteFirst ? u"remoteFolderBody"_s : u"browseFolderSelectBody"_s),
                SIGNAL(opened()));
            QVERIFY(openedSpy.wait(20000));
            // A click beside the dialog does not close it.
            QTest::mouseClick(dialog, Qt::LeftButton, {}, QPoint(5, 5));
            QVERIFY(!dialog->isClosed());
            if (how == u"cancel"_s)
                press(dialog, u"cancelButton"_s);
            else if (how == u"close"_s)
                press(dialog, u"dialogCloseButton"_s);
            else
                QTest::keyClick(dialog, Qt::Key_Escape);
            if (remoteFirst)
                QVERIFY(!await(std::move(*remote)));
            else
                QVERIFY(!await(std::move(*browse)));
        }
    }

    // --- RemoteFolderDialog ---

    void remoteNamesAndPick()
    {
        SyncItemsInfo::instance().localRoots = {u"C:/"_s, u"D:/"_s};
        auto picking = RemoteFolderDialog::pick(_window, u"alias"_s, u"photos/2023"_s);
        ModalDialog* dialog = DialogLayer::of(_window)->top();
        auto* body = opened<RemoteFolderDialog>(dialog);
        QVERIFY(body);
        QStringList expected{u"C:/"_s, u"D:/"_s};
        for (const RemoteItem& r : FetchRemoteList::instance().remoteItems())
            expected.append(r.remoteName);
        QCOMPARE(body->remoteNames(), expected);
        QCOMPARE(body->remoteList()->count(), expected.size());
        QCOMPARE(body->remoteList()->item(0)->text(), u"C:/"_s);
        QCOMPARE(dialog->findChild<PlainLabel*>(u"remoteColumnLabel"_s)->text(), u"Remote:"_s);
        QCOMPARE(dialog->findChild<PlainLabel*>(u"folderColumnLabel"_s)->text(), u"Folder:"_s);
        QCOMPARE(dialog->findChild<PlainLabel*>(u"dialogTitleText"_s)->text(), u"Select Remote & Folder"_s);
        QCOMPARE(body->tree()->selectedFolder().path(), u"photos/2023"_s);
        vantyx::test::saveScreenshot(_window, u"remote_folder_dialog"_s);
        const FileItem shown = body->tree()->selectedFolder();
        press(dialog, u"okButton"_s);
        const std::optional<FileItem> picked = await(std::move(picking));
        QVERIFY(picked);
        QVERIFY(*picked == shown); // the node itself
        QCOMPARE(picked->remote(), u"alias"_s);
        QCOMPARE(picked->path(), u"photos/2023"_s);
        QCOMPARE(picked->name(), u"2023"_s);
    }

    // "New folder" in the job editor's picker asks for a name as the explorer's New Folder does, makes the
    // folder through rclone in the selected folder and selects it, so that OK takes it.
    void newFolderIsMadeAndPicked()
    {
        auto picking = RemoteFolderDialog::pick(_window, u"alias"_s, u"photos"_s);
        ModalDialog* dialog = DialogLayer::of(_window)->top();
        auto* body = opened<RemoteFolderDialog>(dialog);
        QVERIFY(body);
        QCOMPARE(body->tree()->selectedFolder().path(), u"photos"_s);
        QCOMPARE(body->newFolderButton()->text(), u"New folder"_s);
        QSignalSpy made(body, &RemoteFolderDialog::folderMade);
        const auto ask = [&]() -> ExplorerNameDialog* {
            QTest::mouseClick(body->newFolderButton(), Qt::LeftButton);
            ModalDialog* top = DialogLayer::of(_window)->top();
            return top && top != dialog ? top->findChild<ExplorerNameDialog*>(u"newFolderDialog"_s) : nullptr;
        };
        const auto answer = [](ExplorerNameDialog* named, const QString& name) {
            named->field()->clear();
            named->field()->insert(name); // typed; the test's key clicks know no letters beyond ASCII
            QSignalSpy checked(named, &ExplorerNameDialog::checked);
            QTest::keyClick(named->field(), Qt::Key_Return);
            return checked.count() > 0 || checked.wait(20000);
        };

        ExplorerNameDialog* named = ask();
        QVERIFY(named);
        QVERIFY(named->field()->hasFocus());
        QVERIFY(answer(named, u"a/b"_s));
        QVERIFY(named->problem()->isVisible());
        QCOMPARE(named->problem()->text(), AppLocalizations::of().nameNoSeparator());
        QVERIFY(answer(named, u"2023"_s));
        QCOMPARE(named->problem()->text(), u"\"2023\" already exists in this folder"_s);
        QVERIFY(!QFileInfo::exists(_rclone.dataDir() + u"/photos/a"_s));
        // An empty name makes nothing.
        named->field()->clear();
        QTest::keyClick(named->field(), Qt::Key_Return);
        QVERIFY(made.count() == 1 || made.wait(20000));
        QCOMPARE(DialogLayer::of(_window)->top(), dialog);
        QCOMPARE(body->tree()->selectedFolder().path(), u"photos"_s);

        const QString name = u"fresh ünï %1"_s;
        named = ask();
        QVERIFY(named);
        QVERIFY(answer(named, name));
        QVERIFY(made.count() == 2 || made.wait(20000));
        QCOMPARE(made.count(), 2);
        QCOMPARE(DialogLayer::of(_window)->top(), dialog);
        QVERIFY(QFileInfo(_rclone.dataDir() + u"/photos/"_s + name).isDir());
        QCOMPARE(body->tree()->selectedFolder().path(), u"photos/"_s + name);
        QVERIFY(childNames(body->tree(), u"photos"_s).contains(name));
        QVERIFY(childNames(body->tree(), u"photos"_s).contains(u"2023"_s));
        QVERIFY(body->tree()->view()->viewport()->rect().contains(
            body->tree()->view()->visualRect(rowOf(body->tree()->model(), u"photos/"_s + name))));
        vantyx::test::saveScreenshot(_window, u"remote_folder_dialog-new-folder"_s);
        press(dialog, u"okButton"_s);
        const std::optional<FileItem> picked = await(std::move(picking));
        QVERIFY(picked);
        QCOMPARE(picked->remote(), u"alias"_s);
        QCOMPARE(picked->path(), u"photos/"_s + name);
        QVERIFY(QDir(_rclone.dataDir() + u"/photos/"_s + name).removeRecursively());
    }

    void switchingRemotesListsAfresh()
    {
        auto picking = RemoteFolderDialog::pick(_window, u"alias"_s, u"/"_s);
        ModalDialog* dialog = DialogLayer::of(_window)->top();
        auto* body = opened<RemoteFolderDialog>(dialog);
        QVERIFY(body);
        FolderTreePicker* tree = body->tree();
        QVERIFY(tree->model()->hasEntry(QString()));
        QListWidget* list = body->remoteList();
        const auto tap = [list](const QString& name) {
            const auto items = list->findItems(name, Qt::MatchExactly);
            QVERIFY(!items.isEmpty());
            list->scrollToItem(items[0]);
            QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(items[0]).center());
        };
        QSignalSpy requests(&RcTraffic::instance(), &RcTraffic::requestFinished);
        tap(u"mem"_s);
        QCOMPARE(body->currentRemote(), u"mem"_s);
        QCOMPARE(tree->rootItem().remote(), u"mem"_s);
        QVERIFY(!tree->model()->hasEntry(QString())); // emptied, listing under way
        // Back before the memory remote answered: its late listing must not land in this tree.
        tap(u"alias"_s);
        QCOMPARE(tree->rootItem().remote(), u"alias"_s);
        QTRY_COMPARE_WITH_TIMEOUT(requests.size(), 2, 10000);
        QTRY_VERIFY(tree->model()->hasEntry(QString()) && !tree->model()->anyLoading());
        QCOMPARE(childNames(tree, QString()), (QStringList{u"docs"_s, u"many"_s, u"photos"_s, u"pre"_s}));
        QCOMPARE(tree->selectedFolder(), tree->rootItem());
        press(dialog, u"okButton"_s);
        const std::optional<FileItem> picked = await(std::move(picking));
        QVERIFY(picked);
        QCOMPARE(picked->remote(), u"alias"_s);
        QCOMPARE(picked->path(), QString());
        QCOMPARE(picked->name(), u"/"_s);
    }

    void emptyStartRemoteAsksForOne()
    {
        QSignalSpy requests(&RcTraffic::instance(), &RcTraffic::requestFinished);
        auto picking = RemoteFolderDialog::pick(_window, QString(), QString());
        ModalDialog* dialog = DialogLayer::of(_window)->top();
        auto* body = opened<RemoteFolderDialog>(dialog);
        QVERIFY(body);
        auto* side = dialog->findChild<QStackedWidget*>();
        QCOMPARE(side->currentWidget()->objectName(), u"pleaseSelectARemote"_s);
        QCOMPARE(qobject_cast<PlainLabel*>(side->currentWidget())->text(), u"Please select a remote"_s);
        QCOMPARE(requests.size(), 0);
        // A folder without its remote names no place: OK waits for a name.
        auto* ok = dialog->findChild<QAbstractButton*>(u"okButton"_s);
        QVERIFY(!ok->isEnabled());
        QTest::mouseClick(ok, Qt::LeftButton);
        QCOMPARE(DialogLayer::of(_window)->top(), dialog);
        QListWidget* list = body->remoteList();
        const auto items = list->findItems(u"mem"_s, Qt::MatchExactly);
        QVERIFY(!items.isEmpty());
        list->scrollToItem(items[0]);
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(items[0]).center());
        press(dialog, u"okButton"_s);
        const std::optional<FileItem> picked = await(std::move(picking));
        QVERIFY(picked);
        QCOMPARE(picked->remote(), u"mem"_s);
        QCOMPARE(picked->path(), QString());
    }

    void nameListScrollsToTheStartRemote_data()
    {
        QTest::addColumn<QString>("start");
        QTest::addColumn<int>("offset");
        QTest::newRow("sixth name: no move") << u"G:/"_s << 0;
        QTest::newRow("seventh name: one row") << u"H:/"_s << 48;
    }
    void nameListScrollsToTheStartRemote()
    {
        QFETCH(QString, start);
        QFETCH(int, offset);
        // Eleven names, more than the box shows.
        SyncItemsInfo::instance().localRoots = {u"/"_s,   u"C:/"_s, u"D:/"_s, u"E:/"_s,
                                                u"F:/"_s, u"G:/"_s, u"H:/"_s, u"I:/"_s};
        auto* body = opened<RemoteFolderDialog>(RemoteFolderDialog::show(_window, start, QString()));
        QVERIFY(body);
        QCOMPARE(body->remoteNames().indexOf(start), offset ? 6 : 5);
        QCOMPARE(body->remoteList()->verticalScrollBar()->value(), offset);
    }

    void treeScrollsToTheStartFolder_data()
    {
        QTest::addColumn<QString>("start");
        QTest::addColumn<int>("offset"); // -1: wherever shows the folder
        QTest::newRow("a near folder: no move") << u"many/d005"_s << 0;
        QTest::newRow("rows times 20 px") << u"many/d011"_s << (1 + 2 + 12) * 20;
        QTest::newRow("deep in a long list the folder is shown") << u"many/d149"_s << -1;
    }
    void treeScrollsToTheStartFolder()
    {
        QFETCH(QString, start);
        QFETCH(int, offset);
        auto* body = opened<RemoteFolderDialog>(RemoteFolderDialog::show(_window, u"alias"_s, start));
        QVERIFY(body);
        FolderTreeView* view = body->tree()->view();
        if (offset >= 0)
            QCOMPARE(view->verticalScrollBar()->value(), offset);
        const QRect row = view->visualRect(rowOf(body->tree()->model(), start));
        QVERIFY(view->viewport()->rect().contains(row));
    }

    void offsetCountTakesPrefixesForTheWay()
    {
        // A sibling "ab" before the target inside "abc" is taken as the way (a text prefix), and the
        // count returns from it.
        FolderTreePicker tree(u"alias"_s, {20, 300, 24});
        tree.resize(450, 480);
        tree.show();
        await(tree.loadPath(u"pre/abc/x"_s));
        QCOMPARE(tree.selectedFolder().path(), u"pre/abc/x"_s);
        QCOMPARE(tree.calculateOffsetForExpandedNodes(tree.rootItem(), tree.selectedFolder()), 3 + 2 + 2);
        QCOMPARE(tree.calculateOffsetForExpandedNodes(tree.rootItem(), tree.rootItem()), 0);
        tree.onFolderSelected(std::nullopt);
        QVERIFY(programLogHas(u"selectedFolder is null"_s, LogLevel::debug));
        QCOMPARE(tree.selectedFolder().path(), u"pre/abc/x"_s);
    }

    // A folder that cannot be listed shows as a failure, with rclone's error on its row, never as a
    // folder without subfolders; its expander tries again. Both at the start (a remote that is gone)
    // and for a folder that vanished after its parent was listed.
    void aFailedListingShowsTheFailure()
    {
        auto* body =
            opened<BrowseFolderSelectDialog>(BrowseFolderSelectDialog::show(_window, u"nosuchremote"_s, u"/"_s));
        QVERIFY(body);
        FolderTreeModel* model = body->tree()->model();
        QVERIFY(!model->hasEntry(QString()));
        QCOMPARE(model->expanderOf(model->root()), FolderTreeModel::Expander::failed);
        const QString error = model->index(0, 0).data(FolderTreeModel::ErrorRole).toString();
        QVERIFY(!error.isEmpty());
        QCOMPARE(model->index(0, 0).data(Qt::ToolTipRole).toString(), error);
        QCOMPARE(body->tree()->selectedFolder(), model->root());
        DialogLayer::of(_window)->top()->close();

        const QString gone = _rclone.dataDir() + u"/pre/gone"_s;
        QVERIFY(QDir().mkpath(gone));
        auto picking = BrowseFolderSelectDialog::pick(_window, u"alias"_s, u"pre"_s);
        ModalDialog* dialog = DialogLayer::of(_window)->top();
        auto* browse = opened<BrowseFolderSelectDialog>(dialog);
        QVERIFY(browse);
        FolderTreePicker* tree = browse->tree();
        QSignalSpy loaded(tree, &FolderTreePicker::childrenLoaded);
        pressExpander(tree, u"pre"_s);
        QVERIFY(loaded.wait(20000));
        QVERIFY(childNames(tree, u"pre"_s).contains(u"gone"_s));
        QVERIFY(QDir(gone).removeRecursively());
        pressExpander(tree, u"pre/gone"_s);
        QVERIFY(loaded.wait(20000));
        const FileItem node = tree->model()->itemAt(rowOf(tree->model(), u"pre/gone"_s));
        QCOMPARE(tree->model()->expanderOf(node), FolderTreeModel::Expander::failed);
        QVERIFY(!rowOf(tree->model(), u"pre/gone"_s).data(FolderTreeModel::ErrorRole).toString().isEmpty());
        vantyx::test::saveScreenshot(_window, u"browse_folder_select_dialog-failed"_s);
        // Made again, the folder lists from its expander.
        QVERIFY(QDir().mkpath(gone + u"/back"_s));
        pressExpander(tree, u"pre/gone"_s);
        QVERIFY(loaded.wait(20000));
        QCOMPARE(childNames(tree, u"pre/gone"_s), QStringList{u"back"_s});
        press(dialog, u"cancelButton"_s);
        await(std::move(picking));
        QVERIFY(QDir(gone).removeRecursively());
    }
};

VANTYX_UI_TEST_MAIN(TestFolderPickers)
#include "tst_folder_pickers.moc"
