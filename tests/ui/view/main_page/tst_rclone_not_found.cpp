// ctest-label: integration
#include "rclone_fixture.h"
#include "screenshot.h"
#include "test_env.h"
#include "ui_test_env.h"

#include "core/controller/connections/connection_controller.h"
#include "core/controller/engine/embedded_rclone_manager.h"
#include "core/controller/program/settings_controller.h"
#include "core/l10n/app_localizations.h"
#include "core/settings/settings_store.h"
#include "ui/util/file_picker.h"
#include "ui/view/components/custom_filled_button.h"
#include "ui/view/components/dialogs/dialog_layer.h"
#include "ui/view/components/dialogs/modal_dialog.h"
#include "ui/view/components/plain_label.h"
#include "ui/view/main_page/main_page.h"
#include "ui/view/main_page/main_status_bar.h"
#include "ui/view/settings/settings_dialog.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QVBoxLayout>

using namespace vantyx::test;

namespace {
// Runs the main page against the real engine, settings and connection singletons in a state where
// no rclone can be found. initTestCase brings about the failed start, and the single test then
// walks one window through the whole way back: dialog, settings, closing, reopening, a cancelled
// choice and a real one. Each step begins from the dialogs and settings the step before left
// behind, so their order matters. A stub picker stands in for the system file dialog and answers
// from a field the test changes midway.
class OneFilePicker : public FilePicker {
public:
    QString file;
    int opened = 0;
    QStringList openFiles(QWidget*, const QString&, const QString&, const QString&) override
    {
        ++opened;
        // An empty path gives an empty list, which is how a cancelled picker looks to the caller;
        // a set path gives a list of exactly one file.
        return file.isEmpty() ? QStringList() : QStringList{file};
    }
};
} // namespace

// A new user without rclone: the start tells that rclone was not found and where it was looked for,
// offers to choose it and the settings, and runs once it is chosen.
class TestRcloneNotFound : public QObject {
    Q_OBJECT
    QTemporaryDir _emptyPath;
    QString _rclone; // found before PATH is emptied
    OneFilePicker _picker;
    std::unique_ptr<QWidget> _window;
    // The window owns the page through its layout, so this pointer only observes it and becomes
    // null when the window is destroyed.
    QPointer<MainPage> _page;

    QList<ModalDialog*> dialogs() const
    {
        DialogLayer* layer = DialogLayer::of(_page);
        return layer ? layer->dialogs() : QList<ModalDialog*>();
    }
    // Looks the dialogs up afresh on each call and gives null when none is open, so it can be
    // polled inside QTRY_VERIFY while dialogs come and go. The last dialog in the list counts as
    // the topmost.
    QWidget* top() const { return dialogs().isEmpty() ? nullptr : dialogs().last()->panel(); }
    CustomFilledButton* button(const char* name) const
    {
        return top() ? top()->findChild<CustomFilledButton*>(QLatin1String(name)) : nullptr;
    }

private Q_SLOTS:
    void initTestCase()
    {
        _rclone = RcloneFixture::rcloneExecutable();
        QVERIFY(QFileInfo(_rclone).isExecutable());
        // No rclone on PATH, none beside the program, no location set: the start finds nothing.
        qputenv("PATH", QFile::encodeName(_emptyPath.path()));
        SettingsController::instance().updateLocalRcloneLocation(QString());
        EmbeddedRcloneManager::instance().setFirstPort(RcloneFixture::freePort());
        // The start has to finish with false before the page is built, because the test expects
        // the page to meet a failure that has already happened.
        QVERIFY(!await(EmbeddedRcloneManager::instance().start(
            EmbeddedRcloneManager::startSettingsFrom(SettingsController::instance().store()))));
        QVERIFY(EmbeddedRcloneManager::instance().rcloneNotFound());
        QVERIFY(!ConnectionController::instance().selectedConnection());
        FilePicker::setInstance(&_picker);
    }
    void cleanupTestCase()
    {
        // The registered picker is a member of this object, so it is unregistered before the
        // object and the picker go away.
        FilePicker::setInstance(nullptr);
        _window.reset();
        await(EmbeddedRcloneManager::instance().kill());
    }

