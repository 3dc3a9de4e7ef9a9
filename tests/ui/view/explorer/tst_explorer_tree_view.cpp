// ctest-label: integration
#include "api_test_util.h"
#include "rclone_fixture.h"
#include "ui_test_env.h"

#include "core/controller/files/fetch_child_file_items.h"
#include "core/controller/provider/copy_cut_paste_state_notifier.h"
#include "core/controller/provider/drag_target_notifier.h"
#include "core/controller/remotes/fetch_remote_list.h"
#include "core/model/cut_copy_paste.h"
#include "core/model/file_item_mime_data.h"
#include "core/model/sync_items_info.h"
#include "ui/view/components/transient_notification.h"
#include "ui/view/explorer/drag_feedback.h"
#include "ui/view/explorer/explorer_tree_view.h"
#include "ui/view/explorer/folder_tree_model.h"
#include "ui/view/explorer/folder_tree_row_delegate.h"
#include "ui/view/explorer/folder_tree_view.h"

#include <QAbstractItemModelTester>
#include <QApplication>
#include <QDir>
#include <QDrag>
#include <QMenu>
#include <QMimeData>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;
using vantyx::test::RcloneFixture;

namespace {

FileItem rootOf(const QString& remote, const QString& label = QString())
{
    return FileItem(true, QString(), QString(), u"/"_s, QString(), -1,
                    {.id = QString(), .remote = remote, .displayName = label.isEmpty() ? remote : label});
}

FileItem folderOf(const QString& remote, const QString& path)
{
    return FileItem(true, QString(), QString(), path.section(u'/', -1), path, -1, {.remote = remote});
}

QStringList childNames(ExplorerTreeView* tree, const QString& remote, const QString& path)
{
    QStringList names;
    const auto node = tree->nodeOf(remote, path);
    if (!node)
        return {u"<no node>"_s};
    const auto children = tree->model()->childrenProvider(*node);
    if (!children)
        return {u"<unlisted>"_s};
    for (const FileItem& child : *children)
        names.append(child.name());
    return names;
}

// What a drop handler or menu got.
struct Recorded {
    QList<FileItem> selected;
    QList<FileItem> reloaded;
    QList<FileItem> deleted;
    QList<FileItem> renamed;
    QList<FileItem> created;
    QList<FileItem> pasted;
    struct Drop {
        QList<FileItem> items;
        FileItem target;
        bool ctrl;
        bool isKeyPaste;
        bool isCut;
    };
    QList<Drop> drops;
};

ExplorerViewHandlers recordingHandlers(Recorded& r)
{
    ExplorerViewHandlers h;
    h.onFolderSelected = [&r](const FileItem& f) { r.selected.append(f); };
    h.onReload = [&r](QWidget*, const FileItem& f) { r.reloaded.append(f); };
    h.onDelete = [&r](QWidget*, const QList<FileItem>& items) { r.deleted.append(items); };
    h.onRename = [&r](QWidget*, const FileItem& f) { r.renamed.append(f); };
    h.onCreateDirectory = [&r](QWidget*, const FileItem& f) { r.created.append(f); };
    h.onPaste = [&r](QWidget*, const FileItem& f) { r.pasted.append(f); };
    h.onDrop = [&r](QWidget*, const QList<FileItem>& items, const FileItem& target, bool ctrl, bool key, bool cut) {
        r.drops.append({items, target, ctrl, key, cut});
    };
    return h;
}

QStringList menuEntries(QMenu* menu)
{
    QStringList out;
    for (QAction* a : menu->actions()) {
        if (!a->isSeparator())
            out.append(a->text());
    }
    return out;
}

} // namespace

class TestExplorerTreeView : public QObject {
    Q_OBJECT

    RcloneFixture _rclone;
    std::unique_ptr<QWidget> _window;
    Recorded _rec;

    QString data(const QString& path = QString()) const
    {
        return path.isEmpty() ? _rclone.dataDir() : _rclone.dataDir() + u'/' + path;
    }

