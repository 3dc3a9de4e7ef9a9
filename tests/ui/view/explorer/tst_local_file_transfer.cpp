// ctest-label: integration
#include "api_test_util.h"
#include "dialog_driver.h"
#include "explorer_test_util.h"
#include "job_test_util.h"
#include "rclone_fixture.h"
#include "ui_test_env.h"

#include "core/controller/jobs/job_status_notifier.h"
#include "core/controller/program/settings_controller.h"
#include "ui/util/file_picker.h"
#include "ui/view/components/custom_filled_button.h"
#include "ui/view/explorer/local_file_transfer.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

using namespace vantyx::test;

namespace {

// Runs uploads and downloads between the local disk and an rclone remote named alias, with a
// scripted picker in place of the real file dialogs. Each test prepares files on disk, sets the
// picker's answers and perhaps a default folder, then awaits a LocalFileTransfer call. It checks
// what was asked and polls the disk, since jobs may still be running when the call returns. The
// rclone instance, the picker and the settings are shared by all tests, so init() resets the
// picker and the default folders and gives every test its own folder.
constexpr int kJobEndTimeoutMs = 30000;

// Without a default folder a picker opens where the person last chose, else at home: an existing folder,
// never the working folder of the shell that started the program.
void verifyStartsAtHomeOrTheLastChoice(const QString& folder)
{
    // An empty path is no folder either, so this also fails when the picker was never asked. A
    // failed check returns from this helper alone: the test is marked as failed, but its caller
    // runs on.
    QVERIFY2(QFileInfo(folder).isDir(), qPrintable(folder));
    QVERIFY(QDir(folder) != QDir(QDir::currentPath()));
}

// Answers the pickers as a person would and remembers how it was asked.
class AnsweringPicker : public FilePicker {
public:
    QStringList files; // what the file picker answers; empty = cancelled
    QString folder;    // what the folder picker answers; empty = cancelled
    QStringList asked; // "files" or "folder" per question
    QString title;
    QString startFolder;

    // Returns at once without opening a window, so a test needs no one to close a dialog. The
    // parent and the last argument are ignored.
    QStringList openFiles(QWidget*, const QString& t, const QString& f, const QString&) override
    {
        asked.append(QStringLiteral("files"));
        title = t;
        startFolder = f;
        return files;
    }
    QString openFolder(QWidget*, const QString& t, const QString& f) override
    {
        asked.append(QStringLiteral("folder"));
        title = t;
        startFolder = f;
        return folder;
    }
};

} // namespace

class LocalFileTransferTest : public QObject {
    Q_OBJECT
    RcloneFixture _rclone;
    // FilePicker gets the address of this member, so it has to stay the same object for the whole
    // run.
    AnsweringPicker _picker;
    // _name and _disk are two views of one folder: for _name "l1", the remote sees alias:l1 and
    // the disk has l1 below rclone's data folder.
    QString _name;
    QString _disk;
    QTemporaryDir _local;

