// ctest-label: integration
#include "api_test_util.h"
#include "dialog_driver.h"
#include "file_tree_util.h"
#include "interface_language.h"
#include "job_test_util.h"
#include "rclone_fixture.h"
#include "screenshot.h"
#include "ui_test_env.h"
#include "work_folder.h"

#include "core/controller/connections/connection_controller.h"
#include "core/controller/jobs/sync_job_family.h"
#include "core/controller/jobs/sync_job_runner.h"
#include "core/controller/jobs/sync_job_store.h"
#include "core/controller/provider/alert_notifier.h"
#include "core/db/database_provider.h"
#include "core/db/history.h"
#include "core/db/sql_table.h"
#include "core/l10n/app_localizations.h"
#include "core/l10n/locale_notifier.h"
#include "core/model/sync_items_info.h"
#include "ui/view/app_theme.h"
#include "ui/view/components/custom_filled_button.h"
#include "ui/view/components/custom_tab_item.h"
#include "ui/view/components/plain_label.h"
#include "ui/view/mount_and_sync/history_tab_content.h"
#include "ui/view/mount_and_sync/job_history_dlg.h"
#include "ui/view/mount_and_sync/job_list_model.h"
#include "ui/view/mount_and_sync/job_manager.h"
#include "ui/view/mount_and_sync/job_name_field.h"
#include "ui/view/mount_and_sync/sync_job_dlg.h"
#include "ui/view/mount_and_sync/sync_storage_page.h"
#include "ui/view/theme_notifier.h"

#include <QAbstractItemModelTester>
#include <QApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QStyle>
#include <QTableView>
#include <QTest>
#include <QToolButton>

#include <algorithm>
#include <memory>

using namespace Qt::StringLiterals;
using namespace vantyx::test;
using namespace dialog_driver;

namespace {

// Upper limit in milliseconds for waits that depend on a real rclone run. The waits poll and
// return as soon as their condition holds, so the full minute is spent only when a test is about
// to fail.
constexpr int kRunBound = 60000;

// Every file below a folder with its contents, to tell that nothing changed.
QMap<QString, QByteArray> snapshot(const QString& folder)
{
    // A map sorted by path, so two snapshots compare equal whatever order the folder is walked in.
    // The keys keep their leading slash: below "/w", the file "/w/src/a.txt" is stored as
    // "/src/a.txt". Folders have no entry of their own, so only files and their bytes are
    // compared.
    QMap<QString, QByteArray> files;
    QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        QFile f(path);
        if (f.open(QIODevice::ReadOnly))
            files.insert(path.mid(folder.size()), f.readAll());
    }
    return files;
}

} // namespace

// Drives the job manager as a user would, with clicks and typed text, against a running rclone and
// the job database. The rclone process and the window serve all tests of the class, while init()
// renews the work folder and empties the job and history tables before each test. Each test
// therefore saves its own jobs, opens the manager, and may count rows from zero.
class TestJobManager : public QObject {
    Q_OBJECT

    RcloneFixture _rclone;
    WorkFolder _work; // a fresh folder per test
    // Parent of the dialogs under test. The helpers find the manager and the topmost dialog by
    // searching below this window, so it has to exist before openManager() is called.
    std::unique_ptr<QWidget> _window;

    // Stores a job through SyncJobStore, past the editor and its checks, which lets a test save
    // jobs the editor would not accept. src and dst are names below the work folder and both sides
    // use the local remote "/". The folders are not created here: a test that needs them writes
    // files into them first.
    Job savedJob(const QString& title, const QString& src, const QString& dst, bool bisync = false,
                 QList<ExtraDestination> extras = {}, bool resync = false)
    {
        SyncJobSettings s = SyncJobStore::newJobSettings();
        s.jobName = title;
        s.sourceRemote = QStringLiteral("/");
        s.sourcePath = _work.at(src);
        s.targetRemote = QStringLiteral("/");
        s.targetPath = _work.at(dst);
        s.extraDestinations = std::move(extras);
        s.syncDirection = bisync ? SyncDirection::bidirectional : SyncDirection::oneWay;
        s.resync = resync;
        // The inner await yields the id the store gave the job, the outer one reads the job back
        // under it. Callers thus get the stored row with its id set, which they need for history
        // lookups.
        return await(Job::get(await(SyncJobStore::save(s))));
    }

    // Opens the manager and waits for its first load to finish, so rowOf() can be used straight
    // away. Tests save their jobs before calling this. Null means that no manager appeared below
    // the window; a load that takes over ten seconds is not reported here but shows in the rows
    // the test then looks for.
    JobManager* openManager()
    {
        JobManager::show(_window.get());
        JobManager* m = _window->findChild<JobManager*>();
        if (!m)
            return nullptr;
        // Every reload, expansion and run seen from here on is checked against the model rules; the
        // tester goes with its model.
        new QAbstractItemModelTester(m->model(), QAbstractItemModelTester::FailureReportingMode::QtTest, m->model());
        (void)QTest::qWaitFor([m] { return !m->isLoading(); }, 10000);
        return m;
    }

    // Row of the first main job with this title, or -1. Child rows are skipped because the
    // children of a family carry their parent's title: an expanded job with two extra destinations
    // has three rows of the same name, and only the parent's index is wanted. Rows move on reload
    // and expansion, so ask again after either.
    int rowOf(JobManager* m, const QString& title) const
    {
        for (int r = 0; r < m->rows().size(); ++r)
            if (m->rows()[r].title.valueOr(QString()) == title && !SyncJobFamily::isChild(m->rows()[r]))
                return r;
        return -1;
    }

    // A click on the row's destination cell, as a person selects a job.
    void clickRow(JobManager* m, int row)
    {
        // The rectangle from visualRect() is in viewport coordinates, so the click has to go to
        // the viewport and not to the table itself. The row must exist, as an invalid index has no
        // rectangle to click in.
        QTableView* t = m->table();
        const QRect cell = t->visualRect(m->model()->index(row, JobListModel::dst));
        QTest::mouseClick(t->viewport(), Qt::LeftButton, {}, cell.center());
    }

    // Finds a button by its object name inside the widget set on a cell. Null covers both a cell
    // without a widget and a widget without that button, which lets a test assert that a row has
    // no expander.
    QToolButton* cellButton(JobManager* m, int row, int column, const QString& name)
    {
        QWidget* cell = m->table()->indexWidget(m->model()->index(row, column));
        return cell ? cell->findChild<QToolButton*>(name) : nullptr;
    }

    // Waits until the topmost dialog holds a child with this object name. Only the top one is
    // looked at, so a matching dialog covered by another does not count. Returns null on timeout,
    // which callers check or hand on to pressIn().
    ModalDialog* waitForDialogWith(const QString& childName, int timeout = 10000)
    {
        ModalDialog* found = nullptr;
        (void)QTest::qWaitFor(
            [&] {
                ModalDialog* d = top(_window.get());
                if (d && d->findChild<QWidget*>(childName))
                    found = d;
                return found != nullptr;
            },
            timeout);
        return found;
    }

    // The result of the wait is dropped and the title compared once more afterwards, so null is
    // returned whenever the dialog on top at that moment has another title.
    ModalDialog* waitForTitle(const QString& title, int timeout = 15000)
    {
        (void)QTest::qWaitFor([&] { return titleOf(top(_window.get())) == title; }, timeout);
        return titleOf(top(_window.get())) == title ? top(_window.get()) : nullptr;
    }