    ExplorerTreeView* makeTree(QList<FileItem> roots, FileItem selected)
    {
        _window = std::make_unique<QWidget>();
        _window->resize(400, 300);
        auto* tree =
            new ExplorerTreeView(std::move(roots), std::move(selected), 0, recordingHandlers(_rec), _window.get());
        // Every listing, reload and retry from the roots on is checked against the model rules; the tester
        // goes with its model.
        new QAbstractItemModelTester(tree->model(), QAbstractItemModelTester::FailureReportingMode::QtTest,
                                     tree->model());
        tree->setGeometry(0, 0, 400, 300);
        _window->show();
        return tree;
    }

    // Waits until the tree has stored the listing of that folder.
    static bool waitListed(ExplorerTreeView* tree, const QString& remote, const QString& path)
    {
        QSignalSpy loaded(tree, &ExplorerTreeView::childrenLoaded);
        for (int i = 0; i < 50; ++i) {
            const auto node = tree->nodeOf(remote, path);
            if (node && tree->model()->hasEntry(*node) && !tree->model()->isLoading(*node))
                return true;
            if (!loaded.wait(200) && i > 40)
                return false;
        }
        return false;
    }

private Q_SLOTS:
    void initTestCase()
    {
        for (const QString& dir : {u"doc/a"_s, u"docs/x"_s, u"photos/2023/may"_s, u"photos/2024"_s})
            QVERIFY(QDir().mkpath(data(dir)));
        QVERIFY(_rclone.start());
        setListingRetryDelay(10ms);
        TransientNotification::setDisplayTime(200ms);
        vantyx::test::connectApiTo(_rclone);
        QTest::qWait(0);
    }
    void init() { _rec = Recorded(); }
    void cleanup() { _window.reset(); }

    // The tree opens down to the selected folder at start, listing each folder on the way once; the
    // root shows the label its tab gave it.
    void startsOpenedDownToTheSelectedFolder()
    {
        ExplorerTreeView* tree = makeTree({rootOf(u"alias"_s, u"alias"_s)}, folderOf(u"alias"_s, u"photos/2023"_s));
        QVERIFY(waitListed(tree, u"alias"_s, u"photos"_s));
        QCOMPARE(childNames(tree, u"alias"_s, QString()), (QStringList{u"doc"_s, u"docs"_s, u"photos"_s}));
        QCOMPARE(childNames(tree, u"alias"_s, u"photos"_s), (QStringList{u"2023"_s, u"2024"_s}));
        QVERIFY(tree->isExpanded(*tree->nodeOf(u"alias"_s, QString())));
        QVERIFY(tree->isExpanded(*tree->nodeOf(u"alias"_s, u"photos"_s)));
        // The target itself is not listed: it was only opened to.
        QVERIFY(!tree->model()->hasEntry(*tree->nodeOf(u"alias"_s, u"photos/2023"_s)));
        const QModelIndex row = tree->model()->indexOf(u"alias"_s, u"photos/2023"_s);
        QVERIFY(row.data(FolderTreeModel::SelectedRole).toBool());
        QCOMPARE(tree->model()->index(0, 0).data().toString(), u"alias"_s);

        // A tap on another folder makes it current; a press on an unlisted expander lists it.
        const QModelIndex docs = tree->model()->indexOf(u"alias"_s, u"docs"_s);
        QTest::mouseClick(tree->view()->viewport(), Qt::LeftButton, {}, tree->view()->tapRect(docs).center());
        QCOMPARE(_rec.selected.size(), 1);
        QCOMPARE(_rec.selected.first().path(), u"docs"_s);
        QTest::mouseClick(tree->view()->viewport(), Qt::LeftButton, {}, tree->view()->expanderRect(docs).center());
        QVERIFY(waitListed(tree, u"alias"_s, u"docs"_s));
        QCOMPARE(childNames(tree, u"alias"_s, u"docs"_s), QStringList{u"x"_s});
        QVERIFY(tree->isExpanded(*tree->nodeOf(u"alias"_s, u"docs"_s)));
    }

