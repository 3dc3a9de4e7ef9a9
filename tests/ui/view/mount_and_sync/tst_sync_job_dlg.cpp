#include "api_test_util.h"
#include "dialog_driver.h"
#include "interface_language.h"
#include "rclone_fixture.h"
#include "screenshot.h"
#include "text_fit.h"
#include "ui_test_env.h"

#include "core/controller/connections/connection_controller.h"
#include "core/controller/jobs/sync_job_store.h"
#include "core/db/database_provider.h"
#include "core/db/sql_table.h"
#include "core/l10n/app_localizations.h"
#include "core/l10n/locale_notifier.h"
#include "core/model/sync_items_info.h"
#include "core/model/sync_job_document.h"
#include "ui/view/components/custom_filled_button.h"
#include "ui/view/components/custom_icon_text_button.h"
#include "ui/view/components/dialogs/modal_dialog.h"
#include "ui/view/components/plain_label.h"
#include "ui/view/components/step_indicator.h"
#include "ui/view/explorer/folder_tree_picker.h"
#include "ui/view/explorer/remote_folder_dialog.h"
#include "ui/view/mount_and_sync/job_name_field.h"
#include "ui/view/mount_and_sync/number_setting_row.h"
#include "ui/view/mount_and_sync/sync_advanced_settings_page.h"
#include "ui/view/mount_and_sync/sync_filter_settings_page.h"
#include "ui/view/mount_and_sync/sync_job_dlg.h"
#include "ui/view/mount_and_sync/sync_storage_page.h"

#include <QCheckBox>
#include <QDir>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTest>

#include <memory>

using namespace Qt::StringLiterals;
using namespace vantyx::test;
using namespace dialog_driver;

namespace {

QList<Job> storedJobs()
{
    return await(runOnDatabase([](QSqlDatabase& db) {
        return SqlTable::readAll<Job>(SqlTable::select(db, QStringLiteral("SELECT * FROM job ORDER BY id")));
    }));
}

QJsonObject documentOf(const Job& job)
{
    return QJsonDocument::fromJson(job.configJson.value().value_or(QString()).toUtf8()).object();
}

void click(QWidget* w)
{
    QVERIFY(w);
    QVERIFY(w->isVisible());
    QTest::mouseClick(w, Qt::LeftButton, {}, w->rect().center());
}

// What a location row shows: "remote:" and its path, a local folder as its path alone.
QString shown(QWidget* row)
{
    if (!row)
        return QStringLiteral("(no row shown)");
    auto* name = row->findChild<QLabel*>(QStringLiteral("remoteName"));
    auto* path = row->findChild<QLabel*>(QStringLiteral("pathLabel"));
    if (!name || !path)
        return QStringLiteral("(no location shown)");
    return (name->isVisible() ? name->text() : QString()) + path->text();
}

} // namespace

class TestSyncJobDlg : public QObject {
    Q_OBJECT
    vantyx::test::RcloneFixture rclone;
    std::unique_ptr<QWidget> window;
    QPointer<ModalDialog> dialog;
    int refreshed = 0;

    SyncJobDlg* editor() const { return dialog ? dialog->findChild<SyncJobDlg*>() : nullptr; }
    QWidget* row(const char* name) const
    {
        for (QWidget* w : editor()->storagePage()->findChildren<QWidget*>(QString::fromLatin1(name)))
            if (w->isVisible())
                return w;
        return nullptr;
    }
    QList<QWidget*> extraRows() const
    {
        QList<QWidget*> rows;
        for (QWidget* w : editor()->storagePage()->findChildren<QWidget*>(QStringLiteral("extraDestinationRow")))
            if (w->isVisible())
                rows << w;
        return rows;
    }

