// ctest-label: integration
#include "api_test_util.h"
#include "dialog_driver.h"
#include "fake_rc_connection.h"
#include "picture_check.h"
#include "rclone_fixture.h"
#include "readable_in_both_themes.h"
#include "screenshot.h"
#include "theme_test_util.h"
#include "ui_test_env.h"

#include "core/controller/remotes/fetch_remote_list.h"
#include "core/controller/remotes/new_remote_controller.h"
#include "core/l10n/app_localizations.h"
#include "core/l10n/locale_notifier.h"
#include "ui/view/app_theme.h"
#include "ui/view/components/custom_filled_button.h"
#include "ui/view/explorer/explorer_panel_key.h"
#include "ui/view/explorer/explorer_panel_view.h"
#include "ui/view/remote/new_remote_dialog.h"
#include "ui/view/remote/new_remote_name_page.h"
#include "ui/view/remote/new_remote_provider_page.h"
#include "ui/view/remote/new_remote_provider_tile.h"
#include "ui/view/remote/new_remote_step_title.h"
#include "ui/view/remote/remote_manager_dialog.h"
#include "ui/view/remote/remote_panel.h"
#include "ui/view/remote/remote_usage_chart.h"
#include "ui/view/theme_notifier.h"

#include <QApplication>
#include <QGridLayout>
#include <QJsonArray>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>

#include <memory>

using namespace Qt::StringLiterals;
using namespace vantyx::test;
using namespace dialog_driver;

class TestRemoteManagerDialog : public QObject {
    Q_OBJECT
    RcloneFixture rclone;
    std::unique_ptr<QWidget> window;
    QPointer<ModalDialog> dialog;

    RemoteManagerDialog* manager() const { return dialog ? dialog->findChild<RemoteManagerDialog*>() : nullptr; }

    QStringList cardNames() const
    {
        QStringList names;
        for (RemotePanel* card : manager()->cards())
            names << card->remoteItem().remoteName;
        return names;
    }
    RemotePanel* card(const QString& name) const
    {
        for (RemotePanel* c : manager()->cards())
            if (c->remoteItem().remoteName == name)
                return c;
        return nullptr;
    }
    QStringList rcloneRemotes() const
    {
        QStringList names;
        for (const QJsonValue& v : rclone.call(QStringLiteral("config/listremotes")).body.value(u"remotes"_s).toArray())
            names << v.toString();
        return names;
    }

    // Opens the manager and waits until it shows the list it asked rclone for.
    void openManager()
    {
        QSignalSpy listed(&FetchRemoteList::instance(), &StateHolderBase::changed);
        dialog = RemoteManagerDialog::show(window.get());
        QVERIFY(dialog);
        QVERIFY(listed.wait(15000));
    }

    void pressDeleteOn(const QString& name)
    {
        RemotePanel* c = card(name);
        QVERIFY(c);
        press(c->findChild<QPushButton*>(QStringLiteral("deleteButton")));
        QTRY_COMPARE(titleOf(top(window.get())), QStringLiteral("Confirm Delete"));
        QCOMPARE(messageOf(top(window.get())), QStringLiteral("Are you sure you want to delete ") + name + u'?');
    }

    NewRemoteDialog* wizard() const
    {
        ModalDialog* d = top(window.get());
        return d ? d->findChild<NewRemoteDialog*>() : nullptr;
    }
    // Saves what the wizard holds, from its last page.
    void saveWizard()
    {
        QTest::mouseClick(wizard()->stepTitle(4), Qt::LeftButton);
        QPointer<ModalDialog> open = top(window.get());
        press(wizard()->nextButton());
        QTRY_VERIFY_WITH_TIMEOUT(!open, 15000);
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(rclone.start());
        connectApiTo(rclone);
        await(NewRemoteController::instance().init()); // the wizard's back ends
    }
    void init()
    {
        connectApiTo(rclone);
        window = std::make_unique<QWidget>();
        window->resize(1100, 850);
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    }
    void cleanup()
    {
        window.reset();
        QTRY_VERIFY(!dialog);
    }

