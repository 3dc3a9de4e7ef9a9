// ctest-label: integration
#include "dialog_driver.h"
#include "explorer_test_util.h"
#include "file_tree_util.h"
#include "job_test_util.h"
#include "jobs_table_driver.h"
#include "main_window_fixture.h"
#include "process_signal.h"
#include "rclone_fixture.h"
#include "ui_test_env.h"

#include "core/app/embedded_rclone_start.h"
#include "core/base/global.h"
#include "core/controller/connections/connection_controller.h"
#include "core/controller/connections/connection_health.h"
#include "core/controller/engine/embedded_rclone_manager.h"
#include "core/controller/jobs/core_transferred_notifier.h"
#include "core/controller/jobs/job_stats_by_job_id_notifier.h"
#include "core/controller/jobs/job_status_notifier.h"
#include "core/controller/program/settings_controller.h"
#include "core/controller/remotes/fetch_remote_list.h"
#include "core/l10n/app_localizations.h"
#include "core/settings/settings_store.h"
#include "ui/view/components/custom_filled_button.h"
#include "ui/view/components/custom_tab_item.h"
#include "ui/view/components/dialogs/dialog_layer.h"
#include "ui/view/components/dialogs/modal_dialog.h"
#include "ui/view/explorer/explorer_drop_handler.h"
#include "ui/view/explorer/explorer_panel_view.h"
#include "ui/view/explorer/explorer_view.h"
#include "ui/view/jobs/job_completed_model.h"
#include "ui/view/jobs/job_state_log_model.h"
#include "ui/view/jobs/job_transferring_model.h"
#include "ui/view/jobs/job_type_icon.h"
#include "ui/view/jobs/jobs_tab_bar_view.h"
#include "ui/view/jobs/jobs_tab_view.h"
#include "ui/view/jobs/jobs_tab_view_content.h"
#include "ui/view/jobs/jobs_table_delegate.h"
#include "ui/view/jobs/jobs_table_view.h"
#include "ui/view/main_page/main_page.h"
#include "ui/view/main_page/main_page_services.h"
#include "ui/view/settings/settings_categories.h"
#include "ui/view/tray/tray_controller.h"
#include "ui/view/vantyx.h"

#include <QAbstractItemModelTester>
#include <QCryptographicHash>
#include <QElapsedTimer>
#include <QFile>
#include <QRandomGenerator>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTest>
#include <QTextEdit>
#include <QTimer>

#include <memory>

#include <signal.h>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;
using namespace vantyx::test;

namespace {
constexpr qint64 kMiB = 1024 * 1024;

// The rows of a job id in a jobs table, its files left out: after a restart one id may name two jobs.
QList<int> jobRows(const QAbstractItemModel* model, qint64 jobId)
{
    QList<int> rows;
    for (int r = 0; r < model->rowCount(); ++r) {
        const QModelIndex i = model->index(r, 0);
        if (i.data(JobsTableRole::jobId).toLongLong() == jobId && !i.data(JobsTableRole::isChild).toBool())
            rows.append(r);
    }
    return rows;
}

QString cell(const QAbstractItemModel* model, int row, int column)
{
    return model->index(row, column).data().toString();
}

// The Completed row of the job going to `destination`, -1 without one.
int completedRow(const QAbstractItemModel* completed, qint64 jobId, const QString& destination)
{
    for (const int r : jobRows(completed, jobId)) {
        if (cell(completed, r, JobCompletedModel::destination) == destination)
            return r;
    }
    return -1;
}

// The status a person reads on that row; empty without one.
QString completedStatus(const QAbstractItemModel* completed, qint64 jobId, const QString& destination)
{
    const int row = completedRow(completed, jobId, destination);
    return row < 0 ? QString() : cell(completed, row, JobCompletedModel::status);
}

QByteArray sha256Of(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QCryptographicHash hash(QCryptographicHash::Sha256);
    hash.addData(&file);
    return hash.result().toHex();
}

// The file rows shown under a job's row.
int fileRowsUnder(const QAbstractItemModel* model, int row)
{
    int n = 0;
    while (row + 1 + n < model->rowCount() && model->index(row + 1 + n, 0).data(JobsTableRole::isChild).toBool())
        ++n;
    return n;
}

} // namespace

