// ctest-label: integration
#include "api_test_util.h"
#include "explorer_test_util.h"
#include "job_test_util.h"
#include "rclone_fixture.h"
#include "ui_test_env.h"

#include "core/controller/jobs/job_group_registry.h"
#include "core/controller/jobs/job_status_notifier.h"
#include "core/controller/program/settings_controller.h"
#include "core/controller/provider/copy_cut_paste_state_notifier.h"
#include "core/controller/provider/drag_target_notifier.h"
#include "core/model/cut_copy_paste.h"
#include "core/model/remote_item.h"
#include "ui/view/components/custom_filled_button.h"
#include "ui/view/components/dialogs/dialog_layer.h"
#include "ui/view/components/dialogs/modal_dialog.h"
#include "ui/view/explorer/explorer_list_drag_drop.h"
#include "ui/view/explorer/explorer_list_model.h"
#include "ui/view/explorer/explorer_list_view.h"
#include "ui/view/explorer/explorer_view.h"

#include <QApplication>
#include <QDrag>
#include <QMimeData>
#include <QSplitter>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

using namespace Qt::StringLiterals;
using namespace vantyx::test;

namespace {

constexpr int kTimeoutMs = 30000;

int rowNamed(ExplorerListView* list, const QString& name)
{
    for (int r = 0; r < list->model()->rowCount(); ++r) {
        if (list->model()->itemAt(r).name() == name)
            return r;
    }
    return -1;
}

// A point of the list below its rows: a drop there goes to the folder the list shows.
QPoint blankPoint(ExplorerListView* list)
{
    QWidget* viewport = list->table()->viewport();
    return QPoint(viewport->width() / 2, viewport->height() - 10);
}

} // namespace

// Two explorer views side by side, as two panes, acting on the fixture's files through their own
// handlers and the real rclone: the alias remote and the local root "/" are two remotes over the same
// folder, so a plain drag between them copies and one within either moves.
class TestExplorerFileActions : public QObject {
    Q_OBJECT
    RcloneFixture _rclone;
    QWidget* _window = nullptr;
    QString _name; // the test's folder below the data folder
    QString _disk;
    QList<ExplorerView*> _views;

    QString disk(const QString& rel) const { return _disk + u'/' + rel; }
    bool onDisk(const QString& rel) const { return QFileInfo::exists(disk(rel)); }

    // An explorer view of the remote ("alias" or "/") at the test's folder `rel`, as the pane at `x`.
    ExplorerListView* pane(const QString& remote, const QString& rel, int x)
    {
        const bool local = remote == u"/";
        const QString path = local ? disk(rel).mid(1) : _name + u'/' + rel;
        const RemoteItem root(remote, local ? u"local"_s : u"alias"_s, {.isLocal = local, .path = path});
        auto* view =
            new ExplorerView(ExplorerViewLayout::horizontal, {root}, {remote}, int(_views.size()), 0, {}, {}, _window);
        view->setGeometry(x, 0, 640, 520);
        view->show();
        _views.append(view);
        ExplorerListView* list = view->listView();
        // The tree gets no width, so that only the list can be under the pointer.
        view->splitter()->setSizes({0, 640});
        [&] { QTRY_VERIFY_WITH_TIMEOUT(list->page() != ExplorerListView::Page::loading, kTimeoutMs); }();
        return list;
    }

    void tap(ExplorerListView* list, const QString& name)
    {
        const int row = rowNamed(list, name);
        QVERIFY2(row >= 0, qPrintable(name));
        QTest::mouseClick(list->table()->viewport(), Qt::LeftButton, {}, list->namePoint(row));
    }

    // The pointer moves over `list`, as the window system would tell it.
    static void pointTo(ExplorerListView* from, ExplorerListView* to)
    {
        if (from) {
            QEvent leave(QEvent::Leave);
            QApplication::sendEvent(from, &leave);
        }
        QEnterEvent enter(QPointF(50, 50), QPointF(50, 50), to->mapToGlobal(QPointF(50, 50)));
        QApplication::sendEvent(to, &enter);
    }