    // Every remote of the connection as a card in rclone's order, three to a row, then the new-remote tile.
    void listsTheRemotesAsCards()
    {
        openManager();
        QCOMPARE(titleOf(dialog), QStringLiteral("Remote Manager"));
        QCOMPARE(rcloneRemotes(), (QStringList{u"mem"_s, u"local"_s, u"alias"_s}));
        QCOMPARE(cardNames(), rcloneRemotes());
        auto* grid = qobject_cast<QGridLayout*>(manager()->findChild<QWidget*>(QStringLiteral("remoteGrid"))->layout());
        QVERIFY(grid);
        QCOMPARE(grid->itemAtPosition(0, 2)->widget(), card(QStringLiteral("alias")));
        QCOMPARE(grid->itemAtPosition(1, 0)->widget(), manager()->newRemoteTile());
        for (RemotePanel* c : manager()->cards()) {
            QVERIFY(!c->isInExplorerPanel());
            QCOMPARE(c->panelIndex(), 0);
        }

        // The local remote's quota as rclone gives it; the memory remote has none.
        RemotePanel* local = card(QStringLiteral("local"));
        QTRY_VERIFY_WITH_TIMEOUT(local->isUsageShown(), 15000);
        QVERIFY(local->findChild<RemoteUsageChart*>(QStringLiteral("usageChart")));
        QCOMPARE(local->findChildren<QWidget*>(QStringLiteral("legendRow")).size(), 2);
        RemotePanel* mem = card(QStringLiteral("mem"));
        QTRY_VERIFY_WITH_TIMEOUT(mem->isUsageShown(), 15000);
        QCOMPARE(mem->findChild<PlainLabel*>(QStringLiteral("usageMessage"))->text(), QStringLiteral("Not measured"));

        // The close icon closes the manager.
        press(dialog->findChild<QToolButton*>(QStringLiteral("dialogCloseButton")));
        QTRY_VERIFY(!dialog);
    }

    // A remote goes only once Delete of the question is pressed; Cancel leaves it in rclone and the grid.
    void deletesAfterConfirmation()
    {
        QCOMPARE(rclone
                     .call(QStringLiteral("config/create"),
                           {{u"name"_s, u"doomed"_s}, {u"type"_s, u"memory"_s}, {u"parameters"_s, QJsonObject()}})
                     .status,
                 200);
        openManager();
        QCOMPARE(cardNames(), (QStringList{u"mem"_s, u"local"_s, u"alias"_s, u"doomed"_s}));

        pressDeleteOn(QStringLiteral("doomed"));
        press(top(window.get())->findChild<CustomFilledButton*>(QStringLiteral("cancelButton")));
        QTRY_COMPARE(top(window.get()), dialog.data());
        QVERIFY(rcloneRemotes().contains(QStringLiteral("doomed")));
        QVERIFY(card(QStringLiteral("doomed")));

        // Escape, too, only closes the question.
        pressDeleteOn(QStringLiteral("doomed"));
        QTest::keyClick(top(window.get()), Qt::Key_Escape);
        QTRY_COMPARE(top(window.get()), dialog.data());
        QVERIFY(rcloneRemotes().contains(QStringLiteral("doomed")));

        QSignalSpy rebuilt(manager(), &RemoteManagerDialog::rebuilt);
        pressDeleteOn(QStringLiteral("doomed"));
        press(top(window.get())->findChild<CustomFilledButton*>(QStringLiteral("deleteButton")));
        QTRY_VERIFY_WITH_TIMEOUT(!cardNames().contains(QStringLiteral("doomed")), 15000);
        QCOMPARE(cardNames(), (QStringList{u"mem"_s, u"local"_s, u"alias"_s}));
        QVERIFY(!rcloneRemotes().contains(QStringLiteral("doomed")));
        QVERIFY(rebuilt.count() >= 1);
        QCOMPARE(top(window.get()), dialog.data());
    }