// The jobs area of the main window when jobs go wrong, over the program's own rclone started as the
// program starts it: rclone killed under a copy, rclone restarted and numbering its jobs afresh, and a
// job that rclone fails.
class TestJobsAreaFailures : public QObject {
    Q_OBJECT
    // Never started: its config (mem, local, alias) and data folder are the embedded rclone's.
    RcloneFixture _files;
    MainWindowFixture _window;
    int _quits = 0;
    int _run = 0;
    // Every location the tracker published for reloading, in order, and its list at the last change.
    QStringList _published;
    QStringList _lastPublished;

    QString folder(const QString& name) const { return QStringLiteral("run%1/").arg(_run) + name; }
    QString disk(const QString& name) const { return _files.dataDir() + u'/' + folder(name); }

    JobsTabBarView* bar() const { return _window.page->jobsTabBar(); }
    JobsTableView* table(int tab) const { return bar()->tabContents().at(tab)->tabView()->table(); }
    const QAbstractItemModel* model(int tab) const { return table(tab)->model(); }
    void showTab(int tab) const { QTest::mouseClick(bar()->tabItems().at(tab), Qt::LeftButton); }
    ModalDialog* topDialog() const { return dialog_driver::top(_window.root.get()); }

    // Drags the folder of the data folder onto a folder of the alias remote, from the local disk: a
    // copy. The job id the explorer got; -1 when none started.
    int dropCopy(const QString& name, const QString& targetName)
    {
        const qsizetype before = startedJobIds(u"Copy"_s).size();
        await(ExplorerDropHandler::onDrop(_window.page, {explorerFolder(u"/"_s, disk(name).mid(1))},
                                          explorerFolder(u"alias"_s, folder(targetName)), false));
        const QList<int> ids = startedJobIds(u"Copy"_s);
        return ids.size() > before ? ids.last() : -1;
    }

    // The same drop onto a folder that already holds one of that name, answered with Replace.
    int dropReplacing(const QString& name, const QString& targetName)
    {
        const qsizetype before = startedJobIds(u"Copy"_s).size();
        bool dropped = false;
        const QList<FileItem> items{explorerFolder(u"/"_s, disk(name).mid(1))};
        const FileItem target = explorerFolder(u"alias"_s, folder(targetName));
        auto dropping = [&]() -> QCoro::Task<> {
            QCoro::Task<> onDrop = ExplorerDropHandler::onDrop(_window.page, items, target, false);
            co_await std::move(onDrop);
            dropped = true;
        };
        auto drop = dropping();
        if (!QTest::qWaitFor(
                [&] { return topDialog() && topDialog()->findChild<CustomFilledButton*>(u"replaceButton"_s); }, 10000))
            return -1;
        QTest::mouseClick(topDialog()->findChild<CustomFilledButton*>(u"replaceButton"_s), Qt::LeftButton);
        if (!QTest::qWaitFor([&] { return dropped; }, 10000))
            return -1;
        const QList<int> ids = startedJobIds(u"Copy"_s);
        return ids.size() > before ? ids.last() : -1;
    }

    // Calls the embedded rclone until the id of the last call is `id`; false when it is already past.
    static bool takeIdsUpTo(qint64 id)
    {
        // rc/noop, not core/version: rclone 1.75 looks up the system's version for every core/version
        // (some 40 ms each), which made these few hundred calls the slowest part of the suite.
        const QString url = u"http://127.0.0.1:%1/rc/noop"_s.arg(EmbeddedRcloneManager::instance().port());
        for (;;) {
            const RcReply r = RcloneFixture::post(url, EmbeddedRcloneManager::rcUser(),
                                                  EmbeddedRcloneManager::rcPassword(), {}, 5000);
            if (r.status != 200 || r.jobId >= id)
                return r.jobId == id;
        }
    }