    // Takes the result of waitForDialogWith() directly: a dialog that never came fails the test
    // here before it is dereferenced. QVERIFY leaves only this helper, so the calling test still
    // goes on to its next line after such a failure.
    void pressIn(ModalDialog* d, const QString& name)
    {
        QVERIFY(d);
        press(d->findChild<CustomFilledButton*>(name));
    }

    // Runs the job outside the manager, as an earlier run did, up to the end of its reading of rclone's
    // log; the run's status.
    QString runToEnd(const Job& job, bool resync = false)
    {
        // The id is matched against the first argument of each signal, so the end of some other
        // job's run is not taken for the end of this one.
        const qint64 id = *job.id.value();
        const auto hasId = [id](const QSignalSpy& spy) {
            return std::any_of(spy.begin(), spy.end(),
                               [id](const QList<QVariant>& a) { return a[0].toLongLong() == id; });
        };
        // Both spies must exist before the run starts. Created later, they could miss a signal
        // that a short run had already sent, and the wait would last until its limit.
        QSignalSpy ended(&SyncJobRunner::instance(), &SyncJobRunner::runEnded);
        QSignalSpy read(&SyncJobRunner::instance(), &SyncJobRunner::secondPassEnded);
        // The wait begins only if the runner accepted the job. The text returned otherwise is made
        // to differ from the expected status, so the caller's QCOMPARE fails with a readable
        // reason.
        if (!SyncJobRunner::runSync(job, resync) || !QTest::qWaitFor([&] { return hasId(ended); }, kRunBound))
            return QStringLiteral("(did not run)");
        History last = await(History::getLatestHistoryOfJob(id));
        // Runs below this length get a second pass over the log, and the history row is read again
        // once it has ended because the pass may change it. A missing elapsed time counts as 0 and
        // so as a short run.
        if (last.elapsedTime.valueOr(0) < SyncJobRunner::kSecondPassBelowSeconds) {
            (void)QTest::qWaitFor([&] { return hasId(read); }, kRunBound);
            last = await(History::getLatestHistoryOfJob(id));
        }
        // A failed run raises an alert. It is cleared here so that the test starts its work in the
        // manager without an alert left by the preparation.
        globalAlertProvider().clearAlert();
        return last.status.valueOr(QString());
    }

    // Reads the status from the database at every call, so it can be polled in a QTRY macro while
    // a run is under way. A status without a value reads as an empty string.
    QString latestStatus(const Job& job) const
    {
        return await(History::getLatestHistoryOfJob(*job.id.value())).status.valueOr(QString());
    }

private Q_SLOTS:
    // Runs once, before the first test. The window has to be on screen before any test clicks in
    // it, since clicks are aimed at positions taken from the laid-out table.
    void initTestCase()
    {
        QVERIFY(startOwnRclone(_rclone));
        _window = std::make_unique<QWidget>();
        _window->resize(1500, 900);
        _window->show();
        QVERIFY(QTest::qWaitForWindowExposed(_window.get()));
    }

    // Runs before every test and before every data row. Tests check for exact row counts and for
    // an empty history, so jobs, history, alerts and logs of the previous test must all be gone.
    void init()
    {
        QVERIFY(_work.renew(_rclone.dataDir(), QStringLiteral("jm")));
        connectApiTo(_rclone);
        await(runOnDatabase([](QSqlDatabase& db) {
            SqlTable::exec(db, QStringLiteral("DELETE FROM job"));
            SqlTable::exec(db, QStringLiteral("DELETE FROM history"));
        }));
        globalAlertProvider().clearAlert();
        resetLogs();
    }

    // Runs after every test, also one that failed halfway with dialogs still open.
    void cleanup()
    {
        // The rclone process is shared, so a bandwidth limit set by one test would slow the runs
        // of all later ones. Lifting it here also covers a test that stopped before its own call
        // to do so.
        _rclone.call(QStringLiteral("core/bwlimit"), {{u"rate"_s, u"off"_s}});
        // Closes the dialogs from the top down. Each turn waits until another dialog, or none, is
        // on top before it looks again. If one refuses to close, the failing check leaves the
        // function, so the loop cannot go on forever.
        while (ModalDialog* d = top(_window.get())) {
            d->close();
            QTRY_VERIFY(top(_window.get()) != d);
        }
    }

    // The whole road: a job made from the two panels' locations, run from the manager, its history read.
    void makeRunAndReadAJob()
    {
        QVERIFY(writeTreeFile(_work.at(u"src/a.txt"_s), "hello"));
        QVERIFY(writeTreeFile(_work.at(u"src/sub/b.bin"_s), QByteArray(2048, 'b')));
        SyncItemsInfo& info = SyncItemsInfo::instance();
        info.viewCount = 2;
        // The panels hold local paths without the leading slash, so mid(1) turns "/w/src" into
        // "w/src". The comparisons with the editor's settings below expect the full absolute path
        // back.
        info.setSyncInfo(0, QStringLiteral("/"), _work.at(u"src"_s).mid(1));
        info.setSyncInfo(1, QStringLiteral("/"), _work.at(u"dst"_s).mid(1));

        JobManager* m = openManager();
        QVERIFY(m);
        QVERIFY(m->rows().isEmpty());
        press(m->addButton());
        ModalDialog* editorDlg = waitForDialogWith(QStringLiteral("syncJobDlg"));
        QVERIFY(editorDlg);
        SyncJobDlg* editor = editorDlg->findChild<SyncJobDlg*>();
        QCOMPARE(editor->dlgType(), SyncJobDlgType::add);
        QCOMPARE(editor->settings().value().sourcePath, _work.at(u"src"_s));
        QCOMPARE(editor->settings().value().targetPath, _work.at(u"dst"_s));
        typeInto(editor->storagePage()->nameField(), QStringLiteral("Nightly"));
        // The name is typed on the first page, and two presses of Next lead to the page where
        // Finish ends the editor.
        press(editor->nextButton());
        press(editor->nextButton());
        press(editor->finishButton());
        QTRY_VERIFY_WITH_TIMEOUT(rowOf(m, QStringLiteral("Nightly")) == 0, 10000);
        QCOMPARE(m->rows().size(), 1);
        QCOMPARE(m->model()->index(0, JobListModel::src).data().toString(), _work.at(u"src"_s));
        QCOMPARE(m->model()->index(0, JobListModel::dst).data().toString(), _work.at(u"dst"_s));
        // No extra destinations: no expander.
        QVERIFY(!cellButton(m, 0, JobListModel::expander, QStringLiteral("expandButton")));

        clickRow(m, 0);
        QCOMPARE(m->selectedJobId(), *m->rows()[0].id.value());
        QCOMPARE(m->runButton()->text(), QStringLiteral("Run"));
        saveScreenshot(_window.get(), QStringLiteral("job_manager_selected"));

        // Set up before Run is pressed, since a run over two small files may end while the start
        // message is still being read.
        QSignalSpy ended(&SyncJobRunner::instance(), &SyncJobRunner::runEnded);
        press(m->runButton());
        QVERIFY(waitForTitle(QStringLiteral("Job started")));
        QCOMPARE(messageOf(top(_window.get())), QStringLiteral("Job Nightly started."));
        acknowledge(_window.get());
        QTRY_VERIFY_WITH_TIMEOUT(!ended.isEmpty(), kRunBound);
        QCOMPARE(filesBelow(_work.at(u"dst"_s)), QStringList({u"a.txt"_s, u"sub/b.bin"_s}));
        const qint64 id = *m->rows()[0].id.value();
        const QList<History> runs = await(History::getHistoryOfJob(id));
        QCOMPARE(runs.size(), 1);
        QCOMPARE(runs.first().status.value(), std::optional(History::kStatusCompleted));
        // "hello" has 5 bytes and b.bin has 2048, so the run must report 2053 bytes in two files.
        QCOMPARE(runs.first().numBytes.value(), std::optional(qint64(5 + 2048)));
        QCOMPARE(runs.first().numFiles.value(), std::optional(qint64(2)));
        // The end shows in the row and the button.
        QTRY_VERIFY_WITH_TIMEOUT(!m->model()->index(0, JobListModel::lastExecution).data().toString().isEmpty(), 10000);
        QTRY_COMPARE_WITH_TIMEOUT(m->runButton()->text(), QStringLiteral("Run"), 15000);

        press(cellButton(m, 0, JobListModel::history, QStringLiteral("historyButton")));
        ModalDialog* history = waitForDialogWith(QStringLiteral("jobHistoryDlg"));
        QVERIFY(history);
        auto* dlg = history->findChild<JobHistoryDlg*>();
        // The job has a single destination, so its history has a single tab, and that tab lists
        // the one run made above.
        QCOMPARE(dlg->tabContents().size(), 1);
        QTRY_COMPARE(dlg->tabContents().first()->findChild<QTableView*>()->model()->rowCount(), 1);
        saveScreenshot(_window.get(), QStringLiteral("job_manager_history"));
    }