    // The tile opens the wizard; the remote it saves gets its card before the tile.
    void createsThroughTheTile()
    {
        openManager();
        press(manager()->newRemoteTile());
        QTRY_VERIFY(wizard());
        QCOMPARE(titleOf(top(window.get())), QStringLiteral("New Remote"));
        QVERIFY(!wizard()->state().isEditMode());
        NewRemoteProviderTile* memory = nullptr;
        for (NewRemoteProviderTile* t : wizard()->providerPage()->shownTiles())
            if (t->title()->text() == u"memory")
                memory = t;
        QVERIFY(memory);
        wizard()->providerPage()->list()->ensureWidgetVisible(memory);
        QTest::mouseClick(memory, Qt::LeftButton, {}, QPoint(memory->width() / 2, memory->height() / 2));
        QVERIFY(memory->radio()->isChecked());
        QTest::mouseClick(wizard()->stepTitle(3), Qt::LeftButton);
        typeInto(wizard()->namePage()->field(), QStringLiteral("fresh"));
        saveWizard();
        QTRY_VERIFY_WITH_TIMEOUT(cardNames().contains(QStringLiteral("fresh")), 15000);
        QCOMPARE(cardNames(), rcloneRemotes());
        auto* grid = qobject_cast<QGridLayout*>(manager()->findChild<QWidget*>(QStringLiteral("remoteGrid"))->layout());
        QCOMPARE(grid->itemAtPosition(1, 0)->widget(), card(QStringLiteral("fresh")));
        QCOMPARE(grid->itemAtPosition(1, 1)->widget(), manager()->newRemoteTile());
        QCOMPARE(top(window.get()), dialog.data());
        QCOMPARE(rclone.call(QStringLiteral("config/delete"), {{u"name"_s, u"fresh"_s}}).status, 200);
    }

    // Edit opens the wizard for that remote; after its save the card's onChanged draws the grid again.
    void editsThroughTheWizard()
    {
        openManager();
        QSignalSpy rebuilt(manager(), &RemoteManagerDialog::rebuilt);
        press(card(QStringLiteral("alias"))->findChild<QPushButton*>(QStringLiteral("editButton")));
        QTRY_VERIFY(wizard());
        QCOMPARE(titleOf(top(window.get())), QStringLiteral("Edit Remote"));
        QCOMPARE(wizard()->state().editRemoteName(), std::optional<QString>(QStringLiteral("alias")));
        QTRY_VERIFY_WITH_TIMEOUT(wizard()->state().hasProvider(), 15000); // prefilled from config/get
        saveWizard();
        QTRY_VERIFY_WITH_TIMEOUT(rebuilt.count() >= 1, 15000);
        QVERIFY(card(QStringLiteral("alias")));
        QCOMPARE(
            rclone.call(QStringLiteral("config/get"), {{u"name"_s, u"alias"_s}}).body.value(u"remote"_s).toString(),
            rclone.dataDir());
    }

    // rclone refuses the delete: the notice says so and the card stays.
    void refusedDeleteShowsTheNotice()
    {
        FakeRcServer fake;
        QVERIFY(fake.listen());
        fake.setReply(QStringLiteral("config/listremotes"), {200, R"({"remotes":["kept"]})"});
        fake.setReply(QStringLiteral("config/get"), {200, R"({"type":"memory"})"});
        fake.setReply(QStringLiteral("config/delete"), {500, R"({"error":"refused"})"});
        selectFakeServer(fake);
        openManager();
        QCOMPARE(cardNames(), QStringList{u"kept"_s});
        QSignalSpy rebuilt(manager(), &RemoteManagerDialog::rebuilt);
        pressDeleteOn(QStringLiteral("kept"));
        press(top(window.get())->findChild<CustomFilledButton*>(QStringLiteral("deleteButton")));
        QTRY_VERIFY_WITH_TIMEOUT(notification(window.get()), 10000);
        QCOMPARE(notification(window.get())->message(), QStringLiteral("Failed to delete remote"));
        QCOMPARE(fake.requestsTo(QStringLiteral("config/delete")).size(), 1);
        QCOMPARE(rebuilt.count(), 0); // onChanged did not run, and the list was not read again
        QCOMPARE(cardNames(), QStringList{u"kept"_s});
        QCOMPARE(top(window.get()), dialog.data());
    }

