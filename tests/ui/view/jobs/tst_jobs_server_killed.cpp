// ctest-label: integration
// ctest-label: waits
#include "dialog_driver.h"
#include "explorer_test_util.h"
#include "file_tree_util.h"
#include "job_test_util.h"
#include "main_window_fixture.h"
#include "rclone_fixture.h"
#include "screenshot.h"
#include "served_storage.h"
#include "ui_test_env.h"

#include "core/app/embedded_rclone_start.h"
#include "core/base/global.h"
#include "core/controller/connections/connection_controller.h"
#include "core/controller/engine/embedded_rclone_manager.h"
#include "core/controller/files/file_operation.h"
#include "core/controller/jobs/core_transferred_notifier.h"
#include "core/controller/jobs/job_failure_notice.h"
#include "core/controller/jobs/job_group_registry.h"
#include "core/controller/jobs/job_stats_by_job_id_notifier.h"
#include "core/controller/jobs/job_status_notifier.h"
#include "core/controller/jobs/sync_job_runner.h"
#include "core/controller/jobs/sync_job_store.h"
#include "core/controller/program/settings_controller.h"
#include "core/controller/remotes/fetch_remote_list.h"
#include "core/db/history.h"
#include "core/db/job.h"
#include "core/l10n/app_localizations.h"
#include "core/rc/api.h"
#include "core/settings/settings_store.h"
#include "core/text/file_size_formatter.h"
#include "ui/view/components/custom_filled_button.h"
#include "ui/view/components/custom_tab_item.h"
#include "ui/view/components/dialogs/modal_dialog.h"
#include "ui/view/explorer/explorer_drop_handler.h"
#include "ui/view/jobs/job_completed_model.h"
#include "ui/view/jobs/job_transferring_model.h"
#include "ui/view/jobs/jobs_tab_bar_view.h"
#include "ui/view/jobs/jobs_tab_view.h"
#include "ui/view/jobs/jobs_tab_view_content.h"
#include "ui/view/jobs/jobs_table_column.h"
#include "ui/view/jobs/jobs_table_view.h"
#include "ui/view/jobs/transferred_job_content.h"
#include "ui/view/main_page/main_page.h"
#include "ui/view/main_page/main_page_services.h"
#include "ui/view/tray/tray_controller.h"
#include "ui/view/vantyx.h"

#include <QAbstractItemModelTester>
#include <QDir>
#include <QSignalSpy>
#include <QTest>

#include <memory>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;
using namespace vantyx::test;

namespace {
constexpr int kNoticeMs = 6000; // the no-progress notice's bound, short for the tests
constexpr int kEndBound = 240000;

QString cell(const QAbstractItemModel* model, int row, int column)
{
    return model->index(row, column).data().toString();
}

// The Completed row of a job, -1 without one.
int jobRow(const QAbstractItemModel* completed, qint64 jobId)
{
    for (int r = 0; r < completed->rowCount(); ++r) {
        const QModelIndex i = completed->index(r, 0);
        if (i.data(JobsTableRole::jobId).toLongLong() == jobId && !i.data(JobsTableRole::isChild).toBool())
            return r;
    }
    return -1;
}

// What a person reads across the row: status, files, size, and the reason line below it.
QStringList rowText(const QAbstractItemModel* completed, qint64 jobId)
{
    const int r = jobRow(completed, jobId);
    if (r < 0)
        return {};
    QStringList text{cell(completed, r, JobCompletedModel::source), cell(completed, r, JobCompletedModel::destination),
                     cell(completed, r, JobCompletedModel::status), cell(completed, r, JobCompletedModel::files),
                     cell(completed, r, JobCompletedModel::size)};
    if (r + 1 < completed->rowCount() && completed->index(r + 1, 0).data(JobsTableRole::wholeRowText).isValid() &&
        completed->index(r + 1, 0).data(JobsTableRole::jobId).toLongLong() == jobId)
        text.append(cell(completed, r + 1, 0));
    return text;
}

// The names of the files right in a folder.
QStringList fileNames(const QString& folder)
{
    return QDir(folder).entryList(QDir::Files, QDir::Name);
}
} // namespace