    // The list navigated deep down: the tree follows, keeping a collapsed listed folder's children, and
    // scrolls the folder's row into view.
    void followsTheListAndScrolls()
    {
        for (int i = 0; i < 80; ++i)
            QVERIFY(QDir().mkpath(data(u"many/d%1"_s.arg(i, 2, 10, QLatin1Char('0')))));
        ExplorerTreeView* tree = makeTree({rootOf(u"alias"_s)}, folderOf(u"alias"_s, QString()));
        QVERIFY(waitListed(tree, u"alias"_s, QString()));
        QSignalSpy scrolled(tree, &ExplorerTreeView::scrolled);
        tree->folderSelected(folderOf(u"alias"_s, u"many/d35"_s));
        QVERIFY(scrolled.wait(5000));
        const QModelIndex row = tree->model()->indexOf(u"alias"_s, u"many/d35"_s);
        QVERIFY(row.isValid());
        QVERIFY(tree->view()->verticalScrollBar()->value() > 0);
        // The row just above it is at the top, so the folder shows below its neighbour.
        QCOMPARE(tree->view()->indexAt(QPoint(5, 1)), tree->view()->indexAbove(row));
        QVERIFY(tree->view()->viewport()->rect().contains(tree->view()->visualRect(row)));
        QVERIFY(row.data(FolderTreeModel::SelectedRole).toBool());
        QDir(data(u"many"_s)).removeRecursively();
    }

