#include "core/db/database_error.h"
#include "core/db/database_provider.h"
#include "core/db/job.h"
#include "core/db/sql_table.h"
#include "core/log/program_log.h"
#include "raw_sqlite_file.h"
#include "test_env.h"
#include "unwritable.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRandomGenerator>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

#include <memory>
#include <vector>

#include <sys/stat.h>

using vantyx::test::await;

namespace {

const QStringList kJobColumns = {
    QStringLiteral("id INTEGER 0 - 1"),          QStringLiteral("title TEXT 0 - 0"),
    QStringLiteral("type INTEGER 0 - 0"),        QStringLiteral("lastUpdated TEXT 0 - 0"),
    QStringLiteral("lastExecution TEXT 0 - 0"),  QStringLiteral("created TEXT 0 - 0"),
    QStringLiteral("srcRemote TEXT 0 - 0"),      QStringLiteral("srcPath TEXT 0 - 0"),
    QStringLiteral("dstRemote TEXT 0 - 0"),      QStringLiteral("dstPath TEXT 0 - 0"),
    QStringLiteral("configJson TEXT 0 - 0"),     QStringLiteral("anotherAddTargetList TEXT 0 - 0"),
    QStringLiteral("isChildJob TEXT 0 - 0"),     QStringLiteral("parentId TEXT 0 - 0"),
    QStringLiteral("connectionName TEXT 0 - 0"),
};
const QStringList kHistoryColumns = {
    QStringLiteral("id INTEGER 0 - 1"),       QStringLiteral("jobId INTEGER 0 - 0"),
    QStringLiteral("startTime TEXT 0 - 0"),   QStringLiteral("elapsedTime INTEGER 0 - 0"),
    QStringLiteral("status TEXT 0 - 0"),      QStringLiteral("numFiles INTEGER 0 - 0"),
    QStringLiteral("numBytes INTEGER 0 - 0"),
};

// The job table as each older version created it: version 1 had the columns up to configJson, 2 added the
// extra destinations, 3 the parent and child marks, 4 the connection.
QString jobTableOfVersion(int version)
{
    QStringList columns = {QStringLiteral("id INTEGER PRIMARY KEY AUTOINCREMENT"),
                           QStringLiteral("title TEXT"),
                           QStringLiteral("type INTEGER"),
                           QStringLiteral("lastUpdated TEXT"),
                           QStringLiteral("lastExecution TEXT"),
                           QStringLiteral("created TEXT"),
                           QStringLiteral("srcRemote TEXT"),
                           QStringLiteral("srcPath TEXT"),
                           QStringLiteral("dstRemote TEXT"),
                           QStringLiteral("dstPath TEXT"),
                           QStringLiteral("configJson TEXT")};
    if (version >= 2)
        columns << QStringLiteral("anotherAddTargetList TEXT");
    if (version >= 3)
        columns << QStringLiteral("isChildJob TEXT") << QStringLiteral("parentId TEXT");
    if (version >= 4)
        columns << QStringLiteral("connectionName TEXT");
    return QStringLiteral("CREATE TABLE job (%1)").arg(columns.join(QStringLiteral(", ")));
}

const QString kHistoryTable =
    QStringLiteral("CREATE TABLE history (id INTEGER PRIMARY KEY AUTOINCREMENT, jobId INTEGER, startTime TEXT, "
                   "elapsedTime INTEGER, status TEXT, numFiles INTEGER, numBytes INTEGER)");

const QVariant kNull;

// The columns every version had, for four jobs; ids with gaps, as deletes leave them.
const QList<QVariantList> kBaseJobs = {
    {1, QStringLiteral("Photos → NAS"), 7, QStringLiteral("2023-01-02 03:04:05"), kNull,
     QStringLiteral("2023-01-01 00:00:00"), QStringLiteral("gdrive"), QStringLiteral("Photos/2023"),
     QStringLiteral("nas"), QStringLiteral("/backup"), QStringLiteral("{\"filters\":[]}")},
    {2, QStringLiteral("it's; DROP TABLE job; --"), 8, QStringLiteral("2023-02-02 10:00:00"),
     QStringLiteral("2023-02-03 11:12:13"), QStringLiteral("2023-02-01 09:00:00"), QStringLiteral("C:"),
     QStringLiteral("/Users/Zoë/\"quoted\""), QStringLiteral("s3"), QStringLiteral("bucket/日本語"),
     QStringLiteral("{\"name\":\"a'b;c\"}")},
    {3, QStringLiteral("child"), 7, QStringLiteral("2023-03-03 03:03:03"), kNull, QStringLiteral("2023-03-03 03:03:03"),
     QStringLiteral("gdrive"), QStringLiteral("Photos/2023"), QStringLiteral("usb"), QStringLiteral("/mnt/usb"),
     QStringLiteral("{}")},
    {7, kNull, kNull, kNull, kNull, kNull, kNull, kNull, kNull, kNull, kNull},
};
// The later columns as a version-4 file holds them: anotherAddTargetList, isChildJob, parentId, connectionName.
const QList<QVariantList> kLaterColumns = {
    {QStringLiteral("[3]"), QStringLiteral("false"), kNull, QStringLiteral("Internal Rclone")},
    {QStringLiteral("[]"), QStringLiteral("false"), kNull, QStringLiteral("INTERNAL RCLONE")},
    {kNull, QStringLiteral("true"), QStringLiteral("1"), QStringLiteral("Work NAS")},
    {kNull, kNull, kNull, kNull},
};
const QStringList kLaterNames = {QStringLiteral("anotherAddTargetList"), QStringLiteral("isChildJob"),
                                 QStringLiteral("parentId"), QStringLiteral("connectionName")};
const QStringList kBaseNames = {
    QStringLiteral("id"),          QStringLiteral("title"),         QStringLiteral("type"),
    QStringLiteral("lastUpdated"), QStringLiteral("lastExecution"), QStringLiteral("created"),
    QStringLiteral("srcRemote"),   QStringLiteral("srcPath"),       QStringLiteral("dstRemote"),
    QStringLiteral("dstPath"),     QStringLiteral("configJson")};

const QList<QVariantList> kHistoryRows = {
    {1, 1, QStringLiteral("2023-01-02T03:04:05.123"), 12, QStringLiteral("completed"), 3, 1024},
    {4, 2, QStringLiteral("2023-02-03T11:00:00.5"), 0, QStringLiteral("error"), 0, 0},
    {5, 3, QStringLiteral("2023-03-03T03:03:03.000"), kNull, QStringLiteral("running"), kNull, kNull},
};

int laterColumnsOfVersion(int version)
{
    return version >= 4 ? 4 : version >= 3 ? 3 : version >= 2 ? 1 : 0;
}

// A file as `version` of the program left it, with real rows in both tables and deleted ids behind them.
void writeOldFile(const QString& path, int version, const QString& extraStatement = {})
{
    RawSqliteFile f(path);
    f.exec(jobTableOfVersion(version));
    f.exec(kHistoryTable);
    if (!extraStatement.isEmpty())
        f.exec(extraStatement);
    const int later = laterColumnsOfVersion(version);
    const QStringList names = kBaseNames + kLaterNames.mid(0, later);
    QStringList marks;
    for (int i = 0; i < names.size(); ++i)
        marks << QStringLiteral("?");
    for (int r = 0; r < kBaseJobs.size(); ++r)
        f.exec(QStringLiteral("INSERT INTO job (%1) VALUES (%2)")
                   .arg(names.join(QStringLiteral(", ")), marks.join(QStringLiteral(", "))),
               kBaseJobs[r] + kLaterColumns[r].mid(0, later));
    for (const auto& h : kHistoryRows)
        f.exec(QStringLiteral("INSERT INTO history VALUES (?, ?, ?, ?, ?, ?, ?)"), h);
    f.exec(QStringLiteral("UPDATE sqlite_sequence SET seq = 9 WHERE name = 'job'"));
    f.exec(QStringLiteral("PRAGMA user_version = %1").arg(version));
}

QList<QVariantList> jobRows(RawSqliteFile& f, const QStringList& names)
{
    QList<QVariantList> out;
    for (const auto& row :
         f.rows(QStringLiteral("SELECT %1 FROM job ORDER BY id").arg(names.join(QStringLiteral(", "))))) {
        QVariantList values;
        for (const QString& n : names)
            values << row.value(n);
        out << values;
    }
    return out;
}

QList<QVariantList> historyRows(RawSqliteFile& f)
{
    QList<QVariantList> out;
    for (const auto& row : f.rows(QStringLiteral("SELECT * FROM history ORDER BY id"))) {
        QVariantList values;
        for (const QString& n :
             {QStringLiteral("id"), QStringLiteral("jobId"), QStringLiteral("startTime"), QStringLiteral("elapsedTime"),
              QStringLiteral("status"), QStringLiteral("numFiles"), QStringLiteral("numBytes")})
            values << row.value(n);
        out << values;
    }
    return out;
}

// Values compare by content whatever type SQLite gave back (1 and 1LL, "x" and QString).
QByteArray readFile(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

bool writeFile(const QString& path, const QByteArray& data)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(data) == data.size();
}

void compareRows(const QList<QVariantList>& actual, const QList<QVariantList>& expected)
{
    QCOMPARE(actual.size(), expected.size());
    for (int r = 0; r < actual.size(); ++r) {
        QCOMPARE(actual[r].size(), expected[r].size());
        for (int c = 0; c < actual[r].size(); ++c) {
            QCOMPARE(actual[r][c].isNull(), expected[r][c].isNull());
            QCOMPARE(actual[r][c].toString(), expected[r][c].toString());
        }
    }
}

const QString kEmbedded = QStringLiteral("Embedded Rclone");

} // namespace

