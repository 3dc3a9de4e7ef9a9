// ctest-label: integration
#include "api_test_util.h"
#include "dialog_driver.h"
#include "file_tree_util.h"
#include "job_test_util.h"
#include "jobs_table_driver.h"
#include "rclone_fixture.h"
#include "screenshot.h"
#include "ui_test_env.h"

#include "core/controller/jobs/core_transferred_notifier.h"
#include "core/controller/jobs/job_group_registry.h"
#include "core/controller/jobs/job_stats_by_job_id_notifier.h"
#include "core/controller/jobs/job_status_notifier.h"
#include "core/controller/jobs/sync_job_runner.h"
#include "core/controller/jobs/sync_job_store.h"
#include "core/controller/program/settings_controller.h"
#include "core/controller/provider/job_state_log_notifier.h"
#include "core/l10n/app_localizations.h"
#include "core/l10n/locale_notifier.h"
#include "core/model/job_status.h"
#include "core/rc/api.h"
#include "ui/view/components/custom_filled_button.h"
#include "ui/view/components/custom_tab_item.h"
#include "ui/view/components/dialogs/dialog_layer.h"
#include "ui/view/components/plain_label.h"
#include "ui/view/jobs/job_completed_model.h"
#include "ui/view/jobs/job_state_log_model.h"
#include "ui/view/jobs/job_transferring_model.h"
#include "ui/view/jobs/job_type_icon.h"
#include "ui/view/jobs/jobs_tab_bar_view.h"
#include "ui/view/jobs/jobs_tab_view.h"
#include "ui/view/jobs/jobs_tab_view_content.h"
#include "ui/view/jobs/jobs_table_delegate.h"
#include "ui/view/jobs/jobs_table_view.h"
#include "ui/view/theme_notifier.h"

#include <QAbstractItemModelTester>
#include <QClipboard>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QHeaderView>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>
#include <QToolTip>
#include <QVBoxLayout>

#include <memory>

using namespace Qt::StringLiterals;
using namespace vantyx::test;

namespace {
// Clicks through the jobs area as a person would, against an rclone started for the test, and
// compares what its tables, buttons and dialogs then show. A typical test writes files, starts a
// copy through the client, hands the job id to the status tracker and waits until the row with
// that id turns up in a table model. The running jobs, the completed jobs, the log, the theme and
// the settings are shared by the whole process, so init() drains and resets them before each test
// function and moves on to a new run folder. Area builds the widgets under test and has to outlive
// every index and model pointer taken from it.
constexpr qint64 kMiB = 1024 * 1024;

// The index of a job's row (or of one of its files) in a jobs table, invalid when it is not listed.
QModelIndex rowIndex(const QAbstractItemModel* model, qint64 jobId, int column = 0, const QString& file = QString())
{
    // Searches row by row, because a job's position shifts as jobs come and go and as file rows
    // fold in and out above it.
    for (int r = 0; r < model->rowCount(); ++r) {
        const QModelIndex i = model->index(r, column);
        if (i.data(JobsTableRole::jobId).toLongLong() != jobId)
            continue;
        const bool child = i.data(JobsTableRole::isChild).toBool();
        // Without a file name the job's own row matches; with one, only a file row whose text in
        // column 2 ends with it. Column 2 is read whatever column was asked for, so "big.bin"
        // finds the same row whether the caller wants its status or its size. Where several files
        // fit the ending, the first one listed wins.
        if (file.isEmpty() ? !child : child && model->index(r, 2).data().toString().endsWith(file))
            return i;
    }
    return {};
}

// A job that is not listed gives an empty string, since an invalid index has no data. Comparisons
// for equality then fail as they should, but a check with != would pass on a missing row, so check
// that the row is there first.
QString cell(const QAbstractItemModel* model, qint64 jobId, int column, const QString& file = QString())
{
    return rowIndex(model, jobId, column, file).data().toString();
}

// Counts only the file rows that the model lists at this moment. Folded files are not in the
// model, so 0 means either a folded job or one without files.
int childRows(const QAbstractItemModel* model, qint64 jobId)
{
    int n = 0;
    for (int r = 0; r < model->rowCount(); ++r) {
        const QModelIndex i = model->index(r, 0);
        n += i.data(JobsTableRole::jobId).toLongLong() == jobId && i.data(JobsTableRole::isChild).toBool() ? 1 : 0;
    }
    return n;
}

// Sets just the two paths and leaves the other options at their defaults, so no end-of-job
// callback is given here.
JobStatusFetchOptions between(const QString& srcPath, const QString& dstPath)
{
    JobStatusFetchOptions options;
    options.srcPath = srcPath;
    options.dstPath = dstPath;
    return options;
}

// What the mouse sends for a double click: press and release, then the second press as a double click.
void doubleClick(QWidget* widget, const QPoint& pos)
{
    QTest::mouseClick(widget, Qt::LeftButton, {}, pos);
    QTest::mouseDClick(widget, Qt::LeftButton, {}, pos);
    QTest::mouseRelease(widget, Qt::LeftButton, {}, pos);
}

// QIcon has no comparison of its own, so both icons are drawn at the same size and compared as
// images. Two empty icons would come out equal too.
QImage pictureOf(const QIcon& icon)
{
    return icon.pixmap(16, 16).toImage();
}

// Replaces the theme for the whole process, and it stays until the next call; init() therefore
// goes back to light after a test that went dark.
void setTheme(Global::Brightness brightness)
{
    ThemeNotifier::instance().set(createTheme(0xFF2196F3, brightness, QLocale()));
}

// The area in a window of its own, as the main page holds it.
struct Area {
    std::unique_ptr<QWidget> window = std::make_unique<QWidget>();
    // Owned by the window through Qt's parent link, so it goes when the window does and must not
    // be deleted separately.
    JobsTabBarView* bar = nullptr;
    QList<std::pair<QString, QString>> doubleTaps;
    QList<QStringList> doubleTapFolders; // source and destination folders of each double click

