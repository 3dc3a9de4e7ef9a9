// ctest-label: integration
#include "api_test_util.h"
#include "dialog_driver.h"
#include "file_tree_util.h"
#include "interface_language.h"
#include "job_test_util.h"
#include "rclone_fixture.h"
#include "screenshot.h"
#include "ui_test_env.h"

#include "core/controller/files/fetch_child_file_items.h"
#include "core/controller/remotes/fetch_remote_list.h"
#include "core/l10n/app_localizations.h"
#include "core/l10n/locale_notifier.h"
#include "core/model/sync_items_info.h"
#include "core/paths/rclone_path.h"
#include "ui/view/compare/compare_row_model.h"
#include "ui/view/compare/sync_folder_compare_dlg.h"
#include "ui/view/compare/sync_folder_compare_dlg_state.h"
#include "ui/view/components/custom_filled_button.h"
#include "ui/view/components/dialogs/modal_dialog.h"
#include "ui/view/components/plain_label.h"
#include "ui/view/explorer/browse_folder_select_dialog.h"
#include "ui/view/explorer/folder_tree_model.h"
#include "ui/view/explorer/folder_tree_picker.h"
#include "ui/view/explorer/folder_tree_view.h"

#include <QAbstractItemModelTester>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHeaderView>
#include <QLabel>
#include <QProcess>
#include <QScopeGuard>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTableView>
#include <QTest>
#include <QToolButton>

#include <memory>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;
using namespace vantyx::test;
using namespace dialog_driver;

namespace {

// A row as "kind:left|right" with names, "-" for an absent side.
QString describe(const CompareItem& r)
{
    static const char* kinds[] = {"copyToRight", "delete", "copyToLeft", "equal", "notEqual", "none"};
    return QLatin1String(kinds[int(r.type)]) + u':' + (r.left ? r.left->Name : u"-"_s) + u'|' +
           (r.right ? r.right->Name : u"-"_s);
}

} // namespace

class TestSyncFolderCompareDlg : public QObject {
    Q_OBJECT
    RcloneFixture rclone;
    std::unique_ptr<QWidget> window;
    QPointer<ModalDialog> dialog;
    std::unique_ptr<QAbstractItemModelTester> tester;
    int cases = 0;

    SyncFolderCompareDlg* body() const { return dialog ? dialog->findChild<SyncFolderCompareDlg*>() : nullptr; }
    SyncFolderCompareDlgState* state() const { return body()->state(); }
    template <class T> T* find(const QString& name) const { return dialog->findChild<T*>(name); }
    QToolButton* button(const QString& name) const { return find<QToolButton>(name); }
    void click(const QString& name)
    {
        QToolButton* b = button(name);
        QVERIFY2(b, qPrintable(name));
        QVERIFY(b->isEnabled());
        QTest::mouseClick(b, Qt::LeftButton);
    }
    int sel() const { return state()->selectedIndex().value_or(-1); }
    // Opens a side's folder picker with its button and, once the picker has listed its start folder, takes
    // that folder with OK (it gives the folder it stands on); waits until the picker is no longer on top.
    void pickStartFolder(const QString& sideButton)
    {
        click(sideButton);
        QTRY_VERIFY(top(window.get()) != dialog.data());
        const QPointer<ModalDialog> picker = top(window.get());
        auto* browse = picker->findChild<BrowseFolderSelectDialog*>();
        QVERIFY(browse);
        QSignalSpy opened(browse, &BrowseFolderSelectDialog::opened);
        QVERIFY(opened.wait(10000));
        press(picker->findChild<CustomFilledButton*>(u"okButton"_s));
        QTRY_VERIFY(top(window.get()) && top(window.get()) != picker.data());
    }
    QString dir(const QString& relative) const { return rclone.dataDir() + u'/' + relative; }

