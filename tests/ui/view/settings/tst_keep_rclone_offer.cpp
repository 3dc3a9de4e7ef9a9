// ctest-label: integration
#include "core/controller/engine/embedded_rclone_manager.h"
#include "core/controller/engine/quit_plan.h"
#include "core/controller/program/settings_controller.h"
#include "core/l10n/app_localizations.h"
#include "dialog_driver.h"
#include "explorer_test_util.h"
#include "rclone_fixture.h"
#include "ui/view/components/custom_filled_button.h"
#include "ui/view/components/dialogs/dialog_layer.h"
#include "ui/view/components/dialogs/modal_dialog.h"
#include "ui/view/settings/categories/settings_embedded_rclone.h"
#include "ui/view/settings/settings_categories.h"
#include "ui/view/settings/settings_dialog.h"
#include "ui_test_env.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;
using namespace vantyx::test;
using namespace dialog_driver;

namespace {

// Finds a button by the text it shows, in the language in use; nullptr when the dialog has none
// with that text.
CustomFilledButton* buttonNamed(ModalDialog* d, const QString& text)
{
    for (auto* b : d->findChildren<CustomFilledButton*>())
        if (b->text() == text)
            return b;
    return nullptr;
}

} // namespace

// Unticking "Stop embedded rclone with Vantyx" while an rclone started to end with the program runs.
class TestKeepRcloneOffer : public QObject {
    Q_OBJECT
    QWidget* _window = nullptr;

    // Closes the dialogs from the top down. A closed dialog may live on for a moment, so the
    // QPointer is waited on until it is really deleted; otherwise top() could hand out the same
    // dialog again.
    void closeAll()
    {
        while (auto* top = DialogLayer::of(_window)->top()) {
            QPointer<ModalDialog> g(top);
            top->close();
            QTRY_VERIFY(!g);
        }
    }

private Q_SLOTS:
    void initTestCase()
    {
        // The mount needs FUSE. A skip in initTestCase() skips the test functions too and leaves
        // _window null, which cleanupTestCase() checks for.
        if (!QFile::exists(u"/dev/fuse"_s))
            QSKIP("no FUSE here (/dev/fuse is missing)");
        _window = new QWidget;
        _window->resize(1280, 1000);
        _window->show();
        DialogLayer::setDefaultHost(_window);
    }
    void cleanupTestCase()
    {
        if (!_window)
            return;
        closeAll();
        // rclone may still be running after either row; it is ended and waited for before the
        // window goes.
        await(EmbeddedRcloneManager::instance().kill(), std::chrono::seconds(30));
        delete _window;
    }
    void cleanup()
    {
        closeAll();
        // Sets killRcloneWithApp back as well: the next row needs to find the box ticked.
        SettingsController::instance().restoreAll();
    }

    // The person is offered the restart that lets rclone outlive the program, told which mounts it
    // takes down; a restart unmounts them before rclone ends (none is left dead), a refusal leaves rclone
    // and its mount as they were. Either way the setting is stored.
    void untickingOffersTheRestart_data()
    {
        QTest::addColumn<bool>("restart");
        QTest::newRow("restart now") << true;
        QTest::newRow("not now") << false;
    }
    void untickingOffersTheRestart()
    {
        QFETCH(bool, restart);
        EmbeddedRcloneManager& manager = EmbeddedRcloneManager::instance();
        EmbeddedRcloneManager::StartSettings start;
        start.rclonePath = RcloneFixture::rcloneExecutable();
        QVERIFY(await(manager.start(start), std::chrono::seconds(60)));
        QVERIFY(manager.endsWithProgram());
        // The process id tells a restart from the same rclone running on.
        const qint64 pid = manager.process()->processId();

        QTemporaryDir dir;
        const QString source = dir.filePath(u"source"_s);
        const QString point = dir.filePath(u"point"_s);
        QDir().mkpath(source);
        QDir().mkpath(point);
        QFile hello(source + u"/hello.txt"_s);
        QVERIFY(hello.open(QIODevice::WriteOnly) && hello.write("hello") == 5);
        hello.close();
        const auto mounted = RcloneFixture::post(u"http://127.0.0.1:%1/mount/mount"_s.arg(manager.port()),
                                                 EmbeddedRcloneManager::rcUser(), EmbeddedRcloneManager::rcPassword(),
                                                 {{u"fs"_s, source}, {u"mountPoint"_s, point}});
        QCOMPARE(mounted.status, 200);
        // Declared after dir, so it runs first on leaving: the mount is detached before the
        // temporary folder under it is removed. After a successful restart nothing is mounted and
        // it does nothing; -z detaches even a mount still in use.
        const auto unmount = qScopeGuard([&point] {
            if (isMountedAt(point))
                QProcess::execute(u"fusermount3"_s, {u"-u"_s, u"-z"_s, point});
        });
        // Reading through the mount point shows that the mount works; it may need a moment after
        // the reply.
        QTRY_COMPARE(readTestFile(point + u"/hello.txt"_s), QByteArray("hello"));

        ModalDialog* settingsModal = SettingsDialog::show(_window);
        QVERIFY(settingsModal);
        QCheckBox* box = settingsModal->findChild<SettingsDialog*>()->categories()->embeddedRclone()->stopWithAppBox();
        QVERIFY(box->isChecked());
        box->ensurePolished();
        QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(8, box->height() / 2));
        // Stored at the click, before the question is answered, so the answer has no say in it.
        QVERIFY(!SettingsController::instance().value().killRcloneWithApp);

        const AppLocalizations& l = AppLocalizations::of();
        // The dialog must show exactly what this function returns; the check after it makes sure
        // that the text names the mount.
        const QString question = restartToKeepRcloneQuestion({{source, point}}, false);
        QVERIFY(question.contains(source + u" -> "_s + point));
        QTRY_VERIFY(top(_window) && messageOf(top(_window)) == question);
        ModalDialog* offer = top(_window);
        press(buttonNamed(offer, restart ? l.restartRclone() : l.cancel()));
        // After a refusal the settings dialog is on top again, and the same process id with a
        // readable file shows rclone and its mount untouched.
        if (!restart) {
            QTRY_VERIFY(top(_window) == settingsModal);
            QCOMPARE(manager.process()->processId(), pid);
            QCOMPARE(readTestFile(point + u"/hello.txt"_s), QByteArray("hello"));
            QVERIFY(!SettingsController::instance().value().killRcloneWithApp);
            return;
        }
        // top() is asked afresh on each try, as the offer gives way to the result. The wait covers
        // unmounting, ending rclone and starting it again.
        QTRY_VERIFY_WITH_TIMEOUT(top(_window) && messageOf(top(_window)) == l.rcloneRestarted(), 60000);
        QVERIFY(!isMountedAt(point));
        QVERIFY(manager.process());
        QVERIFY(manager.process()->processId() != pid);
        QVERIFY(!SettingsController::instance().value().killRcloneWithApp);
    }
};

VANTYX_UI_TEST_MAIN(TestKeepRcloneOffer)
#include "tst_keep_rclone_offer.moc"