class TestDatabase : public QObject {
    Q_OBJECT
    QTemporaryDir _dir;
    int _n = 0;
    QString freshPath() { return _dir.filePath(QStringLiteral("db%1.db").arg(++_n)); }

private Q_SLOTS:
    void newFileHasTheSchema()
    {
        const QString path = freshPath();
        auto db = openDatabase(path);
        QCOMPARE(await(db->whenOpen()), 0);
        const int foreignKeys = await(db->run([](QSqlDatabase& c) {
            return SqlTable::select(c, QStringLiteral("PRAGMA foreign_keys")).first().value(0).toInt();
        }));
        QCOMPARE(foreignKeys, 1);

        RawSqliteFile f(path);
        QCOMPARE(f.userVersion(), 5);
        QCOMPARE(f.columns(QStringLiteral("job")), kJobColumns);
        QCOMPARE(f.columns(QStringLiteral("history")), kHistoryColumns);
        QStringList objects;
        for (const auto& o : f.schema())
            objects << o[QStringLiteral("type")].toString() + QLatin1Char(' ') + o[QStringLiteral("name")].toString();
        // sqlite_sequence is SQLite's own record of AUTOINCREMENT.
        QCOMPARE(objects, (QStringList{QStringLiteral("table history"), QStringLiteral("table job"),
                                       QStringLiteral("table sqlite_sequence")}));
        for (const auto& o : f.schema())
            if (o[QStringLiteral("name")] != QStringLiteral("sqlite_sequence"))
                QVERIFY(o[QStringLiteral("sql")].toString().contains(
                    QStringLiteral("id INTEGER PRIMARY KEY AUTOINCREMENT")));
    }

