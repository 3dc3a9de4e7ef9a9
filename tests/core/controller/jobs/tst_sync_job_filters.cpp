// ctest-label: integration
#include "api_test_util.h"
#include "file_tree_util.h"
#include "job_test_util.h"
#include "rclone_fixture.h"
#include "test_env.h"
#include "work_folder.h"

#include "core/controller/jobs/sync_job_runner.h"
#include "core/controller/jobs/sync_job_store.h"
#include "core/db/database_provider.h"
#include "core/db/sql_table.h"
#include "core/model/job_status.h"
#include "core/model/sync_job_document.h"
#include "core/paths/rclone_path.h"
#include "core/rc/api.h"

#include <QDir>
#include <QTest>

using namespace Qt::StringLiterals;
using namespace vantyx::test;

namespace {

// A rule that a shell would run; as an exclude pattern it only names a file.
const QString kShellRule = QStringLiteral("x; touch pwned $(touch pwned2).txt");

} // namespace

class TestSyncJobFilters : public QObject {
    Q_OBJECT

    RcloneFixture _rclone;
    WorkFolder _work; // a fresh folder per test

    // A job from the alias remote's src to its dst: *.log and the shell-like rule ticked as user
    // rules, *.txt a user rule left unticked, *.mp3 ticked in "Music". Stored and read back as the
    // run reads it.
    Job storedJob()
    {
        SyncJobSettings s = SyncJobStore::newJobSettings();
        s.sourceRemote = QStringLiteral("alias");
        s.sourcePath =
            QStringLiteral("/") + QDir(_rclone.dataDir()).relativeFilePath(_work.path()) + QStringLiteral("/src");
        s.targetRemote = QStringLiteral("alias");
        s.targetPath =
            QStringLiteral("/") + QDir(_rclone.dataDir()).relativeFilePath(_work.path()) + QStringLiteral("/dst");
        FilterTree& t = s.filterTree;
        t.addRule(QStringLiteral("*.log"));
        t.addRule(QStringLiteral("*.txt"));
        t.addRule(kShellRule);
        const int others = t.othersRow();
        t.tick({others, 0});
        t.tick({others, 2});
        const auto& music = t.node({0})->children;
        for (int i = 0; i < music.size(); ++i)
            if (music[i].name == QStringLiteral("*.mp3"))
                t.tick({0, i});
        return await(Job::get(await(SyncJobStore::save(s))));
    }

private Q_SLOTS:
    void initTestCase() { QVERIFY(startOwnRclone(_rclone)); }

    void init()
    {
        QVERIFY(_work.renew(_rclone.dataDir(), QStringLiteral("run")));
        connectApiTo(_rclone);
        resetLogs();
        for (const char* f : {"src/a.txt", "src/notes.log", "src/song.mp3", "src/sub/keep.txt", "src/sub/deep.log",
                              "src/x; touch pwned $(touch pwned2).txt", "dst/stale.txt", "dst/old.log"})
            QVERIFY(writeTreeFile(_work.at(QString::fromUtf8(f))));
    }

    void configuredSyncLeavesTheFilteredFilesAlone()
    {
        const Job job = storedJob();
        const SyncOptions options = SyncJobDocument::syncOptionsOf(*job.configJson.value(), SyncOptionsDefaults::run);
        QCOMPARE(options.ExcludeRule, QStringList({u"*.mp3"_s, u"*.gdoc"_s, u"*.gdraw"_s, u"*.gjam"_s, u"*.gform"_s,
                                                   u"*.gscript"_s, u"*.gsheet"_s, u"*.gslides"_s, u"*.gtable"_s,
                                                   u"*.boxnote"_s, u"*.webdoc"_s, u"*.log"_s, kShellRule}));
        const FsString src = SyncJobRunner::jobFsString(*job.srcRemote.value(), *job.srcPath.value());
        const FsString dst = SyncJobRunner::jobFsString(*job.dstRemote.value(), *job.dstPath.value());

        const int id = await(API::syncSyncJob(src.fs, dst.fs, options));
        QVERIFY2(id > 0, qPrintable(errorLines().join(QLatin1Char('\n'))));
        const JobStatus status = waitForJob(id);
        QVERIFY2(status.success == std::optional(true), qPrintable(status.error.value_or(QString())));

        // Copied: what no ticked pattern names (the unticked *.txt filters nothing). Kept on the
        // destination: an excluded file is neither copied nor deleted. Deleted: what the source lacks.
        QCOMPARE(filesBelow(_work.at(QStringLiteral("dst"))),
                 QStringList({u"a.txt"_s, u"old.log"_s, u"sub/keep.txt"_s}));
        // The rule reached rclone as one pattern: no shell ran it anywhere.
        for (const QString& root :
             {_rclone.rootDir(), _rclone.dataDir(), _work.path(), QDir::currentPath(), isolatedHome()})
            for (const char* made : {"pwned", "pwned2"})
                QVERIFY(!QFileInfo::exists(root + QLatin1Char('/') + QLatin1StringView(made)));
    }

    void dryRunReportsOnlyWhatTheFiltersLetThrough()
    {
        const Job job = storedJob();
        const SyncOptions options =
            SyncJobDocument::syncOptionsOf(*job.configJson.value(), SyncOptionsDefaults::dryRun);
        const FsString src = SyncJobRunner::jobFsString(*job.srcRemote.value(), *job.srcPath.value());
        const FsString dst = SyncJobRunner::jobFsString(*job.dstRemote.value(), *job.dstPath.value());
        const QString output =
            await(API::runSyncJobWithCoreCommand(src.fs, dst.fs, options, _rclone.configPath(), false, true));
        QVERIFY2(output.contains(QStringLiteral("a.txt")), qPrintable(output));
        QVERIFY(output.contains(QStringLiteral("stale.txt"))); // would be deleted
        QVERIFY(!output.contains(QStringLiteral("song.mp3")));
        QVERIFY(!output.contains(QStringLiteral("notes.log")));
        QVERIFY(!output.contains(QStringLiteral("old.log")));
        QVERIFY(!output.contains(QStringLiteral("pwned")));
        QCOMPARE(filesBelow(_work.at(QStringLiteral("dst"))), QStringList({u"old.log"_s, u"stale.txt"_s}));
    }
};

VANTYX_TEST_MAIN(TestSyncJobFilters)
#include "tst_sync_job_filters.moc"
