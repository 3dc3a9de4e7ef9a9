// ctest-label: integration
#include "api_test_util.h"
#include "core/settings/settings_registry.h"
#include "explorer_test_util.h"
#include "job_test_util.h"
#include "log_test_util.h"
#include "picture_check.h"
#include "rclone_fixture.h"
#include "screenshot.h"
#include "theme_test_util.h"
#include "ui_test_env.h"

#include "core/controller/files/fetch_child_file_items.h"
#include "core/controller/provider/copy_cut_paste_state_notifier.h"
#include "core/controller/provider/drag_target_notifier.h"
#include "core/l10n/app_localizations.h"
#include "core/l10n/locale_notifier.h"
#include "core/log/program_log.h"
#include "core/model/cut_copy_paste.h"
#include "core/model/file_item_mime_data.h"
#include "core/rc/api.h"
#include "core/rc/rc_http_client.h"
#include "core/settings/settings_store.h"
#include "ui/view/explorer/drag_feedback.h"
#include "ui/view/explorer/explorer_list_delegate.h"
#include "ui/view/explorer/explorer_list_drag_drop.h"
#include "ui/view/explorer/explorer_list_menus.h"
#include "ui/view/explorer/explorer_list_view.h"

#include <QAbstractItemModelTester>
#include <QDrag>
#include <QHeaderView>
#include <QImage>
#include <QMenu>
#include <QMimeData>
#include <QPushButton>
#include <QScopeGuard>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>
#include <QWindow>

#include <cmath>
#include <optional>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;
using namespace vantyx::test;

namespace {

constexpr int kListingTimeoutMs = 20000;

// What the list asked of its explorer view.
struct Calls {
    QList<FileItem> selectedFolders;
    QList<QList<FileItem>> deleted;
    QList<FileItem> renamed;
    QList<FileItem> pastedInto;
    QList<FileItem> created;
    QList<FileItem> reloaded;
    struct Drop {
        QList<FileItem> items;
        FileItem target;
        bool ctrl = false;
        bool keyPaste = false;
        bool cut = false;
    };
    QList<Drop> drops;

    ExplorerViewHandlers handlers()
    {
        ExplorerViewHandlers h;
        h.onFolderSelected = [this](const FileItem& f) { selectedFolders.append(f); };
        h.onDelete = [this](QWidget*, const QList<FileItem>& items) { deleted.append(items); };
        h.onRename = [this](QWidget*, const FileItem& item) { renamed.append(item); };
        h.onPaste = [this](QWidget*, const FileItem& target) { pastedInto.append(target); };
        h.onCreateDirectory = [this](QWidget*, const FileItem& parent) { created.append(parent); };
        h.onReload = [this](QWidget*, const FileItem& folder) { reloaded.append(folder); };
        h.onDrop = [this](QWidget*, const QList<FileItem>& items, const FileItem& target, bool ctrl, bool key,
                          bool cut) {
            drops.append({items, target, ctrl, key, cut});
        };
        return h;
    }
};

QStringList names(const QList<FileItem>& items)
{
    QStringList out;
    for (const FileItem& i : items)
        out.append(i.name());
    return out;
}

QStringList shownNames(ExplorerListView* list)
{
    QStringList out;
    for (int r = 0; r < list->model()->rowCount(); ++r)
        out.append(list->model()->index(r, 0).data().toString());
    return out;
}

QString cell(ExplorerListView* list, const QString& name, int column)
{
    for (int r = 0; r < list->model()->rowCount(); ++r)
        if (list->model()->itemAt(r).name() == name)
            return list->model()->index(r, column).data().toString();
    return u"<no row>"_s;
}

QStringList actionNames(QMenu* menu)
{
    QStringList out;
    for (QAction* a : menu->actions())
        out.append(a->objectName());
    return out;
}

QAction* action(QMenu* menu, const QString& name)
{
    for (QAction* a : menu->actions())
        if (a->objectName() == name)
            return a;
    return nullptr;
}

} // namespace

class TestExplorerListView : public QObject {
    Q_OBJECT

    RcloneFixture _rclone;
    QWidget* _window = nullptr;
    Calls _calls;
    ExplorerListView* _list = nullptr;

    QString disk(const QString& rel) const { return _rclone.dataDir() + u'/' + rel; }

    ExplorerListView* makeList(Calls& calls, int tab = 0)
    {
        auto* list = new ExplorerListView(0, tab, calls.handlers(), _window);
        list->setGeometry(0, 0, 1100, 600);
        list->show();
        new QAbstractItemModelTester(list->model(), QAbstractItemModelTester::FailureReportingMode::QtTest, list);
        return list;
    }

    // Shows the folder of the alias remote and waits until its listing is in.
    bool show(ExplorerListView* list, const QString& path, bool force = false)
    {
        QSignalSpy done(list, &ExplorerListView::listingFinished);
        list->setSelectedFolder(explorerFolder(u"alias"_s, path), force);
        return done.wait(kListingTimeoutMs);
    }

    void tap(ExplorerListView* list, const QString& name, Qt::KeyboardModifiers mods = {})
    {
        const int row = rowNamed(list, name);
        QVERIFY2(row >= 0, qPrintable(name));
        QTest::mouseClick(list->table()->viewport(), Qt::LeftButton, mods, list->namePoint(row));
    }

    static int rowNamed(ExplorerListView* list, const QString& name)
    {
        for (int r = 0; r < list->model()->rowCount(); ++r)
            if (list->model()->itemAt(r).name() == name)
                return r;
        return -1;
    }

    // A right click on a row (press and release at once): that row's menu.
    QMenu* rightClickRow(ExplorerListView* list, const QString& name)
    {
        const int row = rowNamed(list, name);
        if (row < 0)
            return nullptr;
        QTest::mouseClick(list->table()->viewport(), Qt::RightButton, {}, list->namePoint(row));
        return list->menus().contextMenu();
    }

private Q_SLOTS:
    void initTestCase()
    {
        for (const QString& dir : {u"list/Zeta"_s, u"list/alpha"_s, u"list/Zeta/inner"_s, u"drop"_s, u"drop/into"_s})
            QVERIFY(QDir().mkpath(disk(dir)));
        QVERIFY(writeTestFile(disk(u"list/b.txt"_s), "bbb"));
        QVERIFY(writeTestFile(disk(u"list/A.jpg"_s), "aaaaa"));
        QVERIFY(writeTestFile(disk(u"list/c.pdf"_s), QByteArray(2048, 'c')));
        QVERIFY(writeTestFile(disk(u"narrow/quarterly report.pdf"_s), QByteArray(1300, 'q')));
        QVERIFY(writeTestFile(disk(u"drop/x.txt"_s)));
        QVERIFY(writeTestFile(disk(u"drop/y.txt"_s)));
        for (int i = 0; i < 3000; ++i)
            QVERIFY(writeTestFile(disk(u"big/f%1.txt"_s.arg(i, 4, 10, QLatin1Char('0')))));
        for (const QString& dir : {u"tall/one"_s, u"tall/two"_s}) {
            for (int i = 0; i < 300; ++i)
                QVERIFY(writeTestFile(disk(dir + u"/g%1.txt"_s.arg(i, 3, 10, QLatin1Char('0')))));
        }
        QVERIFY(startOwnRclone(_rclone));
        setListingRetryDelay(10ms);
        connectApiTo(_rclone);
        _window = new QWidget;
        _window->resize(1100, 600);
        _window->show();
        QVERIFY(QTest::qWaitForWindowExposed(_window));
    }
    void init()
    {
        _calls = Calls();
        _list = makeList(_calls);
        CutCopyPaste::clearItems();
        copyCutPasteStateProvider().resetState();
        ProgramLog::instance().clear();
    }
    void cleanup()
    {
        delete _list;
        _list = nullptr;
        connectApiTo(_rclone);
    }
    void cleanupTestCase() { delete _window; }