    void open(SyncJobDlgType type, std::optional<Job> job = std::nullopt, int tabIndex = 0)
    {
        dialog = SyncJobDlg::show(
            window.get(), type, std::move(job), [this] { ++refreshed; }, tabIndex);
        QVERIFY(dialog);
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    }
    void openAndLoad(const Job& job, bool expectLoaded)
    {
        dialog = SyncJobDlg::show(window.get(), SyncJobDlgType::edit, job, [this] { ++refreshed; });
        QVERIFY(dialog);
        QSignalSpy loaded(editor(), &SyncJobDlg::jobLoaded);
        QVERIFY(loaded.wait(10000));
        QCOMPARE(loaded.first().first().toBool(), expectLoaded);
    }
    // Presses the row's Select and picks that folder in the picker, as a person does once it has listed.
    void pickWithSelect(QWidget* locationRow, const QString& remote, const QString& path)
    {
        if (!rclone.isRunning()) {
            QVERIFY(rclone.start());
            vantyx::test::connectApiTo(rclone);
        }
        QVERIFY(locationRow);
        CustomIconTextButton* select = locationRow->findChild<CustomIconTextButton*>(QStringLiteral("selectButton"));
        QVERIFY(select);
        press(select->iconButton()->isVisible() ? static_cast<QAbstractButton*>(select->iconButton())
                                                : static_cast<QAbstractButton*>(select->textButton()));
        ModalDialog* picker = nullptr;
        QTRY_VERIFY((picker = top(window.get())) != dialog.data());
        auto* folders = picker->findChild<RemoteFolderDialog*>();
        QVERIFY(folders);
        if (!folders->currentRemote().isEmpty())
            QTRY_VERIFY_WITH_TIMEOUT(folders->tree()->childrenProvider(folders->tree()->rootItem()), 20000);
        FileItemExtras extras;
        extras.remote = remote;
        picker->close(QVariant::fromValue(
            FileItem(true, QString(), QString(), path.section(QLatin1Char('/'), -1), path, -1, extras)));
        QTRY_COMPARE(top(window.get()), dialog.data());
    }

    void goToStep3()
    {
        click(editor()->nextButton());
        click(editor()->nextButton());
        QCOMPARE(editor()->currentStep(), 3);
    }

    qint64 storeJob(const QString& name, QList<ExtraDestination> extras = {})
    {
        SyncJobSettings s = SyncJobStore::newJobSettings();
        s.jobName = name;
        s.sourceRemote = QStringLiteral("mem");
        s.sourcePath = QStringLiteral("/a");
        s.targetRemote = QStringLiteral("/");
        s.targetPath = QStringLiteral("/tmp/b");
        s.transfers = QStringLiteral("6");
        s.extraDestinations = std::move(extras);
        return await(SyncJobStore::save(s));
    }

private Q_SLOTS:
    void initTestCase()
    {
        window = std::make_unique<QWidget>();
        window->resize(1200, 900);
        window->show();
        ConnectionInfo c;
        c.displayName = QStringLiteral("Embedded Rclone");
        await(ConnectionController::instance().selectConnection(c));
    }

    void init()
    {
        await(runOnDatabase([](QSqlDatabase& db) { SqlTable::exec(db, QStringLiteral("DELETE FROM job")); }));
        SyncItemsInfo& info = SyncItemsInfo::instance();
        info.viewCount = 2;
        info.setSyncInfo(0, QStringLiteral("mem:"), QStringLiteral("photos"));
        info.setSyncInfo(1, QStringLiteral("/"), QStringLiteral("/home/me/backup"));
        info.setSyncInfo(2, QString(), QString());
        refreshed = 0;
    }

    void cleanup()
    {
        while (ModalDialog* d = top(window.get())) {
            d->close();
            QTRY_VERIFY(top(window.get()) != d);
        }
    }

    // At the program's default window every label, button and check box of the three steps shows its
    // text whole in each language; only a location's path may be cut.
    void textsAreWholeInEveryLanguage_data() { vantyx::test::addLanguageRows(); }
    void textsAreWholeInEveryLanguage()
    {
        QFETCH(QString, locale);
        const vantyx::test::InterfaceLanguage language(locale);
        QVERIFY(language.ok);
        const QSize before = window->size();
        const auto restore = qScopeGuard([&] { window->resize(before); });
        window->resize(1280, 1000);
        QTRY_COMPARE(window->size(), QSize(1280, 1000));
        open(SyncJobDlgType::add);
        // A step's layout settles after it is shown.
        const auto cut = [&] { return cutTexts(dialog, {QStringLiteral("pathLabel")}); };
        for (int step = 1; step <= 3; ++step) {
            QTRY_COMPARE(editor()->currentStep(), step);
            QTRY_VERIFY2(cut().isEmpty(), qPrintable(QStringLiteral("step %1: ").arg(step) + cut()));
            if (step < 3)
                click(editor()->nextButton());
        }
    }

