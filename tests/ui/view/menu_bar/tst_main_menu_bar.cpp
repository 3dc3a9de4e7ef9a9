#include "core/settings/settings_registry.h"
#include "interface_language.h"
#include "screenshot.h"
#include "ui_test_env.h"

#include "core/l10n/app_localizations.h"
#include "core/l10n/app_localizations_keys.h"
#include "core/l10n/locale_notifier.h"
#include "core/settings/settings_store.h"
#include "ui/view/about/vantyx_about_dialog.h"
#include "ui/view/components/custom_menu_item.h"
#include "ui/view/components/dialogs/modal_dialog.h"
#include "ui/view/menu_bar/main_menu_bar.h"
#include "ui/view/mount_and_sync/job_manager.h"
#include "ui/view/remote/new_remote_dialog.h"

#include <QLabel>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>

#include <memory>

using namespace Qt::StringLiterals;

namespace {
QStringList launched;
bool recordLaunch(const QString& link)
{
    launched.append(link);
    return true;
}
} // namespace

class TestMainMenuBar : public QObject {
    Q_OBJECT

    QTemporaryDir dir;
    std::unique_ptr<SettingsStore> store;
    std::unique_ptr<QWidget> window;
    MainMenuBar* bar = nullptr;
    int paneCount = 2;
    int viewToggles = 0;
    int layoutToggles = 0;
    bool panelShownDuringCommand = true;

    void makeBar(std::optional<bool> stored, QSize size = QSize(1100, 600))
    {
        bar = nullptr;
        window.reset();
        store = std::make_unique<SettingsStore>(
            dir.filePath(QStringLiteral("menu-%1.ini").arg(QString::fromUtf8(QTest::currentTestFunction()))));
        if (stored)
            store->setBool(AppSettings::menuVisible.key(), *stored);
        window = std::make_unique<QWidget>();
        window->resize(size);
        auto* column = new QVBoxLayout(window.get());
        column->setContentsMargins(0, 0, 0, 0);
        bar = new MainMenuBar(
            *store, [this] { return paneCount; },
            [this] {
                ++viewToggles;
                panelShownDuringCommand = bar->isPanelShown();
            },
            [this] { ++layoutToggles; }, window.get());
        column->addWidget(bar);
        column->addStretch();
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    }

    void clickTab(int index) { QTest::mouseClick(bar->tab(index), Qt::LeftButton); }

private Q_SLOTS:
    void initTestCase() { VantyxAboutDialog::setUrlLauncherForTest(&recordLaunch); }
    void init()
    {
        viewToggles = layoutToggles = 0;
        panelShownDuringCommand = true;
        paneCount = 2;
    }

    void eachTabOpensItsPanel_data()
    {
        QTest::addColumn<int>("tab");
        QTest::addColumn<QStringList>("enabled");
        QTest::addColumn<QStringList>("disabled");
        QTest::newRow("home") << 0
                              << QStringList{u"newWindow"_s,
                                             u"newRemoteMenuBar"_s,
                                             u"remoteManagerMenuBar"_s,
                                             u"mountManagerMenuBar"_s,
                                             u"jobManager"_s,
                                             u"viewCount"_s,
                                             u"layout"_s}
                              << QStringList{};
        QTest::newRow("remote") << 1
                                << QStringList{u"newRemoteMenuBar"_s, u"remoteManagerMenuBar"_s,
                                               u"mountManagerMenuBar"_s, u"jobManager"_s}
                                << QStringList{};
        QTest::newRow("settings") << 2
                                  << QStringList{u"connectManager"_s, u"generalSettings"_s, u"viewCount"_s, u"layout"_s}
                                  << QStringList{};
        QTest::newRow("help") << 3 << QStringList{u"checkForUpdates"_s, u"homepage"_s, u"feedback"_s, u"about"_s}
                              << QStringList{};
    }
    void eachTabOpensItsPanel()
    {
        QFETCH(int, tab);
        QFETCH(QStringList, enabled);
        QFETCH(QStringList, disabled);
        makeBar(std::nullopt);
        // Nothing stored: pinned, Home selected.
        QVERIFY(bar->isPinned());
        QCOMPARE(bar->selectedTab(), 0);
        clickTab(tab);
        QCOMPARE(bar->selectedTab(), tab);
        for (int i = 0; i < 4; ++i)
            QCOMPARE(bar->tab(i)->isSelected(), i == tab);
        for (const QString& key : enabled) {
            QVERIFY2(bar->commandButton(key) && bar->commandButton(key)->isEnabled(), qPrintable(key));
            QVERIFY(bar->commandButton(key)->isVisible());
        }
        for (const QString& key : disabled)
            QVERIFY2(bar->commandButton(key) && !bar->commandButton(key)->isEnabled(), qPrintable(key));
        QCOMPARE(bar->findChild<QWidget*>(QStringLiteral("menuPanel%1").arg(tab))->findChildren<QToolButton*>().size(),
                 enabled.size() + disabled.size() + 1); // and the pin
        QTRY_COMPARE(bar->findChild<QWidget*>(QStringLiteral("menuPanelBox"))->height(), MainMenuBar::kPanelHeight + 1);
        const QString title = bar->tab(tab)->title();
        QCOMPARE(bar->tab(tab)->width(), MainMenuBar::calculateTextWidth(title) + 30);
    }

