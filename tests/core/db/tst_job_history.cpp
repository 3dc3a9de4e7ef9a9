#include "core/db/database_error.h"
#include "core/db/database_notice.h"
#include "core/db/database_provider.h"
#include "core/db/history.h"
#include "core/db/job.h"
#include "raw_sqlite_file.h"
#include "test_env.h"
#include "unwritable.h"

#include "core/l10n/app_localizations.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTest>

using vantyx::test::await;

namespace {

QString databaseFile()
{
    return QDir(getDatabasePath()).filePath(QStringLiteral("vantyx.db"));
}

Job fullJob(const QString& title, const QString& connection = QStringLiteral("Embedded Rclone"))
{
    Job j;
    j.title = title;
    j.type = Job::kTypeSync;
    j.lastUpdated = QStringLiteral("2024-05-06 07:08:09");
    j.lastExecution = DbField<QString>::null();
    j.created = QStringLiteral("2024-05-06 07:08:09");
    j.srcRemote = QStringLiteral("gdrive");
    j.srcPath = QStringLiteral("Photos");
    j.dstRemote = QStringLiteral("C:");
    j.dstPath = QStringLiteral("/backup");
    j.configJson = QStringLiteral("{}");
    j.anotherAddTargetList = QStringLiteral("[]");
    j.isChildJob = QStringLiteral("false");
    j.parentId = DbField<QString>::null();
    j.connectionName = connection;
    return j;
}

Job childJob(const QString& title)
{
    Job j = fullJob(title);
    j.anotherAddTargetList = DbField<QString>::null();
    j.isChildJob = QStringLiteral("true");
    return j;
}

History run(qint64 jobId, const QString& status)
{
    History h;
    h.jobId = jobId;
    h.startTime = QStringLiteral("2024-05-06T07:08:09.123");
    h.status = status;
    return h;
}

QStringList titles(const QList<Job>& jobs)
{
    QStringList t;
    for (const Job& j : jobs)
        t << j.title.valueOr(QStringLiteral("<null>"));
    t.sort();
    return t;
}

} // namespace

// Every field in a failed comparison's message.
template <typename Row> char* toString(const Row& row) requires requires
{
    Row::forEachField(row, [](const QString&, const auto&) {});
}
{
    QStringList fields;
    Row::forEachField(
        row, [&](const QString& name, const auto& f) { fields << name + QStringLiteral(": ") + f.debugText(); });
    return QTest::toString(fields.join(QStringLiteral(", ")));
}