    // A fresh pair of folders under the alias remote, shown in panels 0 and 1.
    std::pair<QString, QString> pair(const QStringList& left, const QStringList& right)
    {
        const QString base = u"case%1"_s.arg(++cases);
        buildFolder(dir(base + u"/left"_s), left);
        buildFolder(dir(base + u"/right"_s), right);
        SyncItemsInfo::instance().setSyncInfo(0, u"alias:"_s, base + u"/left"_s);
        SyncItemsInfo::instance().setSyncInfo(1, u"alias:"_s, base + u"/right"_s);
        return {base + u"/left"_s, base + u"/right"_s};
    }
    // What the list shows, and every row of the run under it, checked against the model rules from the
    // first row on; the rows model's tester goes with it.
    void watchModels()
    {
        tester = std::make_unique<QAbstractItemModelTester>(body()->list()->model(),
                                                            QAbstractItemModelTester::FailureReportingMode::QtTest);
        new QAbstractItemModelTester(state()->rowModel(), QAbstractItemModelTester::FailureReportingMode::QtTest,
                                     state()->rowModel());
    }
    // Opens the dialog from panel 0 and waits for its first run to end.
    void openAndCompare(int panelIndex = 0)
    {
        dialog = SyncFolderCompareDlg::show(window.get(), panelIndex);
        QVERIFY(body());
        watchModels();
        QSignalSpy done(state(), &SyncFolderCompareDlgState::comparisonFinished);
        QVERIFY(done.wait(20000));
    }
    void reload()
    {
        QSignalSpy done(state(), &SyncFolderCompareDlgState::comparisonFinished);
        QTest::mouseClick(find<QPushButton>(u"reloadButton"_s), Qt::LeftButton);
        QVERIFY(done.wait(20000));
    }
    QStringList visibleRows() const
    {
        QStringList out;
        for (int i = 0; i < state()->visibleCount(); ++i)
            out.append(describe(state()->visibleRow(i)));
        return out;
    }
    // Taps the visible row as a person does: scrolled into view, then clicked.
    void tapRow(int i)
    {
        QTableView* list = body()->list();
        const QModelIndex index = list->model()->index(i, CompareRowModel::leftName);
        list->scrollTo(index);
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(index).center());
    }
    int rowOf(const QString& description) const { return int(visibleRows().indexOf(description)); }
    // Answers the delete question with its Delete (true) or Cancel button, and tells what it asked.
    QString answerDelete(bool proceed)
    {
        QString message;
        answer(proceed, &message);
        return message;
    }
    void answer(bool proceed, QString* message)
    {
        QTRY_VERIFY(top(window.get()) && top(window.get()) != dialog.data());
        *message = messageOf(top(window.get()));
        press(top(window.get())->findChild<CustomFilledButton*>(proceed ? u"deleteButton"_s : u"cancelButton"_s));
        QTRY_COMPARE(top(window.get()), dialog.data());
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(startOwnRclone(rclone));
        setListingRetryDelay(20ms);
        connectApiTo(rclone);
        await(FetchRemoteList::instance().init());
    }
    void init()
    {
        SyncItemsInfo::instance() = SyncItemsInfo();
        SyncItemsInfo::instance().localRoots = {u"/"_s};
        window = std::make_unique<QWidget>();
        window->resize(1400, 860);
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    }
    void cleanup()
    {
        tester.reset();
        window.reset();
        QTRY_VERIFY(!dialog);
    }

    void startFoldersFromThePanels_data()
    {
        QTest::addColumn<int>("viewCount");
        QTest::addColumn<int>("panelIndex");
        QTest::addColumn<QStringList>("panels"); // remote|path per panel
        QTest::addColumn<QString>("left");
        QTest::addColumn<QString>("right");
        QTest::newRow("next panel") << 2 << 1 << QStringList{u"mem:|a"_s, u"alias:|b"_s} << u"alias:b"_s << u"mem:a"_s;
        QTest::newRow("three panels, the next one empty")
            << 3 << 0 << QStringList{u"alias:|a"_s, u"|"_s, u"mem:|c"_s} << u"alias:a"_s << u"mem:c"_s;
        // A right side that would hold the left one is not prefilled: the left's remote, no folder chosen.
        QTest::newRow("one panel") << 1 << 0 << QStringList{u"alias:|a"_s} << u"alias:a"_s << u"alias:?"_s;
        QTest::newRow("other panel without a location")
            << 2 << 0 << QStringList{u"alias:|a"_s, u"|"_s} << u"alias:a"_s << u"alias:?"_s;
        QTest::newRow("other panel at the left's root")
            << 2 << 0 << QStringList{u"alias:|a"_s, u"alias:|"_s} << u"alias:a"_s << u"alias:?"_s;
        QTest::newRow("other panel inside the left one")
            << 2 << 1 << QStringList{u"alias:|a/b"_s, u"alias:|a"_s} << u"alias:a"_s << u"alias:?"_s;
    }
    void startFoldersFromThePanels()
    {
        QFETCH(int, viewCount);
        QFETCH(int, panelIndex);
        QFETCH(QStringList, panels);
        QFETCH(QString, left);
        QFETCH(QString, right);
        SyncItemsInfo info;
        info.viewCount = viewCount;
        for (int i = 0; i < panels.size(); ++i)
            info.panels[i] = {panels[i].section(u'|', 0, 0), panels[i].section(u'|', 1)};
        SyncFolderCompareDlgState s;
        s.initializeTabInfo(info, panelIndex);
        QCOMPARE(s.leftRemote().value_or(QString()) + u':' + s.leftPath(), left);
        QCOMPARE(s.rightRemote().value_or(QString()) + u':' + (s.rightChosen() ? s.rightPath() : u"?"_s), right);
    }

    // Opened with no folder for the right side: nothing is compared, the right side asks for its folder.
    // The picked folder is the remote's root, which holds the left folder: the dialog asks first, and
    // compares only when told to, also at Reload. Declined with Cancel or Escape, the dialog stays as
    // it was and usable: another folder picked for the right side is compared at Reload.
    void aRootIsComparedWithAFolderInsideItOnlyWhenAsked()
    {
        buildFolder(dir(u"nested/left"_s), {u"f.txt=1"_s});
        buildFolder(dir(u"beside"_s), {u"f.txt=1"_s, u"g.txt=2"_s});
        SyncItemsInfo::instance().viewCount = 1;
        SyncItemsInfo::instance().setSyncInfo(0, u"alias:"_s, u"nested/left"_s);
        dialog = SyncFolderCompareDlg::show(window.get(), 0);
        QVERIFY(body());
        QTRY_VERIFY(
            find<PlainLabel>(u"rightPathLabel"_s)->text().contains(AppLocalizations::of().compareChooseFolder()));
        QVERIFY(!state()->isComparing());
        QCOMPARE(state()->visibleCount(), 0);

        QSignalSpy done(state(), &SyncFolderCompareDlgState::comparisonFinished);
        pickStartFolder(u"rightFolderButton"_s); // the remote's root
        QTRY_VERIFY(top(window.get()) && top(window.get()) != dialog.data());
        ModalDialog* question = top(window.get());
        QCOMPARE(messageOf(question), AppLocalizations::of().compareNestedFolders(u"alias:nested/left"_s, u"alias:"_s));
        saveScreenshot(window.get(), u"compare-nested-question"_s);
        press(question->findChild<CustomFilledButton*>(u"cancelButton"_s));
        QTRY_COMPARE(top(window.get()), dialog.data());
        QVERIFY(!state()->isComparing());
        QCOMPARE(done.count(), 0);

        const auto reloadAsks = [&]() -> ModalDialog* {
            QTest::mouseClick(find<QPushButton>(u"reloadButton"_s), Qt::LeftButton);
            if (!QTest::qWaitFor([&] { return top(window.get()) != dialog.data(); }, 5000))
                return nullptr;
            return top(window.get());
        };
        question = reloadAsks();
        QVERIFY(question);
        QCOMPARE(messageOf(question), AppLocalizations::of().compareNestedFolders(u"alias:nested/left"_s, u"alias:"_s));
        QTest::keyClick(question, Qt::Key_Escape);
        QTRY_COMPARE(top(window.get()), dialog.data());
        QVERIFY(!state()->isComparing());
        QCOMPARE(done.count(), 0);

        question = reloadAsks();
        QVERIFY(question);
        press(question->findChild<CustomFilledButton*>(u"proceedButton"_s));
        QVERIFY(done.wait(20000));
        QVERIFY(state()->visibleCount() > 0);

        // Another folder for the right side, beside the left one: compared at Reload without a question.
        click(u"rightFolderButton"_s);
        QTRY_VERIFY(top(window.get()) != dialog.data());
        ModalDialog* picker = top(window.get());
        auto* browse = picker->findChild<BrowseFolderSelectDialog*>();
        QVERIFY(browse);
        FolderTreePicker* tree = browse->tree();
        QSignalSpy loaded(tree, &FolderTreePicker::childrenLoaded);
        const auto rowOf = [&](const QString& path) {
            for (int r = 0; r < tree->model()->rowCount(); ++r) {
                const QModelIndex root = tree->model()->index(r, 0);
                for (int c = 0; c < tree->model()->rowCount(root); ++c) {
                    const QModelIndex at = tree->model()->index(c, 0, root);
                    if (at.data(FolderTreeModel::PathRole).toString() == path)
                        return at;
                }
            }
            return QModelIndex();
        };
        if (!rowOf(u"beside"_s).isValid()) {
            const QModelIndex root = tree->model()->index(0, 0);
            QTest::mouseClick(tree->view()->viewport(), Qt::LeftButton, {}, tree->view()->expanderRect(root).center());
        }
        QTRY_VERIFY_WITH_TIMEOUT(rowOf(u"beside"_s).isValid(), 10000);
        const QModelIndex beside = rowOf(u"beside"_s);
        tree->view()->scrollTo(beside);
        QTest::mouseClick(tree->view()->viewport(), Qt::LeftButton, {}, tree->view()->tapRect(beside).center());
        QCOMPARE(tree->selectedFolder().path(), u"beside"_s);
        press(picker->findChild<CustomFilledButton*>(u"okButton"_s));
        QTRY_COMPARE(top(window.get()), dialog.data());
        QTRY_COMPARE(state()->rightPath(), u"beside"_s);
        QTest::mouseClick(find<QPushButton>(u"reloadButton"_s), Qt::LeftButton);
        QVERIFY(done.wait(20000));
        QCOMPARE(top(window.get()), dialog.data());
        QCOMPARE(visibleRows(), (QStringList{u"equal:f.txt|f.txt"_s, u"delete:-|g.txt"_s}));
    }

    // The alias remote is another name of the data folder: a folder beside it on the disk that lies
    // inside the alias's folder is nested all the same, and the comparison asks before it walks it.
    void foldersNestedUnderOtherNamesAreAskedAbout()
    {
        buildFolder(dir(u"named/inner"_s), {u"f.txt=1"_s});
        const QString below = withoutLeadingSlashes(dir(u"named/inner"_s));
        SyncItemsInfo::instance().viewCount = 2;
        SyncItemsInfo::instance().setSyncInfo(0, u"alias:"_s, u"named"_s);
        SyncItemsInfo::instance().setSyncInfo(1, u"/"_s, below);
        dialog = SyncFolderCompareDlg::show(window.get(), 0);
        QVERIFY(body());
        QTRY_VERIFY_WITH_TIMEOUT(top(window.get()) != dialog.data(), 10000);
        ModalDialog* question = top(window.get());
        QCOMPARE(messageOf(question), AppLocalizations::of().compareNestedFolders(u"alias:named"_s, u'/' + below));
        press(question->findChild<CustomFilledButton*>(u"cancelButton"_s));
        QTRY_COMPARE(top(window.get()), dialog.data());
        QVERIFY(!state()->isComparing());
    }

    // A local folder reads as the jobs table writes it, with no colon after the root: in the path bar
    // and in the question about folders inside one another.
    void aLocalSideReadsAsItsPath()
    {
        buildFolder(dir(u"local/inner"_s), {u"f.txt=1"_s});
        const QString below = withoutLeadingSlashes(dir(u"local/inner"_s));
        SyncItemsInfo::instance().viewCount = 1;
        SyncItemsInfo::instance().setSyncInfo(0, u"/"_s, below);
        dialog = SyncFolderCompareDlg::show(window.get(), 0);
        QVERIFY(body());
        auto* leftLabel = find<PlainLabel>(u"leftPathLabel"_s);
        auto* rightLabel = find<PlainLabel>(u"rightPathLabel"_s);
        QTRY_COMPARE(leftLabel->text(), u'/' + below);
        QCOMPARE(rightLabel->text(), u"/  \u2014  "_s + AppLocalizations::of().compareChooseFolder());

        pickStartFolder(u"rightFolderButton"_s); // the disk's root
        QTRY_VERIFY(top(window.get()) && top(window.get()) != dialog.data());
        ModalDialog* question = top(window.get());
        QCOMPARE(messageOf(question), AppLocalizations::of().compareNestedFolders(u'/' + below, u"/"_s));
        press(question->findChild<CustomFilledButton*>(u"cancelButton"_s));
        QTRY_COMPARE(top(window.get()), dialog.data());
        QCOMPARE(leftLabel->text(), u'/' + below);
        QCOMPARE(rightLabel->text(), u"/"_s);
    }

    // At the program's default window (1280 x 1000) and on a 1366 x 768 screen every control of the
    // dialog lies in the window, is the widget a click there reaches, and works.
    void everyControlIsReachable_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::newRow("default window") << QSize(1280, 1000);
        QTest::newRow("1366 x 768") << QSize(1366, 768);
    }
    void everyControlIsReachable()
    {
        QFETCH(QSize, size);
        window->resize(size);
        QTRY_COMPARE(window->size(), size);
        pair({u"a.txt=1"_s, u"sub/b.txt=2"_s}, {u"a.txt=3"_s});
        openAndCompare();
        const QRect inside = window->rect();
        QStringList checked;
        for (QAbstractButton* b : dialog->findChildren<QAbstractButton*>()) {
            if (!b->isVisible())
                continue;
            const QRect r(b->mapTo(window.get(), QPoint(0, 0)), b->size());
            QVERIFY2(inside.contains(r), qPrintable(b->objectName() + u" at "_s + QString::number(r.right())));
            const QWidget* hit = window->childAt(r.center());
            QVERIFY2(hit == b || b->isAncestorOf(hit), qPrintable(b->objectName()));
            checked.append(b->objectName());
        }
        for (const QString& name : {u"reloadButton"_s, u"copyToRightButton"_s, u"copyToLeftButton"_s,
                                    u"compareDeleteButton"_s, u"leftFolderButton"_s, u"rightFolderButton"_s,
                                    u"navigateUpperFolder"_s, u"findLargest"_s, u"filterNotEqual"_s})
            QVERIFY2(checked.contains(name), qPrintable(name));
        // Both halves of the list are in view.
        QTableView* list = body()->list();
        QVERIFY(list->columnViewportPosition(CompareRowModel::rightModified) +
                    list->columnWidth(CompareRowModel::rightModified) <=
                list->viewport()->width());
        saveScreenshot(window.get(), u"compare-dialog-%1x%2"_s.arg(size.width()).arg(size.height()));

        // The controls at the right end work: a row selected, Copy to Right fills its right side.
        tapRow(rowOf(u"notEqual:a.txt|a.txt"_s));
        click(u"copyToRightButton"_s);
        QTRY_VERIFY(rowOf(u"equal:a.txt|a.txt"_s) >= 0);
        QVERIFY(state()->needsReload());
        reload();
        click(u"rightFolderButton"_s);
        QTRY_VERIFY(top(window.get()) != dialog.data());
        QVERIFY(top(window.get())->findChild<BrowseFolderSelectDialog*>());
        top(window.get())->close();
        QTRY_COMPARE(top(window.get()), dialog.data());
    }

    // At the program's default window the dialog's labels, buttons and column titles show whole in every
    // language; only the two paths may be cut.
    void textsAreWholeInEveryLanguage_data() { vantyx::test::addLanguageRows(); }
    void textsAreWholeInEveryLanguage()
    {
        QFETCH(QString, locale);
        const vantyx::test::InterfaceLanguage language(locale);
        QVERIFY(language.ok);
        window->resize(1280, 1000);
        QTRY_COMPARE(window->size(), QSize(1280, 1000));
        pair({u"a.txt=1"_s}, {u"a.txt=3"_s});
        openAndCompare();
        QStringList seen;
        for (QLabel* label : dialog->findChildren<QLabel*>()) {
            const QString name = label->objectName();
            if (!label->isVisible() || label->text().isEmpty() || label->wordWrap() || name == u"leftPathLabel"_s ||
                name == u"rightPathLabel"_s)
                continue;
            const int needed = label->fontMetrics().horizontalAdvance(label->text());
            QVERIFY2(
                needed <= label->contentsRect().width(),
                qPrintable(
                    u"\"%1\" needs %2 px, has %3"_s.arg(label->text()).arg(needed).arg(label->contentsRect().width())));
            seen.append(label->text());
        }
        QVERIFY(seen.contains(AppLocalizations::of().findTheFolder()));
        for (QAbstractButton* b : dialog->findChildren<QAbstractButton*>()) {
            if (b->isVisible() && !b->text().isEmpty())
                QVERIFY2(b->sizeHint().width() <= b->width(), qPrintable(b->text()));
        }
        QHeaderView* header = body()->list()->horizontalHeader();
        for (int c = 0; c < header->count(); ++c) {
            const QString title = body()->list()->model()->headerData(c, Qt::Horizontal).toString();
            QVERIFY2(header->fontMetrics().horizontalAdvance(title) <= header->sectionSize(c), qPrintable(title));
        }
    }

    // Two generated trees give what `rclone check` says of them: the same files equal, differing,
    // on the left only and on the right only.
    void matchesRcloneCheck()
    {
        QStringList left;
        QStringList right;
        for (int d = 0; d < 4; ++d) {
            for (int f = 0; f < 12; ++f) {
                const QString name = u"d%1/sub%2/f%3.txt"_s.arg(d).arg(f % 2).arg(f);
                if (f % 4 != 3)
                    left.append(name + u'=' + QString::number(f + 1));
                if (f % 4 != 2)
                    right.append(name + u'=' + QString::number(f % 5 == 0 ? f + 2 : f + 1));
            }
        }
        left.append(u"only-left/x.bin=4"_s);
        right.append(u"only-right/y.bin=4"_s);
        const auto [l, r] = pair(left, right);
        openAndCompare();

        QStringList ours;
        const auto rel = [](const CompactFileItem& e, const QString& root) { return e.Path.mid(root.size() + 1); };
        for (const CompareItem& row : state()->allItems()) {
            if (row.isDir)
                continue;
            const QChar mark = row.left && row.right ? (row.type == FileComparisonType::equal ? u'=' : u'*')
                               : row.left            ? u'+'
                                                     : u'-';
            ours.append(mark + u' ' + (row.left ? rel(*row.left, l) : rel(*row.right, r)));
        }
        QProcess check;
        check.start(RcloneFixture::rcloneExecutable(),
                    {u"check"_s, u"--size-only"_s, u"--combined"_s, u"-"_s, u"--"_s, dir(l), dir(r)});
        QVERIFY(check.waitForFinished(30000));
        QStringList theirs = QString::fromUtf8(check.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts);
        QVERIFY(theirs.size() > 40);
        ours.sort();
        theirs.sort();
        QCOMPARE(ours, theirs);
        QVERIFY(find<PlainLabel>(u"leftStatus"_s)->text().startsWith(u"%1 Files, "_s.arg(left.size())));
    }

    // The totals join label and value as the interface language does, not with an English ": ", and
    // count each side's files in the language's plural forms.
    void totalsInTheInterfaceLanguage_data()
    {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QString>("left");
        QTest::addColumn<QString>("right");
        QTest::addColumn<QString>("middle"); // not compared when empty
        QTest::newRow("french") << u"fr_FR"_s << u"2 fichiers, 2 B"_s << u"1 fichier, 1 B"_s
                                << u"Fichiers à copier\u00a0: 2 (2 B), fichiers à supprimer\u00a0: 1 (1 B)"_s;
        QTest::newRow("japanese") << u"ja_JP"_s << u"2 ファイル、2 B"_s << u"1 ファイル、1 B"_s
                                  << u"コピーされるファイル：2（2 B）、削除されるファイル：1（1 B）"_s;
        QTest::newRow("german") << u"de_DE"_s << u"2 Dateien, 2 B"_s << u"1 Datei, 1 B"_s
                                << u"Zu kopierende Dateien: 2 (2 B), zu löschende Dateien: 1 (1 B)"_s;
        QTest::newRow("spanish") << u"es_ES"_s << u"2 archivos, 2 B"_s << u"1 archivo, 1 B"_s
                                 << u"Archivos que se copiarán: 2 (2 B), archivos que se eliminarán: 1 (1 B)"_s;
        QTest::newRow("korean") << u"ko_KR"_s << u"파일 2개, 2 B"_s << u"파일 1개, 1 B"_s << QString();
        QTest::newRow("chinese") << u"zh_CN"_s << u"2 个文件，2 B"_s << u"1 个文件，1 B"_s << QString();
        QTest::newRow("traditional chinese") << u"zh_TW"_s << u"2 個檔案，2 B"_s << u"1 個檔案，1 B"_s << QString();
    }
    void totalsInTheInterfaceLanguage()
    {
        QFETCH(QString, locale);
        QFETCH(QString, left);
        QFETCH(QString, right);
        QFETCH(QString, middle);
        QVERIFY(LocaleNotifier::instance().setLocale(QLocale(locale)));
        const auto english = qScopeGuard([] { LocaleNotifier::instance().setLocale(QLocale(u"en_US"_s)); });
        pair({u"a.txt=1"_s, u"b.txt=1"_s}, {u"r.txt=1"_s});
        openAndCompare();
        QCOMPARE(find<PlainLabel>(u"leftStatus"_s)->text(), left);
        QCOMPARE(find<PlainLabel>(u"rightStatus"_s)->text(), right);
        if (!middle.isEmpty())
            QCOMPARE(find<PlainLabel>(u"middleStatus"_s)->text(), middle);
    }

    void filtersDirectionAndNavigation()
    {
        pair({u"a.txt=1"_s, u"b.txt=2"_s, u"c.txt=3"_s, u"f/g.txt=1"_s},
             {u"a.txt=1"_s, u"b.txt=5"_s, u"r.txt=1"_s, u"f/"_s});
        openAndCompare();
        const QStringList all{
            u"equal:a.txt|a.txt"_s, u"notEqual:b.txt|b.txt"_s, u"copyToRight:c.txt|-"_s, u"delete:-|r.txt"_s,
            u"none:f|f"_s,          u"copyToRight:g.txt|-"_s};
        QCOMPARE(visibleRows(), all);
        const QString middle = find<PlainLabel>(u"middleStatus"_s)->text();
        QCOMPARE(middle, u"Files to be copied: 3 (6 B), Files to be deleted: 2 (6 B)"_s);

        // Hiding equal rows and showing them again restores exactly those rows; folder rows stay.
        click(u"filterEqual"_s);
        QCOMPARE(visibleRows(), all.mid(1));
        click(u"filterCopyToRight"_s);
        QCOMPARE(visibleRows(), (QStringList{u"notEqual:b.txt|b.txt"_s, u"delete:-|r.txt"_s, u"none:f|f"_s}));
        click(u"filterEqual"_s);
        click(u"filterCopyToRight"_s);
        QCOMPARE(visibleRows(), all);

        // With the third visible row selected, a filter change clears the selection.
        tapRow(2);
        QCOMPARE(sel(), 2);
        QVERIFY(button(u"copyToRightButton"_s)->isEnabled());
        tapRow(2);
        QCOMPARE(sel(), -1);
        QVERIFY(!button(u"copyToRightButton"_s)->isEnabled());

        // Right to left: left-only rows would be deleted, right-only ones copied; the figures swap.
        tapRow(1);
        click(u"directionRightToLeft"_s);
        QCOMPARE(sel(), -1);
        QCOMPARE(visibleRows(), (QStringList{u"equal:a.txt|a.txt"_s, u"notEqual:b.txt|b.txt"_s, u"delete:c.txt|-"_s,
                                             u"copyToLeft:-|r.txt"_s, u"none:f|f"_s, u"delete:g.txt|-"_s}));
        QCOMPARE(find<PlainLabel>(u"middleStatus"_s)->text(),
                 u"Files to be copied: 2 (6 B), Files to be deleted: 3 (6 B)"_s);
        click(u"directionRightToLeft"_s); // the direction in force: nothing changes
        QCOMPARE(visibleRows()[2], u"delete:c.txt|-"_s);
        click(u"directionLeftToRight"_s);
        QCOMPARE(visibleRows(), all);
        QCOMPARE(find<PlainLabel>(u"middleStatus"_s)->text(), middle);

        // Moves: Down from nothing to the first row, Up from nothing to the last; folder jumps.
        click(u"navigateDown"_s);
        QCOMPARE(sel(), 0);
        click(u"navigateUp"_s); // at the first row: stays
        QCOMPARE(sel(), 0);
        click(u"navigateLowerFolder"_s);
        QCOMPARE(sel(), 4);
        click(u"navigateDown"_s);
        QCOMPARE(sel(), 5);
        click(u"navigateDown"_s); // the last row: stays
        QCOMPARE(sel(), 5);
        click(u"navigateUpperFolder"_s);
        QCOMPARE(sel(), 4);
        click(u"navigateUpperFolder"_s); // no folder above
        QCOMPARE(sel(), 4);
        tapRow(4);
        click(u"navigateUp"_s);
        QCOMPARE(sel(), 5);
        saveScreenshot(window.get(), u"compare-dialog"_s);
    }

    void copyTargetFolders_data()
    {
        QTest::addColumn<QString>("entry");
        QTest::addColumn<QString>("from");
        QTest::addColumn<QString>("to");
        QTest::addColumn<QString>("target");
        QTest::newRow("a file in a subfolder") << u"L/sub/x.txt"_s << u"L"_s << u"R"_s << u"R/sub"_s;
        QTest::newRow("the root's name repeats below it")
            << u"docs/a.b/a/docs/f"_s << u"docs"_s << u"/x/docs"_s << u"x/docs/a.b/a/docs"_s;
        QTest::newRow("a root that is a prefix of a sibling") << u"ab/f"_s << u"a"_s << u"R"_s << QString();
        QTest::newRow("from an empty root") << u"b/f.txt"_s << QString() << u"R"_s << u"R/b"_s;
        QTest::newRow("to an empty root") << u"L/b/f.txt"_s << u"/L"_s << QString() << u"b"_s;
        QTest::newRow("a file in the root, to an empty root") << u"L/f.txt"_s << u"L"_s << QString() << QString();
    }
    void copyTargetFolders()
    {
        QFETCH(QString, entry);
        QFETCH(QString, from);
        QFETCH(QString, to);
        QFETCH(QString, target);
        const std::optional<QString> got = SyncFolderCompareDlgState::counterpartFolder(entry, from, to);
        if (QTest::currentDataTag() == QByteArray("a root that is a prefix of a sibling"))
            QVERIFY(!got);
        else
            QCOMPARE(got.value_or(u"<none>"_s), target);
    }

    // Copies land in the corresponding folder on disk (a file "a" in "a.b" too, which a text
    // replacement of "/a" would misplace), and fill the row.
    void copiesLandOnDisk()
    {
        const QString base = u"case%1"_s.arg(++cases);
        buildFolder(dir(base + u"/docs"_s),
                    {u"a.b/a=3"_s, u"a.b/diff.txt=2"_s, u"tree/t1.txt=1"_s, u"tree/u/t2.txt=1"_s});
        buildFolder(dir(base + u"/backup/docs"_s), {u"a.b/diff.txt=9"_s, u"a.b/theirs.txt=4"_s});
        SyncItemsInfo::instance().setSyncInfo(0, u"alias:"_s, base + u"/docs"_s);
        SyncItemsInfo::instance().setSyncInfo(1, u"alias:"_s, base + u"/backup/docs"_s);
        openAndCompare();
        const QString left = dir(base + u"/docs"_s);
        const QString right = dir(base + u"/backup/docs"_s);

        tapRow(rowOf(u"copyToRight:a|-"_s));
        click(u"copyToRightButton"_s);
        QCOMPARE(sel(), -1);
        QVERIFY(find<QPushButton>(u"reloadButton"_s)->styleSheet().contains(u"background"_s));
        QTRY_VERIFY_WITH_TIMEOUT(rowOf(u"equal:a|a"_s) >= 0, 15000);
        QVERIFY(QFileInfo(right + u"/a.b/a"_s).size() == 3);

        tapRow(rowOf(u"notEqual:diff.txt|diff.txt"_s));
        click(u"copyToRightButton"_s);
        QTRY_VERIFY_WITH_TIMEOUT(QFileInfo(right + u"/a.b/diff.txt"_s).size() == 2, 15000);

        tapRow(rowOf(u"delete:-|theirs.txt"_s));
        click(u"copyToRightButton"_s); // nothing on the left to copy: the row stays selected as it was
        QVERIFY(rowOf(u"delete:-|theirs.txt"_s) >= 0);
        click(u"copyToLeftButton"_s);
        QTRY_VERIFY_WITH_TIMEOUT(QFileInfo(left + u"/a.b/theirs.txt"_s).size() == 4, 15000);

        // A folder goes with everything in it; only its own row is filled.
        tapRow(rowOf(u"none:tree|-"_s));
        click(u"copyToRightButton"_s);
        // rclone copies a folder's files side by side, in no set order: only the row, which changes once
        // rclone reports the whole copy done, says that every file is there.
        QTRY_VERIFY_WITH_TIMEOUT(rowOf(u"none:tree|tree"_s) >= 0, 15000);
        QVERIFY(QFileInfo::exists(right + u"/tree/u/t2.txt"_s));
        QVERIFY(QFileInfo::exists(right + u"/tree/t1.txt"_s));
        QVERIFY(!QFileInfo::exists(right + u"/tree/tree"_s));
        QVERIFY(rowOf(u"copyToRight:t1.txt|-"_s) >= 0);

        reload();
        QVERIFY(!find<QPushButton>(u"reloadButton"_s)->styleSheet().contains(u"background"_s));
        for (const CompareItem& row : state()->allItems())
            QVERIFY2(row.type == FileComparisonType::equal || row.isDir, qPrintable(describe(row)));
    }

    // An empty root on one side (the memory remote's root): copies in both directions land in the
    // corresponding folder, and deleting a folder under it removes its rows.
    void emptyRoots()
    {
        const QString base = u"case%1"_s.arg(++cases);
        buildFolder(dir(base), {u"seed.txt=3"_s});
        QCOMPARE(rclone
                     .call(u"operations/copyfile"_s, {{u"srcFs"_s, u"alias:"_s},
                                                      {u"srcRemote"_s, base + u"/seed.txt"_s},
                                                      {u"dstFs"_s, u"mem:"_s},
                                                      {u"dstRemote"_s, u"bkt/m.txt"_s}})
                     .status,
                 200);
        buildFolder(dir(base + u"/r"_s), {u"bkt/n.txt=1"_s, u"bkt/inner/o.txt=1"_s});
        SyncItemsInfo::instance().setSyncInfo(0, u"mem:"_s, QString());
        SyncItemsInfo::instance().setSyncInfo(1, u"alias:"_s, base + u"/r"_s);
        openAndCompare();
        QCOMPARE(visibleRows(), (QStringList{u"none:bkt|bkt"_s, u"copyToRight:m.txt|-"_s, u"delete:-|n.txt"_s,
                                             u"none:-|bkt/inner"_s, u"delete:-|o.txt"_s}));
        tapRow(1);
        click(u"copyToRightButton"_s);
        QTRY_VERIFY_WITH_TIMEOUT(QFileInfo(dir(base + u"/r/bkt/m.txt"_s)).size() == 3, 15000);
        tapRow(rowOf(u"delete:-|n.txt"_s));
        click(u"copyToLeftButton"_s);
        QTRY_VERIFY_WITH_TIMEOUT(
            rclone.call(u"operations/stat"_s, {{u"fs"_s, u"mem:"_s}, {u"remote"_s, u"bkt/n.txt"_s}})
                .body.value(u"item"_s)
                .isObject(),
            15000);

        // Deleting the folder row below the empty root removes its whole subtree's rows.
        tapRow(0);
        click(u"compareDeleteButton"_s);
        QVERIFY(answerDelete(true).startsWith(u"Delete 2 items, one on each side?\nbkt"_s));
        QTRY_COMPARE(visibleRows(), QStringList());
        QTRY_VERIFY_WITH_TIMEOUT(!QFileInfo::exists(dir(base + u"/r/bkt"_s)), 15000);
    }

    void deleteAsksAndRemoves()
    {
        const auto [l, r] = pair({u"same.txt=2"_s, u"mine.txt=1"_s, u"a/x.txt=1"_s, u"a/in/y.txt=1"_s, u"ab/z.txt=1"_s},
                                 {u"same.txt=2"_s, u"a/x.txt=1"_s, u"ab/z.txt=1"_s});
        openAndCompare();
        QCOMPARE(visibleRows(), (QStringList{u"copyToRight:mine.txt|-"_s, u"equal:same.txt|same.txt"_s, u"none:a|a"_s,
                                             u"equal:x.txt|x.txt"_s, u"none:a/in|-"_s, u"copyToRight:y.txt|-"_s,
                                             u"none:ab|ab"_s, u"equal:z.txt|z.txt"_s}));
        // Cancelled: nothing is deleted and the row stays.
        tapRow(0);
        click(u"compareDeleteButton"_s);
        QCOMPARE(answerDelete(false), u"Delete 1 item on the left side?\nmine.txt"_s);
        QVERIFY(QFileInfo::exists(dir(l + u"/mine.txt"_s)));
        QCOMPARE(state()->visibleCount(), 8);

        // With equal rows hidden, the second visible row is a's folder row: both trees go, ab stays.
        click(u"filterEqual"_s);
        tapRow(1);
        QCOMPARE(describe(state()->visibleRow(1)), u"none:a|a"_s);
        click(u"compareDeleteButton"_s);
        const QString asked = answerDelete(true);
        QVERIFY2(asked.startsWith(u"Delete 2 items, one on each side?\na\n\n"_s), qPrintable(asked));
        QVERIFY2(asked.contains(u"3 listed entries"_s), qPrintable(asked));
        QTRY_COMPARE(visibleRows(), (QStringList{u"copyToRight:mine.txt|-"_s, u"none:ab|ab"_s}));
        QCOMPARE(sel(), -1);
        QTRY_VERIFY_WITH_TIMEOUT(!QFileInfo::exists(dir(l + u"/a"_s)) && !QFileInfo::exists(dir(r + u"/a"_s)), 15000);
        QVERIFY(QFileInfo::exists(dir(l + u"/ab/z.txt"_s)));
        click(u"filterEqual"_s);
        QCOMPARE(visibleRows(), (QStringList{u"copyToRight:mine.txt|-"_s, u"equal:same.txt|same.txt"_s, u"none:ab|ab"_s,
                                             u"equal:z.txt|z.txt"_s}));

        // An equal row: the file on both sides.
        tapRow(1);
        click(u"compareDeleteButton"_s);
        QCOMPARE(answerDelete(true), u"Delete 2 items, one on each side?\nsame.txt"_s);
        QTRY_COMPARE(visibleRows().size(), 3);
        QTRY_VERIFY_WITH_TIMEOUT(
            !QFileInfo::exists(dir(l + u"/same.txt"_s)) && !QFileInfo::exists(dir(r + u"/same.txt"_s)), 15000);
        QCOMPARE(visibleRows().first(), u"copyToRight:mine.txt|-"_s);
        QVERIFY(QFileInfo::exists(dir(l + u"/mine.txt"_s)));
    }

    // What rclone could not do stays as it was: the name too long for the local side keeps its row, the
    // file that went meanwhile keeps its own, and the status line says why; what it did do shows.
    void aFailedCopyOrDeleteLeavesItsRow()
    {
        const QString base = u"case%1"_s.arg(++cases);
        const QString bucket = u"fail%1"_s.arg(cases);
        const QString longName = QString(300, u'n') + u".txt"_s;
        buildFolder(dir(base), {u"seed.txt=3"_s});
        for (const QString& name : {u"ok.txt"_s, longName}) {
            QCOMPARE(rclone
                         .call(u"operations/copyfile"_s, {{u"srcFs"_s, u"alias:"_s},
                                                          {u"srcRemote"_s, base + u"/seed.txt"_s},
                                                          {u"dstFs"_s, u"mem:"_s},
                                                          {u"dstRemote"_s, bucket + u'/' + name}})
                         .status,
                     200);
        }
        buildFolder(dir(base + u"/r"_s), {u"gone.txt=1"_s});
        SyncItemsInfo::instance().setSyncInfo(0, u"mem:"_s, bucket);
        SyncItemsInfo::instance().setSyncInfo(1, u"alias:"_s, base + u"/r"_s);
        openAndCompare();
        const QString longRow = u"copyToRight:"_s + longName + u"|-"_s;
        QVERIFY2(rowOf(longRow) >= 0 && rowOf(u"copyToRight:ok.txt|-"_s) >= 0, qPrintable(visibleRows().join(u' ')));
        auto* failure = find<QLabel>(u"failureStatus"_s);
        QVERIFY(failure && !failure->isVisible());

        tapRow(rowOf(u"copyToRight:ok.txt|-"_s));
        click(u"copyToRightButton"_s);
        QTRY_VERIFY_WITH_TIMEOUT(rowOf(u"equal:ok.txt|ok.txt"_s) >= 0, 15000);
        QCOMPARE(QFileInfo(dir(base + u"/r/ok.txt"_s)).size(), 3);
        QVERIFY(!failure->isVisible());

        tapRow(rowOf(longRow));
        click(u"copyToRightButton"_s);
        QTRY_VERIFY_WITH_TIMEOUT(failure->isVisible(), 15000);
        QVERIFY2(failure->toolTip().startsWith(longName.left(24) + u"\u2026"_s + longName.right(23) +
                                               u" was not copied: "_s),
                 qPrintable(failure->toolTip()));
        QVERIFY2(failure->toolTip().contains(u"file name too long"_s), qPrintable(failure->toolTip()));
        QVERIFY(rowOf(longRow) >= 0);
        QCOMPARE(state()->statistics()._leftChangeCount, 1);

        QVERIFY(QFile::remove(dir(base + u"/r/gone.txt"_s)));
        tapRow(rowOf(u"delete:-|gone.txt"_s));
        click(u"compareDeleteButton"_s);
        answerDelete(true);
        QTRY_VERIFY_WITH_TIMEOUT(failure->toolTip().startsWith(u"gone.txt was not deleted: "_s), 15000);
        QVERIFY(rowOf(u"delete:-|gone.txt"_s) >= 0);

        // A new run shows what is there, and no old failure.
        reload();
        QVERIFY(!failure->isVisible());
        QCOMPARE(visibleRows(), (QStringList{longRow, u"equal:ok.txt|ok.txt"_s}));
    }

    void finderAndFigures()
    {
        // big: one changed file of 50 B; many: three changed files of 1 B; zero: one changed empty file.
        pair({u"top.txt=7"_s, u"big/f.bin=50"_s, u"many/a=1"_s, u"many/b=1"_s, u"many/c=1"_s, u"zero/e="_s,
              u"calm/s=2"_s},
             {u"top.txt=8"_s, u"calm/s=2"_s});
        openAndCompare();
        const int big = rowOf(u"none:big|-"_s);
        const int many = rowOf(u"none:many|-"_s);
        const int zero = rowOf(u"none:zero|-"_s);
        QVERIFY(big >= 0 && many >= 0 && zero >= 0);
        QCOMPARE(find<PlainLabel>(u"leftStatus"_s)->text(), u"7 Files, 62 B"_s);
        QCOMPARE(find<PlainLabel>(u"rightStatus"_s)->text(), u"2 Files, 10 B"_s);

        click(u"findLargest"_s);
        QCOMPARE(sel(), big);
        click(u"findLarger"_s); // the largest already
        QCOMPARE(sel(), big);
        click(u"findSmaller"_s);
        QCOMPARE(sel(), many);
        click(u"findSmallest"_s);
        QCOMPARE(sel(), many); // zero has no bytes: not in the size ranking

        QTest::mouseClick(find<QToolButton>(u"findModeCount"_s), Qt::LeftButton);
        QCOMPARE(state()->findMode(), u"Count"_s);
        click(u"findLargest"_s);
        QCOMPARE(sel(), many);
        click(u"findSmallest"_s);
        const int smallest = sel();
        QVERIFY(smallest == big || smallest == zero);

        // With rows hidden, the finder still lands on the folder row at its visible index; after the
        // folder "big" is deleted the rankings follow, so Largest never picks the row that slid up.
        click(u"filterCopyToRight"_s);
        QTest::mouseClick(find<QToolButton>(u"findModeSize"_s), Qt::LeftButton);
        click(u"findLargest"_s);
        QCOMPARE(describe(state()->visibleRow(*state()->selectedIndex())), u"none:big|-"_s);
        click(u"compareDeleteButton"_s);
        answerDelete(true);
        QTRY_COMPARE(rowOf(u"none:big|-"_s), -1);
        click(u"findLargest"_s);
        QCOMPARE(describe(state()->visibleRow(*state()->selectedIndex())), u"none:many|-"_s);

        // A file row selected: Next larger does nothing.
        click(u"filterCopyToRight"_s);
        tapRow(rowOf(u"copyToRight:a|-"_s));
        const int before = sel();
        QVERIFY(before >= 0);
        click(u"findLarger"_s);
        QCOMPARE(sel(), before);
    }

    // A folder that goes away between its row and its listing shows as unreadable on that side, its
    // other side's contents do not show up as one-sided, and it is counted apart.
    void unreadableFolders()
    {
        const auto [l, r] = pair({u"x/a.txt=1"_s, u"x/b.txt=1"_s, u"y/c.txt=1"_s}, {u"x/a.txt=1"_s, u"y/c.txt=2"_s});
        dialog = SyncFolderCompareDlg::show(window.get(), 0);
        QVERIFY(body());
        const QString rightX = dir(r + u"/x"_s);
        connect(state()->rowModel(), &QAbstractItemModel::rowsInserted, this, [this, rightX] {
            const int n = state()->visibleCount();
            if (n > 0 && describe(state()->visibleRow(n - 1)) == u"none:x|x"_s)
                QDir(rightX).removeRecursively();
        });
        QSignalSpy done(state(), &SyncFolderCompareDlgState::comparisonFinished);
        QVERIFY(done.wait(20000));
        QCOMPARE(visibleRows(), (QStringList{u"none:x|x"_s, u"none:y|y"_s, u"notEqual:c.txt|c.txt"_s}));
        QVERIFY(state()->visibleRow(0).rightUnreadable && !state()->visibleRow(0).leftUnreadable);
        const QAbstractItemModel* model = body()->list()->model();
        QCOMPARE(model->index(0, CompareRowModel::rightName).data().toString(), u"x  \u2014  Could not be read"_s);
        QCOMPARE(model->index(0, CompareRowModel::leftName).data().toString(), u"x"_s);
        QVERIFY(find<PlainLabel>(u"unreadableStatus"_s)->text().endsWith(u" 1 folder could not be read"_s));
        QCOMPARE(find<PlainLabel>(u"leftStatus"_s)->text(), u"1 Files, 1 B"_s);
        saveScreenshot(window.get(), u"compare-unreadable"_s);

        // A comparison root that cannot be listed: no rows at all, and the path says so.
        tester.reset();
        window.reset();
        QTRY_VERIFY(!dialog);
        init();
        SyncItemsInfo::instance().setSyncInfo(0, u"alias:"_s, l);
        SyncItemsInfo::instance().setSyncInfo(1, u"alias:"_s, r + u"/gone"_s);
        openAndCompare();
        QCOMPARE(state()->visibleCount(), 0);
        QVERIFY(state()->rightRootUnreadable());
        QVERIFY(find<PlainLabel>(u"rightPathLabel"_s)->text().endsWith(u"Could not be read"_s));
        QVERIFY(find<PlainLabel>(u"unreadableStatus"_s)->isVisible());
    }

    void stopAndReload()
    {
        QStringList many;
        for (int d = 0; d < 30; ++d)
            many.append(u"d%1/f.txt=1"_s.arg(d));
        pair(many, {});
        dialog = SyncFolderCompareDlg::show(window.get(), 0);
        QVERIFY(body());
        QTRY_VERIFY(state()->isComparing());
        QTRY_VERIFY(find<QPushButton>(u"stopButton"_s)->isVisible());
        QTest::mouseClick(find<QPushButton>(u"stopButton"_s), Qt::LeftButton);
        QVERIFY(find<QPushButton>(u"reloadButton"_s)->isVisible());
        // Reload at once: only the new run's rows appear.
        reload();
        QCOMPARE(state()->visibleCount(), 60);
        QCOMPARE(visibleRows().count(u"none:d0|-"_s), 1);
    }

    // A level bigger than the window takes in one turn arrives in parts, in order, with its figures; a
    // delete or a Stop between two parts acts on the rows shown so far.
    void aBigLevelArrivesInParts_data()
    {
        QTest::addColumn<QString>("during");
        QTest::newRow("undisturbed") << u"nothing"_s;
        QTest::newRow("a delete while it arrives") << u"delete"_s;
        QTest::newRow("Stop while it arrives") << u"stop"_s;
    }
    void aBigLevelArrivesInParts()
    {
        QFETCH(QString, during);
        QStringList left;
        QStringList right;
        QStringList expected;
        for (int i = 0; i < 9000; ++i) {
            const QString name = u"f%1.txt"_s.arg(i, 5, 10, QLatin1Char('0'));
            left.append(name + u"=1"_s);
            if (i % 1000 == 0) {
                right.append(name + u"=2"_s);
                expected.append(u"notEqual:"_s + name + u'|' + name);
            } else if (i % 100 == 0) {
                right.append(name + u"=1"_s);
                expected.append(u"equal:"_s + name + u'|' + name);
            } else {
                expected.append(u"copyToRight:"_s + name + u"|-"_s);
            }
        }
        right.append(u"zz.txt=1"_s);
        expected.append(u"delete:-|zz.txt"_s);
        const auto [l, r] = pair(left, right);

        dialog = SyncFolderCompareDlg::show(window.get(), 0);
        QVERIFY(body());
        watchModels();
        QSignalSpy arrived(body()->list()->model(), &QAbstractItemModel::rowsInserted);
        QSignalSpy done(state(), &SyncFolderCompareDlgState::comparisonFinished);
        QVERIFY(arrived.wait(20000));
        QVERIFY(state()->isComparing());
        const int shownFirst = state()->visibleCount();
        QVERIFY2(shownFirst > 0 && shownFirst < expected.size(), qPrintable(QString::number(shownFirst)));
        if (during == u"delete"_s) {
            // Straight through the state: the question would let the rest arrive first.
            state()->tapRow(1);
            const auto plan = state()->deletePlan();
            QVERIFY(plan);
            QVERIFY(state()->deleteSelected(*plan));
            expected.removeAt(1);
        } else if (during == u"stop"_s) {
            QTest::mouseClick(find<QPushButton>(u"stopButton"_s), Qt::LeftButton);
            expected = visibleRows();
        }
        QVERIFY(done.count() || done.wait(20000));
        QVERIFY(!state()->isComparing());
        QTRY_COMPARE_WITH_TIMEOUT(visibleRows(), expected, 15000);
        const CompareStatistics& figures = state()->statistics();
        QCOMPARE(figures._leftFileCount, expected.size() - expected.count(u"delete:-|zz.txt"_s));
        QCOMPARE(figures._rightChangeCount,
                 qint64(expected.filter(u"notEqual:"_s).size() + expected.count(u"delete:-|zz.txt"_s)));
        if (during == u"delete"_s)
            QTRY_VERIFY_WITH_TIMEOUT(!QFileInfo::exists(dir(l + u"/f00001.txt"_s)), 15000);
    }

    void pickingAFolder()
    {
        const auto [l, r] = pair({u"sub/f.txt=1"_s}, {u"f.txt=1"_s});
        openAndCompare();
        QCOMPARE(state()->visibleCount(), 3);
        pickStartFolder(u"leftFolderButton"_s);
        QTRY_COMPARE(top(window.get()), dialog.data());
        // As the picker lists it: a slash in front would name another folder on some remotes.
        QTRY_COMPARE(state()->leftPath(), l);
        QVERIFY(find<PlainLabel>(u"leftPathLabel"_s)->text().endsWith(u':' + l));
        QCOMPARE(state()->visibleCount(), 3); // the rows stay until Reload
    }
};

VANTYX_UI_TEST_MAIN(TestSyncFolderCompareDlg)
#include "tst_sync_folder_compare_dlg.moc"