    void pinnedCommandRunsAndPanelStays()
    {
        makeBar(true);
        QTest::mouseClick(bar->commandButton(QStringLiteral("viewCount")), Qt::LeftButton);
        QCOMPARE(viewToggles, 1);
        QVERIFY(panelShownDuringCommand);
        QVERIFY(bar->isPanelShown());
        QTest::mouseClick(bar->emptyPanelArea(), Qt::LeftButton);
        QVERIFY(bar->isPanelShown());
        QTest::mouseClick(bar->commandButton(QStringLiteral("layout")), Qt::LeftButton);
        QCOMPARE(layoutToggles, 1);
    }

    void unpinnedTabsOpenSwitchAndClose()
    {
        makeBar(false);
        QCOMPARE(bar->selectedTab(), -1);
        QVERIFY(!bar->isPanelShown());
        for (int i = 0; i < 4; ++i)
            QVERIFY(!bar->tab(i)->isSelected());
        QTRY_COMPARE(bar->findChild<QWidget*>(QStringLiteral("menuPanelBox"))->height(), 0);
        clickTab(1);
        QVERIFY(bar->isOpenWhileUnpinned());
        QVERIFY(bar->commandButton(QStringLiteral("jobManager")));
        clickTab(2);
        QCOMPARE(bar->selectedTab(), 2);
        QVERIFY(bar->commandButton(QStringLiteral("generalSettings")));
        clickTab(2);
        QCOMPARE(bar->selectedTab(), -1);
        QVERIFY(!bar->isPanelShown());
        // A click on the empty area closes an open panel.
        clickTab(0);
        QTest::mouseClick(bar->emptyPanelArea(), Qt::LeftButton);
        QVERIFY(!bar->isPanelShown());
    }

    void unpinnedCommandRunsAfterThePanelCloses()
    {
        makeBar(false);
        clickTab(0);
        QTest::mouseClick(bar->commandButton(QStringLiteral("viewCount")), Qt::LeftButton);
        QCOMPARE(viewToggles, 1);
        QVERIFY(!panelShownDuringCommand);
        QCOMPARE(bar->selectedTab(), -1);

        // Job Manager opens the job manager.
        clickTab(1);
        QTest::mouseClick(bar->commandButton(QStringLiteral("jobManager")), Qt::LeftButton);
        QVERIFY(!bar->isPanelShown());
        QTRY_VERIFY(window->findChild<JobManager*>());
        window->findChild<ModalDialog*>()->close();
        QTRY_VERIFY(window->findChildren<ModalDialog*>().isEmpty());

        // New Remote opens the wizard in create mode, titled as the command.
        QTest::mouseClick(bar->commandButton(QStringLiteral("newRemoteMenuBar")), Qt::LeftButton);
        QVERIFY(!bar->isPanelShown());
        QCOMPARE(window->findChildren<ModalDialog*>().size(), 1);
        auto* wizard = window->findChild<NewRemoteDialog*>();
        QVERIFY(wizard);
        QVERIFY(!wizard->state().isEditMode());
        QCOMPARE(wizard->findChild<QLabel*>(QStringLiteral("dialogTitleText"))->text(),
                 AppLocalizations::of().newRemote());
        window->findChild<ModalDialog*>()->close();
        QTRY_VERIFY(window->findChildren<ModalDialog*>().isEmpty());

        // Links and the about dialog work.
        clickTab(3);
        launched.clear();
        QTest::mouseClick(bar->commandButton(QStringLiteral("homepage")), Qt::LeftButton);
        clickTab(3);
        QTest::mouseClick(bar->commandButton(QStringLiteral("feedback")), Qt::LeftButton);
        QCOMPARE(launched, (QStringList{MainMenuBar::kHomepageUrl, MainMenuBar::kFeedbackUrl}));
        clickTab(3);
        QTest::mouseClick(bar->commandButton(QStringLiteral("about")), Qt::LeftButton);
        QVERIFY(!bar->isPanelShown());
        QCOMPARE(window->findChildren<ModalDialog*>().size(), 1);
        window->findChild<ModalDialog*>()->close();
    }