    void prefillFromPanels_data()
    {
        QTest::addColumn<int>("viewCount");
        QTest::addColumn<int>("tabIndex");
        QTest::addColumn<QString>("third"); // remote of the third panel
        QTest::addColumn<QString>("source");
        QTest::addColumn<QString>("destination");
        // Each location as its pane lists it: no slash in front of a remote's path; a local folder as
        // its path alone.
        QTest::newRow("first of two") << 2 << 0 << QString() << "mem:photos"
                                      << "/home/me/backup";
        QTest::newRow("second of two") << 2 << 1 << QString() << "/home/me/backup"
                                       << "mem:photos";
        QTest::newRow("three, third set") << 3 << 1 << "alias"
                                          << "/home/me/backup"
                                          << "alias:docs";
        QTest::newRow("three, third empty") << 3 << 1 << QString() << "/home/me/backup"
                                            << "mem:photos";
        // A destination that would hold the source is left for the user to choose.
        QTest::newRow("one panel") << 1 << 0 << QString() << "mem:photos"
                                   << ":";
        QTest::newRow("other panel empty") << 3 << 2 << QString() << ":"
                                           << ":";
        QTest::newRow("other panel at the source's root") << 2 << 0 << QString() << "mem:photos"
                                                          << ":";
    }
    void prefillFromPanels()
    {
        QFETCH(int, viewCount);
        QFETCH(int, tabIndex);
        QFETCH(QString, third);
        SyncItemsInfo& info = SyncItemsInfo::instance();
        info.viewCount = viewCount;
        if (!third.isEmpty())
            info.setSyncInfo(2, third + QLatin1Char(':'), QStringLiteral("docs"));
        if (QTest::currentDataTag() == QByteArray("other panel empty")) {
            info.setSyncInfo(0, QString(), QString());
            info.setSyncInfo(1, QString(), QString());
        }
        if (QTest::currentDataTag() == QByteArray("other panel at the source's root"))
            info.setSyncInfo(1, QStringLiteral("mem:"), QString());
        open(SyncJobDlgType::add, std::nullopt, tabIndex);
        QTEST(shown(row("sourceRow")), "source");
        QTEST(shown(row("destinationRow")), "destination");
    }

    void addJobThroughSteps()
    {
        open(SyncJobDlgType::add);
        SyncJobDlg* dlg = editor();
        QCOMPARE(titleOf(dialog), AppLocalizations::of().addJob());
        QVERIFY(!dlg->previousButton()->isEnabled());
        QVERIFY(!dlg->finishButton()->isVisible());
        typeInto(dlg->storagePage()->nameField(), QStringLiteral("Nightly photos"));
        click(dlg->storagePage()->createEmptyDirBox());
        saveScreenshot(window.get(), QStringLiteral("sync_job_dlg_add_storage"));

        click(dlg->nextButton());
        QCOMPARE(dlg->currentStep(), 2);
        typeInto(dlg->advancedPage()->transfersRow()->field(), QStringLiteral("12"));
        saveScreenshot(window.get(), QStringLiteral("sync_job_dlg_add_advanced"));
        click(dlg->nextButton());
        QCOMPARE(dlg->currentStep(), 3);
        QVERIFY(!dlg->nextButton()->isVisible());
        QCOMPARE(dlg->finishButton()->text(), AppLocalizations::of().save());
        saveScreenshot(window.get(), QStringLiteral("sync_job_dlg_add_filters"));

        QSignalSpy saved(dlg, &SyncJobDlg::saved);
        click(dlg->finishButton());
        QVERIFY(saved.wait(10000));
        QTRY_VERIFY(!dialog);
        QCOMPARE(refreshed, 1);

        const QList<Job> rows = storedJobs();
        QCOMPARE(rows.size(), 1);
        const Job& job = rows.first();
        QCOMPARE(job.title.value(), std::optional(QStringLiteral("Nightly photos")));
        QCOMPARE(job.type.value(), std::optional<qint64>(Job::kTypeSync));
        QCOMPARE(job.srcRemote.value(), std::optional(QStringLiteral("mem")));
        QCOMPARE(job.srcPath.value(), std::optional(QStringLiteral("photos")));
        QCOMPARE(job.dstRemote.value(), std::optional(QStringLiteral("/")));
        QCOMPARE(job.dstPath.value(), std::optional(QStringLiteral("/home/me/backup")));
        QCOMPARE(job.connectionName.value(), std::optional(QStringLiteral("Embedded Rclone")));
        const QJsonObject doc = documentOf(job);
        QVERIFY2(!doc.isEmpty(), qPrintable(job.configJson.value().value_or(QString())));
        QCOMPARE(doc.value(QStringLiteral("transfers")).toInt(), 12);
        QCOMPARE(doc.value(QStringLiteral("createEmptyDir")).toBool(true), false);
    }

