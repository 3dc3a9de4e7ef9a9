#include "dialog_driver.h"
#include "screenshot.h"
#include "theme_test_util.h"
#include "ui_test_env.h"

#include "core/db/history.h"
#include "core/db/job.h"
#include "ui/view/components/custom_tab_item.h"
#include "ui/view/mount_and_sync/history_tab_content.h"
#include "ui/view/mount_and_sync/job_history_dlg.h"
#include "ui/view/mount_and_sync/job_history_model.h"

#include <QAbstractItemModelTester>
#include <QHeaderView>
#include <QSignalSpy>
#include <QTableView>
#include <QTest>
#include <QToolButton>

#include <memory>

using namespace Qt::StringLiterals;
using namespace vantyx::test;
using namespace dialog_driver;

namespace {

qint64 insertJob(qint64 type, const QString& dstRemote, const QString& dstPath, bool child)
{
    Job j;
    j.title = QStringLiteral("Photos");
    j.type = type;
    j.srcRemote = QStringLiteral("/");
    j.srcPath = QStringLiteral("/home/me/photos");
    j.dstRemote = dstRemote;
    j.dstPath = dstPath;
    j.configJson = QStringLiteral("{}");
    j.isChildJob = child ? QStringLiteral("true") : QStringLiteral("false");
    return await(Job::insert(j));
}

qint64 insertRun(qint64 jobId, const QString& start, const QString& status, std::optional<qint64> elapsed = {},
                 std::optional<qint64> bytes = {}, std::optional<qint64> files = {})
{
    History h;
    h.jobId = jobId;
    h.startTime = start;
    h.status = status;
    if (elapsed)
        h.elapsedTime = *elapsed;
    if (bytes)
        h.numBytes = *bytes;
    if (files)
        h.numFiles = *files;
    return await(History::insert(h));
}

// The texts of a table as a person reads them, row by row, columns joined by "|".
QStringList shownRows(QTableView* table)
{
    QStringList rows;
    const QAbstractItemModel* m = table->model();
    for (int r = 0; r < m->rowCount(); ++r) {
        QStringList cells;
        for (int c = 0; c < JobHistoryModel::deleteRun; ++c)
            cells << m->index(r, c).data().toString();
        rows << cells.join(QLatin1Char('|'));
    }
    return rows;
}

bool highlighted(QTableView* table, int row)
{
    return table->model()->index(row, 0).data(Qt::BackgroundRole).isValid();
}

QToolButton* deleteButtonOfRow(QTableView* table, int row)
{
    QWidget* cell = table->indexWidget(table->model()->index(row, JobHistoryModel::deleteRun));
    return cell ? cell->findChild<QToolButton*>(QStringLiteral("deleteRunButton")) : nullptr;
}

} // namespace

class TestJobHistoryDlg : public QObject {
    Q_OBJECT

    std::unique_ptr<QWidget> _window;
    QList<Job> _jobs; // head, then two children with the same destination
    QPointer<ModalDialog> _dialog;

    JobHistoryDlg* dlg() const { return _dialog ? _dialog->findChild<JobHistoryDlg*>() : nullptr; }
    HistoryTabContent* tab(int i) const { return dlg()->tabContents().value(i); }

    void open(int index)
    {
        _dialog = JobHistoryDlg::show(_window.get(), _jobs, index);
        QVERIFY(_dialog);
        // Every reload, selection and theme change from here on is checked against the model rules, in
        // the history model and in the sorted view of it; the testers go with their models.
        for (HistoryTabContent* t : dlg()->tabContents()) {
            for (QAbstractItemModel* m : {static_cast<QAbstractItemModel*>(t->model()), t->table()->model()})
                new QAbstractItemModelTester(m, QAbstractItemModelTester::FailureReportingMode::QtTest, m);
        }
        for (HistoryTabContent* t : dlg()->tabContents())
            QTRY_VERIFY(t->readCount() > 0);
    }

private Q_SLOTS:
    void initTestCase()
    {
        _window = std::make_unique<QWidget>();
        _window->resize(1300, 720);
        _window->show();
        QVERIFY(QTest::qWaitForWindowExposed(_window.get()));
    }

    void init()
    {
        useTheme(Global::Brightness::light);
        _jobs.clear();
        const qint64 head = insertJob(Job::kTypeBisync, QStringLiteral("gd"), QStringLiteral("/backup"), false);
        const qint64 c1 = insertJob(Job::kTypeBisync, QStringLiteral("/"), QStringLiteral("/mnt/usb"), true);
        const qint64 c2 = insertJob(Job::kTypeBisync, QStringLiteral("/"), QStringLiteral("/mnt/usb"), true);
        for (qint64 id : {head, c1, c2})
            _jobs << await(Job::get(id));
        insertRun(head, QStringLiteral("2024-05-01T09:30:00.123"), QStringLiteral("completed"), 90061, 1536 * 1024, 9);
        insertRun(head, QStringLiteral("2024-05-02T09:30:00.000"), QStringLiteral("running"));
        insertRun(head, QStringLiteral("2024-05-03T09:30:00.000"), QStringLiteral("error"), 0, 4096, 10);
        insertRun(c1, QStringLiteral("2024-05-01T09:31:00.000"), QStringLiteral("completed"), 2, 2048, 1);
    }

