// ctest-label: integration
#include "api_test_util.h"
#include "dialog_driver.h"
#include "file_tree_util.h"
#include "job_test_util.h"
#include "rclone_fixture.h"
#include "screenshot.h"
#include "ui_test_env.h"
#include "work_folder.h"

#include "core/controller/jobs/sync_job_runner.h"
#include "core/controller/jobs/sync_job_store.h"
#include "core/db/history.h"
#include "core/model/sync_items_info.h"
#include "ui/view/components/custom_filled_button.h"
#include "ui/view/components/plain_label.h"
#include "ui/view/mount_and_sync/sync_job_dlg.h"
#include "ui/view/mount_and_sync/sync_job_run_dlg.h"
#include "ui/view/mount_and_sync/sync_storage_page.h"

#include <QDir>
#include <QPointer>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTest>

#include <memory>

using namespace Qt::StringLiterals;
using namespace vantyx::test;
using namespace dialog_driver;

// One rclone and one window serve the whole class, while init gives every test a new folder, one
// source file and a new connection, and cleanup closes what a test left open. The tests start runs
// through the same dialogs a person uses, then check the runner's signals, the files on disk and
// the history.
class TestSyncJobRunDlg : public QObject {
    Q_OBJECT

    RcloneFixture _rclone;
    WorkFolder _work; // a fresh folder per test
    // The dialogs open over this window and are found again with top(), so a dialog left behind by
    // one test would be taken for the next test's.
    std::unique_ptr<QWidget> _window;

    // A saved one-way job from work/src to work/dst with an extra destination work/dst2.
    std::pair<Job, QList<Job>> savedJobWithChild()
    {
        SyncJobSettings s = SyncJobStore::newJobSettings();
        s.jobName = QStringLiteral("Nightly");
        s.sourceRemote = QStringLiteral("/");
        s.sourcePath = _work.at(u"src"_s);
        s.targetRemote = QStringLiteral("/");
        s.targetPath = _work.at(u"dst"_s);
        s.extraDestinations = {{QStringLiteral("/"), _work.at(u"dst2"_s), std::nullopt}};
        // The job is read back after saving, so that it carries the id and the list of child ids
        // the store gave it.
        const Job main = await(Job::get(await(SyncJobStore::save(s))));
        const QString ids = *main.anotherAddTargetList.value();
        // The list is text with one character around the ids at each end: a four-character "[12]"
        // gives mid(1, 2), which is "12". This works because the job has exactly one extra
        // destination; toLongLong gives 0 for several ids separated by commas.
        const qint64 childId = ids.mid(1, ids.size() - 2).toLongLong();
        return {main, {await(Job::get(childId))}};
    }

private Q_SLOTS:
    void initTestCase()
    {
        // A failure in this function makes Qt Test skip every test of the class, so none runs
        // without rclone or a visible window.
        QVERIFY(startOwnRclone(_rclone));
        _window = std::make_unique<QWidget>();
        _window->resize(900, 650);
        _window->show();
        QVERIFY(QTest::qWaitForWindowExposed(_window.get()));
    }

    void init()
    {
        QVERIFY(_work.renew(_rclone.dataDir(), QStringLiteral("runs")));
        QVERIFY(writeTreeFile(_work.at(u"src/a.txt"_s), "hello"));
        // Connecting belongs here rather than in initTestCase, because aRefusedStartIsReported
        // switches to an unreachable connection and the next test needs a working one again.
        connectApiTo(_rclone);
        resetLogs();
    }

    void cleanup()
    {
        // Dialogs can be stacked, so closing goes on until none is on top. Qt Test calls this
        // after a failed test as well.
        while (ModalDialog* d = top(_window.get()))
            d->close();
    }

    void runsTheJobAndItsChildrenAndSaysSo()
    {
        const auto [main, children] = savedJobWithChild();
        // The spy exists before the start, so that even a run that ends very quickly is counted.
        QSignalSpy ended(&SyncJobRunner::instance(), &SyncJobRunner::runEnded);
        // The task is kept in a local and not awaited, so that the test can go on and look at the
        // dialog.
        auto task = runSyncAndShowDialog(_window.get(), main, children);
        QTRY_VERIFY_WITH_TIMEOUT(top(_window.get()), 10000);
        QCOMPARE(titleOf(top(_window.get())), QStringLiteral("Job started"));
        QCOMPARE(messageOf(top(_window.get())), QStringLiteral("Job Nightly started."));
        QCOMPARE(top(_window.get())->findChild<CustomFilledButton*>(QStringLiteral("dialogButton"))->text(),
                 QStringLiteral("Close"));
        saveScreenshot(_window.get(), QStringLiteral("job-started"));
        acknowledge(_window.get());

        // Each row is a run of its own with its own history row.
        QTRY_COMPARE_WITH_TIMEOUT(ended.size(), 2, 60000);
        // Two ended runs, the job's and its child's, have been waited for, so both folders can be
        // compared at once without polling.
        QCOMPARE(filesBelow(_work.at(u"dst"_s)), QStringList{u"a.txt"_s});
        QCOMPARE(filesBelow(_work.at(u"dst2"_s)), QStringList{u"a.txt"_s});
        for (const Job& row : {main, children.first()}) {
            const QList<History> runs = await(History::getHistoryOfJob(*row.id.value()));
            QCOMPARE(runs.size(), 1);
            QCOMPARE(runs.first().status.value(), std::optional(History::kStatusCompleted));
        }
    }

