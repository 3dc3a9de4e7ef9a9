// ctest-label: integration
#include "api_test_util.h"
#include "file_tree_util.h"
#include "job_test_util.h"
#include "rclone_fixture.h"
#include "ui_test_env.h"
#include "work_folder.h"

#include "core/controller/jobs/job_status_notifier.h"
#include "core/controller/jobs/sync_job_runner.h"
#include "core/controller/jobs/sync_job_store.h"
#include "core/db/database_notice.h"
#include "core/db/database_provider.h"
#include "core/l10n/app_localizations.h"
#include "ui/view/components/custom_filled_button.h"
#include "ui/view/components/dialogs/modal_dialog.h"
#include "ui/view/mount_and_sync/job_manager.h"
#include "ui/view/mount_and_sync/sync_job_dlg.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QRandomGenerator>
#include <QSignalSpy>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QStackedWidget>
#include <QTest>

#include <memory>

using namespace Qt::StringLiterals;
using namespace vantyx::test;

namespace {
// A file that cannot be opened gives the same empty array as an empty file, so two equal results
// say that a file is unchanged only when it could be read both times.
QByteArray readFile(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}
} // namespace

// The program's jobs file replaced by something it cannot use: the user is told at start what is wrong
// and where, the job manager says the jobs are unavailable instead of spinning, and the file stays as
// it was.
class TestJobManagerUnusableFile : public QObject {
    Q_OBJECT

    std::unique_ptr<QWidget> _window;
    // Idle until runWithoutAJobsFileIsFollowed() starts it; the cases before that work on the jobs
    // file alone.
    RcloneFixture _rclone;
    WorkFolder _work;

private Q_SLOTS:
    void initTestCase()
    {
        // One window serves all cases, so a case that opens a dialog has to close it again before
        // the next one searches this window for a JobManager.
        _window = std::make_unique<QWidget>();
        _window->resize(1500, 900);
        _window->show();
        QVERIFY(QTest::qWaitForWindowExposed(_window.get()));
    }

    void unusableFile_data()
    {
        QTest::addColumn<bool>("random"); // else a file of a later schema
        QTest::newRow("random bytes") << true;
        QTest::newRow("later schema") << false;
    }

    void unusableFile()
    {
        QFETCH(bool, random);
        const QString path = databaseFilePath();
        // Each row starts without a file. Otherwise the SQLite branch would open the random bytes
        // that the row before it left behind.
        QFile::remove(path);
        if (random) {
            // SQLite knows a database by its first 16 bytes, which random ones practically never
            // match. bounded(256) gives 0 to 255, so any byte value can occur.
            QByteArray noise(32 * 1024, '\0');
            for (qsizetype i = 0; i < noise.size(); ++i)
                noise[i] = char(QRandomGenerator::global()->bounded(256));
            // The QFile goes out of scope with this block, which flushes and closes it before the
            // bytes are read back below.
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(noise);
        } else {
            // The handle is kept inside this block because removeDatabase() may only be called
            // once no QSqlDatabase object uses the connection any more.
            auto db = QSqlDatabase::addDatabase(u"QSQLITE"_s, u"later"_s);
            db.setDatabaseName(path);
            QVERIFY(db.open());
            // The file gets the program's own tables, so the version number set below is what
            // makes it unusable, not a missing table.
            for (const QString& statement : initialScript())
                QVERIFY(QSqlQuery(db).exec(statement));
            QVERIFY(QSqlQuery(db).exec(u"INSERT INTO job (title) VALUES ('theirs')"_s));
            // SQLite keeps user_version in the file itself and leaves its meaning to the
            // application; 99 plays the later schema here.
            QVERIFY(QSqlQuery(db).exec(u"PRAGMA user_version = 99"_s));
            db.close();
        }
        // The random row never made this connection, and removing an unknown name does nothing.
        QSqlDatabase::removeDatabase(u"later"_s);
        const QByteArray before = readFile(path);
        // The names of the neighbouring files are kept too, so a backup, journal or replacement
        // file left beside the jobs file would show up in the comparison at the end.
        const QStringList filesBefore = QDir(QFileInfo(path).absolutePath()).entryList(QDir::Files);

        const std::optional<QString> notice = await(unusableDatabaseNotice());
        QVERIFY(notice);
        QVERIFY2(notice->contains(path), qPrintable(*notice));
        if (random)
            QVERIFY2(notice->startsWith(u"The file of saved sync jobs cannot be opened"_s), qPrintable(*notice));
        else
            QCOMPARE(*notice, AppLocalizations::of().databaseTooNew(path));

        ModalDialog* dialog = JobManager::show(_window.get());
        QVERIFY(dialog);
        JobManager* m = _window->findChild<JobManager*>();
        QVERIFY(m);
        // The answer about the file comes after show() has returned, so the state is polled. Once
        // unavailable, the manager must no longer count as loading, or it would spin for ever.
        QTRY_VERIFY_WITH_TIMEOUT(m->isUnavailable(), 10000);
        QVERIFY(!m->isLoading());
        QVERIFY(m->unavailableLabel()->isVisible());
        QCOMPARE(m->unavailableLabel()->text(), AppLocalizations::of().savedJobsUnavailable());
        QVERIFY(!m->addButton()->isEnabled());
        QTest::mouseClick(m->addButton(), Qt::LeftButton);
        QVERIFY(!_window->findChild<SyncJobDlg*>());
        QVERIFY(m->rows().isEmpty());
        dialog->close();
        // Waiting for the old manager to go keeps the next row from finding it, and lets its
        // closing finish before the file is compared.
        QTRY_VERIFY(!_window->findChild<JobManager*>());

        QCOMPARE(readFile(path), before);
        QCOMPARE(QDir(QFileInfo(path).absolutePath()).entryList(QDir::Files), filesBefore);
    }