    void cleanup()
    {
        while (ModalDialog* d = top(_window.get()))
            d->close();
    }

    void showsOneTabPerDestination()
    {
        open(1);
        QCOMPARE(titleOf(_dialog), QStringLiteral("History of Photos"));
        const QList<CustomTabItem*> tabs = dlg()->tabItems();
        QCOMPARE(tabs.size(), 3);
        QCOMPARE(tabs[0]->props().title, QStringLiteral("gd:/backup"));
        QCOMPARE(tabs[1]->props().title, QStringLiteral("/mnt/usb"));
        QCOMPARE(tabs[2]->props().title, tabs[1]->props().title); // same destination, same text
        QCOMPARE(tabs[0]->toolTip(), QStringLiteral("gd:/backup"));
        // Opened from a child row: that child's tab first.
        QCOMPARE(dlg()->selectedTab(), 1);
        QVERIFY(tabs[1]->props().selected && !tabs[0]->props().selected);
        QVERIFY(tab(1)->isVisible() && !tab(0)->isVisible());
        QCOMPARE(shownRows(tab(1)->table()),
                 QStringList{u"01/05/2024 09:31|00:00:02|completed|2 KB|1 KB/s|1|Bisync"_s});
        QVERIFY(shownRows(tab(2)->table()).isEmpty());

        QTest::mouseClick(tabs[0], Qt::LeftButton);
        QCOMPARE(dlg()->selectedTab(), 0);
        QVERIFY(tab(0)->isVisible() && !tab(1)->isVisible());
        QTableView* table = tab(0)->table();
        QCOMPARE(shownRows(table), QStringList({u"01/05/2024 09:30|25:01:01|completed|1.5 MB|17 B/s|9|Bisync"_s,
                                                // a run still going: only its start and status
                                                u"02/05/2024 09:30|0|running|0 B|0 B/s|0|Bisync"_s,
                                                // under a second: faster than its size per second
                                                u"03/05/2024 09:30|00:00:00|error|4 KB|> 4 KB/s|10|Bisync"_s}));
        QStringList headers;
        for (int c = 0; c < JobHistoryModel::columnCount_; ++c)
            headers << table->model()->headerData(c, Qt::Horizontal).toString();
        QCOMPARE(headers, QStringList({u"Start Time"_s, u"Time Spent"_s, u"Status"_s, u"Total Size"_s, u"Speed"_s,
                                       u"Files"_s, u"Job Type"_s, u"Delete"_s}));
        saveScreenshot(_window.get(), themedName(QStringLiteral("job-history"), Global::Brightness::light));
        useTheme(Global::Brightness::dark);
        saveScreenshot(_window.get(), themedName(QStringLiteral("job-history"), Global::Brightness::dark));
    }

    // A long destination is cut in the middle on its tab, so the remote and the folder's own name stay
    // readable; the tooltip holds the whole of it.
    void longDestinationsAreElidedInTheMiddle()
    {
        const QString part = QString(40, u'z');
        const QString path = u"/deep/"_s + part + u'/' + part + u"/end"_s;
        const qint64 id = insertJob(Job::kTypeSync, QStringLiteral("gd"), path, true);
        _jobs << await(Job::get(id));
        open(3);
        CustomTabItem* tab = dlg()->tabItems().value(3);
        QVERIFY(tab);
        QCOMPARE(tab->props().title, u"gd:"_s + path);
        QCOMPARE(tab->toolTip(), u"gd:"_s + path);
        const QString shown = tab->shownTitle();
        QVERIFY2(shown.contains(u'…') && shown.startsWith(u"gd:/"_s) && shown.endsWith(u"/end"_s), qPrintable(shown));
    }

