// ctest-label: integration
#include "api_test_util.h"
#include "dialog_driver.h"
#include "file_tree_util.h"
#include "interface_language.h"
#include "job_test_util.h"
#include "jobs_table_driver.h"
#include "rclone_fixture.h"
#include "screenshot.h"
#include "text_fit.h"
#include "ui_test_env.h"

#include "core/base/global.h"
#include "core/controller/jobs/core_transferred_notifier.h"
#include "core/controller/jobs/job_stats_by_job_id_notifier.h"
#include "core/controller/jobs/job_status_notifier.h"
#include "core/controller/program/settings_controller.h"
#include "core/controller/provider/job_state_log_notifier.h"
#include "core/l10n/app_localizations.h"
#include "core/rc/api.h"
#include "core/settings/settings_registry.h"
#include "core/settings/settings_store.h"
#include "ui/view/components/custom_filled_button.h"
#include "ui/view/components/custom_tab_item.h"
#include "ui/view/components/dialogs/dialog_layer.h"
#include "ui/view/jobs/job_completed_model.h"
#include "ui/view/jobs/job_transferring_model.h"
#include "ui/view/jobs/jobs_tab_bar_view.h"
#include "ui/view/jobs/jobs_tab_view.h"
#include "ui/view/jobs/jobs_tab_view_content.h"
#include "ui/view/jobs/jobs_table_delegate.h"
#include "ui/view/jobs/jobs_table_view.h"
#include "ui/view/main_page/main_page.h"
#include "ui/view/vantyx.h"

#include <QHeaderView>
#include <QSignalSpy>
#include <QStandardItemModel>
#include <QTest>

#include <memory>

using namespace Qt::StringLiterals;
using namespace vantyx::test;

namespace {
constexpr qint64 kMiB = 1024 * 1024;

// The titles of `table` that a person would not read whole at once: cut by their column, or lying
// (partly) outside the page, so that only scrolling sideways shows them.
QStringList titlesNotWhole(const JobsTableView* table)
{
    QStringList out;
    const QHeaderView* header = table->horizontalHeader();
    const QFontMetrics metrics(header->font());
    const int page = table->viewport()->width();
    for (int c = 0; c < header->count(); ++c) {
        const QString title = table->model()->headerData(c, Qt::Horizontal).toString();
        if (title.isEmpty())
            continue;
        const bool sorted = header->isSortIndicatorShown() && header->sortIndicatorSection() == c;
        const int room = header->sectionSize(c) - 2 * JobsTableView::kTitlePadding -
                         (sorted ? JobsTableView::kSortIndicatorRoom : 0);
        const int left = header->sectionViewportPosition(c);
        if (metrics.horizontalAdvance(title) > room)
            out << u"\"%1\" needs %2 px in %3"_s.arg(title).arg(metrics.horizontalAdvance(title)).arg(room);
        else if (left < 0 || left + header->sectionSize(c) > page)
            out << u"\"%1\" at %2..%3 of a %4 px page"_s.arg(title)
                       .arg(left)
                       .arg(left + header->sectionSize(c))
                       .arg(page);
    }
    if (!out.isEmpty()) {
        QStringList widths;
        for (int c = 0; c < header->count(); ++c)
            widths << QString::number(header->sectionSize(c));
        out << u"columns "_s + widths.join(u' ');
    }
    return out;
}

// Those of `words` that the column of `table` would cut in its cells.
QStringList wordsNotWhole(const JobsTableView* table, int column, const QStringList& words)
{
    QStringList out;
    const QRect cell(0, 0, table->horizontalHeader()->sectionSize(column), JobsTableView::kRowHeight);
    QStandardItemModel shown(1, 1);
    for (const QString& word : words) {
        shown.setData(shown.index(0, 0), word);
        const QString drawn = JobsTableDelegate::shownText(shown.index(0, 0), cell, table->font());
        if (drawn != word)
            out << u"\"%1\" reads \"%2\" in %3 px"_s.arg(word, drawn).arg(cell.width());
    }
    return out;
}

// The index of the job row of `jobId` in the Transferring table, invalid when it is not listed.
QModelIndex jobRow(const QAbstractItemModel* model, qint64 jobId, int column)
{
    for (int r = 0; r < model->rowCount(); ++r) {
        const QModelIndex i = model->index(r, column);
        if (i.data(JobsTableRole::jobId).toLongLong() == jobId && !i.data(JobsTableRole::isChild).toBool())
            return i;
    }
    return {};
}

} // namespace