// Jobs of the main window against storage on loopback that dies or goes quiet in the middle of them: a
// copy stopped from the no-progress notice, a saved sync and a folder move to webdav, over the program's
// own rclone. What the rows and the history say at the end is held against the server's disk.
class TestJobsServerKilled : public QObject {
    Q_OBJECT
    RcloneFixture _files; // never started: its config is the embedded rclone's
    std::unique_ptr<ServedStorage> _dav;
    MainWindowFixture _window;

    JobsTabBarView* bar() const { return _window.page->jobsTabBar(); }
    const QAbstractItemModel* completed() const { return bar()->tabContents().at(1)->tabView()->table()->model(); }
    void showTab(int tab) const { QTest::mouseClick(bar()->tabItems().at(tab), Qt::LeftButton); }
    ModalDialog* topDialog() const { return dialog_driver::top(_window.root.get()); }

    // Waits until the tracker has been through a few polling rounds after the job's end, so that any late
    // reply would have landed, and answers whether the row still reads `before`.
    bool rowStaysAfterMorePolls(qint64 jobId, const QStringList& before)
    {
        const QString dir = _files.dataDir() + u"/after-"_s + QString::number(jobId);
        if (!writeTestFile(dir + u"/a.txt"_s, "a"))
            return false;
        // A job of its own, polled to its end, takes the tracker through its rounds.
        const int probe = await(API::syncCopyJob(dir, dir + u"-copy"_s, JobGroupType::copy));
        if (probe < 0)
            return false;
        bool ended = false;
        JobStatusFetchOptions options;
        options.onJobFinished = [&ended](JobGroupInfoPtr) -> QCoro::Task<> {
            ended = true;
            co_return;
        };
        await(jobStatusNotifier().addJobStatusFetch(probe, {}, u"local"_s, JobGroupType::copy, u"local"_s,
                                                    std::move(options)));
        if (!QTest::qWaitFor([&] { return ended; }, 30000))
            return false;
        return rowText(completed(), jobId) == before;
    }

    // Dismisses the alerts that the failure raised.
    void closeDialogs()
    {
        while (ModalDialog* d = topDialog()) {
            d->close();
            if (!QTest::qWaitFor([&] { return topDialog() != d; }, 5000))
                return;
        }
    }

public:
    TestJobsServerKilled()
    {
        // Each function waits for rclone to give up on a dead server, which on a busy machine takes some of
        // Qt's default five minutes by itself; read by QTest when the first function starts.
        if (qEnvironmentVariableIsEmpty("QTEST_FUNCTION_TIMEOUT"))
            qputenv("QTEST_FUNCTION_TIMEOUT", "900000");
    }

private Q_SLOTS:
    void initTestCase()
    {
        qputenv("VANTYX_NO_PROGRESS_NOTICE_MS", QByteArray::number(kNoticeMs));
        _dav = std::make_unique<ServedStorage>(ServedStorage::Kind::webdav, _files.rootDir() + u"/dav"_s);
        QVERIFY(_dav->start());
        QVERIFY(_dav->addRemoteTo(_files.configPath(), u"dav"_s));

        Global::windowId = 0;
        SettingsController& settings = SettingsController::instance();
        settings.updateShowSyncJobs(true);
        settings.updateConfirmDragAndDrop(false);
        TrayController::instance().setQuitAction([](bool) -> QCoro::Task<> { co_return; });
        // Slow enough to be stopped midway: 1 MiB/s, and a dozen requests a second to the servers. Few
        // low-level retries, so that rclone gives up within minutes once the server is gone. The default
        // window.
        _window.open(_files, u"--bwlimit=1M;--tpslimit=12;--low-level-retries=2"_s, {1280, 800});
    }

    void cleanupTestCase()
    {
        _window.root.reset();
        QVERIFY(await(EmbeddedRcloneManager::instance().kill()));
    }

    void init()
    {
        QVERIFY(_dav->start());
        QTRY_VERIFY_WITH_TIMEOUT(jobStatsByJobIdProvider().value().isEmpty(), 30000);
        closeDialogs();
        coreTransferredJobProvider().clear();
        resetLogs();
    }