    // A job whose source is gone: an error row, and the user is told why.
    void aFailingRunIsRecordedAndSaid()
    {
        // Gives the destination something to lose. A missing source handled like an empty one
        // would make the sync delete this file, which the last check of the test would notice.
        QVERIFY(writeTreeFile(_work.at(u"dst/keep.txt"_s)));
        savedJob(QStringLiteral("Broken"), QStringLiteral("missing"), QStringLiteral("dst"));
        JobManager* m = openManager();
        clickRow(m, rowOf(m, QStringLiteral("Broken")));
        QSignalSpy ended(&SyncJobRunner::instance(), &SyncJobRunner::runEnded);
        press(m->runButton());
        // The start is still confirmed, although the source does not exist. The failure becomes
        // known only when the run ends, as a history row and an alert.
        QVERIFY(waitForTitle(QStringLiteral("Job started")));
        acknowledge(_window.get());
        QTRY_VERIFY_WITH_TIMEOUT(!ended.isEmpty(), kRunBound);
        const QList<History> runs = await(History::getHistoryOfJob(m->selectedJobId()));
        QCOMPARE(runs.size(), 1);
        QCOMPARE(runs.first().status.value(), std::optional(History::kStatusError));
        // Polled, because the alert need not be up yet at the moment runEnded arrives.
        QTRY_VERIFY(globalAlertProvider().value().show);
        QVERIFY2(globalAlertProvider().value().message.contains(QStringLiteral("directory not found")),
                 qPrintable(globalAlertProvider().value().message));
        QCOMPARE(filesBelow(_work.at(u"dst"_s)), QStringList{u"keep.txt"_s});
    }

    // A job made from panes that show a local-type remote at paths relative to its root (rclone's
    // working folder, the fixture's data folder): the job keeps the paths as the panes list them, and
    // the run writes where the pane showed, not into a folder of that name at the top of the disk.
    void relativeLocationsStayWhereThePanesShowThem()
    {
        QVERIFY(writeTreeFile(_work.at(u"src/a.txt"_s), "hello"));
        // Cuts the data folder and the slash after it from the work folder's path. With a data
        // folder "/d" and a work folder "/d/jm1", size() + 1 is 3 and the rest is "jm1".
        const QString relative = _work.path().mid(_rclone.dataDir().size() + 1);
        SyncItemsInfo& info = SyncItemsInfo::instance();
        info.viewCount = 2;
        info.setSyncInfo(0, QStringLiteral("local"), relative + u"/src"_s);
        info.setSyncInfo(1, QStringLiteral("local"), relative + u"/dst"_s);

        JobManager* m = openManager();
        press(m->addButton());
        ModalDialog* editorDlg = waitForDialogWith(QStringLiteral("syncJobDlg"));
        QVERIFY(editorDlg);
        SyncJobDlg* editor = editorDlg->findChild<SyncJobDlg*>();
        QCOMPARE(editor->settings().value().sourcePath, relative + u"/src"_s);
        QCOMPARE(editor->settings().value().targetPath, relative + u"/dst"_s);
        typeInto(editor->storagePage()->nameField(), QStringLiteral("Relative"));
        press(editor->nextButton());
        press(editor->nextButton());
        press(editor->finishButton());
        QTRY_VERIFY_WITH_TIMEOUT(rowOf(m, QStringLiteral("Relative")) >= 0, 10000);
        // The row names the location with its remote and colon and keeps the path relative, as the
        // panes gave it.
        QCOMPARE(m->model()->index(rowOf(m, QStringLiteral("Relative")), JobListModel::dst).data().toString(),
                 QStringLiteral("local:") + relative + u"/dst"_s);

        clickRow(m, rowOf(m, QStringLiteral("Relative")));
        QSignalSpy ended(&SyncJobRunner::instance(), &SyncJobRunner::runEnded);
        press(m->runButton());
        QVERIFY(waitForTitle(QStringLiteral("Job started")));
        acknowledge(_window.get());
        QTRY_VERIFY_WITH_TIMEOUT(!ended.isEmpty(), kRunBound);
        QCOMPARE(filesBelow(_work.at(u"dst"_s)), QStringList{u"a.txt"_s});
        // With a slash put in front, the relative path would lie at the top of the disk. Nothing
        // may have been created there.
        QVERIFY(!QFileInfo::exists(u'/' + relative));
    }