// The jobs area of the main window at its default size, with a running job, a finished one and the
// log: in every language its tabs, column titles and the cancel question's buttons read whole.
class TestJobsAreaTitles : public QObject {
    Q_OBJECT
    RcloneFixture _rclone;
    std::unique_ptr<Vantyx> _root;
    MainPage* _page = nullptr;
    int _runningJob = 0;

    int startCopy(const QString& src, const QString& dst)
    {
        const int id = await(API::syncCopyJob(u"local:"_s + src, u"local:"_s + dst, JobGroupType::copy));
        if (id > 0) {
            JobStatusFetchOptions options;
            options.srcPath = src;
            options.dstPath = dst;
            await(jobStatusNotifier().addJobStatusFetch(id, {u"local:"_s + dst}, u"local"_s, JobGroupType::copy,
                                                        u"local"_s, options));
        }
        return id;
    }

    JobsTabBarView* area() const { return _page->jobsTabBar(); }

private Q_SLOTS:
    void initTestCase()
    {
        Global::appVersion = u"1.0.0"_s;
        // 10 KiB/s: the copy of 8 MiB runs for the whole test.
        QVERIFY(startOwnRclone(_rclone, {u"--bwlimit=10K"_s}));
        connectApiTo(_rclone);
        selectForTest(connectionTo(_rclone));
        SettingsController::instance().updateShowJobStateLog(true);
        SettingsStore::instance().remove(AppSettings::viewCount.key());

        // The window a person has at first start: the program's default size.
        _root = std::make_unique<Vantyx>(SettingsController::instance(), SettingsStore::instance());
        _root->setWindowFlag(Qt::FramelessWindowHint);
        MainPageServices services;
        services.controllerInits = {[]() -> QCoro::Task<> { co_return; }};
        services.startDelayedActions = [] {};
        services.stopTrayListener = [] {};
        services.showConnectionManager = [](QWidget*) {};
        _page = new MainPage(SettingsStore::instance(), std::move(services));
        QSignalSpy initialised(_page, &MainPage::controllersInitialized);
        _root->setContent(_page);
        _root->resize(int(AppSettings::windowWidth.read(SettingsStore::instance())),
                      int(AppSettings::windowHeight.read(SettingsStore::instance())));
        _root->show();
        QVERIFY(QTest::qWaitForWindowExposed(_root.get()));
        QVERIFY(initialised.wait(15000));
        QVERIFY(area());

        const QString data = _rclone.dataDir();
        QVERIFY(writeSparseFile(data + u"/small/note.txt"_s, 1024));
        const int done = startCopy(data + u"/small"_s, data + u"/small copy"_s);
        QVERIFY(done > 0);
        QTRY_VERIFY_WITH_TIMEOUT(!coreTransferredJobProvider().value().isEmpty(), 15000);
        QVERIFY(writeSparseFile(data + u"/big/video.bin"_s, 8 * kMiB));
        _runningJob = startCopy(data + u"/big"_s, data + u"/big copy"_s);
        QVERIFY(_runningJob > 0);
        QTRY_VERIFY_WITH_TIMEOUT(!jobStatsByJobIdProvider().value().isEmpty(), 15000);
    }

    void cleanupTestCase()
    {
        if (_runningJob > 0)
            _rclone.call(u"job/stop"_s, {{u"jobid"_s, _runningJob}});
        _root.reset();
    }