    void samePathAnswersSameDatabase()
    {
        const QString path = freshPath();
        auto a = openDatabase(path);
        auto b = openDatabase(QFileInfo(path).absolutePath() + QStringLiteral("/./") + QFileInfo(path).fileName());
        QCOMPARE(a.get(), b.get());
        await(a->whenOpen());
        QCOMPARE(openDatabase(path).get(), a.get());
    }

    void oldFileIsUpgraded_data()
    {
        QTest::addColumn<int>("version");
        QTest::addColumn<QList<QVariantList>>("later"); // the later columns of each job after the upgrade
        const QVariant e = kEmbedded;
        QTest::newRow("1: every step") << 1
                                       << QList<QVariantList>{
                                              {QStringLiteral("[]"), QStringLiteral("false"), kNull, e},
                                              {QStringLiteral("[]"), QStringLiteral("false"), kNull, e},
                                              {QStringLiteral("[]"), QStringLiteral("false"), kNull, e},
                                              {QStringLiteral("[]"), QStringLiteral("false"), kNull, e}};
        QTest::newRow("2: from step 3") << 2
                                        << QList<QVariantList>{
                                               {QStringLiteral("[3]"), QStringLiteral("false"), kNull, e},
                                               {QStringLiteral("[]"), QStringLiteral("false"), kNull, e},
                                               {kNull, QStringLiteral("false"), kNull, e},
                                               {kNull, QStringLiteral("false"), kNull, e}};
        QTest::newRow("3: steps 4 and 5")
            << 3
            << QList<QVariantList>{{QStringLiteral("[3]"), QStringLiteral("false"), kNull, e},
                                   {QStringLiteral("[]"), QStringLiteral("false"), kNull, e},
                                   {kNull, QStringLiteral("true"), QStringLiteral("1"), e},
                                   {kNull, kNull, kNull, e}};
        QTest::newRow("4: the old name only")
            << 4
            << QList<QVariantList>{{QStringLiteral("[3]"), QStringLiteral("false"), kNull, e},
                                   {QStringLiteral("[]"), QStringLiteral("false"), kNull, e},
                                   {kNull, QStringLiteral("true"), QStringLiteral("1"), QStringLiteral("Work NAS")},
                                   {kNull, kNull, kNull, kNull}};
    }
    void oldFileIsUpgraded()
    {
        QFETCH(int, version);
        QFETCH(QList<QVariantList>, later);
        const QString path = freshPath();
        writeOldFile(path, version);

        auto db = openDatabase(path);
        QCOMPARE(await(db->whenOpen()), version);

        RawSqliteFile f(path);
        QCOMPARE(f.userVersion(), 5);
        QCOMPARE(f.columns(QStringLiteral("job")), kJobColumns);
        QCOMPARE(f.columns(QStringLiteral("history")), kHistoryColumns);
        QList<QVariantList> expected;
        for (int r = 0; r < kBaseJobs.size(); ++r)
            expected << kBaseJobs[r] + later[r];
        compareRows(jobRows(f, kBaseNames + kLaterNames), expected);
        compareRows(historyRows(f), kHistoryRows);
        QCOMPARE(f.value(QStringLiteral("SELECT seq FROM sqlite_sequence WHERE name = 'job'")).toInt(), 9);

        // The upgraded file reads through the records like a new one.
        const auto jobs = await(db->run([](QSqlDatabase& c) {
            return SqlTable::readAll<Job>(SqlTable::select(c, QStringLiteral("SELECT * FROM job ORDER BY id")));
        }));
        QCOMPARE(jobs.size(), 4);
        QCOMPARE(jobs[1].title.value(), QStringLiteral("it's; DROP TABLE job; --"));
        QCOMPARE(jobs[1].connectionName.value(), kEmbedded);
    }