    // The notice's Stop stops the job: it ends at once, and Completed lists it as stopped, not failed.
    void stallNoticeStopsTheJob()
    {
        const QString src = _files.dataDir() + u"/stop-src"_s;
        for (int i = 1; i <= 3; ++i)
            QVERIFY(writeSparseFile(src + u"/f%1.bin"_s.arg(i), 3'000'000));
        const qsizetype before = startedJobIds(u"Copy"_s).size();
        await(ExplorerDropHandler::onDrop(_window.page, {explorerFolder(u"/"_s, src.mid(1))},
                                          explorerFolder(u"dav"_s, QString()), false));
        QCOMPARE(startedJobIds(u"Copy"_s).size(), before + 1);
        const int id = startedJobIds(u"Copy"_s).last();
        QVERIFY(QTest::qWaitFor([&] { return !fileNames(_dav->dir() + u"/stop-src"_s).isEmpty(); }, 60000));
        _dav->kill();

        const AppLocalizations& l10n = AppLocalizations::of();
        const int bound =
            int((JobStatsByJobIdNotifier::kStillAfter + JobStatusNotifier::kReachWait).count()) + kNoticeMs;
        QTRY_VERIFY_WITH_TIMEOUT(topDialog() && dialog_driver::titleOf(topDialog()) == l10n.jobStalledTitle(), bound);
        QVERIFY(dialog_driver::messageOf(topDialog()).contains(QString::number(id)));
        CustomFilledButton* stop = nullptr;
        for (CustomFilledButton* b : topDialog()->findChildren<CustomFilledButton*>()) {
            if (b->text() == l10n.stop())
                stop = b;
        }
        dialog_driver::press(stop);
        // Stopped, it ends long before rclone would have given up.
        QTRY_VERIFY_WITH_TIMEOUT(!jobStatusNotifier().trackedJobIds().contains(id), 30000);
        showTab(1);
        QTRY_VERIFY(jobRow(completed(), id) >= 0);
        const QStringList shown = rowText(completed(), id);
        QVERIFY2(shown.size() == 5, qPrintable(shown.join(u" | "_s))); // no reason line: the person stopped it
        QCOMPARE(shown.at(2), l10n.jobStoppedStatus());
        // Nothing else is told: the person stopped it.
        QVERIFY(!topDialog());
    }