    // Each page of the area in turn, as a person opens it with its tab: every title of its table
    // reads whole in the page, the location columns giving way where the titles need their room.
    void titlesReadWholeAtTheDefaultWindow_data() { addLanguageRows(); }
    void titlesReadWholeAtTheDefaultWindow()
    {
        QFETCH(QString, locale);
        const InterfaceLanguage language(locale);
        QVERIFY(language.ok);
        const QList<CustomTabItem*> tabs = area()->tabItems();
        QCOMPARE(tabs.size(), 3);
        for (int p = 0; p < tabs.size(); ++p) {
            QTest::mouseClick(tabs.at(p), Qt::LeftButton);
            JobsTabView* view = area()->tabContents().at(p)->tabView();
            QTRY_VERIFY2(view->isVisible() && view->isShowingTable(), qPrintable(u"page %1"_s.arg(p)));
            JobsTableView* table = view->table();
            QTRY_VERIFY2(titlesNotWhole(table).isEmpty(),
                         qPrintable(u"page %1: %2"_s.arg(p).arg(titlesNotWhole(table).join(u"; "_s))));
            if (p == 0) {
                // What a row that stands still shows in place of its speed.
                const AppLocalizations& l10n = AppLocalizations::of();
                const QStringList cut =
                    wordsNotWhole(table, JobTransferringModel::speed,
                                  {l10n.jobRetrying(), l10n.jobWaitingForRclone(), l10n.jobWaitingForServer()});
                QVERIFY2(cut.isEmpty(), qPrintable(cut.join(u"; "_s)));
            }
            // The columns that gave way still show their cells whole: the job's type, its start.
            const int kept = p == 0 ? int(JobTransferringModel::job) : p == 1 ? int(JobCompletedModel::startedAt) : -1;
            for (int r = 0; kept >= 0 && r < table->model()->rowCount(); ++r) {
                const QModelIndex index = table->model()->index(r, kept);
                const QString text = index.data().toString();
                QCOMPARE(JobsTableDelegate::shownText(index, table->visualRect(index), table->font()), text);
            }
            // The tabs and the clear button beside them.
            QVERIFY2(cutTexts(area()).isEmpty(), qPrintable(cutTexts(area())));
            saveScreenshot(_root.get(), u"jobs_area_%1_page%2"_s.arg(locale).arg(p));
        }
    }

    // A page that was laid out in another language takes the new titles' widths at once.
    void titlesFollowALanguageChangeWhileShown()
    {
        QTest::mouseClick(area()->tabItems().at(0), Qt::LeftButton);
        JobsTableView* table = area()->tabContents().at(0)->tabView()->table();
        QTRY_VERIFY(table->isVisible());
        const InterfaceLanguage english(u"en_US"_s);
        const int englishCancel = table->horizontalHeader()->sectionSize(JobTransferringModel::cancel);
        {
            const InterfaceLanguage german(u"de_DE"_s);
            QVERIFY(german.ok);
            QVERIFY2(titlesNotWhole(table).isEmpty(), qPrintable(titlesNotWhole(table).join(u"; "_s)));
            QVERIFY(table->horizontalHeader()->sectionSize(JobTransferringModel::cancel) > englishCancel);
        }
        // Back in English, the columns are what they were.
        QCOMPARE(table->horizontalHeader()->sectionSize(JobTransferringModel::cancel), englishCancel);
        QVERIFY2(titlesNotWhole(table).isEmpty(), qPrintable(titlesNotWhole(table).join(u"; "_s)));
    }

    // The cancel button of a running job asks first; the question's buttons read whole, and
    // answering Cancel leaves the job running.
    void cancelQuestionReadsWhole_data() { addLanguageRows(); }
    void cancelQuestionReadsWhole()
    {
        QFETCH(QString, locale);
        const InterfaceLanguage language(locale);
        QVERIFY(language.ok);
        QTest::mouseClick(area()->tabItems().at(0), Qt::LeftButton);
        JobsTableView* table = area()->tabContents().at(0)->tabView()->table();
        QTRY_VERIFY(table->isVisible());
        QTRY_VERIFY(jobRow(table->model(), _runningJob, JobTransferringModel::cancel).isValid());
        const QModelIndex cancel = jobRow(table->model(), _runningJob, JobTransferringModel::cancel);
        // Where a person clicks it: the column lies in the page.
        QVERIFY(table->viewport()->rect().contains(table->visualRect(cancel)));
        clickButton(table, cancel);
        ModalDialog* dialog = dialog_driver::top(_root.get());
        QVERIFY(dialog);
        QTRY_VERIFY2(cutTexts(dialog).isEmpty(), qPrintable(cutTexts(dialog)));
        saveScreenshot(_root.get(), u"jobs_cancel_question_%1"_s.arg(locale));
        QTest::mouseClick(dialog->findChild<CustomFilledButton*>(u"cancelButton"_s), Qt::LeftButton);
        QTRY_VERIFY(!dialog_driver::top(_root.get()));
        QVERIFY(!_rclone.call(u"job/status"_s, {{u"jobid"_s, _runningJob}}).body.value(u"finished"_s).toBool());
    }
};

VANTYX_UI_TEST_MAIN(TestJobsAreaTitles)
#include "tst_jobs_area_titles.moc"