    void failedUpgradeLeavesFileUnchanged()
    {
        // A version-1 file that already has one of version 3's columns: step 2 runs, step 3 fails midway.
        const QString path = freshPath();
        writeOldFile(path, 1, QStringLiteral("ALTER TABLE job ADD COLUMN isChildJob TEXT"));
        QList<QVariantMap> schemaBefore, jobsBefore;
        QList<QVariantList> historyBefore;
        {
            RawSqliteFile f(path);
            schemaBefore = f.schema();
            jobsBefore = f.rows(QStringLiteral("SELECT * FROM job ORDER BY id"));
            historyBefore = historyRows(f);
        }

        auto db = openDatabase(path);
        try {
            await(db->whenOpen());
            QFAIL("the upgrade must fail");
        } catch (const DatabaseError& e) {
            QVERIFY2(e.message().contains(QStringLiteral("duplicate column")), qPrintable(e.message()));
        }
        QVERIFY(db->hasFailed());
        // Work asked of a database whose opening failed fails the same way and changes nothing.
        QVERIFY_THROWS_EXCEPTION(DatabaseError, await(db->run([](QSqlDatabase& c) {
                                     SqlTable::exec(c, QStringLiteral("DELETE FROM job"));
                                 })));
        {
            RawSqliteFile f(path);
            QCOMPARE(f.userVersion(), 1);
            QCOMPARE(f.schema(), schemaBefore);
            QCOMPARE(f.rows(QStringLiteral("SELECT * FROM job ORDER BY id")), jobsBefore);
            compareRows(historyRows(f), historyBefore);
            // Mend the file; the next opening tries again instead of answering the failed one.
            f.exec(QStringLiteral("ALTER TABLE job DROP COLUMN isChildJob"));
        }
        auto again = openDatabase(path);
        QVERIFY(again.get() != db.get());
        QCOMPARE(await(again->whenOpen()), 1);
        RawSqliteFile f(path);
        QCOMPARE(f.userVersion(), 5);
        QCOMPARE(f.columns(QStringLiteral("job")), kJobColumns);
    }