    // Drags the row `name` of `from` and drops it on `to` below its rows, with the modifiers given.
    // What the drag target held when the drag started, after the drop.
    std::optional<FileItem> drag(ExplorerListView* from, const QString& name, ExplorerListView* to,
                                 Qt::KeyboardModifiers modifiers, bool* accepted = nullptr)
    {
        std::optional<FileItem> atStart;
        bool taken = false;
        ExplorerListDragDrop::setDragRunner([&](QDrag* d) {
            atStart = dragTargetProvider().value();
            QWidget* viewport = to->table()->viewport();
            const QPoint at = blankPoint(to);
            QDragEnterEvent enter(at, Qt::CopyAction | Qt::MoveAction, d->mimeData(), Qt::LeftButton, modifiers);
            QApplication::sendEvent(viewport, &enter);
            QDragMoveEvent move(at, Qt::CopyAction | Qt::MoveAction, d->mimeData(), Qt::LeftButton, modifiers);
            QApplication::sendEvent(viewport, &move);
            taken = to->dragDrop().isDropAccepted();
            QDropEvent drop(at, Qt::CopyAction | Qt::MoveAction, d->mimeData(), Qt::LeftButton, modifiers);
            QApplication::sendEvent(viewport, &drop);
            return taken ? Qt::MoveAction : Qt::IgnoreAction;
        });
        QWidget* viewport = from->table()->viewport();
        const QPoint start = from->namePoint(rowNamed(from, name));
        QTest::mousePress(viewport, Qt::LeftButton, {}, start);
        QTest::mouseMove(viewport, start + QPoint(40, 0));
        QTest::mouseRelease(viewport, Qt::LeftButton, {}, start + QPoint(40, 0));
        ExplorerListDragDrop::setDragRunner({});
        if (accepted)
            *accepted = taken;
        return atStart;
    }

    // The file shows as soon as rclone creates it, before its content is written: callers wait for the
    // content too.
    void expectMovedOrCopied(const QString& from, const QString& to, bool moves)
    {
        QTRY_VERIFY_WITH_TIMEOUT(onDisk(to), kTimeoutMs);
        if (moves)
            QTRY_VERIFY_WITH_TIMEOUT(!onDisk(from), kTimeoutMs);
        else
            QVERIFY(onDisk(from));
    }

    // Every job started shows in the jobs area (it has its job group entry) and has ended. rclone may
    // have moved the files before its reply reached the program, so the replies are waited for.
    void expectTrackedJobs(const QString& kind, int count)
    {
        QTRY_COMPARE_WITH_TIMEOUT(startedJobIds(kind).size(), count, kTimeoutMs);
        for (const int id : startedJobIds(kind)) {
            QTRY_VERIFY_WITH_TIMEOUT(JobGroupRegistry::instance().getJobGroupInfo(u"job/%1"_s.arg(id)), kTimeoutMs);
            QTRY_VERIFY_WITH_TIMEOUT(!jobStatusNotifier().trackedJobIds().contains(id), kTimeoutMs);
        }
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(startOwnRclone(_rclone));
        _window = new QWidget;
        _window->resize(1280, 900);
        _window->show();
        QVERIFY(QTest::qWaitForWindowExposed(_window));
    }
    void cleanupTestCase() { delete _window; }

    void init()
    {
        connectApiTo(_rclone);
        static int n = 0;
        _name = u"f%1"_s.arg(++n);
        _disk = _rclone.dataDir() + u'/' + _name;
        QVERIFY(writeTestFile(disk(u"src/a.txt"_s), "a"));
        QVERIFY(writeTestFile(disk(u"dst/keep.txt"_s), "k"));
        resetLogs();
        CutCopyPaste::clearItems();
        copyCutPasteStateProvider().resetState();
        SettingsController::instance().updateConfirmDragAndDrop(false);
        // Keep the pointer off every tree, which acts on shortcuts under the real pointer.
        QCursor::setPos(_window->mapToGlobal(QPoint(5, 890)));
    }
    void cleanup()
    {
        while (ModalDialog* d = DialogLayer::of(_window)->top())
            d->close();
        qDeleteAll(_views);
        _views.clear();
    }