    QString disk(const QString& rel) const { return _disk + u'/' + rel; }
    FileItem aliasFolder(const QString& rel) const
    {
        return explorerFolder(QStringLiteral("alias"), _name + u'/' + rel);
    }
    FileItem aliasFile(const QString& rel) const { return explorerFile(QStringLiteral("alias"), _name + u'/' + rel); }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(startOwnRclone(_rclone));
        connectApiTo(_rclone);
        FilePicker::setInstance(&_picker);
    }
    // The picker goes away with this test object, so the registered pointer is cleared first.
    void cleanupTestCase() { FilePicker::setInstance(nullptr); }

    void init()
    {
        // init() runs before every data row as well, so the counter gives each row a fresh folder
        // (l1, l2, ...) and files left by an earlier row can't satisfy a later check.
        static int n = 0;
        _name = QStringLiteral("l%1").arg(++n);
        _disk = _rclone.dataDir() + u'/' + _name;
        QVERIFY(QDir().mkpath(disk(QStringLiteral("in"))));
        // Assigns into the registered object instead of replacing it. Its answers are now empty,
        // which means cancelled until a test fills them in.
        _picker = AnsweringPicker();
        resetLogs();
        SettingsController& settings = SettingsController::instance();
        // The settings object outlives a test, so a default folder set by one row would otherwise
        // still apply in the next.
        settings.updateDefaultUploadFolder(QString());
        settings.updateDefaultDownloadFolder(QString());
        settings.updateShowUploadJobs(true);
        settings.updateShowDownloadJobs(true);
    }

    void uploadThePickedFiles_data()
    {
        QTest::addColumn<QString>("defaultFolder"); // "existing", "missing" or ""
        QTest::addColumn<bool>("startsThere");
        QTest::newRow("no default folder") << "" << false;
        QTest::newRow("an existing default folder") << "existing" << true;
        QTest::newRow("a default folder that is gone") << "missing" << false;
    }
    void uploadThePickedFiles()
    {
        QFETCH(QString, defaultFolder);
        QFETCH(bool, startsThere);
        const QString up = _local.filePath(_name + QStringLiteral("-up"));
        QVERIFY(writeTestFile(up + QStringLiteral("/one.txt"), "one"));
        QVERIFY(writeTestFile(up + QStringLiteral("/two.txt"), "two"));
        // The "missing" row points to a subfolder that is never created. The empty row keeps the
        // blank setting from init().
        if (defaultFolder == u"existing")
            SettingsController::instance().updateDefaultUploadFolder(up);
        else if (defaultFolder == u"missing")
            SettingsController::instance().updateDefaultUploadFolder(up + QStringLiteral("/gone"));
        // The answer is the same in every row, so only the folder the picker opens in depends on
        // the setting.
        _picker.files = {up + QStringLiteral("/one.txt"), up + QStringLiteral("/two.txt")};

        await(LocalFileTransfer::uploadFilesLocalRclone(nullptr, aliasFolder(QStringLiteral("in"))));
        QCOMPARE(_picker.asked, QStringList{QStringLiteral("files")});
        QCOMPARE(_picker.title, QStringLiteral("Select files to upload"));
        if (startsThere)
            QCOMPARE(_picker.startFolder, up);
        else
            verifyStartsAtHomeOrTheLastChoice(_picker.startFolder);
        // Two picked files give two upload jobs, one for each file. This is checked without
        // waiting, so both ids must be logged by the time the awaited call ends.
        QCOMPARE(startedJobIds(QStringLiteral("Upload")).size(), 2);
        QTRY_COMPARE_WITH_TIMEOUT(readTestFile(disk(QStringLiteral("in/one.txt"))), QByteArray("one"),
                                  kJobEndTimeoutMs);
        QTRY_COMPARE_WITH_TIMEOUT(readTestFile(disk(QStringLiteral("in/two.txt"))), QByteArray("two"),
                                  kJobEndTimeoutMs);
        const QString location = QStringLiteral("alias:") + _name + QStringLiteral("/in");
        QTRY_VERIFY_WITH_TIMEOUT(jobStatusNotifier().value().contains(location), kJobEndTimeoutMs);
        jobStatusNotifier().removePath(location);
    }

    void downloadIntoTheDefaultFolderOrThePickedOne_data()
    {
        QTest::addColumn<QString>("defaultFolder"); // "existing", "missing" or ""
        QTest::addColumn<bool>("asks");
        QTest::newRow("an existing default folder: no question") << "existing" << false;
        QTest::newRow("no default folder") << "" << true;
        QTest::newRow("a default folder that is gone") << "missing" << true;
    }
    void downloadIntoTheDefaultFolderOrThePickedOne()
    {
        QFETCH(QString, defaultFolder);
        QFETCH(bool, asks);
        QVERIFY(writeTestFile(disk(QStringLiteral("in/a.txt")), "a"));
        QVERIFY(writeTestFile(disk(QStringLiteral("in/sub/b.txt")), "b"));
        const QString down = _local.filePath(_name + QStringLiteral("-down"));
        QVERIFY(QDir().mkpath(down));
        if (defaultFolder == u"existing")
            SettingsController::instance().updateDefaultDownloadFolder(down);
        else if (defaultFolder == u"missing")
            SettingsController::instance().updateDefaultDownloadFolder(down + QStringLiteral("/gone"));
        // Set even for the row that should not ask. A needless question would still put the files
        // in the right place, so only the check of the asked list can reveal it.
        _picker.folder = down;

        await(LocalFileTransfer::downloadFilesLocalRclone(
            nullptr, {aliasFile(QStringLiteral("in/a.txt")), aliasFolder(QStringLiteral("in/sub"))}));
        QCOMPARE(_picker.asked, asks ? QStringList{QStringLiteral("folder")} : QStringList());
        if (asks) {
            QCOMPARE(_picker.title, QString());
            verifyStartsAtHomeOrTheLastChoice(_picker.startFolder);
        }
        QTRY_COMPARE_WITH_TIMEOUT(readTestFile(down + QStringLiteral("/a.txt")), QByteArray("a"), kJobEndTimeoutMs);
        QTRY_COMPARE_WITH_TIMEOUT(readTestFile(down + QStringLiteral("/sub/b.txt")), QByteArray("b"), kJobEndTimeoutMs);
        // A local target is published as "/:" followed by its absolute path, unlike the "alias:"
        // form of an upload.
        QTRY_VERIFY_WITH_TIMEOUT(jobStatusNotifier().value().contains(QStringLiteral("/:") + down), kJobEndTimeoutMs);
        jobStatusNotifier().removePath(QStringLiteral("/:") + down);
    }

    // An upload or download onto a name the folder already holds replaces it only when the person says so.
    void takenNamesAreAskedAbout_data()
    {
        QTest::addColumn<bool>("upload");
        QTest::addColumn<QString>("answer");
        QTest::newRow("upload, skip") << true << "skipButton";
        QTest::newRow("upload, replace") << true << "replaceButton";
        QTest::newRow("download, skip") << false << "skipButton";
        QTest::newRow("download, replace") << false << "replaceButton";
    }
    void takenNamesAreAskedAbout()
    {
        QFETCH(bool, upload);
        QFETCH(QString, answer);
        // The question about taken names is looked up as a dialog of this window, so this test
        // passes a real parent where the others pass nullptr.
        QWidget window;
        window.resize(1280, 900);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        const QString here = _local.filePath(_name + QStringLiteral("-here"));
        const QString there = disk(QStringLiteral("in"));
        const QString from = upload ? here : there;
        const QString to = upload ? there : here;
        // a.txt exists on both sides and b.txt only at the source, so just one of the two names is
        // taken.
        QVERIFY(writeTestFile(from + QStringLiteral("/a.txt"), "new a"));
        QVERIFY(writeTestFile(from + QStringLiteral("/b.txt"), "new b"));
        QVERIFY(writeTestFile(to + QStringLiteral("/a.txt"), "old a"));
        // Held rather than awaited right away: the transfer waits for an answer that this same
        // function gives further down, so awaiting it here would never reach the click.
        QCoro::Task<> transfer;
        if (upload) {
            _picker.files = {here + QStringLiteral("/a.txt"), here + QStringLiteral("/b.txt")};
            transfer = LocalFileTransfer::uploadFilesLocalRclone(&window, aliasFolder(QStringLiteral("in")));
        } else {
            _picker.folder = here;
            transfer = LocalFileTransfer::downloadFilesLocalRclone(
                &window, {aliasFile(QStringLiteral("in/a.txt")), aliasFile(QStringLiteral("in/b.txt"))});
        }
        QTRY_VERIFY(dialog_driver::top(&window));
        ModalDialog* question = dialog_driver::top(&window);
        QCOMPARE(dialog_driver::titleOf(question), QStringLiteral("Replace existing items?"));
        // The blank line directly before a.txt shows that it is the only name listed; b.txt is not
        // in conflict.
        QVERIFY(dialog_driver::messageOf(question).endsWith(QStringLiteral("\n\na.txt")));
        QTest::mouseClick(question->findChild<CustomFilledButton*>(answer), Qt::LeftButton);
        await(std::move(transfer));
        // b.txt must arrive whatever the answer. It is awaited first because in the skip rows
        // a.txt reads "old a" from the start, which alone would not show that a transfer took
        // place.
        QTRY_COMPARE_WITH_TIMEOUT(readTestFile(to + QStringLiteral("/b.txt")), QByteArray("new b"), kJobEndTimeoutMs);
        QTRY_COMPARE_WITH_TIMEOUT(readTestFile(to + QStringLiteral("/a.txt")),
                                  answer == u"replaceButton" ? QByteArray("new a") : QByteArray("old a"),
                                  kJobEndTimeoutMs);
    }

    void aCancelledPickerSendsNothing()
    {
        // init() left both answers empty, so each picker reports a cancel. It also left no default
        // download folder, so the download has to ask. in/a.txt is never created, as no job should
        // get as far as reading it.
        await(LocalFileTransfer::uploadFilesLocalRclone(nullptr, aliasFolder(QStringLiteral("in"))));
        await(LocalFileTransfer::downloadFilesLocalRclone(nullptr, {aliasFile(QStringLiteral("in/a.txt"))}));
        QCOMPARE(_picker.asked, (QStringList{QStringLiteral("files"), QStringLiteral("folder")}));
        QVERIFY(stateLog().isEmpty());
    }
};

VANTYX_UI_TEST_MAIN(LocalFileTransferTest)
#include "tst_local_file_transfer.moc"