    // --- listing, columns, sorting, summary ---

    void pseudoRow_data()
    {
        QTest::addColumn<QString>("folder");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("path");
        QTest::newRow("root: . with the root's path") << QString() << u"."_s << QString();
        QTest::newRow("one down: .. to the root") << u"list"_s << u".."_s << QString();
        QTest::newRow("two down: .. to the parent") << u"list/Zeta"_s << u".."_s << u"list"_s;
    }
    void pseudoRow()
    {
        QFETCH(QString, folder);
        QFETCH(QString, name);
        QFETCH(QString, path);
        QVERIFY(show(_list, folder));
        QCOMPARE(_list->page(), ExplorerListView::Page::list);
        const FileItem first = _list->model()->itemAt(0);
        QCOMPARE(first.name(), name);
        QCOMPARE(first.path(), path);
        QCOMPARE(first.remote(), u"alias"_s);
        QVERIFY(first.isDir());
        // The row of a root's own folder shows no name, icon or type: only the select-all box.
        const bool own = name == u"."_s;
        QCOMPARE(_list->model()->index(0, ExplorerListModel::NameColumn).data().toString(), own ? QString() : name);
        QCOMPARE(_list->model()->index(0, ExplorerListModel::NameColumn).data(Qt::DecorationRole).isValid(), !own);
        QCOMPARE(cell(_list, name, ExplorerListModel::TypeColumn), QString());
        QVERIFY(_list->model()->index(0, 0).data(ExplorerListModel::SelectedRole).isValid());
        QTest::mouseClick(_list->table()->viewport(), Qt::LeftButton, {}, _list->checkBoxPoint(0));
        QCOMPARE(_list->model()->selectAllState(), Qt::Checked);
        QCOMPARE(_list->selectedItems().size(), _list->model()->rowCount() - 1);
    }