    void unusableFileIsLeftUntouched_data()
    {
        QTest::addColumn<bool>("random"); // else a file of a later schema
        QTest::newRow("later schema") << false;
        QTest::newRow("random bytes") << true;
    }

    // A file this version cannot use fails to open, with what is wrong, and is never written: a later
    // program's jobs are neither read as if they were this version's nor changed by it.
    void unusableFileIsLeftUntouched()
    {
        QFETCH(bool, random);
        const QString path = freshPath();
        if (random) {
            QByteArray noise(64 * 1024, '\0');
            for (qsizetype i = 0; i < noise.size(); ++i)
                noise[i] = char(QRandomGenerator::global()->bounded(256));
            QVERIFY(writeFile(path, noise));
        } else {
            RawSqliteFile f(path);
            for (const QString& s : initialScript())
                f.exec(s);
            f.exec(QStringLiteral("ALTER TABLE job ADD COLUMN colour TEXT"));
            f.exec(QStringLiteral("INSERT INTO job (title, connectionName, colour) VALUES ('later', 'Work', 'red')"));
            f.exec(QStringLiteral("PRAGMA user_version = 99"));
        }
        const QByteArray before = readFile(path);
        const QStringList filesBefore = QDir(QFileInfo(path).absolutePath()).entryList(QDir::Files);

        auto db = openDatabase(path);
        if (random) {
            QVERIFY_THROWS_EXCEPTION(DatabaseError, await(db->whenOpen()));
        } else {
            try {
                await(db->whenOpen());
                QFAIL("a later file must not open");
            } catch (const NewerDatabaseError& e) {
                QCOMPARE(e.version(), 99);
                QVERIFY2(e.message().contains(path), qPrintable(e.message()));
            }
        }
        QVERIFY(db->hasFailed());
        Job added;
        added.title = QStringLiteral("mine");
        QVERIFY_THROWS_EXCEPTION(DatabaseError, await(db->run([values = SqlTable::valuesOf(added)](QSqlDatabase& c) {
                                     SqlTable::insertOrReplace(c, QStringLiteral("job"), values);
                                 })));
        // Asked again, it fails again the same way, and still writes nothing.
        QVERIFY_THROWS_EXCEPTION(DatabaseError, await(openDatabase(path)->whenOpen()));
        QCOMPARE(readFile(path), before);
        QCOMPARE(QDir(QFileInfo(path).absolutePath()).entryList(QDir::Files), filesBefore);
    }

    void unwritableFileIsFound_data()
    {
        QTest::addColumn<QString>("locked"); // what cannot be written
        QTest::newRow("nothing") << "";
        QTest::newRow("file") << "file";
        QTest::newRow("folder") << "folder";
    }