    // A job stored with a destination inside its source (before the editor refused it, or written by
    // hand): Run and Dry run refuse it with the reason, and nothing runs, also for an extra destination.
    void overlappingStoredJobsDoNotRun_data()
    {
        QTest::addColumn<QString>("dst");
        QTest::addColumn<QString>("extra");      // empty: none
        QTest::addColumn<bool>("byLocalRemote"); // the extra destination named through the local-type remote
        QTest::newRow("destination inside the source") << QStringLiteral("src/inner") << QString() << false;
        QTest::newRow("an extra destination is the source") << QStringLiteral("dst") << QStringLiteral("src") << false;
        // Here the destination is named as "local:" with a relative path and the source as an
        // absolute path below "/". The two texts have nothing in common at their start, so the
        // overlap shows only once both are resolved to the same place on disk.
        QTest::newRow("the same folder under another name")
            << QStringLiteral("dst") << QStringLiteral("src/inner") << true;
    }
    void overlappingStoredJobsDoNotRun()
    {
        QFETCH(QString, dst);
        QFETCH(QString, extra);
        QFETCH(bool, byLocalRemote);
        QVERIFY(writeTreeFile(_work.at(u"src/a.txt"_s), "hello"));
        QList<ExtraDestination> extras;
        // The fixture's local-type remote "local" takes relative paths below rclone's working folder,
        // the data folder.
        const QString relative = _work.at(extra).mid(_rclone.dataDir().size() + 1);
        if (!extra.isEmpty() && byLocalRemote)
            extras.append({QStringLiteral("local"), relative, std::nullopt});
        else if (!extra.isEmpty())
            extras.append({QStringLiteral("/"), _work.at(extra), std::nullopt});
        // Saved through the store because the editor refuses such a job. Both buttons must
        // therefore make the check themselves.
        savedJob(QStringLiteral("Nested"), QStringLiteral("src"), dst, false, extras);
        // The location the refusal has to name, in the form the user knows: the first row expects
        // the work folder's "src/inner", the second its "src", and the third "local:" followed by
        // the relative path to "src/inner".
        const QString overlapping = byLocalRemote ? u"local:"_s + relative : _work.at(extra.isEmpty() ? dst : extra);
        const auto before = snapshot(_work.path());
        JobManager* m = openManager();
        clickRow(m, rowOf(m, QStringLiteral("Nested")));
        // Both buttons go through the same refusal, one after the other, so the first message must
        // be gone before the second button is pressed.
        for (CustomFilledButton* button : {m->runButton(), m->dryRunButton()}) {
            press(button);
            ModalDialog* refusal = waitForTitle(QStringLiteral("Error"));
            QVERIFY(refusal);
            QCOMPARE(messageOf(refusal), AppLocalizations::of().sourceAndDestinationOverlap(overlapping));
            acknowledge(_window.get());
            // Waits until neither the refusal nor a progress dialog of a dry run is in the way. A
            // progress dialog that stayed up would mean that the dry run had started after all.
            QTRY_VERIFY(!top(_window.get()) || !top(_window.get())->findChild<QWidget*>(u"dryRunProgress"_s));
        }
        // Refused before any request went out.
        QCOMPARE(snapshot(_work.path()), before);
        QVERIFY(await(History::getHistoryOfJob(m->selectedJobId())).isEmpty());
    }