    // A saved sync to webdav whose server goes quiet midway (stopped: it keeps its connections and
    // answers nothing, as behind a network that dropped): the row shows no speed and no time left, the
    // person is told within the bound that the server does not answer, and once the server is gone the
    // run ends with a Completed row and a history row that give what the server's disk holds.
    void savedSyncToQuietWebdavIsToldAndRecorded()
    {
        constexpr int kFiles = 4;
        constexpr qint64 kSize = 3'000'000;
        const QString src = _files.dataDir() + u"/sync-src"_s;
        for (int i = 1; i <= kFiles; ++i)
            QVERIFY(writeSparseFile(src + u"/f%1.bin"_s.arg(i), kSize));
        SyncJobSettings s = SyncJobStore::newJobSettings();
        s.jobName = u"Quiet webdav"_s;
        // One file at a time, so that some arrive whole before the server goes quiet; one try, so that
        // the run ends within the test's bound once the server is gone.
        s.transfers = u"1"_s;
        s.retries = u"1"_s;
        s.sourceRemote = u"/"_s;
        s.sourcePath = src;
        s.targetRemote = u"dav"_s;
        s.targetPath = u"/sync-dst"_s;
        s.syncDirection = SyncDirection::oneWay;
        const Job job = await(Job::get(await(SyncJobStore::save(s))));
        const qint64 jobId = *job.id.value();
        QSignalSpy accepted(&SyncJobRunner::instance(), &SyncJobRunner::runAccepted);
        QSignalSpy ended(&SyncJobRunner::instance(), &SyncJobRunner::runEnded);
        QVERIFY(SyncJobRunner::runSync(job));
        QTRY_COMPARE_WITH_TIMEOUT(accepted.size(), 1, 15000);
        const int rcJob = accepted.first().value(2).toInt();

        const QString served = _dav->dir() + u"/sync-dst"_s;
        const auto whole = [&] {
            qint64 n = 0;
            for (const QFileInfo& f : QDir(served).entryInfoList(QDir::Files))
                n += f.size() == kSize ? 1 : 0;
            return n;
        };
        // One file at a time: once the second is whole, rclone has had the server's word on the first.
        QVERIFY(QTest::qWaitFor([&] { return whole() >= 2; }, 60000));
        _dav->freeze();

        // While nothing moves, the row shows no speed that would only decay and no time left.
        const AppLocalizations& l10n = AppLocalizations::of();
        showTab(0);
        const QAbstractItemModel* running = bar()->tabContents().at(0)->tabView()->table()->model();
        const auto runningRow = [&] {
            for (int r = 0; r < running->rowCount(); ++r) {
                const QModelIndex i = running->index(r, 0);
                if (i.data(JobsTableRole::jobId).toLongLong() == rcJob && !i.data(JobsTableRole::isChild).toBool())
                    return r;
            }
            return -1;
        };
        QTRY_VERIFY_WITH_TIMEOUT(runningRow() >= 0 && cell(running, runningRow(), JobTransferringModel::speed) ==
                                                          l10n.jobWaitingForServer(),
                                 int(JobStatsByJobIdNotifier::kStillAfter.count()) + 10000);
        QCOMPARE(cell(running, runningRow(), JobTransferringModel::timeLeft), u"-"_s);
        saveScreenshot(_window.root.get(), u"jobs_quiet_server_row"_s);

        // Told once, within the bound and the time rclone is given to answer whether it reaches the server.
        const int bound =
            int((JobStatsByJobIdNotifier::kStillAfter + JobStatusNotifier::kReachWait).count()) + kNoticeMs + 10000;
        QTRY_VERIFY_WITH_TIMEOUT(topDialog() && dialog_driver::titleOf(topDialog()) == l10n.jobStalledTitle(), bound);
        const QString notice = dialog_driver::messageOf(topDialog());
        const QString noAnswer = l10n.jobReachNoAnswer(
            QString::number(std::chrono::duration_cast<std::chrono::seconds>(JobStatusNotifier::kReachWait).count()));
        QVERIFY2(notice.contains(QString::number(rcJob)) && notice.contains(u"sync-dst"_s) && notice.contains(noAnswer),
                 qPrintable(notice));
        saveScreenshot(_window.root.get(), u"jobs_quiet_server_notice"_s);
        // Left running: it ends when rclone gives up on the server, gone now.
        for (CustomFilledButton* b : topDialog()->findChildren<CustomFilledButton*>()) {
            if (b->text() == l10n.cancel())
                QTest::mouseClick(b, Qt::LeftButton);
        }
        QTRY_VERIFY(!topDialog() || dialog_driver::titleOf(topDialog()) != l10n.jobStalledTitle());
        _dav->kill();

        QTRY_VERIFY_WITH_TIMEOUT(!ended.isEmpty(), kEndBound);
        const qint64 arrived = whole();
        QVERIFY(arrived >= 2 && arrived <= kFiles);
        const QList<History> runs = await(History::getHistoryOfJob(jobId));
        QCOMPARE(runs.size(), 1);
        const History& run = runs.first();
        QCOMPARE(run.status.value(), std::optional(History::kStatusError));
        // The files the server took whole, but the last one, whose reply the server may never have sent.
        const qint64 recorded = run.numFiles.valueOr(-1);
        QVERIFY2(recorded >= 1 && recorded <= arrived && recorded >= arrived - 1, qPrintable(run.toString()));
        QCOMPARE(run.numBytes.valueOr(-1), recorded * kSize);

        const JobGroupInfoPtr info = JobGroupRegistry::instance().getJobGroupInfo(API::jobGroup(rcJob));
        QVERIFY(info);
        QTRY_VERIFY_WITH_TIMEOUT(info->final && !jobStatusNotifier().trackedJobIds().contains(rcJob), 30000);
        // The person is told that the run failed, and why.
        QVERIFY(!info->failure.isEmpty());
        QTRY_VERIFY2_WITH_TIMEOUT(topDialog() && dialog_driver::messageOf(topDialog()).contains(info->failure),
                                  qPrintable(info->failure + u" / told: "_s +
                                             (topDialog() ? dialog_driver::messageOf(topDialog()) : QString())),
                                  30000);
        closeDialogs();
        showTab(1);
        QTRY_VERIFY(bar()->tabContents().at(1)->isVisible());
        QTRY_VERIFY(jobRow(completed(), rcJob) >= 0);
        QTRY_VERIFY(rowText(completed(), rcJob).size() == 6);
        const QStringList shown = rowText(completed(), rcJob);
        QCOMPARE(shown.at(2), l10n.error());
        QVERIFY2(shown.at(3).startsWith(u"%1/%2"_s.arg(recorded).arg(kFiles)), qPrintable(shown.at(3)));
        QCOMPARE(shown.at(4), FileSizeFormatter::readableFileSize(recorded * kSize));
        QVERIFY2(shown.at(5) == l10n.completedReason(info->failure) && !info->failure.isEmpty(),
                 qPrintable(shown.at(5)));
        QVERIFY(rowStaysAfterMorePolls(rcJob, shown));
        saveScreenshot(_window.root.get(), u"jobs_quiet_server_completed"_s);
        QCOMPARE(await(History::getHistoryOfJob(jobId)).first().numFiles.valueOr(-1), run.numFiles.valueOr(-1));
    }