    void toldWhereItLookedThenStartsTheChosenRclone()
    {
        const AppLocalizations& l = AppLocalizations::of();
        MainPageServices services;
        services.showConnectionManager = [](QWidget*) {};
        _window = std::make_unique<QWidget>(nullptr, Qt::FramelessWindowHint);
        auto* box = new QVBoxLayout(_window.get());
        box->setContentsMargins(0, 0, 0, 0);
        _page = new MainPage(SettingsStore::instance(), std::move(services));
        box->addWidget(_page);
        _window->resize(1280, 1000);
        _window->show();
        QVERIFY(QTest::qWaitForWindowExposed(_window.get()));

        // Nothing is clicked before this: the page has to open the dialog by itself, and the
        // polling lets the event loop run until it does.
        QTRY_VERIFY(top());
        QCOMPARE(top()->objectName(), QStringLiteral("rcloneNotFoundDialog"));
        QStringList texts;
        for (auto* label : top()->findChildren<QLabel*>())
            texts << label->text();
        QVERIFY(texts.contains(l.rcloneNotFoundTitle()));
        // The label is compared as a whole, so the order and line breaks count: first the bullet
        // with the program's directory plus /rclone, then on a new line the bullet for the emptied
        // PATH.
        const QString places = QStringLiteral("\u2022 ") + QCoreApplication::applicationDirPath() +
                               QStringLiteral("/rclone\n\u2022 ") + l.rcloneSearchedOnPath(_emptyPath.path());
        QVERIFY2(texts.contains(l.rcloneNotFoundLooked(places)), qPrintable(texts.join(u'|')));
        saveScreenshot(_window.get(), QStringLiteral("rclone-not-found"));

        // The settings open over it; closed, the dialog is still there.
        QTest::mouseClick(button("settingsButton"), Qt::LeftButton);
        QTRY_VERIFY(top() && top()->findChild<SettingsDialog*>());
        // The settings were opened last, so the last entry is the one to close, and the dialog
        // beneath becomes the top one again.
        dialogs().last()->close();
        QTRY_COMPARE(top()->objectName(), QStringLiteral("rcloneNotFoundDialog"));

        // Closed, the way back stays in the status line.
        QTest::mouseClick(button("closeButton"), Qt::LeftButton);
        QTRY_VERIFY(dialogs().isEmpty());
        QPushButton* offer = _page->statusBar()->offerButton();
        QVERIFY(offer->isVisible());
        QCOMPARE(offer->text(), l.chooseRclone());
        QTest::mouseClick(offer, Qt::LeftButton);
        QTRY_COMPARE(top()->objectName(), QStringLiteral("rcloneNotFoundDialog"));

        // A picker left without a choice changes nothing.
        QTest::mouseClick(button("chooseRcloneButton"), Qt::LeftButton);
        // Checked straight after the click without polling, so the picker must be opened within
        // the click handler itself. The file is still empty here, which makes this the cancelled
        // case.
        QCOMPARE(_picker.opened, 1);
        QCOMPARE(SettingsController::instance().value().localRcloneLocation, QString());

        _picker.file = _rclone;
        // wait() returns true only for a signal that arrives while it is waiting, so the page must
        // be announced after the click has returned. The long limit leaves time for a real rclone
        // to start.
        QSignalSpy shown(_page, &MainPage::fullPageShown);
        QTest::mouseClick(button("chooseRcloneButton"), Qt::LeftButton);
        QVERIFY(shown.wait(60000));
        QCOMPARE(SettingsController::instance().value().localRcloneLocation, _rclone);
        QVERIFY(EmbeddedRcloneManager::instance().port() != -1);
        // initTestCase found no selected connection, so this one was selected by the start that
        // followed the choice.
        QVERIFY(ConnectionController::instance().selectedConnection()->isInternal);
        QTRY_VERIFY(dialogs().isEmpty());
        QVERIFY(!_page->showsNoConnectionForm());
        QVERIFY(_page->statusBar()->statusLabel()->text().startsWith(QStringLiteral("Connected to rclone v")));
        // This is the same button fetched before the dialog was reopened: once connected it is
        // hidden, and the pointer must still be valid.
        QVERIFY(!offer->isVisible());
    }
};

VANTYX_UI_TEST_MAIN(TestRcloneNotFound)
#include "tst_rclone_not_found.moc"