    // SQLite opens a file it may not write read-only without a word (also for root, whom an immutable
    // file or folder stops): the write check finds it, and leaves the file as it was either way.
    void unwritableFileIsFound()
    {
        QFETCH(QString, locked);
        QTemporaryDir folder;
        const QString path = folder.filePath(QStringLiteral("vantyx.db"));
        QCOMPARE(await(openDatabase(path)->whenOpen()), 0);
        const QByteArray before = vantyx::test::sha256Of(path);
        const QStringList files = QDir(folder.path()).entryList(QDir::Files);
        vantyx::test::Unwritable lock(locked == u"folder" ? folder.path() : path);
        if (locked.isEmpty())
            lock.undo();
        else if (!lock.done())
            QSKIP("this file system cannot make a file unwritable");

        // Opened anew (the first one went with its last holder), as at the program's start.
        auto db = openDatabase(path);
        QCOMPARE(await(db->whenOpen()), kDatabaseVersion);
        const std::optional<QString> failure = await(db->run(writeFailure));
        QCOMPARE(failure.has_value(), !locked.isEmpty());
        lock.undo();
        QCOMPARE(vantyx::test::sha256Of(path), before);
        QCOMPARE(QDir(folder.path()).entryList(QDir::Files), files);
    }

    void requestsRunInOrderAndFailuresReachTheCaller()
    {
        auto db = openDatabase(freshPath());
        // Posted while the file is still being opened, none awaited before the next is made.
        std::vector<QCoro::Task<qint64>> inserts;
        for (int i = 0; i < 50; ++i) {
            Job j;
            j.title = QString::number(i);
            inserts.push_back(db->run([values = SqlTable::valuesOf(j)](QSqlDatabase& c) {
                return SqlTable::insertOrReplace(c, QStringLiteral("job"), values);
            }));
        }
        auto bad =
            db->run([](QSqlDatabase& c) { SqlTable::exec(c, QStringLiteral("INSERT INTO nowhere VALUES (1)")); });
        auto titles = db->run([](QSqlDatabase& c) {
            QStringList t;
            for (const Job& j :
                 SqlTable::readAll<Job>(SqlTable::select(c, QStringLiteral("SELECT * FROM job ORDER BY id"))))
                t << j.title.valueOr({});
            return t;
        });
        for (int i = 0; i < 50; ++i)
            QCOMPARE(await(std::move(inserts[i])), qint64(i + 1));
        try {
            await(std::move(bad));
            QFAIL("a failing statement must fail its task");
        } catch (const DatabaseError& e) {
            QVERIFY2(e.message().contains(QStringLiteral("no such table")), qPrintable(e.message()));
        }
        const QStringList got = await(std::move(titles));
        QCOMPARE(got.size(), 50);
        for (int i = 0; i < 50; ++i)
            QCOMPARE(got[i], QString::number(i));
    }

    void theFileAndItsJournalsAreTheOwnersOnly_data()
    {
        QTest::addColumn<bool>("older"); // a file an earlier version left readable by all
        QTest::addColumn<QString>("journalMode");
        QTest::newRow("new file, rollback journal") << false << "PERSIST";
        QTest::newRow("new file, write-ahead log") << false << "WAL";
        QTest::newRow("older file, rollback journal") << true << "PERSIST";
        QTest::newRow("older file, write-ahead log") << true << "WAL";
    }

    // The database names folders, remotes and every run: no other user of the machine reads it, nor
    // the journal files SQLite makes beside it, whatever the umask lets new files be.
    void theFileAndItsJournalsAreTheOwnersOnly()
    {
        QFETCH(bool, older);
        QFETCH(QString, journalMode);
        const mode_t oldMask = ::umask(022);
        const auto restoreMask = qScopeGuard([oldMask] { ::umask(oldMask); });
        QTemporaryDir folder;
        const QString path = folder.filePath(QStringLiteral("vantyx.db"));
        const auto modeOf = [](const QString& file) {
            struct stat st {};
            return ::stat(QFile::encodeName(file).constData(), &st) == 0 ? int(st.st_mode & 0777) : -1;
        };
        if (older) {
            {
                RawSqliteFile f(path);
                for (const QString& s : initialScript())
                    f.exec(s);
                f.exec(QStringLiteral("PRAGMA user_version = %1").arg(kDatabaseVersion));
            }
            QVERIFY(QFile::setPermissions(path,
                                          QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther));
            QCOMPARE(modeOf(path), 0644);
        }

        auto db = openDatabase(path);
        QCOMPARE(await(db->whenOpen()), older ? kDatabaseVersion : 0);
        QCOMPARE(modeOf(path), 0600);
        // A journal mode that leaves the journal files in place, so that their rights can be seen.
        await(db->run([journalMode](QSqlDatabase& c) {
            SqlTable::select(c, QStringLiteral("PRAGMA journal_mode = %1").arg(journalMode));
            SqlTable::exec(c, QStringLiteral("INSERT INTO job (title) VALUES ('mine')"));
        }));
        const QStringList journals = journalMode == u"WAL" ? QStringList{QStringLiteral("-wal"), QStringLiteral("-shm")}
                                                           : QStringList{QStringLiteral("-journal")};
        for (const QString& suffix : journals)
            QVERIFY2(modeOf(path + suffix) == 0600,
                     qPrintable(suffix + QStringLiteral(" is %1").arg(modeOf(path + suffix), 0, 8)));
        QCOMPARE(modeOf(path), 0600);
    }