    // The Settings page's restart of rclone, confirmed, and its notice closed.
    void restartThroughTheSettings()
    {
        bool done = false;
        bool ok = false;
        auto restarting = [&]() -> QCoro::Task<> {
            ok = co_await confirmAndRestartRclone(_window.page);
            done = true;
        };
        auto restart = restarting();
        QVERIFY(topDialog());
        for (CustomFilledButton* b : topDialog()->findChildren<CustomFilledButton*>()) {
            if (b->text() == AppLocalizations::of().proceed())
                QTest::mouseClick(b, Qt::LeftButton);
        }
        QTRY_VERIFY_WITH_TIMEOUT(done, 30000);
        QVERIFY(ok);
        QTRY_VERIFY(topDialog());
        topDialog()->close();
        QTRY_VERIFY(!topDialog());
    }

private Q_SLOTS:
    void initTestCase()
    {
        Global::windowId = 0;
        SettingsController& settings = SettingsController::instance();
        settings.updateShowJobStateLog(true);
        settings.updateConfirmDragAndDrop(false);
        TrayController::instance().setQuitAction([this](bool) -> QCoro::Task<> {
            ++_quits;
            co_return;
        });
        // 1 MiB/s after a burst of 4 MiB: a 64 MiB copy runs for a minute.
        _window.open(_files, u"--bwlimit=1M"_s, {1280, 900});

        connect(&jobStatusNotifier(), &StateHolderBase::changed, this, [this] {
            const QStringList now = jobStatusNotifier().value();
            QStringList before = _lastPublished;
            for (const QString& location : now) {
                if (!before.removeOne(location))
                    _published.append(location);
            }
            _lastPublished = now;
        });
    }

    void cleanupTestCase()
    {
        _window.root.reset();
        // Left running, the program's rclone would outlive the test: it is kept for the next run.
        QVERIFY(await(EmbeddedRcloneManager::instance().kill()));
    }

    void init()
    {
        ++_run;
        QProcess* rclone = EmbeddedRcloneManager::instance().process();
        if (!rclone || rclone->state() != QProcess::Running)
            QVERIFY(await(MainPageServices::program().restartEmbeddedRclone()));
        QTRY_VERIFY_WITH_TIMEOUT(jobStatsByJobIdProvider().value().isEmpty(), 30000);
        coreTransferredJobProvider().clear();
        resetLogs();
        _published.clear();
    }

    void killedRcloneLeavesTheRunningCopyUnknown()
    {
        QVERIFY(writeSparseFile(disk(u"src/big.bin"_s), 64 * kMiB));
        const int id = dropCopy(u"src"_s, u"dst"_s);
        QVERIFY(id > 0);
        QTRY_VERIFY_WITH_TIMEOUT(!jobRows(model(0), id).isEmpty(), 5000);
        QVERIFY(jobsAreRunning());

        LoopGaps gaps;
        QElapsedTimer sinceKill;
        EmbeddedRcloneManager::instance().process()->kill();
        sinceKill.start();
        showTab(1);
        // rclone died before it could tell how the copy ended.
        QTRY_COMPARE_WITH_TIMEOUT(completedStatus(model(1), id, u"alias:"_s + folder(u"dst"_s)),
                                  AppLocalizations::of().jobOutcomeUnknownStatus(), 5000);
        QTRY_VERIFY_WITH_TIMEOUT(jobRows(model(0), id).isEmpty(), 1000);
        QVERIFY2(sinceKill.elapsed() < 5000, qPrintable(QString::number(sinceKill.elapsed())));
        QVERIFY2(gaps.longest < 500, qPrintable(QString::number(gaps.longest)));
        showTab(2);
        QTRY_COMPARE(cell(model(2), 0, JobStateLogModel::eventType), u"ERROR"_s);
        QCOMPARE(cell(model(2), 0, JobStateLogModel::jobType), u"Copy"_s);
        QCOMPARE(cell(model(2), 0, JobStateLogModel::details), AppLocalizations::of().jobOutcomeUnknown());

        // Nothing runs for the quit to ask about: it goes ahead without a question.
        QVERIFY(jobStatsByJobIdProvider().value().isEmpty());
        QVERIFY(!jobsAreRunning());
        bool done = false;
        bool quit = false;
        auto quitting = [&]() -> QCoro::Task<> {
            quit = co_await TrayController::instance().processMainAppQuit();
            done = true;
        };
        auto quitTask = quitting();
        QTRY_VERIFY(done || topDialog());
        if (!done) {
            topDialog()->close();
            QTRY_VERIFY(done);
            QFAIL("the quit asked about running jobs");
        }
        QVERIFY(quit);
        QCOMPARE(_quits, 1);
    }

