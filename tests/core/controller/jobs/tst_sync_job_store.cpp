#include "log_test_util.h"
#include "test_env.h"

#include "core/controller/jobs/sync_job_store.h"
#include "core/db/database_error.h"
#include "core/db/database_provider.h"
#include "core/db/history.h"
#include "core/db/sql_table.h"
#include "core/model/sync_job_document.h"

#include <QTest>

using namespace Qt::StringLiterals;

using vantyx::test::await;

namespace {

const QDateTime kSaved(QDate(2024, 5, 1), QTime(9, 30, 0));
const QDateTime kEdited(QDate(2024, 6, 2), QTime(18, 5, 7, 250));

ConnectionInfo connection(const QString& name)
{
    ConnectionInfo c;
    c.displayName = name;
    return c;
}

SyncJobSettings settings()
{
    SyncJobSettings s;
    s.jobName = QStringLiteral("Photos (nightly)");
    s.sourceRemote = QStringLiteral("gdrive");
    s.sourcePath = QStringLiteral("/Photos");
    s.targetRemote = QStringLiteral("/");
    s.targetPath = QStringLiteral("/backup/photos");
    s.currentConnection = connection(QStringLiteral("Embedded Rclone"));
    return s;
}

QList<Job> rowsWhere(const QString& where, const QVariantList& args = {})
{
    return await(runOnDatabase([=](QSqlDatabase& db) {
        return SqlTable::readAll<Job>(SqlTable::select(
            db, QStringLiteral("SELECT * FROM job WHERE ") + where + QStringLiteral(" ORDER BY id"), args));
    }));
}

QList<Job> childRowsOf(qint64 mainId)
{
    return rowsWhere(QStringLiteral("parentId = ?"), {QString::number(mainId)});
}

qint64 addRun(qint64 jobId)
{
    History h;
    h.jobId = jobId;
    h.startTime = QStringLiteral("2024-05-01T10:00:00.000");
    h.status = History::kStatusCompleted;
    return await(History::insert(h));
}

qint64 jobIdOfRun(qint64 historyId)
{
    return *await(History::getHistory(historyId))->jobId.value();
}

QList<ExtraDestination> destinations(std::initializer_list<std::pair<const char*, const char*>> list)
{
    QList<ExtraDestination> d;
    for (const auto& [remote, path] : list)
        d.append({QString::fromUtf8(remote), QString::fromUtf8(path), std::nullopt});
    return d;
}

SyncJobLoadResult load(qint64 id)
{
    return await(SyncJobStore::loadJobData(SyncJobSettings(), await(Job::get(id))));
}

} // namespace