    // The copy-or-move rule, dragged from one pane to another and read on disk.
    void dragBetweenPanes_data()
    {
        QTest::addColumn<bool>("otherRemote");
        QTest::addColumn<bool>("ctrl");
        QTest::addColumn<bool>("confirm");
        QTest::addColumn<bool>("moves");
        QTest::newRow("within a remote") << false << false << false << true;
        QTest::newRow("within a remote, ctrl") << false << true << false << false;
        QTest::newRow("between remotes") << true << false << false << false;
        QTest::newRow("between remotes, ctrl") << true << true << false << true;
        QTest::newRow("within a remote, asked and OK") << false << false << true << true;
    }
    void dragBetweenPanes()
    {
        QFETCH(bool, otherRemote);
        QFETCH(bool, ctrl);
        QFETCH(bool, confirm);
        QFETCH(bool, moves);
        SettingsController::instance().updateConfirmDragAndDrop(confirm);
        ExplorerListView* from = pane(u"alias"_s, u"src"_s, 0);
        ExplorerListView* to = pane(otherRemote ? u"/"_s : u"alias"_s, u"dst"_s, 640);
        // A target left over from an earlier drag must not show while this one starts.
        dragTargetProvider().set(explorerFolder(u"alias"_s, u"elsewhere"_s));
        bool accepted = false;
        const std::optional<FileItem> atStart =
            drag(from, u"a.txt"_s, to, ctrl ? Qt::ControlModifier : Qt::NoModifier, &accepted);
        QVERIFY(!atStart);
        QVERIFY(accepted);
        QVERIFY(!dragTargetProvider().value());
        if (confirm) {
            ModalDialog* dialog = DialogLayer::of(_window)->top();
            QVERIFY(dialog);
            QTest::mouseClick(dialog->findChild<CustomFilledButton*>(u"okButton"_s), Qt::LeftButton);
        }
        expectMovedOrCopied(u"src/a.txt"_s, u"dst/a.txt"_s, moves);
        QTRY_COMPARE_WITH_TIMEOUT(readTestFile(disk(u"dst/a.txt"_s)), QByteArray("a"), kTimeoutMs);
        expectTrackedJobs(moves ? u"Move"_s : u"Copy"_s, 1);
        // The target pane lists the folder again once the job has ended.
        QTRY_VERIFY_WITH_TIMEOUT(rowNamed(to, u"a.txt"_s) >= 0, kTimeoutMs);
    }

    // A key paste follows the clipboard's cut flag, whatever the remotes.
    void keyCutCopyAndPaste_data()
    {
        QTest::addColumn<bool>("otherRemote");
        QTest::addColumn<bool>("cut");
        QTest::newRow("copy within a remote") << false << false;
        QTest::newRow("cut within a remote") << false << true;
        QTest::newRow("copy between remotes") << true << false;
        QTest::newRow("cut between remotes") << true << true;
    }
    void keyCutCopyAndPaste()
    {
        QFETCH(bool, otherRemote);
        QFETCH(bool, cut);
        ExplorerListView* from = pane(u"alias"_s, u"src"_s, 0);
        ExplorerListView* to = pane(otherRemote ? u"/"_s : u"alias"_s, u"dst"_s, 640);
        tap(from, u"a.txt"_s);
        CopyCutPasteStateNotifier& keys = copyCutPasteStateProvider();
        pointTo(nullptr, from);
        if (cut)
            keys.setCutPressed();
        else
            keys.setCopyPressed();
        QTRY_VERIFY(CutCopyPaste::hasItems());
        QCOMPARE(CutCopyPaste::isCut, cut);
        pointTo(from, to);
        keys.resetState();
        keys.setPastePressed();
        QTRY_VERIFY(!CutCopyPaste::hasItems());
        expectMovedOrCopied(u"src/a.txt"_s, u"dst/a.txt"_s, cut);
        expectTrackedJobs(cut ? u"Move"_s : u"Copy"_s, 1);
    }