    // A tree as narrow as in a pane of three, opened five levels down: nothing scrolls sideways, every
    // name starts inside the tree and reads whole or cut at its end, the levels closing up before any
    // name is cut; widened, the levels take their full step again and the names read whole.
    void narrowTreeKeepsNamesReadable_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<bool>("closesUp");
        QTest::newRow("pane of three") << 150 << true;
        QTest::newRow("wide") << 420 << false;
    }
    void narrowTreeKeepsNamesReadable()
    {
        QFETCH(int, width);
        QFETCH(bool, closesUp);
        const QString deep = u"photos/Ünïcödé Ärchive/Photographs 2023/summer/beach"_s;
        QVERIFY(QDir().mkpath(data(deep)));
        ExplorerTreeView* tree = makeTree({rootOf(u"alias"_s)}, folderOf(u"alias"_s, deep));
        tree->setGeometry(0, 0, width, 400);
        QSignalSpy scrolled(tree, &ExplorerTreeView::scrolled);
        QVERIFY(scrolled.wait(5000));
        FolderTreeView* view = tree->view();
        QTRY_VERIFY(tree->naturalWidth() > 0);
        QCOMPARE(view->horizontalScrollBar()->maximum(), 0);
        QCOMPARE(view->indentation() < ExplorerTreeView::kFullIndentation, closesUp);
        QVERIFY(view->indentation() >= ExplorerTreeView::kLeastIndentation);
        for (QModelIndex row = tree->model()->index(0, 0); row.isValid(); row = view->indexBelow(row)) {
            const QString name = row.data().toString();
            const QRect tap = view->tapRect(row);
            const int nameLeft = tap.left() + FolderTreeRowDelegate::kIconSize + FolderTreeRowDelegate::kIconGap;
            const int room = std::min(tap.right(), view->viewport()->width() - 1) + 1 - nameLeft;
            QVERIFY2(tap.left() >= 0 && tap.right() < view->viewport()->width(), qPrintable(name));
            const QString shown = FolderTreeRowDelegate::shownName(name, room);
            const bool whole = shown == name;
            QVERIFY2(whole || (shown.endsWith(QChar(0x2026)) && name.startsWith(shown.chopped(1))),
                     qPrintable(name + u" as "_s + shown));
            // A cut name keeps a readable start: the levels gave way before it.
            QVERIFY2(whole || room >= 60, qPrintable(name + u": "_s + QString::number(room)));
            if (!closesUp)
                QVERIFY2(whole, qPrintable(name));
        }
        // The width every name needs at the full step is what the tree asks its pane for.
        QVERIFY(closesUp ? tree->naturalWidth() > width : tree->naturalWidth() <= width);
        QDir(data(u"photos/Ünïcödé Ärchive"_s)).removeRecursively();
    }

    // A reload lists a folder again: vanished subfolders go with everything listed below them (doc, not
    // its sibling docs), new ones come, and what stays keeps its expansion.
    void reloadPrunesAndKeepsExpansion()
    {
        QVERIFY(QDir().mkpath(data(u"tmp1/doc/a"_s)));
        QVERIFY(QDir().mkpath(data(u"tmp1/docs/x"_s)));
        ExplorerTreeView* tree = makeTree({rootOf(u"alias"_s)}, folderOf(u"alias"_s, u"tmp1/docs/x"_s));
        QVERIFY(waitListed(tree, u"alias"_s, u"tmp1/docs"_s));
        tree->loadTreeChildren(*tree->nodeOf(u"alias"_s, u"tmp1/doc"_s));
        QVERIFY(waitListed(tree, u"alias"_s, u"tmp1/doc"_s));
        const FileItem docs = *tree->nodeOf(u"alias"_s, u"tmp1/docs"_s);

        QVERIFY(QDir(data(u"tmp1/doc"_s)).removeRecursively());
        QVERIFY(QDir().mkpath(data(u"tmp1/new"_s)));
        QSignalSpy loaded(tree, &ExplorerTreeView::childrenLoaded);
        tree->reloadRequired(u"alias"_s, u"tmp1"_s);
        QVERIFY(loaded.wait(5000));
        QCOMPARE(childNames(tree, u"alias"_s, u"tmp1"_s), (QStringList{u"docs"_s, u"new"_s}));
        QVERIFY(!tree->nodeOf(u"alias"_s, u"tmp1/doc/a"_s));
        QVERIFY(!tree->model()->hasEntry(folderOf(u"alias"_s, u"tmp1/doc"_s)));
        QVERIFY(*tree->nodeOf(u"alias"_s, u"tmp1/docs"_s) == docs);
        QVERIFY(tree->isExpanded(docs));
        QCOMPARE(childNames(tree, u"alias"_s, u"tmp1/docs"_s), QStringList{u"x"_s});
        // The current folder stayed, so nothing was selected.
        QVERIFY(_rec.selected.isEmpty());

        // The current folder's parent vanishes: the reloaded folder becomes current.
        QVERIFY(QDir(data(u"tmp1/docs"_s)).removeRecursively());
        tree->reloadRequired(u"alias"_s, u"tmp1"_s);
        QVERIFY(loaded.wait(5000));
        QCOMPARE(_rec.selected.size(), 1);
        QCOMPARE(_rec.selected.first().path(), u"tmp1"_s);
        QDir(data(u"tmp1"_s)).removeRecursively();
    }

    // Two roots of the same Path: each is listed, loading and reloaded on its own.
    void rootsAreKeptApartByRemote()
    {
        ExplorerTreeView* tree = makeTree({rootOf(u"alias"_s), rootOf(u"mem"_s)}, folderOf(u"alias"_s, QString()));
        QVERIFY(waitListed(tree, u"alias"_s, QString()));
        const FileItem mem = *tree->nodeOf(u"mem"_s, QString());
        QVERIFY(!tree->model()->hasEntry(mem));
        QCOMPARE(tree->model()->expanderOf(mem), FolderTreeModel::Expander::unlisted);
        tree->loadTreeChildren(mem);
        QVERIFY(tree->model()->isLoading(mem));
        QVERIFY(!tree->model()->isLoading(*tree->nodeOf(u"alias"_s, QString())));
        QVERIFY(waitListed(tree, u"mem"_s, QString()));
        QCOMPARE(tree->model()->expanderOf(mem), FolderTreeModel::Expander::empty);
        QVERIFY(childNames(tree, u"alias"_s, QString()).contains(u"photos"_s));
    }

    // A listing that fails shows its error, not an empty folder, and a press on the mark tries again.
    void failedListingShowsTheErrorAndRetries()
    {
        const QString gone = _rclone.rootDir() + u"/gone"_s;
        QVERIFY(QDir().mkpath(gone));
        QVERIFY(_rclone
                    .call(u"config/create"_s, {{u"name"_s, u"gone"_s},
                                               {u"type"_s, u"alias"_s},
                                               {u"parameters"_s, QJsonObject{{u"remote"_s, gone}}}})
                    .status == 200);
        QVERIFY(QDir(gone).removeRecursively());
        ExplorerTreeView* tree = makeTree({rootOf(u"gone"_s)}, folderOf(u"gone"_s, QString()));
        const FileItem root = *tree->nodeOf(u"gone"_s, QString());
        tree->loadTreeChildren(root);
        QVERIFY(QTest::qWaitFor([&] { return !tree->model()->isLoading(root); }, 10000));
        QCOMPARE(tree->model()->expanderOf(root), FolderTreeModel::Expander::failed);
        const QModelIndex row = tree->model()->indexOf(root);
        QVERIFY(!row.data(FolderTreeModel::ErrorRole).toString().isEmpty());
        QCOMPARE(row.data(Qt::ToolTipRole), row.data(FolderTreeModel::ErrorRole));
        auto* note = _window->findChild<TransientNotification*>();
        QVERIFY(note);
        QCOMPARE(note->title(), u"Failed to load data"_s);

        QVERIFY(QDir().mkpath(gone + u"/back"_s));
        QTest::mouseClick(tree->view()->viewport(), Qt::LeftButton, {}, tree->view()->expanderRect(row).center());
        QVERIFY(waitListed(tree, u"gone"_s, QString()));
        QCOMPARE(childNames(tree, u"gone"_s, QString()), QStringList{u"back"_s});
        QVERIFY(tree->model()->indexOf(root).data(FolderTreeModel::ErrorRole).toString().isEmpty());
    }

    // The menu's fixed entries, by what was pressed on.
    void menuEntriesFollowTheNode_data()
    {
        QTest::addColumn<QString>("rootRemote");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QStringList>("entries");
        QTest::newRow("remote root") << u"alias"_s << QString()
                                     << QStringList{u"Sync"_s, u"Mount"_s,      u"Download"_s, u"Upload"_s,
                                                    u"Copy"_s, u"New Folder"_s, u"Reload"_s};
        QTest::newRow("remote folder") << u"alias"_s << u"photos"_s
                                       << QStringList{u"Sync"_s,       u"Mount"_s, u"Download"_s, u"Upload"_s,
                                                      u"Cut"_s,        u"Copy"_s,  u"Delete"_s,   u"Rename"_s,
                                                      u"New Folder"_s, u"Reload"_s};
        QTest::newRow("local folder") << u"/"_s << u"tmp"_s
                                      << QStringList{u"Sync"_s,   u"Mount"_s,  u"Cut"_s,        u"Copy"_s,
                                                     u"Delete"_s, u"Rename"_s, u"New Folder"_s, u"Open in Explorer"_s,
                                                     u"Reload"_s};
    }
    void menuEntriesFollowTheNode()
    {
        QFETCH(QString, rootRemote);
        QFETCH(QString, path);
        QFETCH(QStringList, entries);
        CutCopyPaste::clearItems();
        ExplorerTreeView* tree = makeTree({rootOf(rootRemote)}, folderOf(rootRemote, QString()));
        const FileItem node = path.isEmpty() ? tree->rootFolders().first() : folderOf(rootRemote, path);
        std::unique_ptr<QMenu> menu(tree->buildPopupMenu(node));
        QCOMPARE(menuEntries(menu.get()), entries);
        // On an external connection the local-file transfers are there but cannot be used.
        if (QAction* download = menu->findChild<QAction*>(u"MenuAction.download"_s))
            QVERIFY(!download->isEnabled());

        // Copy fills the clipboard; the next menu offers to paste it, and Reload and Delete reach the view.
        menu->findChild<QAction*>(u"MenuAction.copy"_s)->trigger();
        QCOMPARE(CutCopyPaste::items().size(), 1);
        QVERIFY(!CutCopyPaste::isCut);
        std::unique_ptr<QMenu> again(tree->buildPopupMenu(node));
        QVERIFY(menuEntries(again.get()).contains(u"Paste 1 item(s)"_s));
        again->findChild<QAction*>(u"MenuAction.paste"_s)->trigger();
        QCOMPARE(_rec.pasted.size(), 1);
        again->findChild<QAction*>(u"MenuAction.reload"_s)->trigger();
        QCOMPARE(_rec.reloaded.size(), 1);
        if (QAction* del = again->findChild<QAction*>(u"MenuAction.delete"_s)) {
            del->trigger();
            QCOMPARE(_rec.deleted, QList<FileItem>{node});
        }
        CutCopyPaste::clearItems();
    }

    // Dropping this program's items on a folder row hands them to the view; a folder dropped into itself
    // is refused with a red border and reaches nobody.
    void dropsGoThroughTheHandler()
    {
        ExplorerTreeView* tree = makeTree({rootOf(u"alias"_s)}, folderOf(u"alias"_s, QString()));
        QVERIFY(waitListed(tree, u"alias"_s, QString()));
        const QModelIndex photosRow = tree->model()->indexOf(u"alias"_s, u"photos"_s);
        const FileItem photos = tree->model()->itemAt(photosRow);
        const QPoint at = tree->view()->tapRect(photosRow).center();
        QWidget* viewport = tree->view()->viewport();

        const auto dragOver = [&](const FileItem& item) {
            auto* mime = new FileItemMimeData({item});
            QDragEnterEvent enter(at, Qt::CopyAction | Qt::MoveAction, mime, Qt::LeftButton, {});
            QApplication::sendEvent(viewport, &enter);
            QDragMoveEvent move(at, Qt::CopyAction | Qt::MoveAction, mime, Qt::LeftButton, {});
            QApplication::sendEvent(viewport, &move);
            return std::unique_ptr<QMimeData>(mime);
        };
        {
            auto mime = dragOver(photos);
            QCOMPARE(tree->borderColor(), QColor(0xE5, 0x39, 0x35));
            QDropEvent drop(at, Qt::CopyAction | Qt::MoveAction, mime.get(), Qt::LeftButton, {});
            QApplication::sendEvent(viewport, &drop);
            QVERIFY(_rec.drops.isEmpty());
        }
        {
            const FileItem file(false, u"text/plain"_s, QString(), u"a.txt"_s, u"other/a.txt"_s, 3,
                                {.remote = u"mem"_s});
            auto mime = dragOver(file);
            QCOMPARE(tree->borderColor(), QColor(0x4C, 0xAF, 0x50));
            QDropEvent drop(at, Qt::CopyAction | Qt::MoveAction, mime.get(), Qt::LeftButton, Qt::ControlModifier);
            QApplication::sendEvent(viewport, &drop);
            QCOMPARE(_rec.drops.size(), 1);
            QCOMPARE(_rec.drops[0].items, QList<FileItem>{file});
            QVERIFY(_rec.drops[0].target == photos);
            QVERIFY(_rec.drops[0].ctrl);
            QVERIFY(!_rec.drops[0].isKeyPaste);
            QCOMPARE(tree->borderColor().alpha(), 0);
        }
    }

    // A person drags a folder row onto another folder of the tree: the drag carries that folder alone
    // (not the current one), the feedback names the folder under the pointer, and the drop hands the
    // dragged folder to the view. A press that does not move far enough is a tap, not a drag.
    void dragFromARowCarriesThatFolder()
    {
        ExplorerTreeView* tree = makeTree({rootOf(u"alias"_s)}, folderOf(u"alias"_s, u"doc"_s));
        QVERIFY(waitListed(tree, u"alias"_s, QString()));
        QWidget* viewport = tree->view()->viewport();
        const QModelIndex docsRow = tree->model()->indexOf(u"alias"_s, u"docs"_s);
        const QModelIndex photosRow = tree->model()->indexOf(u"alias"_s, u"photos"_s);
        const QPoint start = tree->view()->tapRect(docsRow).center();
        const QPoint over = tree->view()->tapRect(photosRow).center();

        int drags = 0;
        QList<FileItem> carried;
        std::optional<FileItem> shownTarget;
        std::optional<DropDecision::Operation> shownOperation;
        ExplorerTreeView::setDragRunner([&](QDrag* drag) {
            ++drags;
            carried = FileItemMimeData::itemsOf(drag->mimeData());
            QDragEnterEvent enter(over, Qt::CopyAction | Qt::MoveAction, drag->mimeData(), Qt::LeftButton, {});
            QApplication::sendEvent(viewport, &enter);
            QDragMoveEvent move(over, Qt::CopyAction | Qt::MoveAction, drag->mimeData(), Qt::LeftButton, {});
            QApplication::sendEvent(viewport, &move);
            const auto feedback = QApplication::topLevelWidgets();
            for (QWidget* w : feedback) {
                if (auto* f = qobject_cast<DragFeedback*>(w); f && f->isVisible()) {
                    shownTarget = f->dragTarget();
                    shownOperation = f->operation();
                }
            }
            QDropEvent drop(over, Qt::CopyAction | Qt::MoveAction, drag->mimeData(), Qt::LeftButton, {});
            QApplication::sendEvent(viewport, &drop);
            return Qt::MoveAction;
        });
        QTest::mousePress(viewport, Qt::LeftButton, {}, start);
        QTest::mouseMove(viewport, start + QPoint(1, 1));
        QCOMPARE(drags, 0);
        QTest::mouseMove(viewport, start + QPoint(QApplication::startDragDistance() + 5, 10));
        QTest::mouseRelease(viewport, Qt::LeftButton, {}, start + QPoint(QApplication::startDragDistance() + 5, 10));
        ExplorerTreeView::setDragRunner({});

        QCOMPARE(drags, 1);
        QCOMPARE(carried.size(), 1);
        QCOMPARE(carried.first().path(), u"docs"_s);
        QCOMPARE(carried.first().remote(), std::optional<QString>(u"alias"_s));
        QVERIFY(shownTarget);
        QCOMPARE(shownTarget->path(), u"photos"_s);
        QCOMPARE(shownOperation, std::optional(DropDecision::Operation::move));
        QCOMPARE(_rec.drops.size(), 1);
        QCOMPARE(_rec.drops[0].items.size(), 1);
        QCOMPARE(_rec.drops[0].items.first().path(), u"docs"_s);
        QCOMPARE(_rec.drops[0].target.path(), u"photos"_s);
        QVERIFY(!_rec.drops[0].ctrl);
        QVERIFY(!_rec.drops[0].isKeyPaste);
        QVERIFY(!dragTargetProvider().value());
        QCOMPARE(tree->borderColor().alpha(), 0);
    }

    // Ctrl+C and Ctrl+V act only while the pointer is over the tree, on the current folder; a root is
    // never cut.
    void keyCopyAndPasteActUnderThePointer()
    {
        CutCopyPaste::clearItems();
        ExplorerTreeView* tree = makeTree({rootOf(u"alias"_s)}, folderOf(u"alias"_s, u"docs"_s));
        QTest::mouseMove(_window.get(), QPoint(390, 290));
        QCursor::setPos(_window->mapToGlobal(QPoint(600, 600)));
        copyCutPasteStateProvider().setCopyPressed();
        // Nobody under the pointer: the request is swept away, as in the program.
        QTRY_VERIFY(!copyCutPasteStateProvider().value().isCopyPressed);
        QVERIFY(!CutCopyPaste::hasItems());

        QCursor::setPos(tree->mapToGlobal(QPoint(50, 50)));
        copyCutPasteStateProvider().setCutPressed();
        QTRY_VERIFY(CutCopyPaste::hasItems());
        QCOMPARE(CutCopyPaste::items().first().path(), u"docs"_s);
        QVERIFY(CutCopyPaste::isCut);
        QVERIFY(copyCutPasteStateProvider().value().isCopyWaiting);

        tree->folderSelected(folderOf(u"alias"_s, u"photos"_s));
        copyCutPasteStateProvider().setPastePressed();
        QTRY_COMPARE(_rec.drops.size(), 1);
        QCOMPARE(_rec.drops[0].target.path(), u"photos"_s);
        QVERIFY(_rec.drops[0].isKeyPaste);
        QVERIFY(_rec.drops[0].isCut);
        QVERIFY(!CutCopyPaste::hasItems());

        tree->folderSelected(folderOf(u"alias"_s, QString()));
        copyCutPasteStateProvider().setCutPressed();
        QTest::qWait(20);
        QVERIFY(!CutCopyPaste::hasItems());
        QCursor::setPos(QPoint(0, 0));
    }
};

VANTYX_UI_TEST_MAIN(TestExplorerTreeView)
#include "tst_explorer_tree_view.moc"