class TestSyncJobStore : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init()
    {
        await(runOnDatabase([](QSqlDatabase& db) {
            SqlTable::exec(db, QStringLiteral("DELETE FROM job"));
            SqlTable::exec(db, QStringLiteral("DELETE FROM history"));
        }));
        ProgramLog::instance().clear();
    }

    void jobWithoutExtraDestinations()
    {
        SyncJobSettings s = settings();
        const qint64 id = await(SyncJobStore::save(s, std::nullopt, kSaved));
        const Job row = await(Job::get(id));
        QCOMPARE(row.title.value(), std::optional(QStringLiteral("Photos (nightly)")));
        QCOMPARE(row.type.value(), std::optional(Job::kTypeSync));
        QCOMPARE(row.lastUpdated.value(), std::optional(QStringLiteral("2024-05-01 09:30:00")));
        QCOMPARE(row.created.value(), row.lastUpdated.value());
        QVERIFY(!row.lastExecution.hasValue());
        QCOMPARE(row.srcRemote.value(), std::optional(QStringLiteral("gdrive")));
        QCOMPARE(row.srcPath.value(), std::optional(QStringLiteral("/Photos")));
        QCOMPARE(row.dstRemote.value(), std::optional(QStringLiteral("/")));
        QCOMPARE(row.dstPath.value(), std::optional(QStringLiteral("/backup/photos")));
        QCOMPARE(row.configJson.value(), std::optional(s.buildConfigJson()));
        QCOMPARE(row.anotherAddTargetList.value(), std::optional(QStringLiteral("[]")));
        QCOMPARE(row.isChildJob.value(), std::optional(QStringLiteral("false")));
        QVERIFY(!row.parentId.hasValue());
        QCOMPARE(row.connectionName.value(), std::optional(QStringLiteral("Embedded Rclone")));

        // Without a selected connection the rows name none.
        s.currentConnection.reset();
        QVERIFY(!await(Job::get(await(SyncJobStore::save(s)))).connectionName.hasValue());
    }

    void extraDestinationsAreChildRows()
    {
        SyncJobSettings s = settings();
        s.syncDirection = SyncDirection::bidirectional;
        s.extraDestinations = destinations({{"mem", "/copy"}, {"mem", "/copy"}, {"alias", "/b"}});
        const qint64 id = await(SyncJobStore::save(s, std::nullopt, kSaved));
        const Job main = await(Job::get(id));
        const QList<Job> kids = childRowsOf(id);
        QCOMPARE(kids.size(), 3);
        QCOMPARE(main.anotherAddTargetList.value(), std::optional(QStringLiteral("[%1,%2,%3]")
                                                                      .arg(*kids[0].id.value())
                                                                      .arg(*kids[1].id.value())
                                                                      .arg(*kids[2].id.value())));
        for (int i = 0; i < kids.size(); ++i) {
            const Job& c = kids[i];
            QCOMPARE(c.dstRemote.value(), std::optional(s.extraDestinations[i].remote));
            QCOMPARE(c.dstPath.value(), std::optional(s.extraDestinations[i].path));
            QCOMPARE(c.srcRemote.value(), main.srcRemote.value());
            QCOMPARE(c.srcPath.value(), main.srcPath.value());
            QCOMPARE(c.title.value(), main.title.value());
            QCOMPARE(c.type.value(), std::optional(Job::kTypeBisync));
            QCOMPARE(c.configJson.value(), main.configJson.value()); // character for character
            QCOMPARE(c.isChildJob.value(), std::optional(QStringLiteral("true")));
            QCOMPARE(c.parentId.value(), std::optional(QString::number(id)));
            QVERIFY(!c.anotherAddTargetList.hasValue());
            QCOMPARE(c.created.value(), main.created.value());
            QCOMPARE(c.connectionName.value(), main.connectionName.value());
            QVERIFY(*c.id.value() < id); // stored before the main row
        }
        // The child's document names the main destination; its own is in its columns.
        const SyncJobDocument doc = SyncJobDocument::parse(*kids[0].configJson.value());
        QCOMPARE(doc.targetPath, std::optional(QStringLiteral("/backup/photos")));
    }

    void storedJobLoadsAsItWasSaved()
    {
        SyncJobSettings s = settings();
        s.extraDestinations = destinations({{"mem", "/one"}, {"alias", "/two"}});
        s.transfers = QStringLiteral("12");
        s.maxAge = QStringLiteral("30d");
        s.maxAgeEnabled = true;
        s.filterTree.addRule(QStringLiteral("*.tmp"));
        s.filterTree.addRule(QStringLiteral("cache/**"));
        s.filterTree.tick({6, 1});
        s.filterTree.tick({0, 21}); // *.mp3
        s.filterTree.tick({4, 0});  // Google Docs now partial
        const qint64 id = await(SyncJobStore::save(s, std::nullopt, kSaved));

        // What the editor shows before loading is overwritten; the locations come from the document.
        SyncJobSettings before = SyncJobStore::editorSettings();
        before.sourceRemote = QStringLiteral("elsewhere");
        await(runOnDatabase([id](QSqlDatabase& db) {
            SqlTable::exec(db, QStringLiteral("UPDATE job SET srcRemote = 'column' WHERE id = ?"), {id});
        }));
        const SyncJobLoadResult r = await(SyncJobStore::loadJobData(before, await(Job::get(id))));
        QVERIFY2(r.loaded, qPrintable(r.error));
        QVERIFY(r.problems.isEmpty());
        const SyncJobSettings& l = r.settings;
        QCOMPARE(l.jobName, s.jobName);
        QCOMPARE(l.sourceRemote, QStringLiteral("gdrive"));
        QCOMPARE(l.targetPath, s.targetPath);
        QCOMPARE(l.transfers, QStringLiteral("12"));
        QCOMPARE(l.maxAge, QStringLiteral("30d"));
        QVERIFY(l.maxAgeEnabled);
        QCOMPARE(l.filterTree, s.filterTree);
        const QList<Job> kids = childRowsOf(id);
        QCOMPARE(l.extraDestinations, QList<ExtraDestination>({{u"mem"_s, u"/one"_s, *kids[0].id.value()},
                                                               {u"alias"_s, u"/two"_s, *kids[1].id.value()}}));
        QVERIFY(vantyx::test::programLogHas(QStringLiteral("configJson: {\"source\":\"gdrive\""), LogLevel::debug));

        // Saved again unchanged, the document is the same text.
        SyncJobSettings again = l;
        QCOMPARE(again.buildConfigJson(), *await(Job::get(id)).configJson.value());
    }

    void editingReplacesChildRowsAndCarriesTheirHistory()
    {
        SyncJobSettings s = settings();
        s.extraDestinations = destinations({{"mem", "/one"}, {"mem", "/two"}});
        const qint64 id = await(SyncJobStore::save(s, std::nullopt, kSaved));
        const QList<Job> old = childRowsOf(id);
        const qint64 oldOne = *old[0].id.value();
        const qint64 oldTwo = *old[1].id.value();
        const qint64 runOfMain = addRun(id);
        const qint64 runOfOne = addRun(oldOne);
        const qint64 runOfTwo = addRun(oldTwo);
        Job ran = await(Job::get(id));
        ran.lastExecution = QStringLiteral("2024-05-03 01:02:03");
        ran.parentId = QStringLiteral("77"); // never written by a save
        await(Job::update(ran));

        SyncJobLoadResult r = load(id);
        QVERIFY(r.loaded);
        SyncJobSettings& e = r.settings;
        e.jobName = QStringLiteral("renamed");
        e.extraDestinations[0].path = QStringLiteral("/one-moved"); // its Select button: the jobId stays
        e.extraDestinations.removeAt(1);
        e.extraDestinations.append({QStringLiteral("alias"), QStringLiteral("/new"), std::nullopt});
        QCOMPARE(await(SyncJobStore::save(e, await(Job::get(id)), kEdited)), id);

        const Job main = await(Job::get(id));
        QCOMPARE(main.title.value(), std::optional(QStringLiteral("renamed")));
        QCOMPARE(main.lastExecution.value(), std::optional(QStringLiteral("2024-05-03 01:02:03")));
        QCOMPARE(main.parentId.value(), std::optional(QStringLiteral("77")));
        // Created when first saved; the edit is its last update.
        QCOMPARE(main.created.value(), old[0].created.value());
        QCOMPARE(main.lastUpdated.value(), std::optional(QStringLiteral("2024-06-02 18:05:07")));
        QVERIFY(main.created.value() != main.lastUpdated.value());
        const QList<Job> now = childRowsOf(id);
        QCOMPARE(now[0].created.value(), old[0].created.value());   // the destination that stayed
        QCOMPARE(now[1].created.value(), main.lastUpdated.value()); // the one added by the edit
        QCOMPARE(now.size(), 2);
        QVERIFY(await(Job::get(oldOne)).isEmpty());
        QVERIFY(await(Job::get(oldTwo)).isEmpty());
        QVERIFY(*now[0].id.value() > oldTwo);
        QCOMPARE(now[0].dstPath.value(), std::optional(QStringLiteral("/one-moved")));
        QCOMPARE(now[1].dstPath.value(), std::optional(QStringLiteral("/new")));
        QCOMPARE(main.anotherAddTargetList.value(),
                 std::optional(QStringLiteral("[%1,%2]").arg(*now[0].id.value()).arg(*now[1].id.value())));
        QCOMPARE(jobIdOfRun(runOfMain), id);
        QCOMPARE(jobIdOfRun(runOfOne), *now[0].id.value()); // followed its destination
        // Removed: its runs go with it; none is left under an id no row has.
        QVERIFY(!await(History::getHistory(runOfTwo)));
        QVERIFY(await(History::getHistoryOfJob(oldTwo)).isEmpty());
    }

    void failedSaveLeavesTheJobAsItWas()
    {
        SyncJobSettings s = settings();
        s.extraDestinations = destinations({{"mem", "/one"}});
        const qint64 id = await(SyncJobStore::save(s, std::nullopt, kSaved));
        addRun(*childRowsOf(id)[0].id.value());
        SyncJobLoadResult r = load(id);
        r.settings.jobName = QStringLiteral("never stored");
        const QList<Job> before = rowsWhere(QStringLiteral("1"));

        // Moving the destination's history fails after its old row is deleted and its new one written.
        await(runOnDatabase([](QSqlDatabase& db) {
            SqlTable::exec(db, QStringLiteral("ALTER TABLE history RENAME TO history_away"));
        }));
        QVERIFY_THROWS_EXCEPTION(DatabaseError, await(SyncJobStore::save(r.settings, await(Job::get(id)), kEdited)));
        await(runOnDatabase([](QSqlDatabase& db) {
            SqlTable::exec(db, QStringLiteral("ALTER TABLE history_away RENAME TO history"));
        }));
        QCOMPARE(rowsWhere(QStringLiteral("1")), before);

        // A number field that is no number stops the save before anything is written.
        r.settings.transfers = QStringLiteral("many");
        QVERIFY_THROWS_EXCEPTION(SyncJobConfigError, await(SyncJobStore::save(r.settings, await(Job::get(id)))));
        QVERIFY_THROWS_EXCEPTION(SyncJobConfigError, await(SyncJobStore::save(r.settings)));
        QCOMPARE(rowsWhere(QStringLiteral("1")), before);
    }

    void destinationListWithAGoneRow()
    {
        SyncJobSettings s = settings();
        s.extraDestinations = destinations({{"mem", "/a"}, {"mem", "/b"}, {"mem", "/c"}});
        const qint64 id = await(SyncJobStore::save(s));
        const QList<Job> kids = childRowsOf(id);
        await(Job::remove(*kids[1].id.value()));

        const SyncJobLoadResult r = load(id);
        QVERIFY(r.loaded);
        // The rows after the gone one still load: dropping them would delete them at the next save.
        QCOMPARE(r.settings.extraDestinations, QList<ExtraDestination>({{u"mem"_s, u"/a"_s, *kids[0].id.value()},
                                                                        {u"mem"_s, u"/c"_s, *kids[2].id.value()}}));
        QCOMPARE(r.problems.size(), 1);
        QVERIFY(r.problems.first().contains(QString::number(*kids[1].id.value())));
    }

    void unreadableStoredJobs_data()
    {
        QTest::addColumn<QString>("configJson");
        QTest::addColumn<QString>("targets");
        QTest::addColumn<bool>("loaded");
        QTest::addColumn<int>("problems");
        QTest::newRow("document not JSON") << "{\"transfers\":"
                                           << "[]" << false << 0;
        QTest::newRow("document not an object") << "[1]"
                                                << "[]" << false << 0;
        QTest::newRow("patterns of the wrong type") << R"({"excludeRulesEnabled":"*.log"})"
                                                    << "[]" << false << 0;
        QTest::newRow("target list not JSON") << "{}"
                                              << "12,13" << true << 1;
        QTest::newRow("target list of texts") << "{}"
                                              << R"(["12"])" << true << 1;
    }

    void unreadableStoredJobs()
    {
        QFETCH(QString, configJson);
        QFETCH(QString, targets);
        QFETCH(bool, loaded);
        QFETCH(int, problems);
        Job j;
        j.title = QStringLiteral("stored elsewhere");
        j.configJson = configJson;
        j.anotherAddTargetList = targets;
        const qint64 id = await(Job::insert(j));
        const SyncJobLoadResult r = load(id);
        QCOMPARE(r.loaded, loaded);
        QCOMPARE(r.problems.size(), problems);
        QCOMPARE(r.error.isEmpty(), loaded);
        if (!loaded) {
            QVERIFY(vantyx::test::programLogHas(QStringLiteral("Error loading job data: configJson"), LogLevel::debug));
            // Nothing of the stored job was taken over.
            QCOMPARE(r.settings.jobName, QString());
            QCOMPARE(r.settings.filterTree, FilterTree::initial());
        }
    }

    void jobsWithoutDocumentOrWithForeignPatterns()
    {
        // No document: the new editor's values, with the row's name.
        Job bare;
        bare.title = QStringLiteral("bare");
        SyncJobLoadResult r = load(await(Job::insert(bare)));
        QVERIFY(r.loaded);
        QCOMPARE(r.settings.jobName, QStringLiteral("bare"));
        QCOMPARE(r.settings.filterTree, FilterTree::initial());

        // A ticked pattern that no node carries is kept, ticked, as a user rule.
        Job foreign;
        foreign.configJson = QStringLiteral(R"({"excludeRules":["*.iso"],"excludeRulesEnabled":["*.mp3","*.bak"]})");
        r = load(await(Job::insert(foreign)));
        QVERIFY(r.loaded);
        QCOMPARE(r.settings.filterTree.customRules(), QStringList({u"*.iso"_s, u"*.bak"_s}));
        QCOMPARE(r.settings.filterTree.getEnabledFilterRules(), QStringList({u"*.mp3"_s, u"*.bak"_s}));
        QCOMPARE(r.settings.buildConfigJson().contains(QStringLiteral(R"("excludeRulesEnabled":["*.mp3","*.bak"])")),
                 true);

        r = await(SyncJobStore::loadJobData(SyncJobSettings(), std::nullopt));
        QVERIFY(!r.loaded);
        QVERIFY(vantyx::test::programLogHas(QStringLiteral("Job is null"), LogLevel::debug));
    }

    void rowsOfARunAndADryRun()
    {
        SyncJobSettings s = settings();
        s.jobName = QStringLiteral("ignored by a run");
        s.syncDirection = SyncDirection::bidirectional;
        s.extraDestinations = destinations({{"mem", "/x"}});
        const QString doc = SyncJobSettings(s).buildConfigJson();

        const SyncJobRows run = SyncJobStore::buildRunRows(s, kEdited);
        QCOMPARE(run.main.id.value(), std::optional<qint64>(-1));
        QCOMPARE(run.main.title.value(), std::optional(QStringLiteral("Job_2024-06-02T18:05:07.250")));
        QCOMPARE(run.main.lastUpdated.value(), std::optional(QStringLiteral("2024-06-02T18:05:07.250")));
        QCOMPARE(run.main.type.value(), std::optional(Job::kTypeBisync));
        QCOMPARE(run.main.dstPath.value(), std::optional(s.targetPath));
        QCOMPARE(run.main.configJson.value(), std::optional(doc));
        QCOMPARE(run.main.isChildJob.value(), std::optional(QStringLiteral("false")));
        QVERIFY(!run.main.connectionName.isPresent());
        QVERIFY(!run.main.anotherAddTargetList.isPresent());
        QCOMPARE(run.children.size(), 1);
        const Job& child = run.children.first();
        QCOMPARE(child.id.value(), std::optional<qint64>(-1));
        QCOMPARE(child.title.value(), std::optional(QStringLiteral("Job_2024-06-02 18:05:07")));
        QCOMPARE(child.created.value(), std::optional(QStringLiteral("2024-06-02 18:05:07")));
        QCOMPARE(child.dstRemote.value(), std::optional(QStringLiteral("mem")));
        QCOMPARE(child.srcPath.value(), std::optional(s.sourcePath));
        QCOMPARE(child.isChildJob.value(), std::optional(QStringLiteral("true")));

        const SyncJobRows dry = SyncJobStore::buildDryRunRows(s, kEdited);
        for (const Job& j : QList<Job>{dry.main, dry.children.first()}) {
            QCOMPARE(j.title.value(), std::optional(QStringLiteral("ignored by a run")));
            QVERIFY(!j.id.isPresent());
            QVERIFY(!j.connectionName.isPresent());
            QVERIFY(!j.anotherAddTargetList.isPresent());
            QVERIFY(!j.parentId.isPresent());
            QCOMPARE(j.lastUpdated.value(), std::optional(QStringLiteral("2024-06-02 18:05:07")));
            QCOMPARE(j.configJson.value(), std::optional(doc));
        }
        QCOMPARE(dry.main.dstRemote.value(), std::optional(QStringLiteral("/")));
        QCOMPARE(dry.children.first().dstPath.value(), std::optional(QStringLiteral("/x")));

        // Nothing was stored.
        QVERIFY(rowsWhere(QStringLiteral("1")).isEmpty());
        s.multiThreadStreams = QStringLiteral("");
        QVERIFY_THROWS_EXCEPTION(SyncJobConfigError, SyncJobStore::buildRunRows(s));
        QVERIFY_THROWS_EXCEPTION(SyncJobConfigError, SyncJobStore::buildDryRunRows(s));
    }
};

VANTYX_TEST_MAIN(TestSyncJobStore)
#include "tst_sync_job_store.moc"