    // Open closes the manager and opens the remote in explorer panel 0.
    void openClosesAndGoesToPanelZero()
    {
        auto* panel = new ExplorerPanelView(true, 0, explorerPanelKeys()[0], window.get());
        openManager();
        press(card(QStringLiteral("alias"))->findChild<QPushButton*>(QStringLiteral("openButton")));
        QTRY_VERIFY(!dialog);
        QVERIFY(!panel->tabs().isEmpty());
        QCOMPARE(panel->tabs().last()->tabLabel, QStringLiteral("alias"));
        QCOMPARE(panel->currentTabIndex(), int(panel->tabs().size()) - 1);
    }

    // Every text of the manager, the cards' usage shown, stands out from what it is drawn on as far as
    // readable text must (4.5:1) and fits where it is shown, in both themes.
    void readableInBothThemes()
    {
        const QStringList unreadable = unreadableInBothThemes(
            window.get(), QStringLiteral("remote-manager"),
            [&] {
                openManager();
                for (RemotePanel* c : manager()->cards())
                    QTRY_VERIFY_WITH_TIMEOUT(c->isUsageShown(), 15000);
                for (auto* chart : manager()->findChildren<RemoteUsageChart*>())
                    QTRY_VERIFY(!chart->isAnimating());
            },
            [&]() -> const QWidget* { return dialog ? dialog->panel() : nullptr; },
            [&] {
                dialog->close();
                QTRY_VERIFY(!dialog);
            });
        QVERIFY2(unreadable.isEmpty(), qPrintable(unreadable.join(u"; ")));
    }

    // A language switch re-reads every text of the open manager.
    void followsTheLanguage()
    {
        openManager();
        RemotePanel* mem = card(QStringLiteral("mem"));
        QTRY_VERIFY_WITH_TIMEOUT(mem->isUsageShown(), 15000);
        QVERIFY(LocaleNotifier::instance().setLocale(QLocale(QStringLiteral("de"))));
        const AppLocalizations& l = AppLocalizations::of();
        QCOMPARE(titleOf(dialog), l.remoteManager());
        QVERIFY(l.remoteManager() != u"Remote Manager");
        mem = card(QStringLiteral("mem"));
        QTRY_VERIFY_WITH_TIMEOUT(mem->isUsageShown(), 15000);
        QCOMPARE(mem->findChild<QPushButton*>(QStringLiteral("editButton"))->text(), l.edit());
        QCOMPARE(mem->findChild<QPushButton*>(QStringLiteral("openButton"))->text(), l.open());
        QCOMPARE(mem->findChild<PlainLabel*>(QStringLiteral("usageMessage"))->text(), l.notMeasured());
        QVERIFY(LocaleNotifier::instance().setLocale(QLocale(QStringLiteral("en_US"))));
        QCOMPARE(titleOf(dialog), QStringLiteral("Remote Manager"));
    }

    // Last, as it empties the fixture: a connection without remotes shows the tile alone.
    void withoutRemotesOnlyTheTile()
    {
        for (const QString& name : rcloneRemotes())
            QCOMPARE(rclone.call(QStringLiteral("config/delete"), {{u"name"_s, name}}).status, 200);
        openManager();
        QVERIFY(manager()->cards().isEmpty());
        QVERIFY(manager()->newRemoteTile()->isVisible());
    }
};

VANTYX_UI_TEST_MAIN(TestRemoteManagerDialog)
#include "tst_remote_manager_dialog.moc"