    // rclone runs a job started meanwhile (the editor's immediate Run): it is followed to its end
    // like any other, only not recorded.
    void runWithoutAJobsFileIsFollowed()
    {
        QVERIFY(startOwnRclone(_rclone));
        connectApiTo(_rclone);
        QVERIFY(_work.renew(_rclone.dataDir(), u"run"_s));
        QVERIFY(writeTreeFile(_work.at(u"src/a.txt"_s), "hello"));
        SyncJobSettings settings = SyncJobStore::newJobSettings();
        settings.jobName = u"Now"_s;
        settings.sourceRemote = u"/"_s;
        settings.sourcePath = _work.at(u"src"_s);
        settings.targetRemote = u"/"_s;
        settings.targetPath = _work.at(u"dst"_s);
        const Job job = SyncJobStore::buildRunRows(settings).main;
        // This case depends on running after unusableFile(), whose last row leaves the file in
        // place. With a usable file it stops here instead of failing later on the row id.
        QVERIFY(await(unusableDatabaseNotice()).has_value()); // the later file of the last case

        QSignalSpy accepted(&SyncJobRunner::instance(), &SyncJobRunner::runAccepted);
        QSignalSpy ended(&SyncJobRunner::instance(), &SyncJobRunner::runEnded);
        QVERIFY(SyncJobRunner::runSync(job));
        // wait() sees only signals sent after it begins. The end of the run is polled from its spy
        // instead, because a short run may already be over when this line returns.
        QVERIFY(accepted.wait(10000));
        QTRY_VERIFY_WITH_TIMEOUT(!ended.isEmpty(), 30000);
        QCOMPARE(ended.first().value(1).toLongLong(), -1); // no history row
        QCOMPARE(filesBelow(_work.at(u"dst"_s)), QStringList{u"a.txt"_s});
        QTRY_VERIFY(jobStatusNotifier().trackedJobIds().isEmpty());
    }

    // A sound file again: no notice.
    void soundFileHasNoNotice()
    {
        // No file at all counts as sound. This case has to stay behind the others, since it
        // removes the file that the run above needs.
        QFile::remove(databaseFilePath());
        QCOMPARE(await(unusableDatabaseNotice()), std::nullopt);
    }
};

// Supplies main() for the class. The moc output is included after it because a Q_OBJECT class
// defined in a .cpp file needs its meta-object code in the same file.
VANTYX_UI_TEST_MAIN(TestJobManagerUnusableFile)
#include "tst_job_manager_unusable_file.moc"