class TestJobHistory : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init()
    {
        // The first test needs a process that has not opened its database yet.
        if (QTest::currentTestFunction() == QByteArray("failedOpenReachesCallerAndIsRetried"))
            return;
        await(runOnDatabase([](QSqlDatabase& c) {
            SqlTable::exec(c, QStringLiteral("DELETE FROM job"));
            SqlTable::exec(c, QStringLiteral("DELETE FROM history"));
        }));
    }

    // First: this process has not opened its database yet.
    void failedOpenReachesCallerAndIsRetried()
    {
        {
            QFile garbage(databaseFile());
            QVERIFY(garbage.open(QIODevice::WriteOnly));
            garbage.write(QByteArray(4096, 'x'));
        }
        QVERIFY_THROWS_EXCEPTION(DatabaseError, await(Job::getAll()));
        QVERIFY_THROWS_EXCEPTION(DatabaseError, await(database()));
        QVERIFY(QFile::remove(databaseFile()));

        // Started together before the file is open: one database for all, and the work in the order asked.
        auto first = database();
        auto second = database();
        auto inserted = Job::insert(fullJob(QStringLiteral("early")));
        auto all = Job::getAll();
        const auto a = await(std::move(first));
        QCOMPARE(a.get(), await(std::move(second)).get());
        QCOMPARE(a->filePath(), databaseFile());
        const qint64 id = await(std::move(inserted));
        const auto jobs = await(std::move(all));
        QCOMPARE(jobs.size(), 1);
        QCOMPARE(jobs.first().id.value(), id);
        RawSqliteFile f(databaseFile());
        QCOMPARE(f.userVersion(), 5);
    }

    void notFoundAnswersDiffer()
    {
        const Job job = await(Job::get(424242));
        QVERIFY(job.isEmpty());
        QCOMPARE(job, Job());
        QCOMPARE(await(History::getHistory(424242)), std::nullopt);
        QVERIFY(await(History::getLatestHistoryOfJob(424242)).isEmpty());
        QVERIFY(await(History::getHistoryOfJob(424242)).isEmpty());
        QVERIFY(await(Job::getAll()).isEmpty());
    }

    void textsAreStoredUnchanged_data()
    {
        QTest::addColumn<QString>("text");
        QTest::newRow("quotes") << QStringLiteral("it's \"quoted\" `x`");
        QTest::newRow("statement") << QStringLiteral("x'); DROP TABLE job; --");
        QTest::newRow("non-ASCII") << QStringLiteral("Zoë/日本語/Ünïcødé/😀");
        QTest::newRow("placeholders") << QStringLiteral("? %1 :name @a $b \\ ;");
        QTest::newRow("json") << QStringLiteral("{\"filters\":[\"- *.tmp\",\"+ 'a;b'\"],\"name\":\"ä\\\"\"}");
    }
    void textsAreStoredUnchanged()
    {
        QFETCH(QString, text);
        Job job = fullJob(text, text);
        job.srcPath = text;
        job.dstPath = text;
        job.configJson = text;
        const qint64 id = await(Job::insert(job));
        job.id = id;
        QCOMPARE(await(Job::get(id)), job);
        QCOMPARE(await(Job::getAll()), QList<Job>{job});

        History h = run(id, text);
        h.elapsedTime = 1;
        h.numFiles = DbField<qint64>::null();
        h.numBytes = 2;
        const qint64 hid = await(History::insert(h));
        h.id = hid;
        QCOMPARE(await(History::getHistory(hid)), std::optional<History>(h));

        await(Job::updateConnectionName(text, text + QStringLiteral("2")));
        QCOMPARE(await(Job::get(id)).connectionName.value(), text + QStringLiteral("2"));
        await(Job::deleteJobByConnectionName(text + QStringLiteral("2")));
        QVERIFY(await(Job::get(id)).isEmpty());
        RawSqliteFile f(databaseFile());
        QCOMPARE(f.columns(QStringLiteral("job")).size(), 15);
    }

    void idsAreNeverReused()
    {
        const qint64 a = await(Job::insert(fullJob(QStringLiteral("a"))));
        const qint64 b = await(Job::insert(fullJob(QStringLiteral("b"))));
        QVERIFY(b > a);
        await(Job::remove(b));
        QVERIFY(await(Job::get(b)).isEmpty());
        const qint64 c = await(Job::insert(fullJob(QStringLiteral("c"))));
        QVERIFY(c > b);
        QCOMPARE(titles(await(Job::getAll())), (QStringList{QStringLiteral("a"), QStringLiteral("c")}));
    }

    void insertWithExistingIdReplacesRow()
    {
        const qint64 id = await(Job::insert(fullJob(QStringLiteral("old"))));
        Job replacement;
        replacement.id = id;
        replacement.title = QStringLiteral("new");
        QCOMPARE(await(Job::insert(replacement)), id);
        const Job stored = await(Job::get(id));
        QCOMPARE(stored.title.value(), QStringLiteral("new"));
        // A replaced row is a new row: what the record leaves out is NULL now.
        QVERIFY(stored.srcRemote.isPresent());
        QVERIFY(!stored.srcRemote.hasValue());
        QCOMPARE(await(Job::getAll()).size(), 1);
    }

    void updateWritesOnlyPresentFields()
    {
        Job job = fullJob(QStringLiteral("before"));
        job.lastExecution = QStringLiteral("2024-01-01 10:00:00");
        const qint64 id = await(Job::insert(job));

        Job change;
        change.id = id;
        change.title = QStringLiteral("after");
        await(Job::update(change));
        Job stored = await(Job::get(id));
        QCOMPARE(stored.title.value(), QStringLiteral("after"));
        QCOMPARE(stored.lastExecution.value(), QStringLiteral("2024-01-01 10:00:00"));
        QCOMPARE(stored.srcRemote.value(), QStringLiteral("gdrive"));

        change.lastExecution = DbField<QString>::null();
        await(Job::update(change));
        stored = await(Job::get(id));
        QVERIFY(stored.lastExecution.isPresent());
        QVERIFY(!stored.lastExecution.hasValue());

        // A record without id matches no row.
        Job orphan;
        orphan.title = QStringLiteral("nobody");
        await(Job::update(orphan));
        QCOMPARE(titles(await(Job::getAll())), QStringList{QStringLiteral("after")});
    }

    void childJobsFollowTheirParentAsText()
    {
        const qint64 c1 = await(Job::insert(childJob(QStringLiteral("c1"))));
        const qint64 c2 = await(Job::insert(childJob(QStringLiteral("c2"))));
        const qint64 other = await(Job::insert(childJob(QStringLiteral("other parent"))));
        const qint64 parentLike = await(Job::insert(fullJob(QStringLiteral("not a child"))));
        await(Job::updateParentId(c1, 12));
        await(Job::updateParentId(c2, 12));
        await(Job::updateParentId(other, 13));
        await(Job::updateParentId(parentLike, 12));
        RawSqliteFile f(databaseFile());
        // Written before: a parent id in another spelling is not the same text.
        f.exec(QStringLiteral("INSERT INTO job (title, isChildJob, parentId) VALUES ('leading zero', 'true', '012')"));
        QCOMPARE(f.value(QStringLiteral("SELECT typeof(parentId) || ':' || parentId FROM job WHERE id = ?"), {c1})
                     .toString(),
                 QStringLiteral("text:12"));
        QCOMPARE(await(Job::get(c1)).parentId.value(), QStringLiteral("12"));

        await(Job::deleteChildJobs(12));
        QCOMPARE(titles(await(Job::getAll())),
                 (QStringList{QStringLiteral("leading zero"), QStringLiteral("not a child"),
                              QStringLiteral("other parent")}));
    }

    void connectionNames()
    {
        await(Job::insert(fullJob(QStringLiteral("a"), QStringLiteral("NAS"))));
        await(Job::insert(fullJob(QStringLiteral("b"), QStringLiteral("NAS"))));
        await(Job::insert(fullJob(QStringLiteral("c"), QStringLiteral("nas"))));
        const auto before = await(Job::getAll());
        await(Job::updateConnectionName(QStringLiteral("nobody"), QStringLiteral("x")));
        QCOMPARE(await(Job::getAll()), before);

        await(Job::updateConnectionName(QStringLiteral("NAS"), QStringLiteral("Home NAS")));
        QStringList names;
        for (const Job& j : await(Job::getAll()))
            names << j.connectionName.value().value_or(QString());
        names.sort();
        QCOMPARE(names, (QStringList{QStringLiteral("Home NAS"), QStringLiteral("Home NAS"), QStringLiteral("nas")}));

        await(Job::deleteJobByConnectionName(QStringLiteral("Home NAS")));
        QCOMPARE(titles(await(Job::getAll())), QStringList{QStringLiteral("c")});
    }

    void historyOfRuns()
    {
        const qint64 job = await(Job::insert(fullJob(QStringLiteral("j"))));
        const qint64 other = await(Job::insert(fullJob(QStringLiteral("k"))));
        const qint64 first = await(History::insert(run(job, History::kStatusRunning)));
        History done;
        done.id = first;
        done.status = History::kStatusCompleted;
        done.elapsedTime = 42;
        done.numFiles = 3;
        done.numBytes = qint64(5) * 1024 * 1024 * 1024;
        await(History::update(done));
        const auto stored = await(History::getHistory(first));
        QVERIFY(stored);
        QCOMPARE(stored->status.value(), History::kStatusCompleted);
        QCOMPARE(stored->startTime.value(), QStringLiteral("2024-05-06T07:08:09.123"));
        QCOMPARE(stored->numBytes.value(), qint64(5) * 1024 * 1024 * 1024);
        QCOMPARE(stored->jobId.value(), job);

        const qint64 second = await(History::insert(run(job, History::kStatusError)));
        await(History::insert(run(other, History::kStatusCompleted)));
        QCOMPARE(await(History::getLatestHistoryOfJob(job)).id.value(), second);
        QCOMPARE(await(History::getHistoryOfJob(job)).size(), 2);

        // A re-saved child job gets a new id; its runs follow it.
        await(History::updateJobId(job, 99));
        QVERIFY(await(History::getHistoryOfJob(job)).isEmpty());
        QCOMPARE(await(History::getHistoryOfJob(99)).size(), 2);

        await(History::remove(first));
        QCOMPARE(await(History::getHistory(first)), std::nullopt);
        await(History::deleteAll(99));
        QVERIFY(await(History::getHistoryOfJob(99)).isEmpty());
        QCOMPARE(await(History::getHistoryOfJob(other)).size(), 1);
    }

    void operationsRunInTheOrderStarted()
    {
        Job job = fullJob(QStringLiteral("first"));
        job.id = 500;
        auto insert = Job::insert(job);
        Job rename;
        rename.id = 500;
        rename.title = QStringLiteral("second");
        auto update = Job::update(rename);
        auto get = Job::get(500);
        auto remove = Job::remove(500);
        auto gone = Job::get(500);
        QCOMPARE(await(std::move(insert)), qint64(500));
        await(std::move(update));
        QCOMPARE(await(std::move(get)).title.value(), QStringLiteral("second"));
        await(std::move(remove));
        QVERIFY(await(std::move(gone)).isEmpty());
    }

    void failuresReachTheCaller()
    {
        RawSqliteFile f(databaseFile());
        f.exec(
            QStringLiteral("CREATE TRIGGER refuse BEFORE INSERT ON history BEGIN SELECT RAISE(ABORT, 'refused'); END"));
        try {
            await(History::insert(run(1, History::kStatusRunning)));
            QFAIL("the insert must fail");
        } catch (const DatabaseError& e) {
            QVERIFY2(e.message().contains(QStringLiteral("refused")), qPrintable(e.message()));
        }
        f.exec(QStringLiteral("DROP TRIGGER refuse"));
        QVERIFY(await(History::insert(run(1, History::kStatusRunning))) > 0);

        // Read back: a text field takes any value as text; an integer field refuses a word.
        f.exec(QStringLiteral("INSERT INTO job (id, title, type) VALUES (700, 42, 8)"));
        QCOMPARE(await(Job::get(700)).title.value(), QStringLiteral("42"));
        f.exec(QStringLiteral("INSERT INTO job (id, title, type) VALUES (701, 'x', 'seven')"));
        QVERIFY_THROWS_EXCEPTION(DatabaseError, await(Job::get(701)));
    }

    // A file that cannot be written (here: its folder, which stops the journal) is told in the start
    // notice, as one that cannot be opened is, and finding it out leaves the file as it was.
    void unwritableFileIsToldAtStart()
    {
        const qint64 id = await(Job::insert(fullJob(QStringLiteral("kept"))));
        QCOMPARE(await(unusableDatabaseNotice()), std::nullopt);
        const QByteArray before = vantyx::test::sha256Of(databaseFile());
        {
            vantyx::test::Unwritable locked(QFileInfo(databaseFile()).absolutePath());
            if (!locked.done())
                QSKIP("this file system cannot make a file unwritable");
            const std::optional<QString> notice = await(unusableDatabaseNotice());
            QVERIFY(notice.has_value());
            const QString told = AppLocalizations::of().databaseReadOnly(databaseFile(), QStringLiteral("%%"));
            QVERIFY2(notice->startsWith(told.section(QStringLiteral("%%"), 0, 0)), qPrintable(*notice));
            QVERIFY2(notice->endsWith(told.section(QStringLiteral("%%"), 1)), qPrintable(*notice));
            QVERIFY_THROWS_EXCEPTION(DatabaseError, await(Job::insert(fullJob(QStringLiteral("refused")))));
            QCOMPARE(vantyx::test::sha256Of(databaseFile()), before);
        }
        QCOMPARE(await(unusableDatabaseNotice()), std::nullopt);
        QCOMPARE(vantyx::test::sha256Of(databaseFile()), before);
        QCOMPARE(titles(await(Job::getAll())), QStringList{QStringLiteral("kept")});
        QCOMPARE(await(Job::get(id)).title.value(), QStringLiteral("kept"));
    }

    void debugTextNamesTheFields()
    {
        Job job;
        job.id = 3;
        job.title = QStringLiteral("t");
        job.created = DbField<QString>::null();
        QCOMPARE(job.toString(),
                 QStringLiteral("Job{id: 3, title: t, type: absent, lastUpdated: absent, created: null}"));
        QVERIFY(run(3, History::kStatusRunning).toString().startsWith(QStringLiteral("History{id: absent, jobId: 3,")));
    }
};

VANTYX_TEST_MAIN(TestJobHistory)
#include "tst_job_history.moc"