    void headersSortByTheShownText()
    {
        open(0);
        QTableView* table = tab(0)->table();
        QHeaderView* header = table->horizontalHeader();
        auto clickHeader = [&](int column) {
            QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                              QPoint(header->sectionViewportPosition(column) + 10, header->height() / 2));
        };
        clickHeader(JobHistoryModel::numFiles);
        // Text order: "10" before "9".
        QStringList files;
        for (int r = 0; r < 3; ++r)
            files << table->model()->index(r, JobHistoryModel::numFiles).data().toString();
        QCOMPARE(files, QStringList({u"0"_s, u"10"_s, u"9"_s}));
        clickHeader(JobHistoryModel::numFiles);
        QCOMPARE(table->model()->index(0, JobHistoryModel::numFiles).data().toString(), QStringLiteral("9"));
        // The delete buttons moved with their rows.
        QCOMPARE(deleteButtonOfRow(table, 0)->property("historyId"),
                 QVariant(tab(0)->model()->rows().first().id.valueOr(0)));
        const QStringList before = shownRows(table);
        clickHeader(JobHistoryModel::deleteRun); // not sortable
        QCOMPARE(shownRows(table), before);
    }

    // The start reads as the file list's times do, also with rclone-length fractions; it sorts by time,
    // not by its text (day first), and a stored text that is no time is shown as it is.
    void startTimesAreShownAsDatesAndSortByTime()
    {
        const qint64 head = *_jobs[0].id.value();
        insertRun(head, QStringLiteral("2024-05-06T07:08:09.123456"), QStringLiteral("completed"), 1, 1, 1);
        insertRun(head, QStringLiteral("2023-12-25T18:00:00.000"), QStringLiteral("completed"), 1, 1, 1);
        insertRun(head, QStringLiteral("not a time"), QStringLiteral("completed"), 1, 1, 1);
        open(0);
        QTableView* table = tab(0)->table();
        QHeaderView* header = table->horizontalHeader();
        QTest::mouseClick(
            header->viewport(), Qt::LeftButton, {},
            QPoint(header->sectionViewportPosition(JobHistoryModel::startTime) + 10, header->height() / 2));
        QStringList starts;
        for (int r = 0; r < table->model()->rowCount(); ++r)
            starts << table->model()->index(r, JobHistoryModel::startTime).data().toString();
        QCOMPARE(starts, QStringList({u"25/12/2023 18:00"_s, u"01/05/2024 09:30"_s, u"02/05/2024 09:30"_s,
                                      u"03/05/2024 09:30"_s, u"06/05/2024 07:08"_s, u"not a time"_s}));
    }

    void deleteOneRunKeepsTheSelection()
    {
        open(0);
        QTableView* table = tab(0)->table();
        QTest::mouseClick(table->viewport(), Qt::LeftButton, {},
                          table->visualRect(table->model()->index(2, 1)).center());
        QVERIFY(highlighted(table, 2) && !highlighted(table, 0));
        QSignalSpy read(tab(0), &HistoryTabContent::historyRead);
        QToolButton* remove = deleteButtonOfRow(table, 0);
        QVERIFY(remove);
        QTest::mouseClick(remove, Qt::LeftButton); // no question
        QVERIFY(read.wait(5000));
        QCOMPARE(await(History::getHistoryOfJob(*_jobs[0].id.value())).size(), 2);
        QCOMPARE(table->model()->rowCount(), 2);
        QVERIFY(table->model()->index(1, 0).data().toString().startsWith(QStringLiteral("03/05/2024")));
        QVERIFY(highlighted(table, 1) && !highlighted(table, 0)); // the same run, now one row up
    }

    void deleteAllAsksAndEmptiesOnlyThatDestination()
    {
        open(0);
        auto* deleteAll = _dialog->findChild<CustomFilledButton*>(QStringLiteral("deleteAllButton"));
        QCOMPARE(deleteAll->text(), QStringLiteral("Delete all"));
        QCOMPARE(_dialog->findChild<CustomFilledButton*>(QStringLiteral("closeButton"))->text(),
                 QStringLiteral("Close"));

        press(deleteAll);
        QTRY_VERIFY(top(_window.get()) != _dialog.data());
        QCOMPARE(titleOf(top(_window.get())), QStringLiteral("Confirm Delete"));
        QCOMPARE(messageOf(top(_window.get())),
                 QStringLiteral("Are you sure you want to delete all history of gd:/backup?"));
        saveScreenshot(_window.get(), QStringLiteral("job-history-delete-all"));
        press(top(_window.get())->findChild<CustomFilledButton*>(QStringLiteral("cancelButton")));
        QTRY_COMPARE(top(_window.get()), _dialog.data());
        QCOMPARE(await(History::getHistoryOfJob(*_jobs[0].id.value())).size(), 3);

        QSignalSpy read0(tab(0), &HistoryTabContent::historyRead);
        QSignalSpy read1(tab(1), &HistoryTabContent::historyRead);
        press(deleteAll);
        QTRY_VERIFY(top(_window.get()) != _dialog.data());
        press(top(_window.get())->findChild<CustomFilledButton*>(QStringLiteral("deleteButton")));
        QTRY_COMPARE(top(_window.get()), _dialog.data());
        // Every tab reads again; only the shown destination lost its runs.
        QVERIFY(read0.wait(5000));
        QTRY_COMPARE(read1.size(), 1);
        QCOMPARE(tab(0)->model()->rowCount(), 0);
        QCOMPARE(tab(1)->model()->rowCount(), 1);
        QVERIFY(await(History::getHistoryOfJob(*_jobs[0].id.value())).isEmpty());

        press(_dialog->findChild<CustomFilledButton*>(QStringLiteral("closeButton")));
        QTRY_VERIFY(!_dialog);
    }
};

VANTYX_UI_TEST_MAIN(TestJobHistoryDlg)
#include "tst_job_history_dlg.moc"