    // A stopped rclone is not a dead one: the window's watch finds the connection lost, the copy's row
    // says it waits for rclone, and once rclone is continued the copy ends as rclone says, every file
    // there and whole.
    void stoppedRcloneKeepsItsCopyFollowed()
    {
        constexpr int kFiles = 10;
        for (int i = 0; i < kFiles; ++i) {
            QByteArray data(kMiB, Qt::Uninitialized);
            QRandomGenerator::global()->fillRange(reinterpret_cast<quint32*>(data.data()), data.size() / 4);
            QVERIFY(writeTestFile(disk(u"ten/f%1.bin"_s.arg(i)), data));
        }
        const int id = dropCopy(u"ten"_s, u"dst"_s);
        QVERIFY(id > 0);
        QTRY_VERIFY_WITH_TIMEOUT(!jobRows(model(0), id).isEmpty(), 5000);
        ConnectionHealth::instance().startWatching(300ms, 300ms);
        auto unwatch = qScopeGuard([] { ConnectionHealth::instance().stopWatching(); });

        const qint64 pid = EmbeddedRcloneManager::instance().process()->processId();
        QVERIFY(signalProcess(pid, SIGSTOP));
        auto continued = qScopeGuard([pid] { signalProcess(pid, SIGCONT); });
        const auto speedShown = [&] {
            const QList<int> rows = jobRows(model(0), id);
            return rows.isEmpty() ? QString() : cell(model(0), rows.first(), JobTransferringModel::speed);
        };
        QTRY_VERIFY_WITH_TIMEOUT(ConnectionHealth::instance().isLost(), 10000);
        QTRY_COMPARE_WITH_TIMEOUT(speedShown(), AppLocalizations::of().jobWaitingForRclone(), 10000);
        QCOMPARE(cell(model(0), jobRows(model(0), id).first(), JobTransferringModel::timeLeft), u"-"_s);
        QVERIFY(jobsAreRunning());

        continued.dismiss();
        QVERIFY(signalProcess(pid, SIGCONT));
        showTab(1);
        const QString destination = u"alias:"_s + folder(u"dst"_s);
        QTRY_COMPARE_WITH_TIMEOUT(completedStatus(model(1), id, destination), AppLocalizations::of().success(), 60000);
        QCOMPARE(cell(model(1), completedRow(model(1), id, destination), JobCompletedModel::files),
                 u"%1/%1"_s.arg(kFiles));
        for (int i = 0; i < kFiles; ++i) {
            const QString name = u"/f%1.bin"_s.arg(i);
            QCOMPARE(sha256Of(disk(u"dst/ten"_s + name)), sha256Of(disk(u"ten"_s + name)));
        }
        QTRY_VERIFY(!ConnectionHealth::instance().isLost());
    }

    // The folder's files are listed as they arrive while the copy runs; its row never says Success
    // until rclone has said so, and a copy cut short by rclone's death ends as an error.
    void killedRcloneUnderACopyOfManyFilesNeverShowsSuccess()
    {
        constexpr int kFiles = 400;
        for (int i = 0; i < kFiles; ++i)
            QVERIFY(writeSparseFile(disk(u"many/f%1.bin"_s.arg(i)), 64 * 1024));
        const int id = dropCopy(u"many"_s, u"dst"_s);
        QVERIFY(id > 0);
        const QString destination = u"alias:"_s + folder(u"dst"_s);
        QStringList shown;
        const auto note = [&] {
            const QString now = completedStatus(model(1), id, destination);
            if (!now.isEmpty() && (shown.isEmpty() || shown.last() != now))
                shown.append(now);
        };
        const QAbstractItemModel* completed = model(1);
        connect(completed, &QAbstractItemModel::modelReset, this, note);
        connect(completed, &QAbstractItemModel::rowsInserted, this, note);
        connect(completed, &QAbstractItemModel::dataChanged, this, note);
        const QString copied = disk(u"dst/many"_s);
        QTRY_VERIFY_WITH_TIMEOUT(filesBelow(copied).size() >= 20 && !shown.isEmpty(), 20000);

        EmbeddedRcloneManager::instance().process()->kill();
        const QString unknown = AppLocalizations::of().jobOutcomeUnknownStatus();
        QTRY_COMPARE_WITH_TIMEOUT(completedStatus(model(1), id, destination), unknown, 5000);
        QTRY_VERIFY_WITH_TIMEOUT(jobRows(model(0), id).isEmpty(), 5000);
        completed->disconnect(this);
        QVERIFY2(!shown.contains(AppLocalizations::of().success()), qPrintable(shown.join(u", "_s)));
        QCOMPARE(shown.last(), unknown);
        QVERIFY(filesBelow(copied).size() < kFiles);
    }