    // A move of a folder of 40 files to webdav, the server killed midway: the row counts all 40 that were
    // asked for, how many moved and how many were copied but left in the source, as the disks have them.
    void folderMoveToKilledServerCountsWhatWasAsked()
    {
        constexpr int kFiles = 40;
        constexpr qint64 kSize = 200'000;
        const QString src = _files.dataDir() + u"/move-src"_s;
        for (int i = 0; i < kFiles; ++i)
            QVERIFY(writeSparseFile(src + u"/f%1.bin"_s.arg(i, 2, 10, QLatin1Char('0')), kSize));
        const qsizetype before = startedJobIds(u"Move"_s).size();
        await(FileOperation::moveFileItems({explorerFolder(u"/"_s, src.mid(1))}, explorerFolder(u"dav"_s, QString())));
        QCOMPARE(startedJobIds(u"Move"_s).size(), before + 1);
        const int id = startedJobIds(u"Move"_s).last();

        // Some moved, then the server goes.
        const QString served = _dav->dir() + u"/move-src"_s;
        QVERIFY(QTest::qWaitFor([&] { return fileNames(src).size() <= kFiles - 8; }, 60000));
        _dav->kill();
        showTab(1);
        // The row says Error as soon as a file fails; its figures are final once rclone says the job ended.
        const JobGroupInfoPtr info = JobGroupRegistry::instance().getJobGroupInfo(API::jobGroup(id));
        QVERIFY(info);
        QTRY_VERIFY_WITH_TIMEOUT(info->final && !jobStatusNotifier().trackedJobIds().contains(id), kEndBound);
        QTRY_COMPARE(cell(completed(), jobRow(completed(), id), JobCompletedModel::status),
                     AppLocalizations::of().error());

        QStringList arrived;
        for (const QFileInfo& f : QDir(served).entryInfoList(QDir::Files))
            if (f.size() == kSize)
                arrived.append(f.fileName());
        const QStringList left = fileNames(src);
        qint64 moved = 0;
        qint64 copiedNotRemoved = 0;
        for (const QString& name : std::as_const(arrived))
            (left.contains(name) ? copiedNotRemoved : moved) += 1;
        QVERIFY2(moved >= 8 && moved < kFiles, qPrintable(QString::number(moved)));
        QCOMPARE(moved + qint64(left.size()), qint64(kFiles)); // nothing lost
        // A copy whose source stayed may have arrived whole without the server's reply to it, which rclone
        // then counts failed: the moves are exact, the copies at most what the disk holds.
        const QString files = AppLocalizations::of().filesMovedOf(QString::number(moved), QString::number(kFiles));
        const QStringList shown = rowText(completed(), id);
        QVERIFY2(shown.size() >= 4, qPrintable(shown.join(u" | "_s)));
        // Of all that was asked, also the files rclone never got to.
        QVERIFY2(shown.at(3).contains(AppLocalizations::of().filesMovedOf(QString(), QString::number(kFiles))),
                 qPrintable(shown.at(3)));
        QVERIFY2(shown.at(3).startsWith(files), qPrintable(shown.at(3) + u" / on the disks: "_s + files));
        QCOMPARE(shown.at(0), src);
        QVERIFY(rowStaysAfterMorePolls(id, shown));
        // The person is told, in the alert that gathers the failures of one drop (it waits a moment for
        // the others), with rclone's reason.
        const QString told = JobFailureNotice::failureLine(*info, info->failure.trimmed());
        QTRY_VERIFY2_WITH_TIMEOUT(topDialog() && dialog_driver::messageOf(topDialog()).contains(told), qPrintable(told),
                                  int((JobFailureNotice::kLongestGather).count()) + 10000);
    }
};

VANTYX_UI_TEST_MAIN(TestJobsServerKilled)
#include "tst_jobs_server_killed.moc"