    explicit Area(int width = 1300, int height = 320)
    {
        auto* box = new QVBoxLayout(window.get());
        // Without margins the bar gets the full width of the window, which tabWidths() relies on
        // when it compares the two exactly.
        box->setContentsMargins(0, 0, 0, 0);
        bar = new JobsTabBarView(
            [this](const QString& src, const QString& srcPath, const QString& dst, const QString& dstPath) {
                // The callback keeps the address of this Area, so the lists it fills are valid
                // only as long as the Area is. Both lists grow together: entry n of one belongs to
                // entry n of the other.
                doubleTaps.append({src, dst});
                doubleTapFolders.append({srcPath, dstPath});
            },
            window.get());
        box->addWidget(bar);
        // Every rebuild of the three tables is checked against the model rules; the testers go with
        // their models.
        for (JobsTabViewContent* tab : bar->tabContents()) {
            QAbstractItemModel* m = tab->tabView()->table()->model();
            // Only the models that exist at this point are watched. A Log page that is made again
            // after its setting was switched off and on has a new model without a tester.
            new QAbstractItemModelTester(m, QAbstractItemModelTester::FailureReportingMode::QtTest, m);
        }
        window->resize(width, height);
        window->show();
        // Dialogs open over this window, which is also where topDialog() looks for them.
        DialogLayer::setDefaultHost(window.get());
        // Clicks are sent to positions inside widgets and isVisible() is asked of many of them;
        // both need the window on screen with its layout done.
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    }
    // The body runs before the members are destroyed, so the dialog layer lets go of the window
    // while it still exists.
    ~Area() { DialogLayer::setDefaultHost(nullptr); }

    // 0 is the running jobs, 1 the completed ones and 2 the log. Index 2 is valid only while the
    // log setting is on, as the page does not exist otherwise.
    JobsTabView* view(int index) const { return bar->tabContents().at(index)->tabView(); }
    JobsTableView* table(int index) const { return view(index)->table(); }
    QAbstractItemModel* model(int index) const { return table(index)->model(); }
    void clickTab(int position) const { QTest::mouseClick(bar->tabItems().at(position), Qt::LeftButton); }
    ModalDialog* topDialog() const { return dialog_driver::top(window.get()); }
};

} // namespace

// The jobs area over a real rclone: running jobs, finished ones, the log, and the strip around them.
class TestJobsTabBarView : public QObject {
    Q_OBJECT
    RcloneFixture _rclone;
    // Raised by init() before each test function and each data row, so the first works in run1,
    // the next in run2. Files left by an earlier one can then not turn a copy into one with
    // nothing to do.
    int _run = 0;

    // Only builds the path; the folder comes into being when a file is written into it. Tests that
    // go through the alias remote spell out the same "run%1" relative to the data folder, so the
    // two patterns must stay alike.
    QString folder(const QString& name) { return _rclone.dataDir() + QStringLiteral("/run%1/").arg(_run) + name; }

    // Starts a copy of a folder through the client, as the explorer does, and hands it to the tracker.
    int startCopy(const QString& src, const QString& dst, const QString& dstRemote = QStringLiteral("local"))
    {
        // The source is always on the "local" remote, while the destination can be on another one,
        // such as the alias.
        const int id = await(
            API::syncCopyJob(QStringLiteral("local:") + src, dstRemote + QLatin1Char(':') + dst, JobGroupType::copy));
        // Only a job with a usable id goes to the tracker; any other id is returned as it is for
        // the caller's own check. The destination remote is passed before the source remote, the
        // reverse of the order in which a double click reports them.
        if (id > 0)
            await(jobStatusNotifier().addJobStatusFetch(id, {dstRemote + QLatin1Char(':') + dst}, dstRemote,
                                                        JobGroupType::copy, QStringLiteral("local"),
                                                        between(src, dst)));
        return id;
    }

private Q_SLOTS:
    void initTestCase()
    {
        // 1 MiB/s after a burst of 4 MiB: a 10 MiB copy runs for about six seconds.
        QVERIFY(startOwnRclone(_rclone, {QStringLiteral("--bwlimit=1M")}));
        // The client talks to this rclone for all tests except cancelAsksFirst(), which points it
        // at one of its own and then back here.
        connectApiTo(_rclone);
        setTheme(Global::Brightness::light);
    }

    void init()
    {
        ++_run;
        // This wait has to come before the clearing below: a job still running from the previous
        // test would otherwise end later and put its row into the Completed list of this one.
        QTRY_VERIFY_WITH_TIMEOUT(jobStatsByJobIdProvider().value().isEmpty(), 30000);
        coreTransferredJobProvider().clear();
        jobStateLogProvider().clear();
        // Two of the tests switch the log off, and the setting outlives their Area.
        SettingsController::instance().updateShowJobStateLog(true);
        setTheme(Global::Brightness::light);
    }

