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
#include "ui/view/mount_and_sync/sync_job_run_dlg.h"

#include <QSignalSpy>
#include <QTest>

#include <memory>

using namespace Qt::StringLiterals;
using namespace vantyx::test;
using namespace dialog_driver;

class TestSyncJobRunDlg : public QObject {
    Q_OBJECT

    RcloneFixture _rclone;
    WorkFolder _work; // a fresh folder per test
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
        const Job main = await(Job::get(await(SyncJobStore::save(s))));
        const QString ids = *main.anotherAddTargetList.value();
        const qint64 childId = ids.mid(1, ids.size() - 2).toLongLong();
        return {main, {await(Job::get(childId))}};
    }

private Q_SLOTS:
    void initTestCase()
    {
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
        connectApiTo(_rclone);
        resetLogs();
    }

    void cleanup()
    {
        while (ModalDialog* d = top(_window.get()))
            d->close();
    }

    void runsTheJobAndItsChildrenAndSaysSo()
    {
        const auto [main, children] = savedJobWithChild();
        QSignalSpy ended(&SyncJobRunner::instance(), &SyncJobRunner::runEnded);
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
        auto task = runSyncAndShowDialog(_window.get(), main, {});
        QTRY_VERIFY_WITH_TIMEOUT(top(_window.get()), 10000);
        QCOMPARE(titleOf(top(_window.get())), QStringLiteral("Error"));
        QCOMPARE(messageOf(top(_window.get())), QStringLiteral("Failed to start job"));
        QVERIFY(await(History::getHistoryOfJob(*main.id.value())).isEmpty());
    }

    void childrenRunWithoutAJob()
    {
        const auto [main, children] = savedJobWithChild();
        QSignalSpy accepted(&SyncJobRunner::instance(), &SyncJobRunner::runAccepted);
        auto task = runSyncAndShowDialog(_window.get(), std::nullopt, children);
        QTRY_VERIFY_WITH_TIMEOUT(accepted.size() == 1, 10000);
        QCOMPARE(accepted.first().value(0).toLongLong(), *children.first().id.value());
        QTest::qWait(200);
        QVERIFY(!top(_window.get()));
    }
};

VANTYX_UI_TEST_MAIN(TestSyncJobRunDlg)
#include "tst_sync_job_run_dlg.moc"