    // A folder never goes into its own subfolder, by drag or by key paste: nothing is copied.
    void aFolderIntoItsOwnSubfolderIsRefused()
    {
        QVERIFY(writeTestFile(disk(u"tree/b/c/in.txt"_s), "in"));
        ExplorerListView* from = pane(u"alias"_s, u"tree"_s, 0);
        ExplorerListView* to = pane(u"alias"_s, u"tree/b/c"_s, 640);
        bool accepted = true;
        drag(from, u"b"_s, to, Qt::ControlModifier, &accepted);
        QVERIFY(!accepted);

        tap(from, u"b"_s);
        pointTo(nullptr, from);
        copyCutPasteStateProvider().setCopyPressed();
        QTRY_VERIFY(CutCopyPaste::hasItems());
        pointTo(from, to);
        copyCutPasteStateProvider().resetState();
        copyCutPasteStateProvider().setPastePressed();
        QTRY_VERIFY(!CutCopyPaste::hasItems());
        QCOMPARE(stateLogErrors().size(), 1); // the refusal
        expectNoJobStarted();
        QCOMPARE(QDir(disk(u"tree/b/c"_s)).entryList(QDir::NoDotAndDotDot | QDir::AllEntries),
                 QStringList{u"in.txt"_s});
    }

    // Files of this computer dropped from another program, from two folders, each from its own folder:
    // onto a remote they are copied, onto a folder of the same disk moved; a folder dropped into its
    // own subfolder is refused.
    void osDropOfFilesFromTwoFolders_data()
    {
        QTest::addColumn<bool>("sameDisk");
        QTest::newRow("onto a remote") << false;
        QTest::newRow("onto the same disk") << true;
    }
    void osDropOfFilesFromTwoFolders()
    {
        QFETCH(bool, sameDisk);
        ConnectionInfo info = connectionTo(_rclone);
        info.isInternal = true; // rclone sees this machine's disk
        selectForTest(info);
        QVERIFY(writeTestFile(disk(u"os/a/x"_s), "x"));
        QVERIFY(writeTestFile(disk(u"os/b/y"_s), "yy"));
        ExplorerListView* to = pane(sameDisk ? u"/"_s : u"alias"_s, u"dst"_s, 640);
        QMimeData data;
        data.setUrls({QUrl::fromLocalFile(disk(u"os/a/x"_s)), QUrl::fromLocalFile(disk(u"os/b/y"_s))});
        QWidget* viewport = to->table()->viewport();
        QDragEnterEvent enter(blankPoint(to), Qt::CopyAction, &data, Qt::LeftButton, {});
        QApplication::sendEvent(viewport, &enter);
        QVERIFY(to->dragDrop().isDropAccepted());
        QDropEvent drop(blankPoint(to), Qt::CopyAction, &data, Qt::LeftButton, {});
        QApplication::sendEvent(viewport, &drop);
        expectMovedOrCopied(u"os/a/x"_s, u"dst/x"_s, sameDisk);
        expectMovedOrCopied(u"os/b/y"_s, u"dst/y"_s, sameDisk);
        QTRY_COMPARE_WITH_TIMEOUT(readTestFile(disk(u"dst/x"_s)), QByteArray("x"), kTimeoutMs);
        QTRY_COMPARE_WITH_TIMEOUT(readTestFile(disk(u"dst/y"_s)), QByteArray("yy"), kTimeoutMs);
        expectTrackedJobs(sameDisk ? u"Move"_s : u"Copy"_s, 2);

        // The folder os dropped onto its own subfolder os/a, shown through the local root.
        ExplorerListView* inside = pane(u"/"_s, u"os/a"_s, 0);
        QMimeData own;
        own.setUrls({QUrl::fromLocalFile(disk(u"os"_s))});
        QWidget* insideViewport = inside->table()->viewport();
        QDropEvent ownDrop(blankPoint(inside), Qt::CopyAction, &own, Qt::LeftButton, {});
        QApplication::sendEvent(insideViewport, &ownDrop);
        QVERIFY(!ownDrop.isAccepted());
        QVERIFY(!onDisk(u"os/a/os"_s));
    }
};

VANTYX_UI_TEST_MAIN(TestExplorerFileActions)
#include "tst_explorer_file_actions.moc"