    void tabWidths_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<bool>("showLog");
        QTest::addColumn<int>("tabWidth");
        // Shared out, (1200 - 32) / 3 would give about 389 a tab, so this row shows that a tab
        // stops growing at 150.
        QTest::newRow("wide") << 1200 << true << 150;
        // The smallest width at which three tabs keep their full size: (482 - 32) / 3 = 150.
        QTest::newRow("just wide enough") << 482 << true << 150;
        // Below that the tabs shrink evenly: (332 - 32) / 3 = 100.
        QTest::newRow("narrow: the width less 32, shared") << 332 << true << 100;
        // Without the log the rest is split between two tabs: (232 - 32) / 2 = 100.
        QTest::newRow("narrow, two tabs") << 232 << false << 100;
    }
    void tabWidths()
    {
        QFETCH(int, width);
        QFETCH(bool, showLog);
        // Set before the Area is built, so that the bar starts with the number of tabs the row
        // expects.
        SettingsController::instance().updateShowJobStateLog(showLog);
        Area area(width);
        // A layout can keep a window wider than asked if its content needs more room. Checking the
        // bar's width first keeps such a case from looking like a wrong tab width.
        QCOMPARE(area.bar->width(), width);
        QCOMPARE(area.bar->tabItems().size(), showLog ? 3 : 2);
        for (CustomTabItem* tab : area.bar->tabItems())
            QTEST(tab->width(), "tabWidth");
    }

    void stripSelectsPagesAndFollowsTheLogSetting()
    {
        Area area;
        QStringList titles;
        // The titles are compared in English, as are most texts in these tests, so the language
        // has to be English whenever a test starts.
        for (CustomTabItem* tab : area.bar->tabItems())
            titles.append(tab->props().title);
        QCOMPARE(titles, (QStringList{u"Transfer"_s, u"Completed"_s, u"Log"_s}));
        QCOMPARE(area.bar->selectedIndex(), 0);
        QCOMPARE(area.bar->currentPage(), area.bar->tabContents().at(0));
        QVERIFY(area.bar->tabItems().at(0)->props().selected);
        QVERIFY(!area.bar->clearCompletedButton()->isVisible());
        QVERIFY(!area.bar->clearLogsButton()->isVisible());
        QCOMPARE(area.view(0)->emptyLabel()->text(), QStringLiteral("No jobs"));
        QVERIFY(area.view(0)->emptyLabel()->isVisible());

        area.clickTab(1);
        QCOMPARE(area.bar->selectedIndex(), 1);
        QVERIFY(area.bar->tabContents().at(1)->isVisible());
        QVERIFY(!area.bar->tabContents().at(0)->isVisible());
        QVERIFY(area.bar->clearCompletedButton()->isVisible());
        QCOMPARE(area.bar->clearCompletedButton()->toolTip(), QStringLiteral("Clear All Completed Jobs"));
        QVERIFY(!area.bar->clearLogsButton()->isVisible());
        QCOMPARE(area.view(1)->emptyLabel()->text(), QStringLiteral("No jobs completed"));

        area.clickTab(2);
        QVERIFY(area.bar->clearLogsButton()->isVisible());
        QCOMPARE(area.bar->clearLogsButton()->toolTip(), QStringLiteral("Clear All Logs"));
        QVERIFY(!area.bar->clearCompletedButton()->isVisible());
        QCOMPARE(area.view(2)->emptyLabel()->text(), QStringLiteral("No logs"));

        // Turning the log off while its tab is on view hands over to the Transferring tab.
        SettingsController::instance().updateShowJobStateLog(false);
        QCOMPARE(area.bar->tabItems().size(), 2);
        QCOMPARE(area.bar->selectedIndex(), 0);
        QCOMPARE(area.bar->currentPage(), area.bar->tabContents().at(0));
        QVERIFY(!area.bar->clearLogsButton()->isVisible());
        // The Log page goes with its tab and is made again, showing the log, when the tab comes back.
        QCOMPARE(area.bar->tabContents().size(), 2);
        // Added while no Log page exists to receive it. The page made below can list it only by
        // reading the stored log, not by waiting for the next change.
        addJobStateLog(QStringLiteral("INFO"), QStringLiteral("Copy"), OperationStatus::success, QStringLiteral("{}"));

        SettingsController::instance().updateShowJobStateLog(true);
        QCOMPARE(area.bar->tabItems().size(), 3);
        area.clickTab(2);
        QCOMPARE(area.bar->currentPage(), area.bar->tabContents().at(2));
        QVERIFY(area.view(2)->isShowingTable());
        QCOMPARE(area.model(2)->rowCount(), 1);
    }

    void followsTheLanguage()
    {
        // Built before the language changes, so the checks below show that existing widgets and
        // headers are relabelled, not merely created in German.
        Area area;
        QVERIFY(LocaleNotifier::instance().setLocale(QLocale(QLocale::German, QLocale::Germany)));
        const AppLocalizations& l = AppLocalizations::of();
        // Makes sure that the German text differs from the English one; if they were equal, the
        // comparisons below would pass without anything having changed.
        QVERIFY(l.completed() != QStringLiteral("Completed"));
        QCOMPARE(area.bar->tabItems().at(1)->props().title, l.completed());
        QCOMPARE(area.view(0)->emptyLabel()->text(), l.noJobs());
        QCOMPARE(area.model(1)->headerData(JobCompletedModel::timeSpent, Qt::Horizontal).toString(), l.timeSpent());
        area.clickTab(1);
        QCOMPARE(area.bar->clearCompletedButton()->toolTip(), l.clearCompletedJobs());
        // The way back is checked as well, and it is needed: later tests compare English texts.
        QVERIFY(LocaleNotifier::instance().setLocale(QLocale(QLocale::English, QLocale::UnitedStates)));
        QCOMPARE(area.bar->tabItems().at(1)->props().title, QStringLiteral("Completed"));
        QCOMPARE(area.model(1)->headerData(JobCompletedModel::timeSpent, Qt::Horizontal).toString(),
                 QStringLiteral("Time Spent"));
    }

    void runningJobThenItsCompletedEntry()
    {
        Area area;
        const QString src = folder(QStringLiteral("src"));
        // The destination through the alias of the data folder.
        const QString dst = QStringLiteral("run%1/dst").arg(_run);
        // Everything up to the folding of the file row has to happen while this copy runs. A
        // smaller file could finish first and take its row out of the running table.
        QVERIFY(writeSparseFile(src + QStringLiteral("/big.bin"), 10 * kMiB));
        const int id = startCopy(src, dst, QStringLiteral("alias"));
        QVERIFY(id > 0);

        // Transferring: the job with its kind, its locations and its file, expanded.
        const QAbstractItemModel* running = area.model(0);
        QTRY_VERIFY_WITH_TIMEOUT(rowIndex(running, id).isValid(), 5000);
        QVERIFY(area.view(0)->isShowingTable());
        QVERIFY(area.table(0)->isVisible());
        QCOMPARE(cell(running, id, JobTransferringModel::job), QStringLiteral("Copy"));
        QCOMPARE(pictureOf(rowIndex(running, id, JobTransferringModel::job).data(Qt::DecorationRole).value<QIcon>()),
                 pictureOf(getImageForJobType(QStringLiteral("Copy"))));
        QCOMPARE(cell(running, id, JobTransferringModel::source), QStringLiteral("local:") + src);
        QCOMPARE(cell(running, id, JobTransferringModel::destination), QStringLiteral("alias:") + dst);
        QCOMPARE(cell(running, id, JobTransferringModel::jobId), QString::number(id));
        // The job's row can be listed before rclone reports a transfer, so the file's row gets a
        // wait of its own.
        QTRY_VERIFY_WITH_TIMEOUT(rowIndex(running, id, 0, QStringLiteral("big.bin")).isValid(), 5000);
        QCOMPARE(cell(running, id, JobTransferringModel::destination, QStringLiteral("big.bin")),
                 QStringLiteral("(New)"));
        // A moving job shows rclone's speed of its one file, on the job and on the file.
        QTRY_VERIFY_WITH_TIMEOUT(cell(running, id, JobTransferringModel::speed).contains(QStringLiteral("MB/s")) ||
                                     cell(running, id, JobTransferringModel::speed).contains(QStringLiteral("KB/s")),
                                 5000);
        // The received part changes all the time; only the total behind the slash is fixed.
        QVERIFY(cell(running, id, JobTransferringModel::receivedSize).endsWith(QStringLiteral("/ 10 MB")));
        saveScreenshot(area.window.get(), QStringLiteral("jobs_transferring_light"));

        // A double click on the running job opens its two remotes.
        doubleClick(area.table(0)->viewport(),
                    area.table(0)->visualRect(rowIndex(running, id, JobTransferringModel::source)).center());
        QCOMPARE(area.doubleTaps, (QList<std::pair<QString, QString>>{{u"local"_s, u"alias"_s}}));
        // Emptied so that the checks on the Completed table start from nothing. The list of
        // folders is not emptied, which is why its last entry is read there.
        area.doubleTaps.clear();

        // The expander folds the file away.
        clickButton(area.table(0), rowIndex(running, id, JobTransferringModel::expander));
        // Waited for rather than compared at once, because the running table is rebuilt with a
        // delay.
        QTRY_COMPARE(childRows(running, id), 0);
        QCOMPARE(rowIndex(running, id, JobTransferringModel::expander).data(JobsTableRole::buttonGlyph).toInt(),
                 int(JobsGlyph::addCircleOutline));

        // The end: "No jobs" there, the job in Completed.
        QTRY_VERIFY_WITH_TIMEOUT(!area.view(0)->isShowingTable(), 30000);
        QCOMPARE(area.view(0)->emptyLabel()->text(), QStringLiteral("No jobs"));
        QCOMPARE(QFileInfo(_rclone.dataDir() + QLatin1Char('/') + dst + QStringLiteral("/big.bin")).size(), 10 * kMiB);
        area.clickTab(1);
        const QAbstractItemModel* done = area.model(1);
        QTRY_VERIFY_WITH_TIMEOUT(rowIndex(done, id).isValid(), 5000);
        QVERIFY(area.table(1)->isVisible());
        // The row can appear before its final figures are in. Once the file count reads "1/1", the
        // status, size, time and speed below are compared without further waiting.
        QTRY_COMPARE_WITH_TIMEOUT(cell(done, id, JobCompletedModel::files), QStringLiteral("1/1"), 5000);
        QCOMPARE(cell(done, id, JobCompletedModel::status), QStringLiteral("Success"));
        QCOMPARE(cell(done, id, JobCompletedModel::size), QStringLiteral("10 MB"));
        QCOMPARE(cell(done, id, JobCompletedModel::job), QStringLiteral("Copy"));
        QVERIFY(cell(done, id, JobCompletedModel::startedAt)
                    .contains(QDate::currentDate().toString(QStringLiteral("yyyy/MM/dd"))));
        // The time and speed of the seconds-long copy, also on rclone 1.60, which reports no transfer time.
        QVERIFY2(cell(done, id, JobCompletedModel::timeSpent) != QStringLiteral("00:00:00"),
                 qPrintable(cell(done, id, JobCompletedModel::timeSpent)));
        QVERIFY2(cell(done, id, JobCompletedModel::speed).endsWith(QStringLiteral("/s")) &&
                     cell(done, id, JobCompletedModel::speed) != QStringLiteral("0 B/s"),
                 qPrintable(cell(done, id, JobCompletedModel::speed)));
        // A completed job starts folded, unlike a running one, whose file was listed without a
        // click.
        QCOMPARE(childRows(done, id), 0);

        // Its file under it.
        clickButton(area.table(1), rowIndex(done, id, JobCompletedModel::expander));
        QCOMPARE(childRows(done, id), 1);
        QCOMPARE(cell(done, id, JobCompletedModel::status, QStringLiteral("big.bin")), QStringLiteral("Success"));
        QCOMPARE(cell(done, id, JobCompletedModel::files, QStringLiteral("big.bin")), QStringLiteral("1/1"));
        QCOMPARE(cell(done, id, JobCompletedModel::size, QStringLiteral("big.bin")), QStringLiteral("10 MB"));
        QVERIFY(!cell(done, id, JobCompletedModel::timeSpent, QStringLiteral("big.bin")).isEmpty());
        saveScreenshot(area.window.get(), QStringLiteral("jobs_completed_light"));

        // A double click on the job opens its remotes; on its file it does nothing.
        doubleClick(area.table(1)->viewport(),
                    area.table(1)
                        ->visualRect(rowIndex(done, id, JobCompletedModel::source, QStringLiteral("big.bin")))
                        .center());
        QVERIFY(area.doubleTaps.isEmpty());
        doubleClick(area.table(1)->viewport(),
                    area.table(1)->visualRect(rowIndex(done, id, JobCompletedModel::source)).center());
        QCOMPARE(area.doubleTaps, (QList<std::pair<QString, QString>>{{u"local"_s, u"alias"_s}}));
        // A copy's paths name what it moved: its remotes open at the top.
        QCOMPARE(area.doubleTapFolders.last(), (QStringList{QString(), QString()}));
        // A later job on the same id (rclone restarted) does not change whose remotes the row opens.
        JobGroupRegistry::instance().addJobGroupInfo(API::jobGroup(int(id)), JobGroupType::copy, u"later"_s, {},
                                                     u"laterToo"_s, {}, QDateTime::currentDateTime(), true);
        doubleClick(area.table(1)->viewport(),
                    area.table(1)->visualRect(rowIndex(done, id, JobCompletedModel::source)).center());
        QCOMPARE(area.doubleTaps.last(), (std::pair<QString, QString>{u"local"_s, u"alias"_s}));

        // Delete takes the job off the list.
        clickButton(area.table(1), rowIndex(done, id, JobCompletedModel::delete_));
        QVERIFY(!rowIndex(done, id).isValid());
        QVERIFY(!area.view(1)->isShowingTable());
        QCOMPARE(area.view(1)->emptyLabel()->text(), QStringLiteral("No jobs completed"));
    }

    // A finished sync job, run as the job manager runs one: its real time and speed, and a double click
    // opens its own two folders, named as the job names them (no fs texts such as "alias:/").
    void syncJobRowShowsItsFiguresAndOpensItsFolders()
    {
        Area area;
        const QString base = QStringLiteral("run%1").arg(_run);
        // At most 4 MiB pass in the burst, so the other 2 MiB take about two seconds at 1 MiB/s.
        // That is long enough for the time spent to differ from "00:00:00".
        QVERIFY(writeSparseFile(folder(QStringLiteral("src/big.bin")), 6 * kMiB));
        SyncJobSettings s = SyncJobStore::newJobSettings();
        s.sourceRemote = QStringLiteral("alias");
        s.sourcePath = base + QStringLiteral("/src");
        s.targetRemote = QStringLiteral("alias");
        s.targetPath = base + QStringLiteral("/dst");
        const Job job = SyncJobStore::buildRunRows(s).main;
        // Both spies are connected before the run starts, so that neither signal can slip past
        // them.
        QSignalSpy accepted(&SyncJobRunner::instance(), &SyncJobRunner::runAccepted);
        QSignalSpy ended(&SyncJobRunner::instance(), &SyncJobRunner::runEnded);
        QVERIFY(SyncJobRunner::runSync(job));
        QVERIFY(accepted.wait(10000));
        // The third argument of the signal is the id of the job in rclone, by which the tables
        // list the run.
        const qint64 id = accepted.first().value(2).toInt();
        // Checks the recorded signals instead of waiting for a new one, as the run may have ended
        // before this line.
        QTRY_VERIFY_WITH_TIMEOUT(!ended.isEmpty(), 60000);

        area.clickTab(1);
        const QAbstractItemModel* done = area.model(1);
        QTRY_VERIFY_WITH_TIMEOUT(rowIndex(done, id).isValid(), 5000);
        QCOMPARE(cell(done, id, JobCompletedModel::job), QStringLiteral("Sync"));
        QCOMPARE(cell(done, id, JobCompletedModel::source), QStringLiteral("alias:") + s.sourcePath);
        QCOMPARE(cell(done, id, JobCompletedModel::destination), QStringLiteral("alias:") + s.targetPath);
        QVERIFY2(cell(done, id, JobCompletedModel::timeSpent) != QStringLiteral("00:00:00"),
                 qPrintable(cell(done, id, JobCompletedModel::timeSpent)));
        QVERIFY2(cell(done, id, JobCompletedModel::speed) != QStringLiteral("0 B/s"),
                 qPrintable(cell(done, id, JobCompletedModel::speed)));
        doubleClick(area.table(1)->viewport(),
                    area.table(1)->visualRect(rowIndex(done, id, JobCompletedModel::source)).center());
        QCOMPARE(area.doubleTaps, (QList<std::pair<QString, QString>>{{u"alias"_s, u"alias"_s}}));
        // A sync opens the two folders it was given, where a plain copy in
        // runningJobThenItsCompletedEntry() reports empty folders.
        QCOMPARE(area.doubleTapFolders, (QList<QStringList>{{s.sourcePath, s.targetPath}}));
    }

    void failedTransferShowsError()
    {
        Area area;
        const QString src = folder(QStringLiteral("src"));
        QVERIFY(writeSparseFile(src + QStringLiteral("/a.txt"), 3));
        // A destination below a plain file: rclone lists the transfer with its error.
        const QString blocker = folder(QStringLiteral("blocker"));
        QVERIFY(writeSparseFile(blocker, 1));
        const int id = startCopy(src, blocker + QStringLiteral("/sub"));
        QVERIFY(id > 0);
        area.clickTab(1);
        const QAbstractItemModel* done = area.model(1);
        QTRY_VERIFY_WITH_TIMEOUT(rowIndex(done, id).isValid(), 30000);
        QVERIFY(waitForJob(id).finished);
        QCOMPARE(cell(done, id, JobCompletedModel::status), QStringLiteral("Error"));
        // The job's own reason comes with its final state, as a line under its row: the file's row is
        // where a person finds it only once that line is in.
        QTRY_VERIFY_WITH_TIMEOUT(rowIndex(done, id, JobCompletedModel::status)
                                     .data(Qt::ToolTipRole)
                                     .toString()
                                     .contains(QStringLiteral("not a directory")),
                                 10000);
        clickButton(area.table(1), rowIndex(done, id, JobCompletedModel::expander));
        // Event loops run during the tooltip checks below, and rows may be inserted or removed
        // meanwhile. A persistent index moves along with its row, where a plain one could end up
        // pointing at another.
        const QPersistentModelIndex status = rowIndex(done, id, JobCompletedModel::status, QStringLiteral("a.txt"));
        QVERIFY(status.isValid());
        QVERIFY2(status.data().toString().contains(QStringLiteral("not a directory")),
                 qPrintable(status.data().toString()));

        // The error text waits a second under the pointer before its tooltip shows; Ctrl+C copies it.
        const QPoint at = area.table(1)->visualRect(status).center();
        QTest::mouseMove(area.table(1)->viewport(), at);
        // The text is taken up as soon as the pointer rests on the cell, and this has to be seen
        // before the delay runs out: the next line expects that no tooltip is showing yet.
        QTRY_COMPARE(area.table(1)->pendingToolTip(), status.data().toString());
        QVERIFY(!QToolTip::isVisible());
        QTRY_VERIFY_WITH_TIMEOUT(QToolTip::isVisible(), 3000);
        QCOMPARE(QToolTip::text(), status.data().toString());
        // The click goes to the viewport, which takes the mouse, and puts the selection on the
        // error cell. The key press goes to the table itself, which takes the keyboard.
        QTest::mouseClick(area.table(1)->viewport(), Qt::LeftButton, {}, at);
        QTest::keyClick(area.table(1), Qt::Key_C, Qt::ControlModifier);
        QCOMPARE(QGuiApplication::clipboard()->text(), status.data().toString());
        saveScreenshot(area.window.get(), QStringLiteral("jobs_completed_error_light"));

        // The clear button empties the list.
        QTest::mouseClick(area.bar->clearCompletedButton(), Qt::LeftButton);
        QVERIFY(coreTransferredJobProvider().value().isEmpty());
        QVERIFY(!area.view(1)->isShowingTable());
    }

    void cancelAsksFirst()
    {
        RcloneFixture slow;
        // After a burst of 4 MiB the remaining 4096 KiB of the 8 MiB file would take close to
        // seven minutes at 10 KiB/s. Within this test the job can therefore finish only by being
        // cancelled.
        QVERIFY(startOwnRclone(slow, {QStringLiteral("--bwlimit=10K")}));
        connectApiTo(slow);
        Area area;
        const QString src = slow.dataDir() + QStringLiteral("/src");
        QVERIFY(writeSparseFile(src + QStringLiteral("/big.bin"), 8 * kMiB));
        const int id = await(API::syncCopyJob(QStringLiteral("local:") + src,
                                              QStringLiteral("local:") + slow.dataDir() + QStringLiteral("/dst"),
                                              JobGroupType::copy));
        QVERIFY(id > 0);
        await(jobStatusNotifier().addJobStatusFetch(id, {}, QStringLiteral("local"), JobGroupType::copy,
                                                    QStringLiteral("local"), between(src, QString())));
        const QAbstractItemModel* running = area.model(0);
        QTRY_VERIFY_WITH_TIMEOUT(rowIndex(running, id).isValid(), 5000);

        clickButton(area.table(0), rowIndex(running, id, JobTransferringModel::cancel));
        ModalDialog* dialog = area.topDialog();
        QVERIFY(dialog);
        QVERIFY(dialog->findChild<QWidget*>(QStringLiteral("cancelJobDialog")));
        QVERIFY(dialog->findChildren<PlainLabel*>().size() >= 2);
        saveScreenshot(area.window.get(), QStringLiteral("jobs_cancel_dialog_light"));
        // This button closes the question and leaves the job alone. The check that follows asks
        // rclone itself, so it does not depend on what the table shows.
        QTest::mouseClick(dialog->findChild<CustomFilledButton*>(QStringLiteral("cancelButton")), Qt::LeftButton);
        QTRY_VERIFY(!area.topDialog());
        QVERIFY(!slow.call(QStringLiteral("job/status"), {{QStringLiteral("jobid"), id}})
                     .body.value(QStringLiteral("finished"))
                     .toBool());

        clickButton(area.table(0), rowIndex(running, id, JobTransferringModel::cancel));
        dialog = area.topDialog();
        QVERIFY(dialog);
        QTest::mouseClick(dialog->findChild<CustomFilledButton*>(QStringLiteral("proceedButton")), Qt::LeftButton);
        QTRY_VERIFY(!area.topDialog());
        // The call is repeated on each try, since rclone needs a moment to wind the job up after
        // it was told to stop.
        QTRY_VERIFY_WITH_TIMEOUT(slow.call(QStringLiteral("job/status"), {{QStringLiteral("jobid"), id}})
                                     .body.value(QStringLiteral("finished"))
                                     .toBool(),
                                 10000);
        QTRY_VERIFY_WITH_TIMEOUT(!rowIndex(running, id).isValid(), 10000);
        // Comes only after the row is gone, so that no more polls for this job are due; they would
        // now reach an rclone that knows nothing of it. The slow one ends with this function, and
        // later tests need the shared one.
        connectApiTo(_rclone);
    }

    void logListsNewestFirst()
    {
        Area area;
        area.clickTab(2);
        const QString src = folder(QStringLiteral("src"));
        QVERIFY(writeSparseFile(src + QStringLiteral("/small.txt"), 10));
        const int id = startCopy(src, folder(QStringLiteral("dst")));
        QVERIFY(id > 0);
        const QAbstractItemModel* log = area.model(2);
        QTRY_COMPARE(log->rowCount(), 1);
        QVERIFY(area.view(2)->isShowingTable());
        QCOMPARE(log->index(0, JobStateLogModel::eventType).data().toString(), QStringLiteral("INFO"));
        QCOMPARE(log->index(0, JobStateLogModel::jobType).data().toString(), QStringLiteral("Copy"));
        QCOMPARE(log->index(0, JobStateLogModel::message).data().toString(),
                 QStringLiteral("Copy request completed successfully."));
        // The details of the line carry the id that rclone gave the job, which ties the line to
        // this copy.
        QVERIFY(log->index(0, JobStateLogModel::details).data().toString().contains(QString::number(id)));

        // A new line goes on top.
        addJobStateLog(QStringLiteral("ERROR"), QStringLiteral("Delete"), OperationStatus::failed,
                       QStringLiteral("Status Code: 500"));
        QTRY_COMPARE(log->rowCount(), 2);
        QCOMPARE(log->index(0, JobStateLogModel::message).data().toString(), QStringLiteral("Delete request failed."));
        QCOMPARE(log->index(1, JobStateLogModel::jobType).data().toString(), QStringLiteral("Copy"));
        // Equal times are allowed, because both lines can be written within the same tick of the
        // shown time.
        QVERIFY(log->index(0, JobStateLogModel::time).data().toString() >=
                log->index(1, JobStateLogModel::time).data().toString());

        // The Time title turns the order round; the other titles do nothing.
        QHeaderView* header = area.table(2)->horizontalHeader();
        // Five pixels in from the section's left edge and at half height, to hit the title and not
        // the border between two sections.
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                          QPoint(header->sectionViewportPosition(JobStateLogModel::jobType) + 5, header->height() / 2));
        QCOMPARE(log->index(0, JobStateLogModel::jobType).data().toString(), QStringLiteral("Delete"));
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                          QPoint(header->sectionViewportPosition(JobStateLogModel::time) + 5, header->height() / 2));
        // The first click on Time puts the oldest line on top. The second one below goes back to
        // newest first, which the checks on the 300 lines depend on.
        QCOMPARE(log->index(0, JobStateLogModel::jobType).data().toString(), QStringLiteral("Copy"));
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                          QPoint(header->sectionViewportPosition(JobStateLogModel::time) + 5, header->height() / 2));
        QCOMPARE(log->index(0, JobStateLogModel::jobType).data().toString(), QStringLiteral("Delete"));
        saveScreenshot(area.window.get(), QStringLiteral("jobs_log_light"));

        // A flood of lines comes in whole, newest on top; clearing meanwhile empties the table at once.
        for (int i = 0; i < 300; ++i)
            addJobStateLog(QStringLiteral("INFO"), QStringLiteral("Copy"), OperationStatus::success,
                           QString::number(i));
        // The two lines from before and the 300 new ones. With the newest on top, row r shows 299
        // - r, so row 299 reads "0" and the two older lines follow it.
        QTRY_COMPARE(log->rowCount(), 302);
        QCOMPARE(log->index(0, JobStateLogModel::details).data().toString(), QStringLiteral("299"));
        QCOMPARE(log->index(299, JobStateLogModel::details).data().toString(), QStringLiteral("0"));
        // The table is deliberately not waited for, so its refresh may still be pending when the
        // log is cleared right after.
        addJobStateLog(QStringLiteral("INFO"), QStringLiteral("Copy"), OperationStatus::success, QStringLiteral("300"));

        QTest::mouseClick(area.bar->clearLogsButton(), Qt::LeftButton);
        QVERIFY(jobStateLogProvider().value().isEmpty());
        QVERIFY(!area.view(2)->isShowingTable());
        QCOMPARE(area.view(2)->emptyLabel()->text(), QStringLiteral("No logs"));
        // The small copy from the start may still be tracked; the function waits for it to leave
        // the list while its Area exists.
        QTRY_VERIFY_WITH_TIMEOUT(jobStatsByJobIdProvider().value().isEmpty(), 30000);
    }

    // Statistics that change several times within 400 ms reach the table once, then in their latest
    // state; the selected row and the scroll position stay.
    void transferringTableIsThrottled()
    {
        Area area(1300, 260);
        // Makes a row without any job in rclone. With a total of 1000, 100 bytes read as 10.0% and
        // 300 bytes as 30.0%, so the percentage tells which state the table shows.
        auto statsRow = [](qint64 id, qint64 bytes) {
            StatsItem s;
            s.bytes = bytes;
            s.totalBytes = 1000;
            return JobStatsItemJobId(id, s, false);
        };
        // Ids run from 1001 upwards, so a list of 30 ends at 1030 and the job at row r is 1001 +
        // r.
        auto list = [&](qint64 bytes, int jobs) {
            QList<JobStatsItemJobId> out;
            for (int i = 1; i <= jobs; ++i)
                out.append(statsRow(1000 + i, bytes));
            return out;
        };
        JobsTableView* table = area.table(0);
        const QAbstractItemModel* model = area.model(0);
        jobStatsByJobIdProvider().set(list(100, 30));
        QTRY_COMPARE(model->rowCount(), 30);
        QElapsedTimer sinceRebuild;
        sinceRebuild.start();
        // Row 20 is job 1021, the one that the percentage checks below look at too.
        table->selectRow(20);
        table->verticalScrollBar()->setValue(table->verticalScrollBar()->maximum());
        const int scrolled = table->verticalScrollBar()->value();
        QVERIFY(scrolled > 0);

        // Replaced a few lines down, before the event loop has run, so the 20.0% of this state is
        // not expected in the table.
        jobStatsByJobIdProvider().set(list(200, 30));
        // The latest state has a new job in front.
        QList<JobStatsItemJobId> latest = list(300, 30);
        latest.prepend(statsRow(999, 300));
        jobStatsByJobIdProvider().set(latest);
        // On a slow machine the interval may already be over by now, so the old percentage is
        // asked for only while it surely still has to stand.
        if (sinceRebuild.elapsed() < JobsTabView::kTransferringRebuildMs)
            QCOMPARE(cell(model, 1021, JobTransferringModel::percentage), QStringLiteral("10.0%"));
        QTRY_COMPARE(cell(model, 1021, JobTransferringModel::percentage), QStringLiteral("30.0%"));
        QVERIFY(sinceRebuild.elapsed() >= JobsTabView::kTransferringRebuildMs);
        QCOMPARE(model->rowCount(), 31);
        // The new job in front pushes job 1021 from row 20 to row 21. The selection has to follow
        // the job, not the row number.
        QCOMPARE(table->selectionModel()->selectedRows(), (QModelIndexList{model->index(21, 0)}));
        QCOMPARE(model->index(21, 0).data(JobsTableRole::jobId).toLongLong(), 1021);
        // One more row raises the scroll bar's maximum, yet its value has to stay where it was and
        // not jump to the new end.
        QCOMPARE(table->verticalScrollBar()->value(), scrolled);

        // An empty list shows "No jobs" at once, whatever the throttle.
        jobStatsByJobIdProvider().set({});
        QVERIFY(!area.view(0)->isShowingTable());

        // Cancel on a job row without a job id opens nothing.
        jobStatsByJobIdProvider().set({statsRow(0, 1)});
        QTRY_VERIFY(rowIndex(model, 0).isValid());
        clickButton(table, rowIndex(model, 0, JobTransferringModel::cancel));
        QVERIFY(!area.topDialog());
        // No real job stands behind this row, so nothing else would take it away, and the next
        // init() would wait for an empty list in vain.
        jobStatsByJobIdProvider().set({});
    }

    void darkTheme()
    {
        // Set before the Area is built, so that its widgets are dark from the start.
        setTheme(Global::Brightness::dark);
        Area area;
        const QString src = folder(QStringLiteral("src"));
        QVERIFY(writeSparseFile(src + QStringLiteral("/big.bin"), 6 * kMiB));
        // Together the files make 8 MiB, of which at most 4 MiB pass in the burst. That leaves
        // about four seconds for the picture of the running table.
        QVERIFY(writeSparseFile(src + QStringLiteral("/second.bin"), 2 * kMiB));
        const int id = startCopy(src, folder(QStringLiteral("dst")));
        QVERIFY(id > 0);
        // The ending fits both files, so it does not matter which one rclone starts with.
        QTRY_VERIFY_WITH_TIMEOUT(rowIndex(area.model(0), id, 0, QStringLiteral(".bin")).isValid(), 5000);
        QCOMPARE(JobsTableDelegate::rowColor(0, currentTheme().isDark()), QColor(0x21, 0x21, 0x21));
        saveScreenshot(area.window.get(), QStringLiteral("jobs_transferring_dark"));
        area.clickTab(1);
        QTRY_VERIFY_WITH_TIMEOUT(rowIndex(area.model(1), id).isValid(), 30000);
        clickButton(area.table(1), rowIndex(area.model(1), id, JobCompletedModel::expander));
        saveScreenshot(area.window.get(), QStringLiteral("jobs_completed_dark"));
        area.clickTab(2);
        saveScreenshot(area.window.get(), QStringLiteral("jobs_log_dark"));
        QTRY_VERIFY_WITH_TIMEOUT(jobStatsByJobIdProvider().value().isEmpty(), 30000);
    }
};

// The include below is needed because the class with Q_OBJECT is defined in this source file and
// not in a header; its generated code has to be compiled where the class is visible.
VANTYX_UI_TEST_MAIN(TestJobsTabBarView)
#include "tst_jobs_tab_bar_view.moc"
