// ctest-label: integration
#include "api_test_util.h"
#include "dialog_driver.h"
#include "fake_rc_server.h"
#include "file_tree_util.h"
#include "job_test_util.h"
#include "rclone_fixture.h"
#include "screenshot.h"
#include "theme_test_util.h"
#include "ui_test_env.h"
#include "work_folder.h"

#include "core/controller/jobs/sync_job_store.h"
#include "core/db/job.h"
#include "ui/view/mount_and_sync/sync_dry_run_dlg.h"

#include <QPushButton>
#include <QTest>
#include <QTextEdit>

#include <memory>

using namespace Qt::StringLiterals;
using namespace vantyx::test;
using namespace dialog_driver;

namespace {

QString richText(ModalDialog* d)
{
    auto* view = d ? d->findChild<QTextEdit*>(QStringLiteral("richTextMessage")) : nullptr;
    return view ? view->toPlainText() : QString();
}

QStringList blockTexts(ModalDialog* d)
{
    QStringList blocks;
    for (QWidget* block : d->findChildren<QWidget*>(QStringLiteral("dryRunBlock"))) {
        QStringList lines;
        for (PlainLabel* line : block->findChildren<PlainLabel*>(QStringLiteral("dryRunLine")))
            lines << line->text();
        blocks << lines.join(QLatin1Char('|'));
    }
    return blocks;
}

} // namespace

class TestSyncDryRunDlg : public QObject {
    Q_OBJECT

    RcloneFixture _rclone;
    WorkFolder _work; // a fresh folder per test
    std::unique_ptr<QWidget> _window;

    // The rows of a job from work/src to work/dst with extra destinations, as the editor builds them.
    SyncJobRows rows(const QList<ExtraDestination>& extra, bool bisync = false)
    {
        SyncJobSettings s = SyncJobStore::newJobSettings();
        s.sourceRemote = QStringLiteral("/");
        s.sourcePath = _work.at(u"src"_s);
        s.targetRemote = QStringLiteral("/");
        s.targetPath = _work.at(u"dst"_s);
        s.extraDestinations = extra;
        s.syncDirection = bisync ? SyncDirection::bidirectional : SyncDirection::oneWay;
        s.resync = bisync; // a first bidirectional run, even dry, needs it
        return SyncJobStore::buildDryRunRows(s);
    }

    ModalDialog* waitForDialogNamed(const QString& name)
    {
        ModalDialog* found = nullptr;
        const bool shown = QTest::qWaitFor(
            [&] {
                ModalDialog* d = top(_window.get());
                if (d && d->findChild<QWidget*>(name))
                    found = d;
                return found != nullptr;
            },
            60000);
        return shown ? found : nullptr;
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
        QVERIFY(_work.renew(_rclone.dataDir(), QStringLiteral("dry")));
        QVERIFY(writeTreeFile(_work.at(u"src/a.txt"_s), "hello"));
        QVERIFY(writeTreeFile(_work.at(u"dst/stale.txt"_s)));
        QVERIFY(writeTreeFile(_work.at(u"dst2/a.txt"_s), "hello"));
        connectApiTo(_rclone);
        resetLogs();
        useTheme(Global::Brightness::light);
    }

    void cleanup()
    {
        while (ModalDialog* d = top(_window.get()))
            d->close();
    }

    void dryRunShowsWhatWouldChange()
    {
        const SyncJobRows r = rows({{QStringLiteral("/"), _work.at(u"dst2"_s), std::nullopt}});
        bool done = false;
        auto run = [&]() -> QCoro::Task<> {
            co_await dryRunSync(_window.get(), r.main, r.children);
            done = true;
        };
        auto task = run();
        ModalDialog* progress = top(_window.get());
        QVERIFY(progress && progress->findChild<QWidget*>(QStringLiteral("dryRunProgress")));
        QCOMPARE(titleOf(progress), QStringLiteral("Dry run - Sync Job"));
        saveScreenshot(_window.get(), QStringLiteral("dry-run-progress"));

        ModalDialog* result = waitForDialogNamed(QStringLiteral("dryRunResult"));
        QVERIFY(result);
        QTRY_VERIFY(done);
        QCOMPARE(titleOf(result), QStringLiteral("Dry run"));
        QCOMPARE(DialogLayer::of(_window.get())->dialogs().size(), 1); // the progress dialog has gone
        const QStringList blocks = blockTexts(result);
        QCOMPARE(blocks.size(), 2);
        QCOMPARE(blocks[0], QStringLiteral("On the '") + _work.at(u"dst"_s) +
                                QStringLiteral("|5 B will be transferred|1 files, 0 dirs will be deleted|"
                                               "1/1(100.0%) files will be transferred|Elapsed Time: ") +
                                blocks[0].section(QStringLiteral("Elapsed Time: "), 1));
        QVERIFY2(blocks[1].startsWith(QStringLiteral("On the '") + _work.at(u"dst2"_s) +
                                      QStringLiteral("|0 B will be transferred|0 files, 0 dirs will be deleted|"
                                                     "0/0(0.0%) files will be transferred|Elapsed Time: 0.")),
                 qPrintable(blocks[1]));
        saveScreenshot(_window.get(), QStringLiteral("dry-run-result"));

        // The details of the first destination: rclone's log lines.
        const auto links = result->findChildren<QPushButton*>(QStringLiteral("seeDetailsLink"));
        QCOMPARE(links.size(), 2);
        QCOMPARE(links.first()->text(), QStringLiteral("> See details"));
        press(links.first());
        QTRY_VERIFY(top(_window.get()) != result);
        ModalDialog* details = top(_window.get());
        QCOMPARE(titleOf(details), QStringLiteral("Details"));
        const QString log = richText(details);
        // Each entry names the file it is about, as rclone reported it.
        QVERIFY2(log.contains(QStringLiteral("a.txt: Skipped copy as --dry-run is set")), qPrintable(log));
        QVERIFY2(log.contains(QStringLiteral("stale.txt: Skipped delete as --dry-run is set")), qPrintable(log));
        QCOMPARE(details->findChild<CustomFilledButton*>(QStringLiteral("dialogButton"))->text(),
                 QStringLiteral("Close"));
        saveScreenshot(_window.get(), QStringLiteral("dry-run-details"));
        acknowledge(_window.get());
        QTRY_COMPARE(top(_window.get()), result);
        acknowledge(_window.get());
        QTRY_VERIFY(!top(_window.get()));

        // Nothing changed on disk.
        QCOMPARE(filesBelow(_work.at(u"dst"_s)), QStringList{u"stale.txt"_s});
        QCOMPARE(filesBelow(_work.at(u"src"_s)), QStringList{u"a.txt"_s});
    }