    void managerCommandsOpenTheirDialogs_data()
    {
        QTest::addColumn<int>("tab");
        QTest::addColumn<QString>("command");
        QTest::addColumn<QString>("dialog");
        QTest::newRow("remote manager, home") << 0 << "remoteManagerMenuBar"
                                              << "remoteManager";
        QTest::newRow("mount manager, home") << 0 << "mountManagerMenuBar"
                                             << "mountManager";
        QTest::newRow("remote manager, remote") << 1 << "remoteManagerMenuBar"
                                                << "remoteManager";
        QTest::newRow("mount manager, remote") << 1 << "mountManagerMenuBar"
                                               << "mountManager";
    }
    void managerCommandsOpenTheirDialogs()
    {
        QFETCH(int, tab);
        QFETCH(QString, command);
        QFETCH(QString, dialog);
        makeBar(true);
        clickTab(tab);
        QTest::mouseClick(bar->commandButton(command), Qt::LeftButton);
        const auto open = window->findChildren<ModalDialog*>();
        QCOMPARE(open.size(), 1);
        QCOMPARE(open[0]->panel()->objectName(), dialog);
        open[0]->close();
        QTRY_VERIFY(window->findChildren<ModalDialog*>().isEmpty());
    }

    void pinningIsStored()
    {
        makeBar(true);
        QVERIFY(bar->pinButton()->property("pinned").toBool());
        QTest::mouseClick(bar->pinButton(), Qt::LeftButton);
        QVERIFY(!bar->isPinned());
        QCOMPARE(bar->selectedTab(), -1);
        QCOMPARE(store->getBool(AppSettings::menuVisible.key()), std::optional<bool>(false));
        clickTab(3);
        QVERIFY(!bar->pinButton()->property("pinned").toBool()); // the push pin
        QTest::mouseClick(bar->pinButton(), Qt::LeftButton);
        QVERIFY(bar->isPinned());
        QVERIFY(bar->isPanelShown());
        QCOMPARE(bar->selectedTab(), 3);
        QCOMPARE(store->getBool(AppSettings::menuVisible.key()), std::optional<bool>(true));
        QVERIFY(bar->pinButton()->property("pinned").toBool());
        // Pinned, a command leaves the panel open.
        QTest::mouseClick(bar->commandButton(QStringLiteral("homepage")), Qt::LeftButton);
        QVERIFY(bar->isPanelShown());
    }

    void labelsAndScreenshotsByLanguage_data()
    {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<qreal>("labelSize");
        QTest::newRow("english") << "en_US" << 11.0;
        QTest::newRow("japanese") << "ja_JP" << 12.0;
    }
    void labelsAndScreenshotsByLanguage()
    {
        QFETCH(QString, locale);
        QFETCH(qreal, labelSize);
        QVERIFY(LocaleNotifier::instance().setLocale(QLocale(locale)) ||
                LocaleNotifier::instance().locale() == QLocale(locale));
        makeBar(true);
        QCOMPARE(bar->tab(0)->title(), AppLocalizations::of().home());
        QCOMPARE(MainMenuBar::labelPointSize(), labelSize);
        for (int tab = 0; tab < 4; ++tab) {
            clickTab(tab);
            QTRY_COMPARE(bar->findChild<QWidget*>(QStringLiteral("menuPanelBox"))->height(),
                         MainMenuBar::kPanelHeight + 1);
            QCOMPARE(bar->tab(tab)->width(), MainMenuBar::calculateTextWidth(bar->tab(tab)->title()) + 30);
            vantyx::test::saveScreenshot(window.get(), QStringLiteral("menu-bar-%1-tab%2").arg(locale).arg(tab));
        }
        LocaleNotifier::instance().setLocale(QLocale(QStringLiteral("en_US")));
    }