    void aRefusedStartIsReported()
    {
        const auto [main, children] = savedJobWithChild();
        selectUnreachable();
        // The child list is empty, so only the main job can cause the message and only its history
        // has to be looked at.
        auto task = runSyncAndShowDialog(_window.get(), main, {});
        QTRY_VERIFY_WITH_TIMEOUT(top(_window.get()), 10000);
        QCOMPARE(titleOf(top(_window.get())), QStringLiteral("Error"));
        QCOMPARE(messageOf(top(_window.get())), QStringLiteral("Failed to start job"));
        // A start that fails must not leave a history row behind.
        QVERIFY(await(History::getHistoryOfJob(*main.id.value())).isEmpty());
    }

    // A bidirectional sync run straight from the editor, never saved, is run as from the job manager:
    // rclone is asked first, and for two paths it has no listings of the person reads rclone's reason in
    // the --resync question before anything runs; with --resync the two sides are joined.
    void anUnsavedBisyncAsksRcloneFirst()
    {
        // init creates only src. With dst in place as well, both sides exist and what rclone
        // objects to is the missing listings.
        QVERIFY(QDir().mkpath(_work.at(u"dst"_s)));
        // The two panels' folders, as the explorer hands them to the editor.
        SyncItemsInfo& panels = SyncItemsInfo::instance();
        panels.viewCount = 2;
        panels.setSyncInfo(0, QStringLiteral("/"), _work.at(u"src"_s));
        panels.setSyncInfo(1, QStringLiteral("/"), _work.at(u"dst"_s));
        QPointer<ModalDialog> editor = SyncJobDlg::show(_window.get(), SyncJobDlgType::standalone, std::nullopt, {}, 0);
        QVERIFY(editor);
        SyncJobDlg* dlg = editor->findChild<SyncJobDlg*>();
        QVERIFY(dlg);
        // On the radio button's own mark: the button is as wide as the page.
        QTest::mouseClick(dlg->storagePage()->bidirectionalButton(), Qt::LeftButton, {}, QPoint(8, 8));
        QVERIFY(dlg->storagePage()->bidirectionalButton()->isChecked());
        // The two steps forward lead to the page where the job can be finished; the spy is set up
        // before that last press.
        press(dlg->nextButton());
        press(dlg->nextButton());
        QSignalSpy accepted(&SyncJobRunner::instance(), &SyncJobRunner::runAccepted);
        press(dlg->finishButton());

        ModalDialog* question = nullptr;
        (void)QTest::qWaitFor(
            [&] {
                // The editor is itself a dialog on this window, so waiting for just any dialog
                // would end at once. The wait looks for the question's own widget and allows for a
                // moment with no dialog at all.
                question = top(_window.get());
                return question && question->findChild<QWidget*>(u"resyncQuestion"_s);
            },
            60000);
        // On failure the message names the dialog that was on top instead, which is where an error
        // from rclone would show.
        QVERIFY2(question && question->findChild<QWidget*>(u"resyncQuestion"_s),
                 qPrintable(titleOf(top(_window.get())) + u": "_s + messageOf(top(_window.get()))));
        const QString text = question->findChild<PlainLabel*>(u"resyncQuestionText"_s)->text();
        QVERIFY2(text.contains(u"cannot find prior Path1 or Path2 listings"_s), qPrintable(text));
        QVERIFY2(text.contains(u"Must run --resync to recover"_s), qPrintable(text));
        // While the question is open no run has been accepted and the destination is still empty.
        QVERIFY(accepted.isEmpty());
        QVERIFY(filesBelow(_work.at(u"dst"_s)).isEmpty());
        saveScreenshot(_window.get(), QStringLiteral("unsaved-bisync-resync-question"));

        press(question->findChild<CustomFilledButton*>(u"runWithResyncButton"_s));
        QTRY_COMPARE_WITH_TIMEOUT(titleOf(top(_window.get())), QStringLiteral("Job started"), 30000);
        QCOMPARE(accepted.size(), 1);
        // "Job started" appears before the copying is done, so the file is polled for.
        QTRY_VERIFY_WITH_TIMEOUT(filesBelow(_work.at(u"dst"_s)) == QStringList{u"a.txt"_s}, 60000);
    }

    // With no main job the children are still started, but no "Job started" dialog is shown.
    void childrenRunWithoutAJob()
    {
        const auto [main, children] = savedJobWithChild();
        QSignalSpy accepted(&SyncJobRunner::instance(), &SyncJobRunner::runAccepted);
        auto task = runSyncAndShowDialog(_window.get(), std::nullopt, children);
        QTRY_VERIFY_WITH_TIMEOUT(accepted.size() == 1, 10000);
        // The first argument of runAccepted is the job's id. It must be the child's, since the
        // main job was saved but not passed on.
        QCOMPARE(accepted.first().value(0).toLongLong(), *children.first().id.value());
        // That a dialog stays away cannot be polled for, so the test gives it a fixed time to
        // appear.
        QTest::qWait(200);
        QVERIFY(!top(_window.get()));
    }
};

// The class with Q_OBJECT is defined in this .cpp file, so the output of moc has to be included
// after it.
VANTYX_UI_TEST_MAIN(TestSyncJobRunDlg)
#include "tst_sync_job_run_dlg.moc"