    void anErrorShowsThatDestinationsLog()
    {
        // The first destination succeeds, the second names a remote rclone does not have.
        const SyncJobRows r = rows({{QStringLiteral("nosuchremote"), QStringLiteral("/x"), std::nullopt}}, true);
        auto task = dryRunSync(_window.get(), r.main, r.children);
        QCOMPARE(titleOf(top(_window.get())), QStringLiteral("Dry run - Bi-directional Sync Job"));
        ModalDialog* notice = waitForDialogNamed(QStringLiteral("richTextMessage"));
        QVERIFY(notice);
        QCOMPARE(titleOf(notice), QStringLiteral("Notice"));
        QCOMPARE(DialogLayer::of(_window.get())->dialogs().size(), 1);
        const QString log = richText(notice);
        QVERIFY2(log.contains(QStringLiteral("nosuchremote")) && log.contains(QStringLiteral("didn't find section")),
                 qPrintable(log));
        saveScreenshot(_window.get(), QStringLiteral("dry-run-error"));
        acknowledge(_window.get());
        QTest::qWait(200);
        QVERIFY(!top(_window.get())); // no result dialog follows
        QCOMPARE(filesBelow(_work.at(u"dst"_s)), QStringList{u"stale.txt"_s});
    }

    void unreadableJobEndsWithItsError_data()
    {
        QTest::addColumn<QString>("configJson");
        QTest::addColumn<QString>("message");
        QTest::newRow("not JSON") << QStringLiteral("{oops") << QStringLiteral("Error: ");
        QTest::newRow("a number as text") << QStringLiteral(R"({"transfers":"4"})") << QStringLiteral("transfers");
    }

    void unreadableJobEndsWithItsError()
    {
        QFETCH(QString, configJson);
        QFETCH(QString, message);
        SyncJobRows r = rows({});
        r.main.configJson = configJson;
        auto task = dryRunSync(_window.get(), r.main, {});
        ModalDialog* notice = waitForDialogNamed(QStringLiteral("richTextMessage"));
        QVERIFY(notice);
        QCOMPARE(DialogLayer::of(_window.get())->dialogs().size(), 1); // no progress dialog left behind
        const QString text = richText(notice);
        QVERIFY2(text.startsWith(QStringLiteral("\n\nError: ")) && text.contains(message), qPrintable(text));
    }

    void cancelDropsTheAnswer()
    {
        auto fake = std::make_unique<FakeRcServer>();
        fake->setReply(QStringLiteral("config/paths"), {200, R"({"config":"/c.conf"})"});
        fake->setReply(QStringLiteral("core/command"), {200, "", true});
        selectFake(*fake);
        const SyncJobRows r = rows({});
        bool done = false;
        auto run = [&]() -> QCoro::Task<> {
            co_await dryRunSync(_window.get(), r.main, r.children);
            done = true;
        };
        auto task = run();
        QTRY_COMPARE(fake->requestsTo(QStringLiteral("core/command")).size(), 1);
        ModalDialog* progress = top(_window.get());
        press(progress->findChild<CustomFilledButton*>(QStringLiteral("cancelButton")));
        QTRY_VERIFY(!top(_window.get()));
        // The request ends only when the server goes; its answer shows nothing.
        fake.reset();
        QTRY_VERIFY_WITH_TIMEOUT(done, 10000);
        QTest::qWait(100);
        QVERIFY(!top(_window.get()));
    }
};

VANTYX_UI_TEST_MAIN(TestSyncDryRunDlg)
#include "tst_sync_dry_run_dlg.moc"