    void restartedRcloneReusingTheIdKeepsTheJobsApart()
    {
        QVERIFY(writeSparseFile(disk(u"old-src/big.bin"_s), 64 * kMiB));
        // The restarted rclone's own start-up takes ids too; the old job's id must lie beyond them.
        QVERIFY(takeIdsUpTo(300));
        const int old = dropCopy(u"old-src"_s, u"old"_s);
        QVERIFY(old > 300);
        QTRY_VERIFY_WITH_TIMEOUT(!jobRows(model(0), old).isEmpty(), 5000);

        // Requests of the window may come between the last call taken and the new copy: then again.
        int reused = -1;
        QString newTarget;
        for (int attempt = 0; attempt < 5 && reused != old; ++attempt) {
            restartThroughTheSettings();
            // The drop first lists its target (a call of its own) to see what the copy would replace.
            if (!takeIdsUpTo(old - 2))
                continue;
            const QString src = u"new-src%1"_s.arg(attempt);
            newTarget = u"new%1"_s.arg(attempt);
            QVERIFY(writeTestFile(disk(src + u"/small.txt"_s)));
            reused = dropCopy(src, newTarget);
            QVERIFY(reused > 0);
            QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(disk(newTarget + u'/' + src + u"/small.txt"_s)), 10000);
        }
        QCOMPARE(reused, old);

        showTab(1);
        const QString oldLocation = u"alias:"_s + folder(u"old"_s);
        const QString newLocation = u"alias:"_s + folder(newTarget);
        QTRY_COMPARE_WITH_TIMEOUT(completedStatus(model(1), old, newLocation), u"Success"_s, 10000);
        QCOMPARE(completedStatus(model(1), old, oldLocation), AppLocalizations::of().jobOutcomeUnknownStatus());
        QCOMPARE(jobRows(model(1), old).size(), 2);
        QTRY_VERIFY(jobRows(model(0), old).isEmpty());
        // Each copy's end reloaded its own target once: the old one's end was not taken for the new one's.
        QCOMPARE(_published.count(oldLocation), 1);
        QCOMPARE(_published.count(newLocation), 1);