    void listingAndSorting_data()
    {
        QTest::addColumn<QList<int>>("clicks"); // column titles clicked, in order
        QTest::addColumn<QStringList>("expected");
        // Ordinal names: upper case before lower case.
        QTest::newRow("default: folders first, by name")
            << QList<int>{} << QStringList{u".."_s, u"Zeta"_s, u"alpha"_s, u"A.jpg"_s, u"b.txt"_s, u"c.pdf"_s};
        QTest::newRow("name ascending, kinds mixed")
            << QList<int>{0} << QStringList{u".."_s, u"A.jpg"_s, u"Zeta"_s, u"alpha"_s, u"b.txt"_s, u"c.pdf"_s};
        QTest::newRow("name twice: descending")
            << QList<int>{0, 0} << QStringList{u".."_s, u"c.pdf"_s, u"b.txt"_s, u"alpha"_s, u"Zeta"_s, u"A.jpg"_s};
        QTest::newRow("type descending keeps folders first")
            << QList<int>{2, 2} << QStringList{u".."_s, u"Zeta"_s, u"alpha"_s, u"b.txt"_s, u"A.jpg"_s, u"c.pdf"_s};
        // Folders stay together whatever size rclone gives them (-1 on 1.60, 4096 on a local disk later).
        QTest::newRow("size ascending") << QList<int>{3} << QStringList{u".."_s,    u"Zeta"_s,  u"alpha"_s,
                                                                        u"b.txt"_s, u"A.jpg"_s, u"c.pdf"_s};
        QTest::newRow("size descending") << QList<int>{3, 3} << QStringList{u".."_s,    u"c.pdf"_s, u"A.jpg"_s,
                                                                            u"b.txt"_s, u"Zeta"_s,  u"alpha"_s};
    }
    void listingAndSorting()
    {
        QFETCH(QList<int>, clicks);
        QFETCH(QStringList, expected);
        QVERIFY(show(_list, u"list"_s));
        QHeaderView* header = _list->table()->horizontalHeader();
        for (int section : clicks) {
            QSignalSpy done(_list, &ExplorerListView::listingFinished);
            QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                              QPoint(header->sectionViewportPosition(section) + 20, header->height() / 2));
            // A small folder is re-sorted at once, a big one in the background.
            QTRY_COMPARE_WITH_TIMEOUT(done.size(), 1, kListingTimeoutMs);
        }
        QCOMPARE(shownNames(_list), expected);
        // The summary counts the entries, never the ".." row.
        QCOMPARE(_list->summaryText(), u"3 files, 2 folders, Total file size: 2 KB"_s);
        // A re-sort lists nothing again and a reload returns to the default order.
        if (!clicks.isEmpty()) {
            QVERIFY(show(_list, u"list"_s, true));
            QCOMPARE(shownNames(_list).mid(1, 2), (QStringList{u"Zeta"_s, u"alpha"_s}));
            QVERIFY(!header->isSortIndicatorShown());
        }
    }

    void cells()
    {
        QVERIFY(show(_list, u"list"_s));
        QCOMPARE(cell(_list, u"A.jpg"_s, ExplorerListModel::TypeColumn), u"Image"_s);
        QCOMPARE(cell(_list, u"b.txt"_s, ExplorerListModel::TypeColumn), u"Text Document"_s);
        QCOMPARE(cell(_list, u"b.txt"_s, ExplorerListModel::SizeColumn), u"3 B"_s);
        QCOMPARE(cell(_list, u"Zeta"_s, ExplorerListModel::SizeColumn), QString());
        QCOMPARE(cell(_list, u"Zeta"_s, ExplorerListModel::TypeColumn), u"Folder"_s);
        QVERIFY(!cell(_list, u"b.txt"_s, ExplorerListModel::DateModifiedColumn).isEmpty());
    }

    // A person picks what to move or delete by its name: the name keeps its 450 px whatever the
    // list's width. With room to spare the date has its 150 and type and size share the rest. As the
    // list narrows, type and size give way first, then the date, each down to what its texts and title
    // need; only then does the list scroll sideways, its last column reachable whole. Dates, sizes,
    // names and titles show whole all the way (a long type may be cut at its end).
    void nameKeepsItsRoomTheOthersGiveWayInTurn()
    {
        QVERIFY(show(_list, u"list"_s));
        QTableView* table = _list->table();
        QHeaderView* header = table->horizontalHeader();
        QScrollBar* sideways = table->horizontalScrollBar();
        const QFontMetrics head(header->font());
        struct Widths {
            int date, type, size;
        };
        std::optional<Widths> before;
        std::optional<Widths> dateGaveWay;
        std::optional<Widths> scrolls;
        for (int width = 1100; width >= 300; width -= 10) {
            _list->setGeometry(0, 0, width, 600);
            const QString at = u" at %1 px"_s.arg(width);
            QCOMPARE(header->sectionSize(ExplorerListModel::NameColumn), 450);
            const Widths now{header->sectionSize(ExplorerListModel::DateModifiedColumn),
                             header->sectionSize(ExplorerListModel::TypeColumn),
                             header->sectionSize(ExplorerListModel::SizeColumn)};
            const int total = 450 + now.date + now.type + now.size;
            const int room = table->viewport()->width();
            // The table takes in new column widths after the current event.
            QTRY_COMPARE(sideways->maximum(), std::max(0, total - room));
            if (width == 1100) {
                QCOMPARE(now.date, 150);
                QVERIFY(std::abs(now.type - now.size) <= 1);
            }
            if (before)
                QVERIFY2(now.date <= before->date && now.type <= before->type && now.size <= before->size,
                         qPrintable(at));
            // Once the date gives way, type and size have given all they can: they change no more; once
            // the list scrolls, no column does.
            if (dateGaveWay)
                QVERIFY2(now.type == dateGaveWay->type && now.size == dateGaveWay->size,
                         qPrintable(u"type or size gave way after the date"_s + at));
            else if (now.date < 150)
                dateGaveWay = now;
            if (scrolls)
                QVERIFY2(now.date == scrolls->date && now.type == scrolls->type && now.size == scrolls->size,
                         qPrintable(u"a column gave way after the list began to scroll"_s + at));
            else if (total > room)
                scrolls = now;
            if (total <= room)
                QVERIFY2(total == room, qPrintable(u"a gap at the right"_s + at));
            before = now;

            sideways->setValue(sideways->maximum());
            for (int c = 0; c < header->count(); ++c) {
                const QString title = _list->model()->headerData(c, Qt::Horizontal).toString();
                QVERIFY2(head.horizontalAdvance(title) <= header->sectionSize(c), qPrintable(title + at));
            }
            for (int r = 0; r < _list->model()->rowCount(); ++r) {
                const QModelIndex name = _list->model()->index(r, ExplorerListModel::NameColumn);
                QCOMPARE(ExplorerListDelegate::shownName(table->visualRect(name), name.data().toString()),
                         name.data().toString());
                for (int c : {int(ExplorerListModel::DateModifiedColumn), int(ExplorerListModel::SizeColumn),
                              int(ExplorerListModel::TypeColumn)}) {
                    const QModelIndex index = name.siblingAtColumn(c);
                    const QString text = index.data().toString();
                    const QString shown = ExplorerListDelegate::shownText(table->visualRect(index), text);
                    QVERIFY2(shown == text || (c == ExplorerListModel::TypeColumn && shown.endsWith(u'…') &&
                                               text.startsWith(shown.chopped(1))),
                             qPrintable(u"%1 shows as %2"_s.arg(text, shown) + at));
                }
            }
            const QRect size = table->visualRect(_list->model()->index(0, ExplorerListModel::SizeColumn));
            QVERIFY2(size.right() < room, qPrintable(u"%1 >= %2"_s.arg(size.right()).arg(room) + at));
            sideways->setValue(0);
        }
        QVERIFY(dateGaveWay && scrolls);
    }

    // A person drags a column's border: the column takes that width, the others make room for it, and
    // the width is stored for the pane once the drag ends, so the pane's lists, also those of a later
    // run, open with it; another pane keeps its own.
    void draggedColumnWidthIsKeptForThePane()
    {
        const QString key = AppSettings::listColumnWidths.of(0).key();
        SettingsStore::instance().remove(key);
        const auto forget = qScopeGuard([key] { SettingsStore::instance().remove(key); });
        QVERIFY(show(_list, u"list"_s));
        QHeaderView* header = _list->table()->horizontalHeader();
        QCOMPARE(header->sectionSize(ExplorerListModel::NameColumn), 450);
        const int border = header->sectionViewportPosition(ExplorerListModel::NameColumn) +
                           header->sectionSize(ExplorerListModel::NameColumn) - 1;
        const int y = header->height() / 2;
        QWidget* handle = header->viewport();
        QTest::mouseMove(handle, QPoint(border - 20, y));
        QTest::mousePress(handle, Qt::LeftButton, {}, QPoint(border, y));
        for (int x = border - 10; x >= border - 150; x -= 10)
            QTest::mouseMove(handle, QPoint(x, y));
        QCOMPARE(header->sectionSize(ExplorerListModel::NameColumn), 300);
        // Not stored at every step of the drag.
        QVERIFY(!SettingsStore::instance().contains(key));
        QTest::mouseRelease(handle, Qt::LeftButton, {}, QPoint(border - 150, y));
        QCOMPARE(SettingsStore::instance().getStringList(key), (QStringList{u"300"_s, u"0"_s, u"0"_s, u"0"_s}));
        int total = 0;
        for (int c = 0; c < header->count(); ++c)
            total += header->sectionSize(c);
        QCOMPARE(total, _list->table()->viewport()->width());
        // The sort did not change: a drag of a border is no click on a title.
        QCOMPARE(shownNames(_list).mid(1, 2), (QStringList{u"Zeta"_s, u"alpha"_s}));

        Calls other;
        auto* samePane = makeList(other, 1);
        auto* otherPane = new ExplorerListView(1, 0, other.handlers(), _window);
        otherPane->setGeometry(0, 0, 1100, 600);
        otherPane->show();
        const auto close = qScopeGuard([&] {
            delete samePane;
            delete otherPane;
        });
        QVERIFY(show(samePane, u"list"_s));
        QVERIFY(show(otherPane, u"list"_s));
        QCOMPARE(samePane->table()->horizontalHeader()->sectionSize(ExplorerListModel::NameColumn), 300);
        QCOMPARE(otherPane->table()->horizontalHeader()->sectionSize(ExplorerListModel::NameColumn), 450);
    }

    // Sizes rclone does not know (-1) show nothing and stay out of the total; the time is shown in UTC.
    void unknownSizesAndTimes()
    {
        const FileItem folder = explorerFolder(u"alias"_s, u"odd"_s);
        _list->setListingSource([folder](FileItem) -> QCoro::Task<FileItemListing> {
            co_return FileItemListing{
                {explorerFile(u"alias"_s, u"odd/unknown.bin"_s, -1, u"2024-03-01T10:20:30+01:00"_s),
                 explorerFile(u"alias"_s, u"odd/known.txt"_s, 1536)},
                QString()};
        });
        QSignalSpy done(_list, &ExplorerListView::listingFinished);
        _list->setSelectedFolder(folder, false);
        QTRY_COMPARE(done.size(), 1);
        QCOMPARE(cell(_list, u"unknown.bin"_s, ExplorerListModel::SizeColumn), QString());
        QCOMPARE(cell(_list, u"unknown.bin"_s, ExplorerListModel::DateModifiedColumn), u"01/03/2024 09:20"_s);
        QCOMPARE(_list->summary().totalSize, 1536);
        QCOMPARE(_list->summaryText(), u"2 files, No folders, Total file size: 2 KB"_s);
    }

    // The summary and a failure read as the interface language writes them: the catalogue joins label
    // and value (French puts a no-break space before the colon, Japanese a full-width colon) and says
    // itself why a folder could not be listed.
    void summaryAndFailureInTheInterfaceLanguage_data()
    {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QString>("summary");
        QTest::addColumn<QString>("failure");
        QTest::newRow("french") << u"fr_FR"_s << u"2 fichiers, aucun dossier, taille totale\u00a0: 2 KB"_s
                                << u"Impossible de charger les données\u00a0: rclone n’a pas pu lister "_s;
        QTest::newRow("japanese") << u"ja_JP"_s << u"2 ファイル、フォルダーなし、合計ファイルサイズ：2 KB"_s
                                  << u"データを読み込めませんでした：rclone は "_s;
    }
    void summaryAndFailureInTheInterfaceLanguage()
    {
        QFETCH(QString, locale);
        QFETCH(QString, summary);
        QFETCH(QString, failure);
        QVERIFY(LocaleNotifier::instance().setLocale(QLocale(locale)));
        const auto english = qScopeGuard([] { LocaleNotifier::instance().setLocale(QLocale(u"en_US"_s)); });
        QVERIFY(show(_list, u"not there"_s));
        QCOMPARE(_list->page(), ExplorerListView::Page::error);
        QVERIFY2(_list->errorText().startsWith(failure), qPrintable(_list->errorText()));

        const FileItem folder = explorerFolder(u"alias"_s, u"two"_s);
        _list->setListingSource([folder](FileItem) -> QCoro::Task<FileItemListing> {
            co_return FileItemListing{
                {explorerFile(u"alias"_s, u"two/a.bin"_s, 512), explorerFile(u"alias"_s, u"two/b.txt"_s, 1536)},
                QString()};
        });
        QSignalSpy done(_list, &ExplorerListView::listingFinished);
        _list->setSelectedFolder(folder, false);
        QTRY_COMPARE(done.size(), 1);
        QCOMPARE(_list->summaryText(), summary);
    }

    // --- failures and late listings ---

    void failingListingShowsErrorAndRetry()
    {
        QVERIFY(show(_list, u"not yet there"_s));
        QCOMPARE(_list->page(), ExplorerListView::Page::error);
        QVERIFY2(_list->errorText().startsWith(u"Failed to load data: "_s), qPrintable(_list->errorText()));
        QVERIFY(_list->retryButton()->isVisible());
        QVERIFY(QDir().mkpath(disk(u"not yet there"_s)));
        QVERIFY(writeTestFile(disk(u"not yet there/now.txt"_s)));
        QSignalSpy done(_list, &ExplorerListView::listingFinished);
        QTest::mouseClick(_list->retryButton(), Qt::LeftButton);
        QVERIFY(done.wait(kListingTimeoutMs));
        QCOMPARE(_list->page(), ExplorerListView::Page::list);
        QCOMPARE(shownNames(_list), (QStringList{u".."_s, u"now.txt"_s}));
    }

    void lateListingIsDropped()
    {
        QSignalSpy requests(&RcTraffic::instance(), &RcTraffic::requestFinished);
        QSignalSpy done(_list, &ExplorerListView::listingFinished);
        _list->setSelectedFolder(explorerFolder(u"alias"_s, u"big"_s), false);
        _list->setSelectedFolder(explorerFolder(u"alias"_s, u"drop"_s), false);
        QVERIFY(done.wait(kListingTimeoutMs));
        QTRY_COMPARE_WITH_TIMEOUT(requests.size(), 2, kListingTimeoutMs);
        QTest::qWait(0);
        QCOMPARE(done.size(), 1);
        QCOMPARE(_list->selectedFolder().path(), u"drop"_s);
        QCOMPARE(shownNames(_list), (QStringList{u".."_s, u"into"_s, u"x.txt"_s, u"y.txt"_s}));
    }

    // Another folder opens at its top, not at the row the folder before was scrolled to; going back
    // shows the folder where it was left, and a reload of the folder shown keeps its place.
    void anotherFolderOpensAtItsTop()
    {
        QVERIFY(show(_list, u"tall/one"_s));
        QTableView* table = _list->table();
        table->scrollTo(_list->model()->index(120, 0), QAbstractItemView::PositionAtTop);
        QCOMPARE(table->rowAt(0), 120);
        QVERIFY(show(_list, u"tall/two"_s));
        QCOMPARE(_list->model()->itemAt(1).name(), u"g000.txt"_s);
        QCOMPARE(table->rowAt(0), 0);
        QCOMPARE(table->verticalScrollBar()->value(), 0);
        table->scrollTo(_list->model()->index(40, 0), QAbstractItemView::PositionAtTop);
        QVERIFY(show(_list, u"tall/two"_s, true));
        QCOMPARE(table->rowAt(0), 40);
        // Back up through "..": the parent opens at its top, and then the folder left is where it was.
        tap(_list, u".."_s);
        QCOMPARE(_calls.selectedFolders.size(), 1);
        QCOMPARE(_calls.selectedFolders.last().path(), u"tall"_s);
        QVERIFY(show(_list, u"tall"_s));
        QCOMPARE(table->rowAt(0), 0);
        QVERIFY(show(_list, u"tall/one"_s));
        QTRY_COMPARE(table->rowAt(0), 120);
    }

    // --- selection ---

    void selection()
    {
        QVERIFY(show(_list, u"list"_s)); // .. Zeta alpha A.jpg b.txt c.pdf
        tap(_list, u"c.pdf"_s);          // anchor 5
        QCOMPARE(names(_list->selectedItems()), QStringList{u"c.pdf"_s});
        QCOMPARE(_list->selection().anchor(), 5);
        tap(_list, u"alpha"_s, Qt::ShiftModifier); // rows 2 to 5
        QCOMPARE(names(_list->selectedItems()), (QStringList{u"alpha"_s, u"A.jpg"_s, u"b.txt"_s, u"c.pdf"_s}));
        tap(_list, u"A.jpg"_s, Qt::ControlModifier);
        QCOMPARE(names(_list->selectedItems()), (QStringList{u"alpha"_s, u"b.txt"_s, u"c.pdf"_s}));
        tap(_list, u"Zeta"_s, Qt::ControlModifier);
        QCOMPARE(names(_list->selectedItems()), (QStringList{u"alpha"_s, u"b.txt"_s, u"c.pdf"_s, u"Zeta"_s}));
        QCOMPARE(_list->selection().anchor(), 5);
        // Check boxes add and remove one row each; the ".." box selects all, then nothing.
        QTest::mouseClick(_list->table()->viewport(), Qt::LeftButton, {},
                          _list->checkBoxPoint(rowNamed(_list, u"b.txt"_s)));
        QCOMPARE(names(_list->selectedItems()), (QStringList{u"alpha"_s, u"c.pdf"_s, u"Zeta"_s}));
        QCOMPARE(_list->model()->selectAllState(), Qt::PartiallyChecked);
        QTest::mouseClick(_list->table()->viewport(), Qt::LeftButton, {}, _list->checkBoxPoint(0));
        QCOMPARE(_list->model()->selectAllState(), Qt::Unchecked);
        QTest::mouseClick(_list->table()->viewport(), Qt::LeftButton, {}, _list->checkBoxPoint(0));
        QCOMPARE(_list->model()->selectAllState(), Qt::Checked);
        QCOMPARE(_list->selectedItems().size(), 5);
        QVERIFY(programLogHas(u"onChanged: true"_s, LogLevel::debug));
        QVERIFY(_calls.selectedFolders.isEmpty());
    }

    // All of a folder selected (the ".." box, as Ctrl+A does) is every entry, kept by a sort; a row
    // taken out or put back after it changes that row alone, and nothing selected again is nothing.
    void selectAllThenChangeOneRow()
    {
        QVERIFY(show(_list, u"list"_s)); // .. Zeta alpha A.jpg b.txt c.pdf
        QTest::mouseClick(_list->table()->viewport(), Qt::LeftButton, {}, _list->checkBoxPoint(0));
        QCOMPARE(_list->model()->selectAllState(), Qt::Checked);
        const QStringList all{u"Zeta"_s, u"alpha"_s, u"A.jpg"_s, u"b.txt"_s, u"c.pdf"_s};
        QCOMPARE(names(_list->selectedItems()), all);
        for (int r = 1; r < _list->model()->rowCount(); ++r)
            QVERIFY(_list->model()->index(r, 0).data(ExplorerListModel::SelectedRole).toBool());
        QVERIFY(!_list->model()->isSelected(_list->model()->itemAt(0)));
        QSignalSpy done(_list, &ExplorerListView::listingFinished);
        Q_EMIT _list->table()->horizontalHeader()->sectionClicked(ExplorerListModel::SizeColumn);
        QVERIFY(!done.isEmpty() || done.wait(kListingTimeoutMs));
        QCOMPARE(_list->model()->itemAt(1).name(), u"Zeta"_s);
        QCOMPARE(_list->model()->itemAt(3).name(), u"b.txt"_s);
        QCOMPARE(_list->model()->selectAllState(), Qt::Checked);
        QCOMPARE(names(_list->selectedItems()), all);
        QTest::mouseClick(_list->table()->viewport(), Qt::LeftButton, {},
                          _list->checkBoxPoint(rowNamed(_list, u"b.txt"_s)));
        QCOMPARE(names(_list->selectedItems()), (QStringList{u"Zeta"_s, u"alpha"_s, u"A.jpg"_s, u"c.pdf"_s}));
        QCOMPARE(_list->model()->selectAllState(), Qt::PartiallyChecked);
        QVERIFY(!_list->model()->index(rowNamed(_list, u"b.txt"_s), 0).data(ExplorerListModel::SelectedRole).toBool());
        QTest::mouseClick(_list->table()->viewport(), Qt::LeftButton, {},
                          _list->checkBoxPoint(rowNamed(_list, u"b.txt"_s)));
        QCOMPARE(_list->model()->selectAllState(), Qt::Checked);
        QTest::mouseClick(_list->table()->viewport(), Qt::LeftButton, {}, _list->checkBoxPoint(0));
        QCOMPARE(_list->model()->selectAllState(), Qt::Unchecked);
        QVERIFY(_list->selectedItems().isEmpty());
        QVERIFY(!_list->model()->index(1, 0).data(ExplorerListModel::SelectedRole).toBool());
        // A new listing starts with nothing selected.
        QTest::mouseClick(_list->table()->viewport(), Qt::LeftButton, {}, _list->checkBoxPoint(0));
        QVERIFY(show(_list, u"list"_s, true));
        QCOMPARE(_list->model()->selectAllState(), Qt::Unchecked);
        QVERIFY(!_list->model()->index(1, 0).data(ExplorerListModel::SelectedRole).toBool());
    }

    // Ctrl+A in the list a person clicked selects all of it, as the ".." box does; another pane's list
    // in the same window keeps its selection.
    void ctrlASelectsAllOfTheClickedList()
    {
        Calls otherCalls;
        ExplorerListView* other = makeList(otherCalls, 1);
        const auto gone = qScopeGuard([other] { delete other; });
        other->setGeometry(0, 300, 1100, 300);
        _list->setGeometry(0, 0, 1100, 300);
        QVERIFY(show(other, u"list"_s));
        QVERIFY(show(_list, u"list"_s)); // .. Zeta alpha A.jpg b.txt c.pdf
        _window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(_window));
        tap(other, u"c.pdf"_s);
        tap(_list, u"b.txt"_s);
        QCOMPARE(QApplication::focusWidget(), _list);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_A, Qt::ControlModifier);
        QCOMPARE(_list->model()->selectAllState(), Qt::Checked);
        QCOMPARE(names(_list->selectedItems()),
                 (QStringList{u"Zeta"_s, u"alpha"_s, u"A.jpg"_s, u"b.txt"_s, u"c.pdf"_s}));
        QCOMPARE(names(other->selectedItems()), QStringList{u"c.pdf"_s});
    }

    void shiftWithoutAnchorSelectsNothing()
    {
        auto* fresh = makeList(_calls);
        QVERIFY(show(fresh, u"list"_s));
        tap(fresh, u"b.txt"_s, Qt::ShiftModifier);
        QVERIFY(fresh->selectedItems().isEmpty());
        delete fresh;
    }

    void dotDotGoesUpWhateverKeys_data()
    {
        QTest::addColumn<QString>("folder");
        QTest::addColumn<QString>("name");
        QTest::newRow("to the root") << u"list"_s << QString();
        QTest::newRow("to list, Ctrl held") << u"list/Zeta"_s << u"list"_s;
    }
    void dotDotGoesUpWhateverKeys()
    {
        QFETCH(QString, folder);
        QFETCH(QString, name);
        QVERIFY(show(_list, folder));
        tap(_list, u".."_s, Qt::ControlModifier);
        QCOMPARE(_calls.selectedFolders.size(), 1);
        QCOMPARE(_calls.selectedFolders.first().name(), name);
        QCOMPARE(_calls.selectedFolders.first().path(), name);
        QVERIFY(_list->selectedItems().isEmpty());
    }

    void doubleTapOpensFolder()
    {
        QVERIFY(show(_list, u"list"_s));
        QTest::mouseDClick(_list->table()->viewport(), Qt::LeftButton, {},
                           _list->namePoint(rowNamed(_list, u"Zeta"_s)));
        QCOMPARE(_calls.selectedFolders.size(), 1);
        QCOMPARE(_calls.selectedFolders.first().path(), u"list/Zeta"_s);
        // The caller shows the folder it was given; the list lists it.
        QVERIFY(show(_list, _calls.selectedFolders.first().path()));
        QCOMPARE(shownNames(_list), (QStringList{u".."_s, u"inner"_s}));
    }

    // --- context menus ---

    void rowMenuOnUnselectedRowActsOnThatRow()
    {
        QVERIFY(show(_list, u"list"_s));
        tap(_list, u"alpha"_s);
        tap(_list, u"b.txt"_s, Qt::ControlModifier);
        tap(_list, u"c.pdf"_s, Qt::ControlModifier);
        QMenu* menu = rightClickRow(_list, u"A.jpg"_s);
        QVERIFY(menu);
        QCOMPARE(names(_list->selectedItems()), QStringList{u"A.jpg"_s});
        QCOMPARE(action(menu, u"MenuAction.cut"_s)->text(), u"Cut"_s);
        action(menu, u"MenuAction.delete"_s)->trigger();
        QCOMPARE(_calls.deleted.size(), 1);
        QCOMPARE(names(_calls.deleted.first()), QStringList{u"A.jpg"_s});
    }

    void rowMenuOnSelectedRowActsOnSelection()
    {
        QVERIFY(show(_list, u"list"_s));
        tap(_list, u"alpha"_s);
        tap(_list, u"b.txt"_s, Qt::ControlModifier);
        tap(_list, u"c.pdf"_s, Qt::ControlModifier);
        QMenu* menu = rightClickRow(_list, u"b.txt"_s);
        QVERIFY(menu);
        // Not a local folder, not the embedded rclone: download and upload are there but disabled.
        QCOMPARE(actionNames(menu), (QStringList{u"MenuAction.download"_s, u"MenuAction.upload"_s, u"MenuAction.cut"_s,
                                                 u"MenuAction.copy"_s, u"MenuAction.delete"_s, u"MenuAction.rename"_s,
                                                 u"MenuAction.newFolder"_s, u"MenuAction.reload"_s}));
        QVERIFY(!action(menu, u"MenuAction.download"_s)->isEnabled());
        QVERIFY(!action(menu, u"MenuAction.upload"_s)->toolTip().isEmpty());
        QCOMPARE(action(menu, u"MenuAction.cut"_s)->text(), u"Cut 3 item(s)"_s);
        action(menu, u"MenuAction.copy"_s)->trigger();
        QCOMPARE(names(CutCopyPaste::items()), (QStringList{u"alpha"_s, u"b.txt"_s, u"c.pdf"_s}));
        QVERIFY(!CutCopyPaste::isCut);
        // Changing the selection afterwards leaves the clipboard alone.
        tap(_list, u"Zeta"_s);
        QCOMPARE(CutCopyPaste::items().size(), 3);

        menu = rightClickRow(_list, u"Zeta"_s);
        QCOMPARE(action(menu, u"MenuAction.paste"_s)->text(), u"Paste 3 item(s)"_s);
        action(menu, u"MenuAction.paste"_s)->trigger();
        QCOMPARE(_calls.pastedInto.size(), 1);
        QCOMPARE(_calls.pastedInto.last().path(), u"list/Zeta"_s);
        QVERIFY(_list->selectedItems().isEmpty());

        menu = rightClickRow(_list, u"c.pdf"_s);
        action(menu, u"MenuAction.paste"_s)->trigger();
        QCOMPARE(_calls.pastedInto.last().path(), u"list"_s);
        menu = rightClickRow(_list, u"c.pdf"_s);
        action(menu, u"MenuAction.rename"_s)->trigger();
        QCOMPARE(names(_calls.renamed), QStringList{u"c.pdf"_s});
    }

    void backgroundMenuAfterDelay()
    {
        QVERIFY(show(_list, u"drop"_s));
        tap(_list, u"x.txt"_s);
        // Below the last row; the menu opens when the button has been down for the delay.
        QTest::mouseClick(_list->table()->viewport(), Qt::RightButton, {}, QPoint(300, 500));
        QVERIFY(!_list->menus().contextMenu());
        QTRY_VERIFY(_list->menus().contextMenu());
        QMenu* menu = _list->menus().contextMenu();
        QVERIFY(actionNames(menu).contains(u"MenuAction.rename"_s));
        action(menu, u"MenuAction.rename"_s)->trigger();
        QCOMPARE(names(_calls.renamed), QStringList{u"x.txt"_s});
        menu->close();
        // The "." / ".." row has no menu, and its release stops the background one.
        QTest::mouseClick(_list->table()->viewport(), Qt::RightButton, {}, _list->namePoint(0));
        QTest::qWait(int(ExplorerListMenus::kRightClickDelay.count()) + 100);
        QVERIFY(!_list->menus().contextMenu() || !_list->menus().contextMenu()->isVisible());
        // New folder and reload act on the folder shown.
        QTest::mouseClick(_list->table()->viewport(), Qt::RightButton, {}, QPoint(300, 500));
        QTRY_VERIFY(_list->menus().contextMenu());
        action(_list->menus().contextMenu(), u"MenuAction.newFolder"_s)->trigger();
        QCOMPARE(_calls.created.last().path(), u"drop"_s);
    }

    // In both themes every entry of the context menu, the disabled ones too, stands out from the
    // menu's background at least 4.5:1.
    void contextMenuIsReadable_data()
    {
        QTest::addColumn<Global::Brightness>("brightness");
        QTest::newRow("light") << Global::Brightness::light;
        QTest::newRow("dark") << Global::Brightness::dark;
    }
    void contextMenuIsReadable()
    {
        QFETCH(Global::Brightness, brightness);
        useTheme(brightness);
        QVERIFY(show(_list, u"list"_s));
        QMenu* menu = rightClickRow(_list, u"b.txt"_s);
        QVERIFY(menu);
        QTRY_VERIFY(menu->isVisible());
        // Another rclone than the embedded one: Download and Upload are shown disabled.
        QVERIFY(!action(menu, u"MenuAction.download"_s)->isEnabled());
        const QImage shot = menu->grab().toImage();
        saveScreenshot(menu, themedName(u"explorer-list-menu"_s, brightness));
        for (QAction* a : menu->actions()) {
            if (a->isSeparator())
                continue;
            const QRect item = menu->actionGeometry(a);
            const QColor background = shot.pixelColor(item.right() - 2, item.top() + 2);
            // The label, right of the icon.
            const QRect label(item.left() + 44, item.top(), item.width() - 44, item.height());
            const double ratio = drawnContrast(shot, label, background);
            QVERIFY2(ratio >= 4.5, qPrintable(u"%1: %2:1"_s.arg(a->text()).arg(ratio, 0, 'f', 2)));
            if (a->isEnabled()) {
                const QRect icon(item.left(), item.top(), 44, item.height());
                QVERIFY2(drawnContrast(shot, icon, background) >= 4.5, qPrintable(a->text()));
            }
        }
        menu->close();
        useTheme(Global::Brightness::light);
    }

    // --- dragging and dropping ---

    void dragInsideTheProgram()
    {
        Calls otherCalls;
        ExplorerListView* other = makeList(otherCalls, 1);
        other->move(0, 0);
        QVERIFY(show(other, u"drop"_s));
        QVERIFY(show(_list, u"list"_s));
        tap(_list, u"alpha"_s);
        tap(_list, u"b.txt"_s, Qt::ControlModifier);

        struct Seen {
            QList<FileItem> dragged;
            std::optional<FileItem> targetOverFolder;
            std::optional<FileItem> targetOverFile;
            bool acceptedOverFile = false;
        } seen;
        bool sourceRefusedOnItsWay = false;
        bool sourceLeftWhenOtherTookOver = false;
        ExplorerListDragDrop::setDragRunner([&](QDrag* drag) {
            seen.dragged = FileItemMimeData::itemsOf(drag->mimeData());
            // The drag passes over its own list first, which refuses it (the items lie there), and
            // then leaves it without a leave event, as a drag does on an X server.
            QDragEnterEvent own(_list->namePoint(rowNamed(_list, u"c.pdf"_s)), Qt::CopyAction | Qt::MoveAction,
                                drag->mimeData(), Qt::LeftButton, {});
            QApplication::sendEvent(_list->table()->viewport(), &own);
            sourceRefusedOnItsWay = _list->dragDrop().isDragHover() && _list->borderColor() == QColor(0xE5, 0x39, 0x35);
            QWidget* viewport = other->table()->viewport();
            const QPoint overFolder = other->namePoint(rowNamed(other, u"into"_s));
            const QPoint overFile = other->namePoint(rowNamed(other, u"x.txt"_s));
            QDragEnterEvent enter(overFile, Qt::CopyAction | Qt::MoveAction, drag->mimeData(), Qt::LeftButton, {});
            QApplication::sendEvent(viewport, &enter);
            sourceLeftWhenOtherTookOver = !_list->dragDrop().isDragHover();
            // A file row refuses, so the drop goes to the folder shown.
            seen.targetOverFile = dragTargetProvider().value();
            seen.acceptedOverFile = other->dragDrop().isDropAccepted();
            QDragMoveEvent move(overFolder, Qt::CopyAction | Qt::MoveAction, drag->mimeData(), Qt::LeftButton, {});
            QApplication::sendEvent(viewport, &move);
            seen.targetOverFolder = dragTargetProvider().value();
            QDropEvent drop(overFolder, Qt::CopyAction | Qt::MoveAction, drag->mimeData(), Qt::LeftButton,
                            Qt::ControlModifier);
            QApplication::sendEvent(viewport, &drop);
            return Qt::MoveAction;
        });
        // A drag that starts on an unselected row drags that row alone.
        QWidget* viewport = _list->table()->viewport();
        const QPoint start = _list->namePoint(rowNamed(_list, u"c.pdf"_s));
        QTest::mousePress(viewport, Qt::LeftButton, {}, start);
        QTest::mouseMove(viewport, start + QPoint(40, 0));
        QTest::mouseRelease(viewport, Qt::LeftButton, {}, start + QPoint(40, 0));
        QCOMPARE(names(seen.dragged), QStringList{u"c.pdf"_s});
        QVERIFY(seen.targetOverFile);
        QCOMPARE(seen.targetOverFile->path(), u"drop"_s);
        QVERIFY(seen.acceptedOverFile);
        QVERIFY(seen.targetOverFolder);
        QCOMPARE(seen.targetOverFolder->path(), u"drop/into"_s);
        QCOMPARE(otherCalls.drops.size(), 1);
        QCOMPARE(names(otherCalls.drops.first().items), QStringList{u"c.pdf"_s});
        QCOMPARE(otherCalls.drops.first().target.path(), u"drop/into"_s);
        QVERIFY(otherCalls.drops.first().ctrl);
        QVERIFY(!otherCalls.drops.first().keyPaste);
        QVERIFY(!dragTargetProvider().value());
        QVERIFY(!other->dragDrop().isDragHover());
        // Once the drag is over no pane keeps the red border of a refused drop.
        QVERIFY(sourceRefusedOnItsWay);
        QVERIFY(sourceLeftWhenOtherTookOver); // not red while the pointer is over another pane
        QVERIFY(!_list->dragDrop().isDragHover());
        QCOMPARE(_list->borderColor().alpha(), 0);

        // A drag of a selected row drags the selection; its own folder refuses it.
        tap(_list, u"b.txt"_s, Qt::ControlModifier);
        std::optional<bool> ownFolderAccepts;
        ExplorerListDragDrop::setDragRunner([&](QDrag* drag) {
            seen.dragged = FileItemMimeData::itemsOf(drag->mimeData());
            QDragEnterEvent enter(QPoint(300, 500), Qt::MoveAction, drag->mimeData(), Qt::LeftButton, {});
            QApplication::sendEvent(viewport, &enter);
            ownFolderAccepts = _list->dragDrop().isDropAccepted();
            QDropEvent drop(QPoint(300, 500), Qt::MoveAction, drag->mimeData(), Qt::LeftButton, {});
            QApplication::sendEvent(viewport, &drop);
            return Qt::IgnoreAction;
        });
        const QPoint selected = _list->namePoint(rowNamed(_list, u"b.txt"_s));
        QTest::mousePress(viewport, Qt::LeftButton, {}, selected);
        QTest::mouseMove(viewport, selected + QPoint(40, 0));
        QTest::mouseRelease(viewport, Qt::LeftButton, {}, selected + QPoint(40, 0));
        ExplorerListDragDrop::setDragRunner({});
        QCOMPARE(names(seen.dragged), (QStringList{u"c.pdf"_s, u"b.txt"_s}));
        QCOMPARE(ownFolderAccepts, false);
        QVERIFY(_calls.drops.isEmpty());
        delete other;
    }

    // A drag always enters its own list on the refused row it started from; the window system still
    // reports every later move there, so a folder row of the same list takes the drop. (The events go
    // through the window, which hands a widget its moves only while it wants the drag.) The feedback
    // never offers the folder the items already lie in: from the first moment, over a file row and
    // over the empty part of the list it reads "Cannot drop here", over the folder row "Move to".
    void dropOnAFolderRowOfTheSameList()
    {
        QVERIFY(show(_list, u"list"_s));
        QWindow* window = _window->windowHandle();
        QWidget* viewport = _list->table()->viewport();
        const auto inWindow = [&](const QString& name) {
            return viewport->mapTo(_window, _list->namePoint(rowNamed(_list, name)));
        };
        const QPoint belowTheRows = viewport->mapTo(_window, QPoint(300, viewport->height() - 20));
        QVERIFY(!_list->table()->indexAt(viewport->mapFrom(_window, belowTheRows)).isValid());
        const auto feedbackReads = [] {
            for (QWidget* w : QApplication::topLevelWidgets()) {
                if (auto* feedback = qobject_cast<DragFeedback*>(w))
                    return feedback->dragTarget() ? DragFeedback::folderName(*feedback->dragTarget())
                                                  : u"cannot drop"_s;
            }
            return u"no feedback"_s;
        };
        bool refusedWhereItStarted = false;
        bool acceptedOverTheFolder = false;
        QStringList feedback;
        QList<bool> accepted;
        ExplorerListDragDrop::setDragRunner([&](QDrag* drag) {
            feedback.append(feedbackReads());
            QDragEnterEvent enter(inWindow(u"c.pdf"_s), Qt::MoveAction, drag->mimeData(), Qt::LeftButton, {});
            QApplication::sendEvent(window, &enter);
            refusedWhereItStarted = _list->dragDrop().isDragHover() && !_list->dragDrop().isDropAccepted();
            feedback.append(feedbackReads());
            for (const QPoint& at : {inWindow(u"A.jpg"_s), belowTheRows, inWindow(u"Zeta"_s), belowTheRows}) {
                QDragMoveEvent move(at, Qt::MoveAction, drag->mimeData(), Qt::LeftButton, {});
                QApplication::sendEvent(window, &move);
                feedback.append(feedbackReads());
                accepted.append(move.isAccepted() && _list->dragDrop().isDropAccepted());
            }
            QDragMoveEvent move(inWindow(u"Zeta"_s), Qt::MoveAction, drag->mimeData(), Qt::LeftButton, {});
            QApplication::sendEvent(window, &move);
            acceptedOverTheFolder = _list->dragDrop().isDropAccepted();
            QDropEvent drop(inWindow(u"Zeta"_s), Qt::MoveAction, drag->mimeData(), Qt::LeftButton, {});
            QApplication::sendEvent(window, &drop);
            return Qt::MoveAction;
        });
        const auto noRunner = qScopeGuard([] { ExplorerListDragDrop::setDragRunner({}); });
        const QPoint start = _list->namePoint(rowNamed(_list, u"c.pdf"_s));
        QTest::mousePress(viewport, Qt::LeftButton, {}, start);
        QTest::mouseMove(viewport, start + QPoint(40, 0));
        QTest::mouseRelease(viewport, Qt::LeftButton, {}, start + QPoint(40, 0));
        QVERIFY(refusedWhereItStarted);
        QVERIFY(acceptedOverTheFolder);
        QCOMPARE(feedback, (QStringList{u"cannot drop"_s, u"cannot drop"_s, u"cannot drop"_s, u"cannot drop"_s,
                                        u"Zeta"_s, u"cannot drop"_s}));
        QCOMPARE(accepted, (QList<bool>{false, false, true, false}));
        QCOMPARE(_calls.drops.size(), 1);
        QCOMPARE(names(_calls.drops.first().items), QStringList{u"c.pdf"_s});
        QCOMPARE(_calls.drops.first().target.path(), u"list/Zeta"_s);
    }

    // The tab of a list can close while the list's drag runs; the drag ends without touching the list.
    void listClosedDuringItsDrag()
    {
        QVERIFY(show(_list, u"list"_s));
        ExplorerListDragDrop::setDragRunner([&](QDrag* drag) {
            QDragEnterEvent enter(QPoint(300, 500), Qt::MoveAction, drag->mimeData(), Qt::LeftButton, {});
            QApplication::sendEvent(_list->table()->viewport(), &enter);
            delete std::exchange(_list, nullptr);
            return Qt::IgnoreAction;
        });
        const auto noRunner = qScopeGuard([] { ExplorerListDragDrop::setDragRunner({}); });
        QPointer<QWidget> viewport = _list->table()->viewport();
        const QPoint start = _list->namePoint(rowNamed(_list, u"c.pdf"_s));
        QTest::mousePress(viewport, Qt::LeftButton, {}, start);
        QTest::mouseMove(viewport, start + QPoint(40, 0));
        QVERIFY(!_list);
        QVERIFY(!viewport);
        QVERIFY(!dragTargetProvider().value());
    }

    void osDrops_data()
    {
        QTest::addColumn<bool>("embedded");
        QTest::newRow("embedded rclone: each file from its own folder") << true;
        QTest::newRow("another rclone: refused") << false;
    }
    void osDrops()
    {
        QFETCH(bool, embedded);
        if (embedded) {
            ConnectionInfo info = connectionTo(_rclone);
            info.isInternal = true;
            selectForTest(info);
        }
        QVERIFY(show(_list, u"drop"_s));
        QTemporaryDir local;
        QVERIFY(writeTestFile(local.path() + u"/a/x"_s));
        QVERIFY(writeTestFile(local.path() + u"/b/y"_s, "longer"));
        QVERIFY(QDir().mkpath(local.path() + u"/b/sub"_s));
        QMimeData data;
        data.setUrls({QUrl::fromLocalFile(local.path() + u"/a/x"_s), QUrl::fromLocalFile(local.path() + u"/b/y"_s),
                      QUrl::fromLocalFile(local.path() + u"/b/sub"_s)});
        QWidget* viewport = _list->table()->viewport();
        QDragEnterEvent enter(QPoint(300, 300), Qt::CopyAction, &data, Qt::LeftButton, {});
        QApplication::sendEvent(viewport, &enter);
        QCOMPARE(_list->dragDrop().isDropAccepted(), embedded);
        QDropEvent drop(QPoint(300, 300), Qt::CopyAction, &data, Qt::LeftButton, {});
        QApplication::sendEvent(viewport, &drop);
        if (!embedded) {
            QVERIFY(_calls.drops.isEmpty());
            return;
        }
        QCOMPARE(_calls.drops.size(), 1);
        const Calls::Drop& d = _calls.drops.first();
        const QString base = local.path().mid(1);
        QCOMPARE(d.target.path(), u"drop"_s);
        QCOMPARE(d.items.size(), 3);
        QCOMPARE(d.items[0].path(), base + u"/a/x"_s);
        QCOMPARE(d.items[0].parent()->path(), base + u"/a"_s);
        QCOMPARE(d.items[1].path(), base + u"/b/y"_s);
        QCOMPARE(d.items[1].parent()->path(), base + u"/b"_s);
        QCOMPARE(d.items[1].size(), 6);
        QVERIFY(!d.items[1].modTime().isEmpty());
        QVERIFY(d.items[2].isDir());
        QCOMPARE(d.items[2].size(), 0);
        for (const FileItem& i : d.items)
            QCOMPARE(i.remote(), u"/"_s);
    }

    // --- keyboard copy, cut and paste ---

    void keyboardShortcuts()
    {
        QVERIFY(show(_list, u"list"_s));
        tap(_list, u"Zeta"_s);
        tap(_list, u"b.txt"_s, Qt::ControlModifier);
        CopyCutPasteStateNotifier& state = copyCutPasteStateProvider();

        // Pointer outside: no pane takes the request, and it does not linger for a later visit.
        // (The offscreen platform moves no pointer between widgets, so the crossings are sent as the
        // window system would.)
        QEvent leave(QEvent::Leave);
        QApplication::sendEvent(_list, &leave);
        QVERIFY(!_list->isPointerInside());
        state.resetState();
        state.setCopyPressed();
        QTRY_VERIFY(!state.value().isCopyPressed);
        QVERIFY(!CutCopyPaste::hasItems());

        // Pointer inside: Ctrl+C takes the selection and only the waiting mark stays.
        QEnterEvent enter(QPointF(300, 300), QPointF(300, 300), _list->mapToGlobal(QPointF(300, 300)));
        QApplication::sendEvent(_list, &enter);
        QVERIFY(_list->isPointerInside());
        state.resetState();
        state.setCopyPressed();
        QTRY_VERIFY(CutCopyPaste::hasItems());
        QCOMPARE(names(CutCopyPaste::items()), (QStringList{u"Zeta"_s, u"b.txt"_s}));
        QVERIFY(!CutCopyPaste::isCut);
        QCOMPARE(state.value(), CopyCutPasteState{}.copyWith(false, false, false, true));
        QCOMPARE(_list->borderColor(), QColor(0x43, 0xA0, 0x47));

        // Ctrl+V with the folder Zeta selected pastes into it, as a keyboard paste, once.
        tap(_list, u"Zeta"_s);
        QApplication::sendEvent(_list, &enter);
        QVERIFY(_list->isPointerInside());
        QVERIFY(CutCopyPaste::hasItems());
        state.resetState();
        state.setPastePressed();
        QTRY_COMPARE(_calls.drops.size(), 1);
        const Calls::Drop& d = _calls.drops.first();
        QVERIFY(d.keyPaste);
        QVERIFY(!d.cut);
        QCOMPARE(d.target.path(), u"list/Zeta"_s);
        QCOMPARE(names(d.items), (QStringList{u"Zeta"_s, u"b.txt"_s}));
        QVERIFY(!CutCopyPaste::hasItems());
        QCOMPARE(state.value(), CopyCutPasteState{});

        // Ctrl+X with nothing selected only clears the request.
        _list->model()->clearSelection();
        state.setCutPressed();
        QTRY_COMPARE(state.value(), CopyCutPasteState{});
        QVERIFY(!CutCopyPaste::hasItems());
    }

    // --- what a person sees ---

    void screenshots_data()
    {
        QTest::addColumn<Global::Brightness>("brightness");
        QTest::newRow("light") << Global::Brightness::light;
        QTest::newRow("dark") << Global::Brightness::dark;
    }
    void screenshots()
    {
        QFETCH(Global::Brightness, brightness);
        useTheme(brightness);
        QVERIFY(show(_list, u"list"_s));
        tap(_list, u"alpha"_s);
        tap(_list, u"c.pdf"_s, Qt::ControlModifier);
        QCOMPARE(_list->page(), ExplorerListView::Page::list);
        QVERIFY(_list->table()->isVisible());
        saveScreenshot(_list, themedName(u"explorer-list"_s, brightness));
        QVERIFY(show(_list, u"missing folder"_s));
        QVERIFY(_list->retryButton()->isVisible());
        saveScreenshot(_list, themedName(u"explorer-list-error"_s, brightness));
        useTheme(Global::Brightness::light);
    }
};

VANTYX_UI_TEST_MAIN(TestExplorerListView)
#include "tst_explorer_list_view.moc"