    // The name keeps the dot its hint allows; a rule added is ticked, so the saved job sends it to
    // rclone, and the field is emptied, so the next rule is a rule of its own.
    void aDottedNameAndAddedRulesAreSaved()
    {
        open(SyncJobDlgType::add);
        SyncJobDlg* dlg = editor();
        typeInto(dlg->storagePage()->nameField(), QStringLiteral("FilterJob h2.x"));
        QCOMPARE(dlg->storagePage()->nameField()->text(), QStringLiteral("FilterJob h2.x"));
        goToStep3();
        SyncFilterSettingsPage* filters = dlg->filterPage();
        for (const QString& rule : {u"*.zip"_s, u"cache dir/**"_s}) {
            filters->newRuleField()->setFocus();
            QTest::keyClicks(filters->newRuleField(), rule);
            click(filters->addButton());
            QCOMPARE(filters->newRuleField()->text(), QString());
        }
        saveScreenshot(window.get(), QStringLiteral("sync_job_dlg_dotted_name_rules"));

        QSignalSpy saved(dlg, &SyncJobDlg::saved);
        click(dlg->finishButton());
        QVERIFY(saved.wait(10000));
        const QList<Job> rows = storedJobs();
        QCOMPARE(rows.size(), 1);
        QCOMPARE(rows.first().title.value(), std::optional(QStringLiteral("FilterJob h2.x")));
        const QStringList sent =
            SyncJobDocument::syncOptionsOf(*rows.first().configJson.value(), SyncOptionsDefaults::run).ExcludeRule;
        QCOMPARE(sent.mid(sent.size() - 2), QStringList({u"*.zip"_s, u"cache dir/**"_s}));
    }

    void stepsAndTheirFlags()
    {
        open(SyncJobDlgType::add);
        SyncJobDlg* dlg = editor();
        click(dlg->nextButton());
        click(dlg->previousButton());
        QCOMPARE(dlg->currentStep(), 1);
        QVERIFY(!dlg->isVisited(2)); // Next from step 1 does not mark step 2
        QVERIFY(!dlg->isVisited(3));
        click(dlg->stepIndicators().at(2));
        QCOMPARE(dlg->currentStep(), 3);
        QVERIFY(dlg->isVisited(3));
        QVERIFY(dlg->finishButton()->isVisible());
        click(dlg->stepIndicators().at(1));
        click(dlg->nextButton()); // leaving step 2 marks both
        QVERIFY(dlg->isVisited(2));
        QVERIFY(dlg->previousButton()->isEnabled());
    }

    void emptyNameIsRefused()
    {
        open(SyncJobDlgType::add);
        typeInto(editor()->storagePage()->nameField(), QString());
        goToStep3();
        click(editor()->finishButton());
        QTRY_VERIFY(top(window.get()) != dialog.data());
        QCOMPARE(titleOf(top(window.get())), AppLocalizations::of().error());
        QCOMPARE(messageOf(top(window.get())), AppLocalizations::of().jobNameCannotBeEmpty());
        saveScreenshot(window.get(), QStringLiteral("sync_job_dlg_empty_name"));
        acknowledge(window.get());
        QTRY_COMPARE(top(window.get()), dialog.data());
        QVERIFY(storedJobs().isEmpty());
    }