    void processesUpgradeOnce_data()
    {
        QTest::addColumn<int>("files");
        // The database is closed by static destruction, after the application object, as the program ends.
        QTest::newRow("the program's own file") << 0;
        // The window between reading the version and locking the file is short: many files opened in
        // step by every process make an overlap near certain.
        QTest::newRow("many files in step") << 40;
    }
    void processesUpgradeOnce()
    {
        QFETCH(int, files);
        // Each process is a window of the program with the same documents folder, opening the same old
        // files at the same moment.
        QTemporaryDir home;
        QDir(home.path()).mkpath(QStringLiteral("Documents"));
        QStringList paths;
        if (files == 0)
            paths << home.filePath(QStringLiteral("Documents/vantyx.db"));
        for (int i = 0; i < files; ++i)
            paths << home.filePath(QStringLiteral("f%1.db").arg(i));
        for (const QString& p : paths)
            writeOldFile(p, 1);
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("HOME"), home.path());
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), home.filePath(QStringLiteral(".config")));
        const QString helper = QCoreApplication::applicationDirPath() + QStringLiteral("/db_open_helper");
        QVERIFY2(QFile::exists(helper), qPrintable(helper));

        constexpr int kProcesses = 4;
        std::vector<std::unique_ptr<QProcess>> processes;
        for (int i = 0; i < kProcesses; ++i) {
            auto p = std::make_unique<QProcess>();
            p->setProcessEnvironment(env);
            p->setProcessChannelMode(QProcess::ForwardedErrorChannel);
            p->start(helper, files == 0 ? QStringList{} : paths);
            QVERIFY(p->waitForStarted(10000));
            processes.push_back(std::move(p));
        }
        for (auto& p : processes) {
            while (!p->canReadLine())
                QVERIFY(p->waitForReadyRead(10000));
            QCOMPARE(p->readLine().trimmed(), QByteArray("ready"));
        }
        // Written out at once: a QProcess sends buffered input only when waited on.
        for (auto& p : processes) {
            p->write("go\n");
            QVERIFY(p->waitForBytesWritten(10000));
        }
        QStringList reports;
        for (auto& p : processes) {
            QVERIFY(p->waitForFinished(60000));
            const QString out = QString::fromUtf8(p->readAllStandardOutput()).trimmed();
            QVERIFY2(p->exitStatus() == QProcess::NormalExit && p->exitCode() == 0, qPrintable(out));
            reports << out.split(QLatin1Char('\n'));
        }
        QCOMPARE(reports.size(), kProcesses * paths.size());

        QList<QVariantList> expected;
        for (const auto& base : kBaseJobs)
            expected << base + QVariantList{QStringLiteral("[]"), QStringLiteral("false"), kNull, kEmbedded};
        for (const QString& path : paths) {
            QCOMPARE(reports.count(QStringLiteral("found 1 ") + path), 1);
            QCOMPARE(reports.count(QStringLiteral("found 5 ") + path), kProcesses - 1);
            RawSqliteFile f(path);
            QCOMPARE(f.userVersion(), 5);
            compareRows(jobRows(f, kBaseNames + kLaterNames), expected);
            compareRows(historyRows(f), kHistoryRows);
        }
    }
};

VANTYX_TEST_MAIN(TestDatabase)
#include "tst_database.moc"