        // The old row's expander and delete button act on the old job alone.
        const auto oldRow = [&] { return completedRow(model(1), old, oldLocation); };
        const auto newRow = [&] { return completedRow(model(1), old, newLocation); };
        QCOMPARE(fileRowsUnder(model(1), newRow()), 0);
        const auto glyph = [&](int row) {
            return model(1)->index(row, JobCompletedModel::expander).data(JobsTableRole::buttonGlyph).toInt();
        };
        clickButton(table(1), model(1)->index(oldRow(), JobCompletedModel::expander));
        QCOMPARE(glyph(oldRow()), int(JobsGlyph::removeCircleOutline));
        QCOMPARE(glyph(newRow()), int(JobsGlyph::addCircleOutline));
        QCOMPARE(fileRowsUnder(model(1), newRow()), 0);
        clickButton(table(1), model(1)->index(oldRow(), JobCompletedModel::delete_));
        QCOMPARE(oldRow(), -1);
        QCOMPARE(completedStatus(model(1), old, newLocation), u"Success"_s);
    }

    // A long location in the Completed table is cut in the middle, so the remote and the folder's own
    // name stay readable; hovering the cell offers the whole location. At the default window size and
    // at the size a 1366 x 768 screen gives the window.
    void longLocationsAreElidedInTheMiddle_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::newRow("default window") << QSize(1280, 1000);
        QTest::newRow("1366 x 768 screen") << QSize(1280, 768);
    }
    void longLocationsAreElidedInTheMiddle()
    {
        QFETCH(QSize, size);
        _window.root->resize(size);
        const QString part = QString(50, u'y');
        const QString deep = u"deep/"_s + part + u'/' + part + u'/' + part + u"/end"_s;
        QVERIFY(writeTestFile(disk(u"small/a.txt"_s), "a"));
        QVERIFY(QDir().mkpath(disk(deep)));
        const int id = dropCopy(u"small"_s, deep);
        QVERIFY(id > 0);
        const QString destination = u"alias:"_s + folder(deep);
        showTab(1);
        QTRY_COMPARE_WITH_TIMEOUT(completedStatus(model(1), id, destination), u"Success"_s, 15000);
        JobsTableView* completed = table(1);
        const QModelIndex at = model(1)->index(completedRow(model(1), id, destination), JobCompletedModel::destination);
        completed->scrollTo(at);
        const QString shown = JobsTableDelegate::shownText(at, completed->visualRect(at), completed->font());
        QVERIFY2(shown.contains(u'…') && shown.startsWith(u"alias:r"_s) && shown.endsWith(u"/end"_s),
                 qPrintable(shown));
        QTest::mouseMove(completed->viewport(), completed->visualRect(at).center());
        QTRY_COMPARE(completed->pendingToolTip(), destination);
        _window.root->resize(1280, 900);
    }

    // A copy that rclone fails says so in an alert with rclone's reason, and its Completed row counts
    // the folder rclone could not make beside the files it copied.
    void failedCopyIsToldAndCounted()
    {
        QVERIFY(writeTestFile(disk(u"part/a.txt"_s), "a"));
        QVERIFY(writeTestFile(disk(u"part/b.txt"_s), "b"));
        QVERIFY(writeTestFile(disk(u"part/sub/c.txt"_s), "c"));
        QVERIFY(writeTestFile(disk(u"dst/part/sub"_s), "a file where the folder goes"));
        // The target already has a "part": the drop asks first, and the copy goes over it.
        const int id = dropReplacing(u"part"_s, u"dst"_s);
        QVERIFY(id > 0);

        QTRY_VERIFY_WITH_TIMEOUT(topDialog(), 15000);
        auto* text = topDialog()->findChild<QTextEdit*>(u"richTextMessage"_s);
        QVERIFY(text);
        const QString told = text->toPlainText();
        const QString expectedStart =
            AppLocalizations::of().copyFailedNotice(disk(u"part"_s), u"alias:"_s + folder(u"dst"_s), QString());
        QVERIFY2(told.startsWith(expectedStart) && told.contains(u"not a directory"_s), qPrintable(told));
        topDialog()->close();
        QTRY_VERIFY(!topDialog());

        showTab(1);
        const QString destination = u"alias:"_s + folder(u"dst"_s);
        QTRY_COMPARE_WITH_TIMEOUT(completedStatus(model(1), id, destination), AppLocalizations::of().error(), 10000);
        QCOMPARE(cell(model(1), completedRow(model(1), id, destination), JobCompletedModel::files), u"2/3, 1 failed"_s);
        QCOMPARE(filesBelow(disk(u"dst/part"_s)), (QStringList{u"a.txt"_s, u"b.txt"_s, u"sub"_s}));
    }

    // rclone's reason for a failed copy is longer than the row's status cell: at the default window it
    // reads whole on the line below the job's row, wrapped within the page, never cut.
    void longReasonReadsWholeBelowTheRow()
    {
        _window.root->resize(1280, 800);
        auto restoreSize = qScopeGuard([this] { _window.root->resize(1280, 900); });
        const QString deep = u"dst/"_s + QString(60, u'd') + u'/' + QString(60, u'e') + u'/' + QString(60, u'f');
        QVERIFY(writeTestFile(disk(u"part/sub/c.txt"_s), "c"));
        QVERIFY(writeTestFile(disk(deep + u"/part/sub"_s), "a file where the folder goes"));
        const int id = dropReplacing(u"part"_s, deep);
        QVERIFY(id > 0);
        QTRY_VERIFY_WITH_TIMEOUT(topDialog(), 15000);
        topDialog()->close();
        QTRY_VERIFY(!topDialog());

        showTab(1);
        const QString destination = u"alias:"_s + folder(deep);
        QTRY_COMPARE_WITH_TIMEOUT(completedStatus(model(1), id, destination), AppLocalizations::of().error(), 10000);
        JobsTableView* completed = table(1);
        const int row = completedRow(model(1), id, destination);
        const QModelIndex reason = model(1)->index(row + 1, 0);
        QVERIFY(reason.data(JobsTableRole::wholeRowText).isValid());
        QCOMPARE(reason.data(JobsTableRole::jobId).toLongLong(), qint64(id));
        const QString text = reason.data().toString();
        const QString prefix = AppLocalizations::of().completedReason(QString());
        QVERIFY2(text.startsWith(prefix) && text.contains(u"not a directory"_s) && text.contains(QString(60, u'f')),
                 qPrintable(text));
        completed->scrollTo(reason);
        // One text across the row, its lines within the page and the row high enough for all of them.
        QCOMPARE(completed->columnSpan(reason.row(), 0), model(1)->columnCount());
        const QRect shown = completed->visualRect(reason);
        const int indent = reason.data(JobsTableRole::wholeRowText).toInt();
        const int width = JobsTableDelegate::wholeRowTextWidth(shown.width(), completed->viewport()->width(), indent);
        QVERIFY(shown.left() + indent + width <= completed->viewport()->width());
        const QStringList lines = JobsTableDelegate::wrappedLines(text, completed->font(), width);
        QVERIFY2(lines.size() > 1, qPrintable(lines.join(u'|')));
        QCOMPARE(lines.join(QString()), text);
        const QFontMetrics metrics(completed->font());
        for (const QString& line : lines)
            QVERIFY2(metrics.horizontalAdvance(line.trimmed()) <= width, qPrintable(line));
        QVERIFY(shown.height() >= JobsTableDelegate::wholeRowHeight(text, completed->font(), width));
        QVERIFY(shown.height() >= lines.size() * metrics.lineSpacing());
        QVERIFY(shown.bottom() <= completed->viewport()->height());
        // The job's own row keeps its height and its cells.
        QCOMPARE(completed->rowHeight(row), JobsTableView::kRowHeight);
        QCOMPARE(completed->columnSpan(row, 0), 1);
    }

    void purgeOfAMissingFolderShowsAsAnError()
    {
        ExplorerPanelView* pane = _window.page->pane(1);
        pane->addTab(u"alias"_s);
        ExplorerView* view = pane->tabs().last()->view();
        ModalDialog* ask = view->onDelete(view, {explorerFolder(u"alias"_s, folder(u"gone"_s))});
        QVERIFY(ask);
        QTest::mouseClick(ask->findChild<CustomFilledButton*>(u"deleteButton"_s), Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(startedJobIds(u"Delete"_s).size(), 1, 5000);
        const int id = startedJobIds(u"Delete"_s).first();

        showTab(1);
        const QString where = u"alias:run%1"_s.arg(_run);
        QTRY_COMPARE_WITH_TIMEOUT(completedStatus(model(1), id, where), u"Error"_s, 10000);
        QCOMPARE(cell(model(1), jobRows(model(1), id).first(), JobCompletedModel::job), u"Delete"_s);
        // The row lists no file, so its status says why the job failed when the pointer rests on it.
        const QString tip = model(1)
                                ->index(completedRow(model(1), id, where), JobCompletedModel::status)
                                .data(Qt::ToolTipRole)
                                .toString();
        QVERIFY2(tip.startsWith(u"Error\n"_s) && tip.contains(u"not found"_s), qPrintable(tip));
        showTab(2);
        const QAbstractItemModel* log = model(2);
        QTRY_COMPARE(cell(log, 0, JobStateLogModel::eventType), u"ERROR"_s);
        QCOMPARE(cell(log, 0, JobStateLogModel::jobType), u"Delete"_s);
        QCOMPARE(cell(log, 0, JobStateLogModel::message), u"Delete request failed."_s);
        QVERIFY2(cell(log, 0, JobStateLogModel::details).contains(u"not found"_s),
                 qPrintable(cell(log, 0, JobStateLogModel::details)));
    }
};

VANTYX_UI_TEST_MAIN(TestJobsAreaFailures)
#include "tst_jobs_area_failures.moc"
