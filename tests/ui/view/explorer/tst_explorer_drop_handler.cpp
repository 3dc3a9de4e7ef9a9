// ctest-label: integration
#include "api_test_util.h"
#include "dialog_driver.h"
#include "explorer_test_util.h"
#include "job_test_util.h"
#include "rclone_fixture.h"
#include "screenshot.h"
#include "ui_test_env.h"

#include "core/controller/program/settings_controller.h"
#include "core/l10n/app_localizations.h"
#include "core/model/cut_copy_paste.h"
#include "core/settings/settings_store.h"
#include "ui/view/components/custom_filled_button.h"
#include "ui/view/components/dialogs/dialog_layer.h"
#include "ui/view/components/plain_label.h"
#include "ui/view/explorer/drag_and_drop_confirm_dialog.h"
#include "ui/view/explorer/explorer_drop_handler.h"

#include <QCheckBox>
#include <QHeaderView>
#include <QTableWidget>
#include <QTest>

using namespace Qt::StringLiterals;
using namespace vantyx::test;

namespace {
constexpr int kJobEndTimeoutMs = 30000;
}

// Drops and pastes against the fixture's rclone: the alias remote and the local root "/" are two
// remotes over the same folder, so a drop between them copies and one within either moves.
class ExplorerDropHandlerTest : public QObject {
    Q_OBJECT
    RcloneFixture _rclone;
    QWidget* _window = nullptr;
    QString _name; // the test's folder below the data folder
    QString _disk;

    QString disk(const QString& rel) const { return _disk + u'/' + rel; }
    FileItem aliasFile(const QString& rel) const { return explorerFile(QStringLiteral("alias"), _name + u'/' + rel); }
    FileItem aliasFolder(const QString& rel) const
    {
        return explorerFolder(QStringLiteral("alias"), rel.isEmpty() ? _name : _name + u'/' + rel);
    }
    FileItem localFolder(const QString& rel) const { return explorerFolder(QStringLiteral("/"), disk(rel).mid(1)); }

    ModalDialog* openDialog() const { return DialogLayer::of(_window)->top(); }