    // Every command label shows its whole text on at most two lines, each line within the button's width
    // in the label's own font, and breaks only where the text has a line break or a space: a German
    // compound or a Japanese katakana word is never cut.
    void labelsFitWholeInEveryLanguage_data()
    {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QSize>("size");
        for (const char* locale : {"de_DE", "en_US", "es_ES", "fr_FR", "ja_JP", "ko_KR", "zh_CN", "zh_TW"}) {
            QTest::addRow("%s, default window", locale) << QString::fromLatin1(locale) << QSize(1280, 800);
            QTest::addRow("%s, 1366 x 768", locale) << QString::fromLatin1(locale) << QSize(1366, 768);
        }
    }
    void labelsFitWholeInEveryLanguage()
    {
        QFETCH(QString, locale);
        QFETCH(QSize, size);
        const vantyx::test::InterfaceLanguage language(locale);
        QVERIFY(language.ok);
        makeBar(true, size);
        QHash<QString, QString> texts;
        for (const AppLocalizationsKey& key : appLocalizationsPlainKeys())
            texts.insert(key.name.toString(), (AppLocalizations::of().*key.text)());
        int checked = 0;
        for (int tab = 0; tab < 4; ++tab) {
            clickTab(tab);
            const QList<QToolButton*> buttons =
                bar->findChild<QWidget*>(u"menuPanel%1"_s.arg(tab))->findChildren<QToolButton*>();
            for (QToolButton* button : buttons) {
                if (button == bar->pinButton())
                    continue;
                const QString key = button->objectName();
                auto* label = bar->findChild<QLabel*>(key + u"Label"_s);
                QVERIFY2(label && texts.contains(key), qPrintable(key));
                const QString shown = label->text();
                const QString why = u"%1 shows \"%2\" for \"%3\""_s.arg(key, shown, texts[key]);
                QVERIFY2(!label->wordWrap(), qPrintable(why));
                QVERIFY2(shown.count(u'\n') <= 1, qPrintable(why));
                const QFontMetrics metrics(label->font());
                const QStringList lines = shown.split(u'\n');
                for (const QString& line : lines)
                    QVERIFY2(metrics.horizontalAdvance(line) <= label->width(), qPrintable(why));
                QVERIFY2(label->height() >= metrics.lineSpacing() * (lines.size() - 1) + metrics.height(),
                         qPrintable(why));
                // Whole words only, none cut, none left out.
                const QRegularExpression space(u"\\s+"_s);
                QVERIFY2(shown.split(space, Qt::SkipEmptyParts) == texts[key].split(space, Qt::SkipEmptyParts),
                         qPrintable(why));
                // And inside the window.
                const QRect onWindow(label->mapTo(window.get(), QPoint(0, 0)), label->size());
                QVERIFY2(window->rect().contains(onWindow), qPrintable(why));
                ++checked;
            }
        }
        QCOMPARE(checked, 7 + 4 + 4 + 4);
    }

    void viewCountIconFollowsThePanes()
    {
        // The icon is rebuilt from the pane count after each toggle.
        makeBar(true);
        const QIcon two = bar->commandButton(QStringLiteral("viewCount"))->icon();
        paneCount = 1;
        // The button outlives its own click (the panel is rebuilt under it), and then makes way for
        // the rebuilt one.
        QPointer<QToolButton> clicked = bar->commandButton(QStringLiteral("viewCount"));
        QTest::mouseClick(clicked, Qt::LeftButton);
        QVERIFY(clicked);
        QVERIFY(bar->commandButton(QStringLiteral("viewCount")) != clicked);
        QTRY_VERIFY(!clicked);
        const QIcon one = bar->commandButton(QStringLiteral("viewCount"))->icon();
        QVERIFY(two.pixmap(20).toImage() != one.pixmap(20).toImage());
    }
};

VANTYX_UI_TEST_MAIN(TestMainMenuBar)
#include "tst_main_menu_bar.moc"