    // Every column title whole in its fixed width, measured as the header draws it: in its bold font,
    // inside the style's margins.
    void columnTitlesAreWholeInEveryLanguage_data() { vantyx::test::addLanguageRows(); }
    void columnTitlesAreWholeInEveryLanguage()
    {
        QFETCH(QString, locale);
        // Set before the manager is opened, so that the header takes its titles from this
        // language.
        const vantyx::test::InterfaceLanguage language(locale);
        QVERIFY(language.ok);
        savedJob(QStringLiteral("Nightly"), QStringLiteral("src"), QStringLiteral("dst"));
        JobManager* m = openManager();
        QVERIFY(m);
        QHeaderView* header = m->table()->horizontalHeader();
        // The style's margin applies to each side of a section, hence twice. A title of 60 px with
        // a margin of 4 px needs 68 px.
        const int margins = 2 * header->style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, header);
        QStringList seen;
        for (int c = 0; c < header->count(); ++c) {
            const QString title = header->model()->headerData(c, Qt::Horizontal).toString();
            // Columns without a title have no text that could be cut off.
            if (title.isEmpty())
                continue;
            // The model may set only some properties of the header font, such as its weight.
            // resolve() fills in the rest from the header's own font, so the width is measured in
            // the font that is really drawn.
            const QFont font = header->model()->headerData(c, Qt::Horizontal, Qt::FontRole).value<QFont>();
            const int needed = QFontMetrics(font.resolve(header->font())).horizontalAdvance(title) + margins;
            QVERIFY2(needed <= header->sectionSize(c),
                     qPrintable(u"\"%1\" needs %2 px, has %3"_s.arg(title).arg(needed).arg(header->sectionSize(c))));
            seen.append(title);
        }
        // Keeps the loop from passing with nothing measured: at least the history column's title
        // must have been seen, in the language under test.
        QVERIFY(seen.contains(AppLocalizations::of().history()));
    }

    // Where a job's locations are named to the user (its row, its history, the refusal of a job that
    // lies inside itself), a local one reads as its path and a remote one with its colon.
    void locationsReadAsTheUserKnowsThem_data()
    {
        QTest::addColumn<QString>("remote");
        QTest::addColumn<QString>("path"); // "@" stands for the test's own folder
        QTest::addColumn<QString>("shown");
        QTest::newRow("local root") << QStringLiteral("/") << QString() << QStringLiteral("/");
        QTest::newRow("local folder") << QStringLiteral("/") << QStringLiteral("@") << QStringLiteral("@");
        QTest::newRow("remote root") << QStringLiteral("mem") << QString() << QStringLiteral("mem:");
        QTest::newRow("remote folder") << QStringLiteral("mem") << QStringLiteral("a/b") << QStringLiteral("mem:a/b");
    }
    void locationsReadAsTheUserKnowsThem()
    {
        QFETCH(QString, remote);
        QFETCH(QString, path);
        QFETCH(QString, shown);
        // Put in here and not in the data function, because Qt Test builds the data table before
        // init() runs, and init() makes a new folder for each row.
        path.replace(u"@"_s, _work.path());
        shown.replace(u"@"_s, _work.path());
        // Source and destination alike, so that the job overlaps itself and never runs.
        SyncJobSettings s = SyncJobStore::newJobSettings();
        // Filled in by hand because savedJob() always uses the local remote "/", while these rows
        // need other remotes and empty paths too.
        s.jobName = QStringLiteral("Here");
        s.sourceRemote = remote;
        s.sourcePath = path;
        s.targetRemote = remote;
        s.targetPath = path;
        await(SyncJobStore::save(s));

        JobManager* m = openManager();
        const int row = rowOf(m, QStringLiteral("Here"));
        QVERIFY(row >= 0);
        QCOMPARE(m->model()->index(row, JobListModel::src).data().toString(), shown);
        QCOMPARE(m->model()->index(row, JobListModel::dst).data().toString(), shown);

        clickRow(m, row);
        press(m->runButton());
        ModalDialog* refusal = waitForTitle(QStringLiteral("Error"));
        QVERIFY(refusal);
        QCOMPARE(messageOf(refusal), AppLocalizations::of().sourceAndDestinationOverlap(shown));
        acknowledge(_window.get());
        // The refusal has to be off the top before the history button in the row below it is
        // pressed.
        QTRY_VERIFY(titleOf(top(_window.get())) != QStringLiteral("Error"));

        press(cellButton(m, row, JobListModel::history, QStringLiteral("historyButton")));
        ModalDialog* history = waitForDialogWith(QStringLiteral("jobHistoryDlg"));
        QVERIFY(history);
        const QList<CustomTabItem*> tabs = history->findChild<JobHistoryDlg*>()->tabItems();
        QCOMPARE(tabs.size(), 1);
        // The tab title is the third place, after the row and the refusal, where the location must
        // read the same.
        QCOMPARE(tabs.first()->props().title, shown);
    }

    // Run while the job runs: after Proceed the old rclone job has ended before the new one starts.
    void proceedStopsTheRunningJobFirst()
    {
        // 6 MiB at the limit of 512 KiB per second set below take about 12 seconds. That leaves
        // time to see the job running, cancel the warning once and then proceed, all while the
        // first run is still copying.
        QVERIFY(writeTreeFile(_work.at(u"src/big.bin"_s), QByteArray(6 * 1024 * 1024, 'x')));
        savedJob(QStringLiteral("Slow"), QStringLiteral("src"), QStringLiteral("dst"));
        QCOMPARE(_rclone.call(QStringLiteral("core/bwlimit"), {{u"rate"_s, u"512k"_s}}).status, 200);
        JobManager* m = openManager();
        clickRow(m, rowOf(m, QStringLiteral("Slow")));

        // The rclone job ids in the order the runner reported them, and for each start whether all
        // earlier ones had finished by then.
        QList<int> started;
        QList<bool> earlierFinishedAtStart;
        // Asks rclone at the very moment a start is reported, as a later query could not tell in
        // which order things happened. The first start finds an empty list and records true; the
        // second asks for the first job's status and records true only if that job had ended. The
        // expected result is therefore {true, true}.
        const QMetaObject::Connection watch =
            connect(&SyncJobRunner::instance(), &SyncJobRunner::runAccepted, this, [&](qint64, qint64, int rcJobId) {
                bool finished = true;
                for (int earlier : std::as_const(started))
                    finished = finished && _rclone.call(QStringLiteral("job/status"), {{u"jobid"_s, earlier}})
                                               .body.value(QStringLiteral("finished"))
                                               .toBool();
                earlierFinishedAtStart.append(finished);
                started.append(rcJobId);
            });
        // The lambda refers to local variables of this test, while the connection belongs to the
        // test object, which lives on. Without the guard, a check that fails and returns early
        // would leave a connection to variables that no longer exist.
        const auto unwatch = qScopeGuard([watch] { QObject::disconnect(watch); });
        press(m->runButton());
        QVERIFY(waitForTitle(QStringLiteral("Job started")));
        acknowledge(_window.get());
        QTRY_COMPARE_WITH_TIMEOUT(m->runButton()->text(), QStringLiteral("Running"), 15000);
        saveScreenshot(_window.get(), QStringLiteral("job_manager_running"));

        // Cancel leaves the run alone.
        press(m->runButton());
        ModalDialog* warning = waitForDialogWith(QStringLiteral("jobRunningWarning"));
        QVERIFY(warning);
        QCOMPARE(messageOf(warning),
                 QStringLiteral("The job is already in progress. Do you still want to execute it again?"));
        saveScreenshot(_window.get(), QStringLiteral("job_manager_already_running"));
        pressIn(warning, QStringLiteral("cancelButton"));
        // Gives a run started by mistake some time to appear before the starts are counted.
        QTest::qWait(300);
        QCOMPARE(started.size(), 1);

        press(m->runButton());
        pressIn(waitForDialogWith(QStringLiteral("jobRunningWarning")), QStringLiteral("proceedButton"));
        // The old run has to be stopped and its end awaited before the second start can be
        // reported, so the limit is larger than for an ordinary start.
        QTRY_COMPARE_WITH_TIMEOUT(started.size(), 2, 40000);
        QCOMPARE(earlierFinishedAtStart, (QList<bool>{true, true}));
        QVERIFY(waitForTitle(QStringLiteral("Job started")));
        acknowledge(_window.get());
        // Lifted once the second run is on its way, so that the remaining copy does not take
        // another 12 seconds.
        QCOMPARE(_rclone.call(QStringLiteral("core/bwlimit"), {{u"rate"_s, u"off"_s}}).status, 200);
        QTRY_VERIFY_WITH_TIMEOUT(await(History::getLatestHistoryOfJob(m->selectedJobId())).status.valueOr(QString()) ==
                                     History::kStatusCompleted,
                                 kRunBound);
        // The stopped run may have left a partly written file behind. Only the finished file may
        // remain, with its full size.
        QCOMPARE(filesBelow(_work.at(u"dst"_s)), QStringList{u"big.bin"_s});
        QCOMPARE(QFileInfo(_work.at(u"dst/big.bin"_s)).size(), qint64(6 * 1024 * 1024));
    }

    // A dry run of a bidirectional job leaves both trees exactly as they were.
    void bisyncDryRunChangesNothing()
    {
        // Each side has a file the other lacks, and same.txt differs between them. A real run with
        // resync would copy both ways and overwrite one version, so any write shows in the
        // snapshots.
        QVERIFY(writeTreeFile(_work.at(u"p1/only1.txt"_s), "one"));
        QVERIFY(writeTreeFile(_work.at(u"p1/same.txt"_s), "path1 version"));
        QVERIFY(writeTreeFile(_work.at(u"p2/only2.txt"_s), "two"));
        QVERIFY(writeTreeFile(_work.at(u"p2/same.txt"_s), "path2"));
        savedJob(QStringLiteral("Both ways"), QStringLiteral("p1"), QStringLiteral("p2"), true, {}, true);
        const auto before1 = snapshot(_work.at(u"p1"_s));
        const auto before2 = snapshot(_work.at(u"p2"_s));
        JobManager* m = openManager();
        clickRow(m, rowOf(m, QStringLiteral("Both ways")));
        press(m->dryRunButton());
        // The results appear only after rclone has gone through both trees, so this wait gets the
        // limit of a run and not the default of ten seconds.
        ModalDialog* result = waitForDialogWith(QStringLiteral("dryRunResults"), kRunBound);
        QVERIFY(result);
        saveScreenshot(_window.get(), QStringLiteral("job_manager_dry_run"));
        QCOMPARE(snapshot(_work.at(u"p1"_s)), before1);
        QCOMPARE(snapshot(_work.at(u"p2"_s)), before2);
        // A dry run leaves no history row, so it cannot be mistaken for the job's last run.
        QVERIFY(await(History::getHistoryOfJob(m->selectedJobId())).isEmpty());
    }

    // The last recorded status decides whether Run first checks if a resync is needed. A job that
    // never ran or last failed gets the question here; one marked completed or running starts
    // directly.
    void resyncQuestion_data()
    {
        QTest::addColumn<QString>("lastStatus"); // empty: never ran
        QTest::addColumn<bool>("asks");
        QTest::newRow("never ran") << QString() << true;
        QTest::newRow("last run failed") << History::kStatusError << true;
        QTest::newRow("last run completed") << History::kStatusCompleted << false;
        QTest::newRow("last run still marked running") << History::kStatusRunning << false;
    }
    void resyncQuestion()
    {
        QFETCH(QString, lastStatus);
        QFETCH(bool, asks);
        // One file on each side, so that the resync at the end of the test can be seen to have
        // copied in both directions.
        QVERIFY(writeTreeFile(_work.at(u"p1/mine.txt"_s), "1"));
        QVERIFY(writeTreeFile(_work.at(u"p2/theirs.txt"_s), "2"));
        const Job job = savedJob(QStringLiteral("Mirror"), QStringLiteral("p1"), QStringLiteral("p2"), true);
        // The status is planted as a history row without any run behind it. The rows of this test
        // thus differ only in what the history says, not in what rclone knows of the two paths.
        if (!lastStatus.isEmpty()) {
            History h;
            h.jobId = *job.id.value();
            h.startTime = QStringLiteral("2024-05-01T09:30:00.000");
            h.status = lastStatus;
            await(History::insert(h));
        }
        JobManager* m = openManager();
        clickRow(m, rowOf(m, QStringLiteral("Mirror")));
        QSignalSpy accepted(&SyncJobRunner::instance(), &SyncJobRunner::runAccepted);
        QSignalSpy ended(&SyncJobRunner::instance(), &SyncJobRunner::runEnded);
        press(m->runButton());
        if (!asks) {
            // Started at once, without the question.
            QVERIFY(waitForTitle(QStringLiteral("Job started")));
            QVERIFY(!top(_window.get())->findChild<QWidget*>(QStringLiteral("resyncQuestion")));
            // Only the end of the run is awaited here, not its outcome. Without the wait the run
            // could still be working when the next test clears the tables.
            QTRY_VERIFY_WITH_TIMEOUT(!ended.isEmpty(), kRunBound);
            return;
        }
        // The question comes only after rclone has been asked about the two paths, hence the long
        // limit.
        ModalDialog* question = waitForDialogWith(QStringLiteral("resyncQuestion"), kRunBound);
        QVERIFY(question);
        const QString text = question->findChild<PlainLabel*>(QStringLiteral("resyncQuestionText"))->text();
        // Asked because rclone asks for it, in its own words: it has no listings of these two paths.
        QVERIFY2(text.startsWith(u"rclone asks for --resync before this job can run:"_s), qPrintable(text));
        QVERIFY2(text.contains(u"cannot find prior Path1 or Path2 listings"_s), qPrintable(text));
        QVERIFY2(text.contains(u"Must run --resync to recover"_s), qPrintable(text));
        // The user is told plainly what a resync may do to Path2.
        QVERIFY(text.contains(QStringLiteral("Path1's version (the source) overwrites Path2's")));
        QCOMPARE(question->findChild<QPushButton*>(QStringLiteral("resyncDocsLink"))->text(),
                 QStringLiteral("What is --resync option?"));
        saveScreenshot(_window.get(), QStringLiteral("job_manager_resync_question"));
        pressIn(question, QStringLiteral("cancelButton"));
        QTest::qWait(300);
        // Cancel must start nothing. The short wait before this gives a wrongly started run time
        // to be reported.
        QVERIFY(accepted.isEmpty());

        press(m->runButton());
        pressIn(waitForDialogWith(QStringLiteral("resyncQuestion"), kRunBound), QStringLiteral("runWithResyncButton"));
        QVERIFY(waitForTitle(QStringLiteral("Job started")));
        QTRY_VERIFY_WITH_TIMEOUT(await(History::getLatestHistoryOfJob(*job.id.value())).status.valueOr(QString()) ==
                                     History::kStatusCompleted,
                                 kRunBound);
        // A resync brings each side what it lacks, so both end with both files.
        QCOMPARE(filesBelow(_work.at(u"p1"_s)), QStringList({u"mine.txt"_s, u"theirs.txt"_s}));
        QCOMPARE(filesBelow(_work.at(u"p2"_s)), QStringList({u"mine.txt"_s, u"theirs.txt"_s}));
    }

    // A job without a history row of its own whose two paths rclone has listings of (a copy of a job
    // that ran, a job whose history was deleted) runs as it is: no --resync, which would bring back
    // what the person deleted on one side.
    void aPairWithListingsRunsWithoutResync_data()
    {
        QTest::addColumn<bool>("duplicate"); // else the history is deleted
        QTest::newRow("duplicated job") << true;
        QTest::newRow("history deleted") << false;
    }
    void aPairWithListingsRunsWithoutResync()
    {
        QFETCH(bool, duplicate);
        for (const QString& name : {u"a.txt"_s, u"b.txt"_s, u"c.txt"_s})
            QVERIFY(writeTreeFile(_work.at(u"p1/"_s + name), name.toUtf8()));
        // The second path starts out empty but has to exist, as rclone reads both sides.
        QVERIFY(QDir().mkpath(_work.at(u"p2"_s)));
        const Job job = savedJob(QStringLiteral("Pair"), QStringLiteral("p1"), QStringLiteral("p2"), true);
        // This first run with resync creates rclone's listings of the pair, which are what the
        // rest of the test relies on.
        QCOMPARE(runToEnd(job, true), History::kStatusCompleted);
        QCOMPARE(filesBelow(_work.at(u"p2"_s)), QStringList({u"a.txt"_s, u"b.txt"_s, u"c.txt"_s}));
        // The deletion tells the two kinds of run apart: a plain run carries it over to p2, while
        // a resync would copy b.txt back from p2 to p1. One file of three stays below rclone's
        // deletion limit of 50%, so the run is not stopped.
        QVERIFY(QFile::remove(_work.at(u"p1/b.txt"_s)));

        JobManager* m = openManager();
        clickRow(m, rowOf(m, QStringLiteral("Pair")));
        qint64 runId = *job.id.value();
        if (duplicate) {
            QSignalSpy duplicated(m, &JobManager::duplicated);
            press(m->duplicateButton());
            QVERIFY(duplicated.wait(10000));
            // The signal's first argument is the id of the new job. The run and the history belong
            // to the copy from here on, not to the job that made the listings.
            runId = duplicated.first().first().toLongLong();
            QTRY_VERIFY(rowOf(m, QStringLiteral("Pair (1)")) >= 0);
            clickRow(m, rowOf(m, QStringLiteral("Pair (1)")));
        } else {
            // Removes the history but not rclone's listings, so the job looks as if it had never
            // run although the pair is known.
            await(History::deleteAll(runId));
        }
        // Guards against running the original job in place of the copy, which would pass the later
        // checks of the files just the same.
        QCOMPARE(m->selectedJobId(), runId);
        press(m->runButton());
        QVERIFY(waitForTitle(QStringLiteral("Job started"), kRunBound));
        QTRY_VERIFY_WITH_TIMEOUT(await(History::getLatestHistoryOfJob(runId)).status.valueOr(QString()) ==
                                     History::kStatusCompleted,
                                 kRunBound);
        // b.txt is gone from both sides. Had the run used resync, it would be back in p1.
        QCOMPARE(filesBelow(_work.at(u"p1"_s)), QStringList({u"a.txt"_s, u"c.txt"_s}));
        QCOMPARE(filesBelow(_work.at(u"p2"_s)), QStringList({u"a.txt"_s, u"c.txt"_s}));
    }

    // A run stopped by rclone's deletion limit is not a case for --resync, which would bring the deleted
    // files back: the person reads rclone's reason and what going ahead deletes, and may run it forced.
    void afterASafetyAbortForceIsOffered()
    {
        for (const QString& name : {u"a.txt"_s, u"b.txt"_s, u"c.txt"_s, u"d.txt"_s})
            QVERIFY(writeTreeFile(_work.at(u"p1/"_s + name), name.toUtf8()));
        QVERIFY(QDir().mkpath(_work.at(u"p2"_s)));
        const Job job = savedJob(QStringLiteral("Guarded"), QStringLiteral("p1"), QStringLiteral("p2"), true);
        QCOMPARE(runToEnd(job, true), History::kStatusCompleted);
        // Three of four files are deleted, which is 75% and so above the limit of 50% that rclone
        // names in its message.
        for (const QString& name : {u"a.txt"_s, u"b.txt"_s, u"c.txt"_s})
            QVERIFY(QFile::remove(_work.at(u"p1/"_s + name)));
        // The plain run is stopped by that limit and recorded as an error. The failed last run is
        // what the press of Run below starts from.
        QCOMPARE(runToEnd(job), History::kStatusError);

        JobManager* m = openManager();
        clickRow(m, rowOf(m, QStringLiteral("Guarded")));
        press(m->runButton());
        ModalDialog* question = waitForDialogWith(QStringLiteral("forceQuestion"), kRunBound);
        QVERIFY(question);
        QVERIFY(!question->findChild<QWidget*>(QStringLiteral("resyncQuestion")));
        const QString text = question->findChild<PlainLabel*>(QStringLiteral("forceQuestionText"))->text();
        QVERIFY2(text.contains(u"too many deletes (>50%"_s), qPrintable(text));
        // The number of files that going ahead would delete in p2: a, b and c.
        QVERIFY2(text.contains(AppLocalizations::of().bisyncFilesWouldBeDeleted(3)), qPrintable(text));
        saveScreenshot(_window.get(), QStringLiteral("job_manager_force_question"));
        pressIn(question, QStringLiteral("cancelButton"));
        QTRY_VERIFY(!top(_window.get())->findChild<QWidget*>(QStringLiteral("forceQuestion")));
        QCOMPARE(filesBelow(_work.at(u"p2"_s)).size(), 4); // the check changed nothing

        press(m->runButton());
        pressIn(waitForDialogWith(QStringLiteral("forceQuestion"), kRunBound), QStringLiteral("runForcedButton"));
        QVERIFY(waitForTitle(QStringLiteral("Job started")));
        QTRY_VERIFY_WITH_TIMEOUT(latestStatus(job) == History::kStatusCompleted, kRunBound);
        // The forced run carries the three deletions over, so only the file that was never deleted
        // remains. After a resync all four would be there.
        QCOMPARE(filesBelow(_work.at(u"p2"_s)), QStringList{u"d.txt"_s});
    }

    // A run killed while it held rclone's lock leaves the lock behind; once its process is gone the
    // person is told and may have it removed, and the job runs.
    void aStaleLockIsOfferedForRemoval()
    {
        QVERIFY(writeTreeFile(_work.at(u"p1/a.txt"_s), "a"));
        QVERIFY(QDir().mkpath(_work.at(u"p2"_s)));
        const Job job = savedJob(QStringLiteral("Locked"), QStringLiteral("p1"), QStringLiteral("p2"), true);
        QCOMPARE(runToEnd(job, true), History::kStatusCompleted);
        QString lock;
        // rclone keeps its listings of each pair in its cache folder, under a name formed from
        // both paths. The lock file's name is derived from that of a listing, so the earlier run
        // with resync must have completed first.
        QDirIterator it(qEnvironmentVariable("XDG_CACHE_HOME") + u"/rclone/bisync"_s, {u"*.path1.lst"_s});
        // Builds the part of the name that belongs to this test: the leading slash goes and the
        // others become underscores, so "/tmp/jm1" gives "tmp_jm1". Followed by "_p1..", it picks
        // this pair's listing from those of other tests in the same folder.
        const QString marker = _work.path().mid(1).replace(u'/', u'_');
        while (it.hasNext()) {
            const QString listing = it.next();
            if (listing.contains(marker + u"_p1.."_s))
                lock = listing.chopped(QStringLiteral(".path1.lst").size()) + u".lck"_s;
        }
        QVERIFY(!lock.isEmpty());
        // Counts up from a high number until /proc has no entry for it, which gives the id of a
        // process that does not exist.
        qint64 dead = 4194000;
        while (QFileInfo::exists(u"/proc/%1"_s.arg(dead)))
            ++dead;
        // Writes the lock as if that process had left it behind. The run that follows must fail on
        // it, so that the manager finds a job whose last run ended in an error.
        QVERIFY(writeTreeFile(lock, QByteArray::number(dead)));
        QVERIFY(writeTreeFile(_work.at(u"p1/b.txt"_s), "b"));
        QCOMPARE(runToEnd(job), History::kStatusError);

        JobManager* m = openManager();
        clickRow(m, rowOf(m, QStringLiteral("Locked")));
        press(m->runButton());
        ModalDialog* question = waitForDialogWith(QStringLiteral("staleLockQuestion"));
        QVERIFY(question);
        const QString text = question->findChild<PlainLabel*>(QStringLiteral("staleLockText"))->text();
        // The question must name both the lock file and the process that held it, so the person
        // can judge whether to remove it.
        QCOMPARE(text, AppLocalizations::of().bisyncStaleLock(lock, int(dead)));
        saveScreenshot(_window.get(), QStringLiteral("job_manager_stale_lock"));
        pressIn(question, QStringLiteral("removeLockButton"));
        ModalDialog* started = waitForTitle(QStringLiteral("Job started"));
        QVERIFY(started);
        // The person hears what became of the file.
        QStringList said;
        // The texts of all labels are joined, because the message is looked for as a whole and not
        // in a particular label.
        for (const PlainLabel* label : started->findChildren<PlainLabel*>())
            said.append(label->text());
        QVERIFY2(said.join(u'\n').contains(AppLocalizations::of().bisyncLockRemoved(lock) + u"\n\n"_s +
                                           AppLocalizations::of().jobStartedMessage(u"Locked"_s)),
                 qPrintable(said.join(u'\n')));
        QTRY_VERIFY_WITH_TIMEOUT(latestStatus(job) == History::kStatusCompleted, kRunBound);
        // Checked after the run has completed: the old lock was removed, and the new run left none
        // of its own.
        QVERIFY(!QFileInfo::exists(lock));
        QCOMPARE(filesBelow(_work.at(u"p2"_s)), QStringList({u"a.txt"_s, u"b.txt"_s}));
    }

    // Extra destinations fold under their job; Duplicate copies the family under the next free "(n)";
    // Delete takes the family and its history; other connections' jobs never show.
    // The name stands out from the row as the other cells do, in the light theme and the dark one.
    void jobNameIsReadableInEitherTheme_data()
    {
        QTest::addColumn<Global::Brightness>("brightness");
        QTest::newRow("light") << Global::Brightness::light;
        QTest::newRow("dark") << Global::Brightness::dark;
    }
    void jobNameIsReadableInEitherTheme()
    {
        QFETCH(Global::Brightness, brightness);
        // The palette belongs to the whole application. The guard puts it back and sets a light
        // theme again even when a check returns early, so later tests do not run with the dark
        // colours.
        const QPalette before = QApplication::palette();
        const auto restore = qScopeGuard([&] {
            ThemeNotifier::instance().set(createTheme(0xFF2196F3, Global::Brightness::light, QLocale()));
            QApplication::setPalette(before);
        });
        // The theme goes to both the notifier and the application palette, and before the manager
        // is opened, so that its cells are built with these colours.
        const AppTheme theme = createTheme(0xFF2196F3, brightness, QLocale());
        ThemeNotifier::instance().set(theme);
        QApplication::setPalette(theme.palette());
        savedJob(QStringLiteral("Nightly"), QStringLiteral("src"), QStringLiteral("dst"));

        JobManager* m = openManager();
        QVERIFY(m);
        const int row = rowOf(m, QStringLiteral("Nightly"));
        QWidget* cell = m->table()->indexWidget(m->model()->index(row, JobListModel::jobName));
        QVERIFY(cell);
        QLabel* title = cell->findChild<QLabel*>(QStringLiteral("jobTitle"));
        QVERIFY(title);
        // Applies the style to the label now. Its palette is read next and would otherwise
        // possibly not yet hold the final colours.
        title->ensurePolished();
        // Compares with the colour the table uses for its own text, so the test holds in both
        // themes without naming a colour.
        QCOMPARE(title->palette().color(title->foregroundRole()), m->table()->palette().color(QPalette::Text));
    }

    // Follows one family of a main job and two children through expanding, history, duplicating
    // and deleting. A second job and one of another connection stand by to show that neither is
    // touched.
    void familiesDuplicateAndDelete()
    {
        const Job main = savedJob(QStringLiteral("Backup"), QStringLiteral("src"), QStringLiteral("dst"), false,
                                  {{QStringLiteral("/"), _work.at(u"two"_s), std::nullopt},
                                   {QStringLiteral("/"), _work.at(u"three"_s), std::nullopt}});
        // Takes the first free number, so the copy made below has to become "Backup (2)".
        savedJob(QStringLiteral("Backup (1)"), QStringLiteral("src"), QStringLiteral("x"));
        Job foreign = savedJob(QStringLiteral("Elsewhere"), QStringLiteral("src"), QStringLiteral("y"));
        // Changed after saving, because the store has no parameter for the connection here. The
        // job stays in the database but must not appear in the manager.
        foreign.connectionName = QStringLiteral("another connection");
        await(Job::update(foreign));
        const QList<qint64> children = SyncJobFamily::childIds(main);
        QCOMPARE(children.size(), 2);
        // Each member of the family gets a history row, so that the copy can be seen to start
        // without any and the deletion to remove all three.
        for (qint64 id : {*main.id.value(), children[0], children[1]}) {
            History h;
            h.jobId = id;
            h.startTime = QStringLiteral("2024-05-01T09:30:00.000");
            h.status = History::kStatusCompleted;
            await(History::insert(h));
        }

        JobManager* m = openManager();
        // Four main and child jobs of this connection are stored, but the children are folded:
        // only "Backup" and "Backup (1)" have rows.
        QCOMPARE(m->rows().size(), 2);
        QCOMPARE(rowOf(m, QStringLiteral("Elsewhere")), -1);
        const int row = rowOf(m, QStringLiteral("Backup"));
        QWidget* name = m->table()->indexWidget(m->model()->index(row, JobListModel::jobName));
        QCOMPARE(name->findChildren<QLabel*>(QStringLiteral("childRemoteIcon")).size(), 2);
        press(cellButton(m, row, JobListModel::expander, QStringLiteral("expandButton")));
        // The two children join the two main rows. They stand directly below their parent, in the
        // order of childIds().
        QTRY_COMPARE(m->rows().size(), 4);
        QCOMPARE(m->rows()[row + 1].id.value(), std::optional(children[0]));
        QCOMPARE(m->rows()[row + 2].id.value(), std::optional(children[1]));
        QCOMPARE(m->model()->index(row + 1, JobListModel::src).data().toString(), QString());
        QCOMPARE(m->model()->index(row + 2, JobListModel::dst).data().toString(), _work.at(u"three"_s));
        QVERIFY(!m->table()->indexWidget(m->model()->index(row + 1, JobListModel::jobName)));
        saveScreenshot(_window.get(), QStringLiteral("job_manager_expanded"));
        // Child rows cannot be selected; their history button opens their own tab.
        clickRow(m, row + 2);
        QCOMPARE(m->selectedJobId(), qint64(-1));
        QCOMPARE(m->editButton()->effectiveStyle().text, QColor(Qt::gray));
        press(cellButton(m, row + 2, JobListModel::history, QStringLiteral("historyButton")));
        ModalDialog* history = waitForDialogWith(QStringLiteral("jobHistoryDlg"));
        QVERIFY(history);
        // One tab for the main job and one for each child. The button pressed was that of the
        // second child, so the tab with index 2 must be open.
        QCOMPARE(history->findChild<JobHistoryDlg*>()->tabContents().size(), 3);
        QCOMPARE(history->findChild<JobHistoryDlg*>()->selectedTab(), 2);
        history->close();
        QTRY_VERIFY(top(_window.get()) != history);

        clickRow(m, row);
        QSignalSpy duplicated(m, &JobManager::duplicated);
        press(m->duplicateButton());
        QVERIFY(duplicated.wait(10000));
        QCOMPARE(m->selectedJobId(), qint64(-1));
        const Job copy = await(Job::get(duplicated.first().first().toLongLong()));
        QCOMPARE(copy.title.value(), std::optional(QStringLiteral("Backup (2)")));
        // The fallback "x" tells a missing value from an empty one: the copy must have a last
        // execution that is stored and empty.
        QVERIFY(copy.lastExecution.valueOr(QStringLiteral("x")).isEmpty());
        const QList<qint64> copiedChildren = SyncJobFamily::childIds(copy);
        QCOMPARE(copiedChildren.size(), 2);
        for (int i = 0; i < 2; ++i) {
            const Job c = await(Job::get(copiedChildren[i]));
            QCOMPARE(c.title.value(), std::optional(QStringLiteral("Backup (2)")));
            QCOMPARE(c.dstPath.value(), await(Job::get(children[i])).dstPath.value());
            // The parent is stored as the text of its id. The copied children must point to the
            // copy and not to the original job, or deleting the original would take them along.
            QCOMPARE(c.parentId.value(), std::optional(QString::number(*copy.id.value())));
            QVERIFY(SyncJobFamily::isChild(c));
        }
        QVERIFY(await(History::getHistoryOfJob(*copy.id.value())).isEmpty());
        QVERIFY(rowOf(m, QStringLiteral("Backup (2)")) >= 0);

        // The row is looked up again, as duplicating reloaded the list and rows may have moved.
        clickRow(m, rowOf(m, QStringLiteral("Backup")));
        press(m->deleteButton());
        ModalDialog* question = waitForDialogWith(QStringLiteral("deleteJobConfirmation"));
        QVERIFY(question);
        QCOMPARE(messageOf(question), QStringLiteral("Are you sure you want to delete Backup?"));
        QSignalSpy deleted(m, &JobManager::deleted);
        pressIn(question, QStringLiteral("deleteButton"));
        QVERIFY(deleted.wait(10000));
        for (qint64 id : {*main.id.value(), children[0], children[1]}) {
            QVERIFY(await(Job::get(id)).isEmpty());
            QVERIFY(await(History::getHistoryOfJob(id)).isEmpty());
        }
        QCOMPARE(rowOf(m, QStringLiteral("Backup")), -1);
        QVERIFY(rowOf(m, QStringLiteral("Backup (2)")) >= 0);
        // Read from the database and not from the manager, which does not list this job in any
        // case.
        QVERIFY(!await(Job::get(*foreign.id.value())).isEmpty());
    }
};

// The class with Q_OBJECT is defined in this source file and not in a header, so the code that moc
// generates for it has to be included at the end, after the full definition.
VANTYX_UI_TEST_MAIN(TestJobManager)
#include "tst_job_manager.moc"