    void expectMoved(const QString& from, const QString& to)
    {
        QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(disk(to)), kJobEndTimeoutMs);
        QTRY_VERIFY_WITH_TIMEOUT(!QFileInfo::exists(disk(from)), kJobEndTimeoutMs);
    }

    void expectCopied(const QString& from, const QString& to)
    {
        QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(disk(to)), kJobEndTimeoutMs);
        QVERIFY(QFileInfo::exists(disk(from)));
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(startOwnRclone(_rclone));
        connectApiTo(_rclone);
        _window = new QWidget;
        _window->resize(1280, 900);
        _window->show();
        QVERIFY(QTest::qWaitForWindowExposed(_window));
    }
    void cleanupTestCase() { delete _window; }

    void init()
    {
        static int n = 0;
        _name = QStringLiteral("d%1").arg(++n);
        _disk = _rclone.dataDir() + u'/' + _name;
        QVERIFY(writeTestFile(disk(QStringLiteral("src/a.txt")), "a"));
        QVERIFY(writeTestFile(disk(QStringLiteral("dst/keep.txt")), "k"));
        resetLogs();
        SettingsController::instance().updateConfirmDragAndDrop(false);
    }

    void dropCopiesOrMoves_data()
    {
        QTest::addColumn<bool>("otherRemote"); // the target is the same folder seen through "/"
        QTest::addColumn<bool>("ctrl");
        QTest::addColumn<bool>("keyPaste");
        QTest::addColumn<bool>("cut");
        QTest::addColumn<bool>("onAFile"); // dropped on a file row: its folder takes the items
        QTest::addColumn<bool>("moves");
        QTest::newRow("within a remote") << false << false << false << false << false << true;
        QTest::newRow("within a remote, ctrl") << false << true << false << false << false << false;
        QTest::newRow("between remotes") << true << false << false << false << false << false;
        QTest::newRow("between remotes, ctrl") << true << true << false << false << false << true;
        QTest::newRow("onto a file") << false << false << false << false << true << true;
        QTest::newRow("key paste of a cut, other remote") << true << false << true << true << false << true;
        QTest::newRow("key paste of a copy, ctrl held") << false << true << true << false << false << false;
        QTest::newRow("key paste of a copy, other remote") << true << false << true << false << false << false;
        QTest::newRow("key paste of a cut, ctrl held") << false << true << true << true << false << true;
    }
    void dropCopiesOrMoves()
    {
        QFETCH(bool, otherRemote);
        QFETCH(bool, ctrl);
        QFETCH(bool, keyPaste);
        QFETCH(bool, cut);
        QFETCH(bool, onAFile);
        QFETCH(bool, moves);
        FileItem target = otherRemote ? localFolder(QStringLiteral("dst")) : aliasFolder(QStringLiteral("dst"));
        if (onAFile) {
            FileItemExtras extras;
            extras.remote = target.remote();
            extras.parent = target;
            target = FileItem(false, {}, {}, QStringLiteral("keep.txt"), target.path() + QStringLiteral("/keep.txt"), 1,
                              extras);
        }
        await(ExplorerDropHandler::onDrop(_window, {aliasFile(QStringLiteral("src/a.txt"))}, target, ctrl, keyPaste,
                                          cut));
        QVERIFY(!openDialog());
        if (moves)
            expectMoved(QStringLiteral("src/a.txt"), QStringLiteral("dst/a.txt"));
        else
            expectCopied(QStringLiteral("src/a.txt"), QStringLiteral("dst/a.txt"));
    }

    void confirmationShowsTheItems()
    {
        SettingsController::instance().updateConfirmDragAndDrop(true);
        QVERIFY(writeTestFile(disk(QStringLiteral("src/b.bin")), QByteArray(1536, 'b')));
        QVERIFY(QDir().mkpath(disk(QStringLiteral("src/sub"))));
        FileItem big = explorerFile(QStringLiteral("/"), disk(QStringLiteral("src/b.bin")).mid(1), 1572864,
                                    QStringLiteral("2024-03-05T01:30:00.123456789+02:00"));
        FileItem undated = explorerFile(QStringLiteral("/"), disk(QStringLiteral("src/a.txt")).mid(1), 1);
        FileItem folder = explorerFolder(QStringLiteral("/"), disk(QStringLiteral("src/sub")).mid(1));
        folder.setModTime(QStringLiteral("2023-01-02T03:04:05Z"));
        const QList<FileItem> items{big, undated, folder};

        // Three items from "/" onto the root of the alias with Ctrl held: a move, named by the remote.
        auto drop =
            ExplorerDropHandler::onDrop(_window, items, explorerFolder(QStringLiteral("alias"), QString()), true);
        ModalDialog* dialog = openDialog();
        QVERIFY(dialog);
        QCOMPARE(dialog->findChild<PlainLabel*>(QStringLiteral("dialogTitleText"))->text(),
                 QStringLiteral("Are you sure you want to move 3 item(s) to alias?"));
        auto* table = dialog->findChild<QTableWidget*>(QStringLiteral("dragAndDropItems"));
        QCOMPARE(table->rowCount(), 3);
        QCOMPARE(table->columnCount(), 4);
        QCOMPARE(table->horizontalHeaderItem(1)->text(), QStringLiteral("Name"));
        QCOMPARE(table->horizontalHeaderItem(2)->text(), QStringLiteral("Date Modified"));
        QCOMPARE(table->horizontalHeaderItem(3)->text(), QStringLiteral("Size"));
        QCOMPARE(table->horizontalHeader()->sectionSize(0), 40);
        QCOMPARE(table->horizontalHeader()->sectionSize(2), 150);
        QCOMPARE(table->horizontalHeader()->sectionSize(3), 100);
        const auto text = [table](int row, int column) { return table->item(row, column)->text(); };
        QCOMPARE(text(0, 1), QStringLiteral("b.bin"));
        QCOMPARE(text(0, 2), QStringLiteral("04/03/2024 23:30")); // the offset shown in UTC
        QCOMPARE(text(0, 3), QStringLiteral("1.5 MB"));
        QVERIFY(table->item(0, 3)->textAlignment() & Qt::AlignRight);
        QCOMPARE(text(1, 2), QString()); // no modification time
        QCOMPARE(text(2, 1), QStringLiteral("sub"));
        QCOMPARE(text(2, 3), QString()); // folders show no size
        QVERIFY(!table->item(0, 0)->icon().isNull());
        auto* box = dialog->findChild<QCheckBox*>(QStringLiteral("confirmDragAndDropBox"));
        QCOMPARE(box->text(), QStringLiteral("Confirm drag and drop"));
        QVERIFY(box->isChecked());
        saveScreenshot(_window, QStringLiteral("drag-and-drop-confirm"));

        // Cancel: nothing moves.
        QTest::mouseClick(dialog->findChild<CustomFilledButton*>(QStringLiteral("cancelButton")), Qt::LeftButton);
        await(std::move(drop));
        expectNoJobStarted();
        QVERIFY(QFileInfo::exists(disk(QStringLiteral("src/b.bin"))));

        // Without Ctrl the same drop is a copy.
        auto copy =
            ExplorerDropHandler::onDrop(_window, items, explorerFolder(QStringLiteral("alias"), QString()), false);
        QCOMPARE(openDialog()->findChild<PlainLabel*>(QStringLiteral("dialogTitleText"))->text(),
                 QStringLiteral("Are you sure you want to copy 3 item(s) to alias?"));
        QTest::keyClick(openDialog(), Qt::Key_Escape);
        await(std::move(copy));
        expectNoJobStarted();
    }

    void confirmationAnswers_data()
    {
        QTest::addColumn<QString>("how");
        QTest::addColumn<bool>("goesAhead");
        QTest::newRow("OK") << "ok" << true;
        QTest::newRow("Cancel") << "cancel" << false;
        QTest::newRow("a click outside") << "outside" << false;
        QTest::newRow("Escape") << "escape" << false;
    }
    void confirmationAnswers()
    {
        QFETCH(QString, how);
        QFETCH(bool, goesAhead);
        SettingsController::instance().updateConfirmDragAndDrop(true);
        auto drop = ExplorerDropHandler::onDrop(_window, {aliasFile(QStringLiteral("src/a.txt"))},
                                                aliasFolder(QStringLiteral("dst")), false);
        ModalDialog* dialog = openDialog();
        QVERIFY(dialog);
        QCOMPARE(dialog->findChild<PlainLabel*>(QStringLiteral("dialogTitleText"))->text(),
                 QStringLiteral("Are you sure you want to move 1 item(s) to dst?"));
        if (how == u"ok")
            QTest::mouseClick(dialog->findChild<CustomFilledButton*>(QStringLiteral("okButton")), Qt::LeftButton);
        else if (how == u"cancel")
            QTest::mouseClick(dialog->findChild<CustomFilledButton*>(QStringLiteral("cancelButton")), Qt::LeftButton);
        else if (how == u"outside")
            QTest::mouseClick(dialog, Qt::LeftButton, {}, QPoint(3, 3));
        else
            QTest::keyClick(dialog, Qt::Key_Escape);
        await(std::move(drop));
        if (goesAhead) {
            expectMoved(QStringLiteral("src/a.txt"), QStringLiteral("dst/a.txt"));
        } else {
            expectNoJobStarted();
            QVERIFY(QFileInfo::exists(disk(QStringLiteral("src/a.txt"))));
        }
        QVERIFY(SettingsController::instance().value().confirmDragAndDrop);
    }

    // A tab's start folder (the local tab's home folder) carries no parent folder: the question names
    // that folder, not the root of its remote.
    void confirmationNamesATabsStartFolder()
    {
        SettingsController::instance().updateConfirmDragAndDrop(true);
        const FileItem dst = localFolder(QStringLiteral("dst"));
        const FileItem start(true, QString(), QString(), dst.name(), dst.path(), -1, {.remote = dst.remote()});
        auto drop = ExplorerDropHandler::onDrop(_window, {aliasFile(QStringLiteral("src/a.txt"))}, start, false);
        ModalDialog* dialog = openDialog();
        QVERIFY(dialog);
        QCOMPARE(dialog->findChild<PlainLabel*>(QStringLiteral("dialogTitleText"))->text(),
                 QStringLiteral("Are you sure you want to copy 1 item(s) to dst?"));
        QTest::mouseClick(dialog->findChild<CustomFilledButton*>(QStringLiteral("okButton")), Qt::LeftButton);
        await(std::move(drop));
        expectCopied(QStringLiteral("src/a.txt"), QStringLiteral("dst/a.txt"));
    }

    void uncheckingStopsLaterQuestions()
    {
        SettingsController::instance().updateConfirmDragAndDrop(true);
        auto drop = ExplorerDropHandler::onDrop(_window, {aliasFile(QStringLiteral("src/a.txt"))},
                                                aliasFolder(QStringLiteral("dst")), false);
        ModalDialog* dialog = openDialog();
        auto* box = dialog->findChild<QCheckBox*>(QStringLiteral("confirmDragAndDropBox"));
        box->click();
        // At once, before any answer, and into the stored settings.
        QVERIFY(!SettingsController::instance().value().confirmDragAndDrop);
        QCOMPARE(SettingsController::instance().store().getBool(QStringLiteral("qelto.confirmDragAndDrop")),
                 std::optional(false));
        QTest::mouseClick(dialog->findChild<CustomFilledButton*>(QStringLiteral("cancelButton")), Qt::LeftButton);
        await(std::move(drop));
        expectNoJobStarted();

        // The next drop goes ahead without asking.
        await(ExplorerDropHandler::onDrop(_window, {aliasFile(QStringLiteral("src/a.txt"))},
                                          aliasFolder(QStringLiteral("dst")), false));
        QVERIFY(!openDialog());
        expectMoved(QStringLiteral("src/a.txt"), QStringLiteral("dst/a.txt"));
    }

    void aCutPastedWhereItLiesAsksNothingAndDoesNothing()
    {
        SettingsController::instance().updateConfirmDragAndDrop(true);
        await(ExplorerDropHandler::onDrop(_window, {aliasFile(QStringLiteral("src/a.txt"))},
                                          aliasFolder(QStringLiteral("src")), false, true, true));
        QVERIFY(!openDialog());
        expectNoJobStarted();
        QCOMPARE(readTestFile(disk(QStringLiteral("src/a.txt"))), QByteArray("a"));
    }

    // The same refusals hold for every way in: a folder into its own subfolder, a root into its own
    // remote, a cut root anywhere. Nothing is sent and nothing changes on disk.
    void refusedAtEveryEntryPoint_data()
    {
        QTest::addColumn<QString>("how"); // drop, key, menu
        QTest::addColumn<QString>("what");
        for (const char* how : {"drop", "key", "menu"}) {
            for (const char* what : {"into its own subfolder", "a root into its own remote", "a cut root elsewhere"})
                QTest::addRow("%s: %s", how, what) << QString::fromLatin1(how) << QString::fromLatin1(what);
        }
    }
    void refusedAtEveryEntryPoint()
    {
        QFETCH(QString, how);
        QFETCH(QString, what);
        QVERIFY(writeTestFile(disk(QStringLiteral("src/sub/in.txt")), "in"));
        FileItem item = aliasFolder(QStringLiteral("src"));
        FileItem target = aliasFolder(QStringLiteral("src/sub"));
        bool cut = how != u"drop"; // a drop moves within the remote
        if (what.startsWith(u"a root")) {
            item = explorerFolder(QStringLiteral("alias"), QString());
            target = aliasFolder(QStringLiteral("dst"));
            cut = false;
        } else if (what.startsWith(u"a cut root")) {
            item = explorerFolder(QStringLiteral("alias"), QString());
            target = localFolder(QStringLiteral("dst"));
            cut = true;
        }
        // A drop of a root onto another remote moves when Ctrl is held.
        const bool ctrl = what.startsWith(u"a cut root");
        if (how == u"drop") {
            await(ExplorerDropHandler::onDrop(_window, {item}, target, ctrl));
        } else if (how == u"key") {
            await(ExplorerDropHandler::onDrop(_window, {item}, target, false, true, cut));
        } else {
            CutCopyPaste::setItems({item}, cut);
            await(ExplorerDropHandler::onPaste(_window, target));
            CutCopyPaste::clearItems();
        }
        // The person is told why, over the window they acted in; a plain drop within a remote moves,
        // so a root dropped there is refused as a move.
        const bool rootMoved = what.startsWith(u"a cut root") || (what.startsWith(u"a root") && how == u"drop");
        const QString why = rootMoved ? u"The root \"alias\" cannot be moved"_s
                            : what.startsWith(u"a root")
                                ? u"\"alias\" cannot go into itself or into a folder inside it"_s
                                : u"\"src\" cannot go into itself or into a folder inside it"_s;
        ModalDialog* alert = openDialog();
        QVERIFY(alert);
        QCOMPARE(dialog_driver::titleOf(alert), QStringLiteral("Warning"));
        QCOMPARE(dialog_driver::messageOf(alert), why);
        alert->close();
        QTRY_VERIFY(!openDialog());
        expectNoJobStarted();
        QCOMPARE(stateLogErrors().size(), 1);
        QCOMPARE(QDir(disk(QStringLiteral("src/sub"))).entryList(QDir::NoDotAndDotDot | QDir::AllEntries),
                 QStringList{QStringLiteral("in.txt")});
        QCOMPARE(QDir(disk(QStringLiteral("dst"))).entryList(QDir::NoDotAndDotDot | QDir::AllEntries),
                 QStringList{QStringLiteral("keep.txt")});
    }

    // Names the folder already holds: a file and a folder of the same names, and one new file. Nothing is
    // overwritten before the person says so; Skip puts only the new one, Cancel nothing.
    void takenNamesAreAskedAbout_data()
    {
        QTest::addColumn<QString>("how"); // drop, key, menu
        QTest::addColumn<bool>("cut");
        QTest::addColumn<QString>("answer"); // replaceButton, skipButton, cancelButton
        QTest::newRow("drop, replace") << "drop" << false << "replaceButton";
        QTest::newRow("drop, skip") << "drop" << false << "skipButton";
        QTest::newRow("drop, cancel") << "drop" << false << "cancelButton";
        QTest::newRow("key paste of a cut, skip") << "key" << true << "skipButton";
        QTest::newRow("menu paste of a cut, replace") << "menu" << true << "replaceButton";
    }
    void takenNamesAreAskedAbout()
    {
        QFETCH(QString, how);
        QFETCH(bool, cut);
        QFETCH(QString, answer);
        QVERIFY(writeTestFile(disk(QStringLiteral("src/a.txt")), "new a"));
        QVERIFY(writeTestFile(disk(QStringLiteral("src/b.txt")), "new b"));
        QVERIFY(writeTestFile(disk(QStringLiteral("src/sub/f.txt")), "new f"));
        QVERIFY(writeTestFile(disk(QStringLiteral("dst/a.txt")), "old a"));
        QVERIFY(writeTestFile(disk(QStringLiteral("dst/sub/f.txt")), "old f"));
        const QList<FileItem> items{aliasFile(QStringLiteral("src/a.txt")), aliasFile(QStringLiteral("src/b.txt")),
                                    aliasFolder(QStringLiteral("src/sub"))};
        const FileItem target = localFolder(QStringLiteral("dst"));
        QCoro::Task<> put = how == u"drop"  ? ExplorerDropHandler::onDrop(_window, items, target, false)
                            : how == u"key" ? ExplorerDropHandler::onDrop(_window, items, target, false, true, cut)
                                            : QCoro::Task<>();
        if (how == u"menu") {
            CutCopyPaste::setItems(items, cut);
            put = ExplorerDropHandler::onPaste(_window, target);
            CutCopyPaste::clearItems();
        }
        QTRY_VERIFY(openDialog());
        ModalDialog* question = openDialog();
        QCOMPARE(dialog_driver::titleOf(question), QStringLiteral("Replace existing items?"));
        QCOMPARE(dialog_driver::messageOf(question),
                 u"2 items already exist in dst. Replacing overwrites files of the same name; a folder of the same "
                 "name is merged, and its files of the same names are overwritten.\n\na.txt\nsub"_s);
        saveScreenshot(_window, QStringLiteral("replace-existing-question"));
        QTest::mouseClick(question->findChild<CustomFilledButton*>(answer), Qt::LeftButton);
        await(std::move(put));

        if (answer == u"cancelButton") {
            expectNoJobStarted();
            QVERIFY(!QFileInfo::exists(disk(QStringLiteral("dst/b.txt"))));
        } else {
            QTRY_COMPARE_WITH_TIMEOUT(readTestFile(disk(QStringLiteral("dst/b.txt"))), QByteArray("new b"),
                                      kJobEndTimeoutMs);
        }
        const bool replaced = answer == u"replaceButton";
        QTRY_COMPARE_WITH_TIMEOUT(readTestFile(disk(QStringLiteral("dst/a.txt"))),
                                  replaced ? QByteArray("new a") : QByteArray("old a"), kJobEndTimeoutMs);
        QTRY_COMPARE_WITH_TIMEOUT(readTestFile(disk(QStringLiteral("dst/sub/f.txt"))),
                                  replaced ? QByteArray("new f") : QByteArray("old f"), kJobEndTimeoutMs);
        // What was skipped or kept back stays where it was, also after a cut.
        if (!replaced)
            QCOMPARE(readTestFile(disk(QStringLiteral("src/a.txt"))), QByteArray("new a"));
        if (cut && answer == u"skipButton")
            QTRY_VERIFY_WITH_TIMEOUT(!QFileInfo::exists(disk(QStringLiteral("src/b.txt"))), kJobEndTimeoutMs);
    }

    void pasteFromTheMenu_data()
    {
        QTest::addColumn<bool>("cut");
        QTest::newRow("after a copy") << false;
        QTest::newRow("after a cut") << true;
    }
    void pasteFromTheMenu()
    {
        QFETCH(bool, cut);
        SettingsController::instance().updateConfirmDragAndDrop(true); // a menu paste never asks
        const FileItem item = aliasFile(QStringLiteral("src/a.txt"));
        CutCopyPaste::setItems({item}, cut);
        await(ExplorerDropHandler::onPaste(_window, localFolder(QStringLiteral("dst"))));
        QVERIFY(!openDialog());
        if (cut) {
            expectMoved(QStringLiteral("src/a.txt"), QStringLiteral("dst/a.txt"));
            // Moved away, it cannot be pasted again.
            QTRY_VERIFY_WITH_TIMEOUT(!CutCopyPaste::hasItems(), kJobEndTimeoutMs);
        } else {
            expectCopied(QStringLiteral("src/a.txt"), QStringLiteral("dst/a.txt"));
            QCOMPARE(CutCopyPaste::items(), QList<FileItem>{item});
        }
        CutCopyPaste::clearItems();
    }

    // Only what was moved leaves the clipboard: a cut whose move failed can be pasted again.
    void aFailedMoveStaysOnTheClipboard()
    {
        const FileItem moved = aliasFile(QStringLiteral("src/a.txt"));
        const FileItem gone = aliasFile(QStringLiteral("src/gone.txt"));
        CutCopyPaste::setItems({moved, gone}, true);
        await(ExplorerDropHandler::onPaste(_window, localFolder(QStringLiteral("dst"))));
        expectMoved(QStringLiteral("src/a.txt"), QStringLiteral("dst/a.txt"));
        QTRY_COMPARE_WITH_TIMEOUT(CutCopyPaste::items(), QList<FileItem>{gone}, kJobEndTimeoutMs);
        // The failed move's end is told before its outcome: once it is in the log, its item has settled.
        const auto failedEnd = [] {
            for (const JobStateLogItem& line : stateLog()) {
                if (line.eventType == u"ERROR"_s && line.operationStatus == OperationStatus::failed)
                    return true;
            }
            return false;
        };
        QTRY_VERIFY_WITH_TIMEOUT(failedEnd(), kJobEndTimeoutMs);
        QCOMPARE(CutCopyPaste::items(), QList<FileItem>{gone});
        CutCopyPaste::clearItems();
    }
};

VANTYX_UI_TEST_MAIN(ExplorerDropHandlerTest)
#include "tst_explorer_drop_handler.moc"