    void standaloneSavesToJobs()
    {
        open(SyncJobDlgType::standalone);
        SyncJobDlg* dlg = editor();
        QCOMPARE(titleOf(dialog), AppLocalizations::of().sync());
        QVERIFY(!dlg->storagePage()->nameField());
        QVERIFY(dlg->saveToJobsButton()->isVisible());
        goToStep3();
        QCOMPARE(dlg->finishButton()->text(), AppLocalizations::of().run());
        saveScreenshot(window.get(), QStringLiteral("sync_job_dlg_standalone"));

        click(dlg->saveToJobsButton());
        QTRY_VERIFY(top(window.get()) != dialog.data());
        ModalDialog* nameDlg = top(window.get());
        QCOMPARE(titleOf(nameDlg), AppLocalizations::of().jobName());
        auto* field = nameDlg->findChild<JobNameField*>();
        typeInto(field, QString());
        press(nameDlg->findChild<CustomFilledButton*>(QStringLiteral("saveToJobsSaveButton")));
        QTRY_VERIFY(top(window.get()) != nameDlg);
        QCOMPARE(messageOf(top(window.get())), AppLocalizations::of().jobNameCannotBeEmpty());
        acknowledge(window.get());
        QTRY_COMPARE(top(window.get()), nameDlg);
        QVERIFY(storedJobs().isEmpty());

        typeInto(field, QStringLiteral("From the explorer"));
        saveScreenshot(window.get(), QStringLiteral("sync_job_dlg_save_to_jobs"));
        QSignalSpy saved(dlg, &SyncJobDlg::saved);
        press(nameDlg->findChild<CustomFilledButton*>(QStringLiteral("saveToJobsSaveButton")));
        QVERIFY(saved.wait(10000));
        QTRY_VERIFY(!dialog);
        const QList<Job> rows = storedJobs();
        QCOMPARE(rows.size(), 1);
        QCOMPARE(rows.first().title.value(), std::optional(QStringLiteral("From the explorer")));
        QCOMPARE(rows.first().srcRemote.value(), std::optional(QStringLiteral("mem")));
        QCOMPARE(refreshed, 0);
    }
    // One folder under two names: the disk path on the left, on the right the local-type remote's path
    // (below rclone's working folder) or an alias whose root is written with ".." (rclone cleans it:
    // "work/other/.." is "work"). The names differ, so the editor takes the right pane as the
    // destination; saving and running are refused all the same, and nothing is stored or synced.
    void aFolderUnderTwoNamesIsRefused_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<QString>("remote");
        QTest::addColumn<QString>("path");
        QTest::newRow("save, local-type remote") << int(SyncJobDlgType::add) << u"local"_s << u"work/dst/sub"_s;
        QTest::newRow("run, local-type remote") << int(SyncJobDlgType::standalone) << u"local"_s << u"work/dst/sub"_s;
        QTest::newRow("save, alias root with ..") << int(SyncJobDlgType::add) << u"axdots"_s << u"dst/sub"_s;
        QTest::newRow("run, alias root with ..") << int(SyncJobDlgType::standalone) << u"axdots"_s << u"dst/sub"_s;
    }
    void aFolderUnderTwoNamesIsRefused()
    {
        QFETCH(int, mode);
        QFETCH(QString, remote);
        QFETCH(QString, path);
        if (!rclone.isRunning())
            QVERIFY(rclone.start());
        vantyx::test::connectApiTo(rclone);
        const QString dst = rclone.dataDir() + QStringLiteral("/work/dst");
        QVERIFY(QDir().mkpath(dst + QStringLiteral("/sub")));
        QVERIFY(QDir().mkpath(rclone.dataDir() + QStringLiteral("/work/other")));
        QCOMPARE(rclone
                     .call(u"config/create"_s,
                           {{u"name"_s, u"axdots"_s},
                            {u"type"_s, u"alias"_s},
                            {u"parameters"_s, QJsonObject{{u"remote"_s, rclone.dataDir() + u"/work/other/.."_s}}}})
                     .status,
                 200);
        SyncItemsInfo& info = SyncItemsInfo::instance();
        info.setSyncInfo(0, QStringLiteral("/"), dst.mid(1));
        info.setSyncInfo(1, remote + u':', path);
        const QString destination = remote + u':' + path;
        open(SyncJobDlgType(mode));
        QTRY_COMPARE(shown(row("destinationRow")), destination);
        goToStep3();
        click(editor()->finishButton());
        QTRY_VERIFY(top(window.get()) != dialog.data());
        QCOMPARE(titleOf(top(window.get())), AppLocalizations::of().error());
        QCOMPARE(messageOf(top(window.get())), AppLocalizations::of().sourceAndDestinationOverlap(destination));
        QCOMPARE(editor()->currentStep(), 1);
        saveScreenshot(window.get(), QStringLiteral("sync_job_dlg_two_names"));
        acknowledge(window.get());
        QTRY_COMPARE(top(window.get()), dialog.data());
        QVERIFY(storedJobs().isEmpty());
        QCOMPARE(QDir(dst + QStringLiteral("/sub")).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList());
    }

    // Locations that lie inside one another, or a destination not chosen, are refused before anything
    // is stored or run. The panes never prefill such a destination: it comes from a picked folder.
    void overlappingLocationsAreRefused_data()
    {
        QTest::addColumn<QString>("destination"); // picked on mem; none: not chosen
        QTest::newRow("destination inside the source") << QStringLiteral("photos/backup");
        QTest::newRow("the source itself") << QStringLiteral("photos");
        QTest::newRow("the source's parent") << QString();
        QTest::newRow("no destination chosen") << QStringLiteral("-");
    }
    void overlappingLocationsAreRefused()
    {
        QFETCH(QString, destination);
        const bool chosen = destination != QStringLiteral("-");
        if (chosen)
            SyncItemsInfo::instance().setSyncInfo(1, QStringLiteral("mem:"), destination);
        else
            SyncItemsInfo::instance().setSyncInfo(1, QString(), QString());
        open(SyncJobDlgType::add);
        QTRY_COMPARE(shown(row("destinationRow")), QStringLiteral(":"));
        if (chosen) {
            pickWithSelect(row("destinationRow"), QStringLiteral("mem"), destination);
            QTRY_COMPARE(shown(row("destinationRow")), QStringLiteral("mem:") + destination);
        }
        goToStep3();
        click(editor()->finishButton());
        QTRY_VERIFY(top(window.get()) != dialog.data());
        QCOMPARE(titleOf(top(window.get())), AppLocalizations::of().error());
        QCOMPARE(messageOf(top(window.get())),
                 chosen ? AppLocalizations::of().sourceAndDestinationOverlap(QStringLiteral("mem:") + destination)
                        : AppLocalizations::of().chooseSyncLocations());
        // The storage page is shown behind the message.
        QCOMPARE(editor()->currentStep(), 1);
        saveScreenshot(window.get(), QStringLiteral("sync_job_dlg_overlap"));
        acknowledge(window.get());
        QTRY_COMPARE(top(window.get()), dialog.data());
        // Dry run is refused the same way: no dry run starts.
        click(editor()->dryRunButton());
        QTRY_VERIFY(top(window.get()) != dialog.data());
        QCOMPARE(titleOf(top(window.get())), AppLocalizations::of().error());
        acknowledge(window.get());
        QVERIFY(storedJobs().isEmpty());
    }

    // The age and size fields take only what rclone 1.60 understands, and say so at the field.
    void limitFieldsSayWhatRcloneRefuses()
    {
        open(SyncJobDlgType::add);
        goToStep3();
        SyncFilterSettingsPage* page = editor()->filterPage();
        click(page->maxAgeSwitch());
        typeInto(page->maxAgeField(), QStringLiteral("2y30d"));
        QVERIFY(page->maxAgeError()->isVisible());
        QCOMPARE(page->maxAgeError()->text(), AppLocalizations::of().invalidMaxAge());
        click(page->maxSizeSwitch());
        typeInto(page->maxSizeField(), QStringLiteral("100M"));
        QVERIFY(page->maxSizeError()->isVisible());
        saveScreenshot(window.get(), QStringLiteral("sync_job_dlg_limit_errors"));
        click(editor()->finishButton());
        QTRY_VERIFY(top(window.get()) != dialog.data());
        QCOMPARE(titleOf(top(window.get())), AppLocalizations::of().error());
        acknowledge(window.get());
        QTRY_COMPARE(top(window.get()), dialog.data());
        QVERIFY(storedJobs().isEmpty());

        typeInto(page->maxAgeField(), QStringLiteral("30d"));
        typeInto(page->maxSizeField(), QStringLiteral("100"));
        QVERIFY(!page->maxAgeError()->isVisible());
        QVERIFY(!page->maxSizeError()->isVisible());
        QSignalSpy saved(editor(), &SyncJobDlg::saved);
        click(editor()->finishButton());
        QVERIFY(saved.wait(10000));
        const QJsonObject doc = documentOf(storedJobs().first());
        QCOMPARE(doc.value(QStringLiteral("maxAge")).toString(), QStringLiteral("30d"));
        QCOMPARE(doc.value(QStringLiteral("maxSize")).toString(), QStringLiteral("100"));
    }

    // Select opens the folder picker at the row's location; its choice replaces the row's. The picker
    // lists from a real rclone (not whatever answers on the default address) and has listed before it
    // closes: a failed listing would still be retrying when the program ends.
    void selectPicksAFolder()
    {
        QVERIFY(rclone.start());
        vantyx::test::connectApiTo(rclone);
        open(SyncJobDlgType::add);
        CustomIconTextButton* select = editor()->storagePage()->selectButtons().first();
        QAbstractButton* shownButton = select->iconButton()->isVisible()
                                           ? static_cast<QAbstractButton*>(select->iconButton())
                                           : static_cast<QAbstractButton*>(select->textButton());
        press(shownButton);
        ModalDialog* picker = nullptr;
        QTRY_VERIFY((picker = top(window.get())) != dialog.data());
        auto* folders = picker->findChild<RemoteFolderDialog*>();
        QVERIFY(folders);
        QTRY_VERIFY_WITH_TIMEOUT(folders->tree()->childrenProvider(folders->tree()->rootItem()), 20000);
        QCOMPARE(folders->currentRemote(), QStringLiteral("mem"));
        FileItemExtras extras;
        extras.remote = QStringLiteral("alias");
        picker->close(QVariant::fromValue(
            FileItem(true, QString(), QString(), QStringLiteral("docs"), QStringLiteral("work/docs"), -1, extras)));
        QTRY_COMPARE(editor()->settings().value().sourceRemote, QStringLiteral("alias"));
        // As the picker lists it: no slash put in front.
        QCOMPARE(editor()->settings().value().sourcePath, QStringLiteral("work/docs"));
        QTRY_VERIFY(row("sourceRow"));
        QCOMPARE(shown(row("sourceRow")), QStringLiteral("alias:work/docs"));
        // The later tests keep the selection they started with.
        ConnectionInfo embedded;
        embedded.displayName = QStringLiteral("Embedded Rclone");
        await(ConnectionController::instance().selectConnection(embedded));
    }

    // A job saved to resync says so on its first page: every run of it resyncs.
    void aSavedResyncIsShown()
    {
        SyncJobSettings s = SyncJobStore::newJobSettings();
        s.jobName = QStringLiteral("Mirror");
        s.sourceRemote = QStringLiteral("mem");
        s.sourcePath = QStringLiteral("/a");
        s.targetRemote = QStringLiteral("mem");
        s.targetPath = QStringLiteral("/b");
        s.syncDirection = SyncDirection::bidirectional;
        s.resync = true;
        openAndLoad(await(Job::get(await(SyncJobStore::save(s)))), true);
        PlainLabel* note = editor()->storagePage()->resyncNote();
        QTRY_VERIFY(note->isVisible());
        QCOMPARE(note->text(), AppLocalizations::of().resyncEveryRunNote());
        saveScreenshot(window.get(), QStringLiteral("sync_job_dlg_resync_note"));
        // On the radio button's own mark: the button is as wide as the page.
        QTest::mouseClick(editor()->storagePage()->oneWayButton(), Qt::LeftButton, {}, QPoint(8, 8));
        QTRY_VERIFY(!note->isVisible());
    }
};

VANTYX_UI_TEST_MAIN(TestSyncJobDlg)
#include "tst_sync_job_dlg.moc"
