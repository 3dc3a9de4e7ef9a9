/*
 * Drives the program's root window over a settings store in a temporary directory. The tests
 * change a setting through the controller or act on the window, then read the result from
 * process-wide state (current theme, application palette, message catalogue), from the store or
 * from a picture of the window. Theme tables and the reading of the desktop's colour scheme are
 * checked directly, without going through the window. Since much of this state outlives a single
 * test, init builds fresh objects and cleanup resets the window id and the close handler.
 */
#include "picture_check.h"
#include "screenshot.h"
#include "ui_test_env.h"

#include "core/controller/program/settings_controller.h"
#include "core/l10n/app_localizations.h"
#include "core/l10n/locale_notifier.h"
#include "core/settings/settings_store.h"
#include "ui/util/system_color_scheme.h"
#include "ui/view/components/custom_tab_item.h"
#include "ui/view/components/dialogs/alert_dlg.h"
#include "ui/view/components/dialogs/modal_dialog.h"
#include "ui/view/theme_color_scheme.h"
#include "ui/view/theme_notifier.h"
#include "ui/view/vantyx.h"

#include <QApplication>
#include <QDateTime>
#include <QHBoxLayout>
#include <QTemporaryDir>

using namespace Qt::StringLiterals;
using namespace vantyx::test;

class VantyxTest : public QObject {
    Q_OBJECT
    QTemporaryDir dir;
    // Each of these is built from the ones above it, so they have to go in reverse order: the
    // window first, the store last.
    std::unique_ptr<SettingsStore> store;
    std::unique_ptr<SettingsController> settings;
    std::unique_ptr<Vantyx> root;

private Q_SLOTS:
    void init()
    {
        // Id 0 stands for the main window, the one that saves its size.
        Global::windowId = 0;
        // The time in the name gives each test a settings file of its own, so a size or theme
        // saved by one test is not read by the next.
        store = std::make_unique<SettingsStore>(
            dir.filePath(QStringLiteral("settings-%1.ini").arg(QDateTime::currentMSecsSinceEpoch())));
        settings = std::make_unique<SettingsController>(*store);
        root = std::make_unique<Vantyx>(*settings, *store);
        root->resize(1280, 800);
        root->show();
        QVERIFY(QTest::qWaitForWindowExposed(root.get()));
    }
    void cleanup()
    {
        root.reset();
        settings.reset();
        store.reset();
        // The handler is static and would otherwise outlive the window and reach the next test.
        Vantyx::setCloseHandler({});
        Global::windowId = 0;
    }

    // The primary need not equal the chosen colour: orange #FF9800 becomes #FF9012 in the light
    // theme and #F57C00 in the dark one. The last row uses a colour that the table lacks and
    // expects the blue scheme.
    void themeFromTheColourTable_data()
    {
        QTest::addColumn<quint32>("color");
        QTest::addColumn<quint32>("lightPrimary");
        QTest::addColumn<quint32>("darkPrimary");
        QTest::addColumn<quint32>("lightOnSurface");
        QTest::newRow("green") << 0xFF4CAF50u << 0xFF4CAF50u << 0xFF388E3Cu << 0xFF424242u;
        QTest::newRow("orange") << 0xFFFF9800u << 0xFFFF9012u << 0xFFF57C00u << 0xFF545B64u;
        QTest::newRow("yellow") << 0xFFFFEB3Bu << 0xFFFBC02Du << 0xFFF57F17u << 0xFF424242u;
        QTest::newRow("unknown gives blue") << 0xFF123456u << 0xFF42A5F5u << 0xFF1976D2u << 0xFF424242u;
    }
    void themeFromTheColourTable()
    {
        QFETCH(quint32, color);
        QFETCH(quint32, lightPrimary);
        QFETCH(quint32, darkPrimary);
        QFETCH(quint32, lightOnSurface);
        const AppTheme light = createTheme(color, Global::Brightness::light, QLocale());
        const AppTheme dark = createTheme(color, Global::Brightness::dark, QLocale());
        QCOMPARE(light.primary.rgba(), lightPrimary);
        QCOMPARE(dark.primary.rgba(), darkPrimary);
        QCOMPARE(light.onSurface.rgba(), lightOnSurface);
        // The literal values from here on hold for all rows, whichever colour is chosen. Only the
        // two primaries, the light onSurface and the dark badge background, which follows the
        // primary, vary with the row.
        QCOMPARE(light.surface.rgba(), 0xFFECECECu);
        QCOMPARE(light.background.rgba(), 0xFFFFFFFFu);
        QCOMPARE(light.onSecondary.rgba(), 0xFF000000u);
        QCOMPARE(dark.surface.rgba(), 0xFF1E1E1Eu);
        QCOMPARE(dark.background.rgba(), 0xFF121212u);
        QCOMPARE(dark.onPrimary.rgba(), 0xFFECECECu);
        QCOMPARE(dark.onSecondary.rgba(), 0xFFFFFFFFu);
        QCOMPARE(dark.onSurface.rgba(), 0xFF424242u);
        QCOMPARE(dark.error.rgba(), 0xFFFF5252u);
        QCOMPARE(light.onSecondaryFixed.rgba(), 0xFFBDBDBDu);
        QCOMPARE(dark.badgeBackground, dark.primary);
        QCOMPARE(light.badgeText.rgba(), 0xFFFFFFFFu);
        QCOMPARE(dark.badgeText.rgba(), 0xFFECECECu);
        QCOMPARE(dark.divider.rgba(), 0xFFBDBDBDu);
    }

    void theTableHasTheSevenColours()
    {
        QCOMPARE(themeColorSchemes().size(), size_t(7));
        // A colour offered in the order but lacking a scheme would silently turn blue, as the
        // "unknown gives blue" row shows.
        for (QRgb c : themeColorOrder())
            QVERIFY(themeColorSchemes().count(c));
    }

    void desktopSchemeReading()
    {
        // The desktop portal reports 1 for dark and 2 for light. The value 0 means no preference,
        // and 0 and unknown numbers such as 9 both give an empty optional, not a guess.
        QCOMPARE(SystemColorScheme::fromPortalValue(1), std::optional(Global::Brightness::dark));
        QCOMPARE(SystemColorScheme::fromPortalValue(2), std::optional(Global::Brightness::light));
        QVERIFY(!SystemColorScheme::fromPortalValue(0));
        QVERIFY(!SystemColorScheme::fromPortalValue(9));
        QPalette dark;
        // Only the window colour is set in each palette, a dark grey here and a light one below,
        // so the answer has to follow from it.
        dark.setColor(QPalette::Window, QColor(0x30, 0x30, 0x30));
        QCOMPARE(SystemColorScheme::fromPalette(dark), Global::Brightness::dark);
        QPalette light;
        light.setColor(QPalette::Window, QColor(0xEF, 0xEF, 0xEF));
        QCOMPARE(SystemColorScheme::fromPalette(light), Global::Brightness::light);
    }

    void settingsChangesRecolourTheWindowAtOnce()
    {
        // No events are processed between a change and its check, so these tests hold only while
        // the controller's updates are applied synchronously.
        settings->updateThemeMode(ThemeMode::dark);
        QCOMPARE(currentTheme().brightness, Global::Brightness::dark);
        // The palette's window colour is the theme's surface, #1E1E1E in dark, and not its
        // background, #121212.
        QCOMPARE(QApplication::palette().color(QPalette::Window).rgba(), 0xFF1E1E1Eu);
        QCOMPARE(Global::brightness, Global::Brightness::dark);
        settings->updateThemeColor(0xFF4CAF50);
        QCOMPARE(currentTheme().primary.rgba(), 0xFF388E3Cu);
        // The light theme takes the new colour even while the dark one is showing, so the later
        // switch to light finds green already in place.
        QCOMPARE(root->lightTheme().primary.rgba(), 0xFF4CAF50u);
        settings->updateThemeMode(ThemeMode::light);
        QCOMPARE(currentTheme().primary.rgba(), 0xFF4CAF50u);
        QCOMPARE(QApplication::palette().color(QPalette::Window).rgba(), 0xFFECECECu);
        settings->updateThemeMode(ThemeMode::system);
        // The result depends on the desktop the test runs on, so it is compared with what the
        // system reader says and not with a fixed value.
        QCOMPARE(currentTheme().brightness, SystemColorScheme::instance().brightness());
    }

    void languageSettingSwitchesTheCatalogue()
    {
        settings->updateUILanguage(UILanguage::korean);
        QCOMPARE(LocaleNotifier::instance().locale().language(), QLocale::Korean);
        QCOMPARE(AppLocalizations::of().localeName(), QStringLiteral("ko"));
        // Traditional Chinese needs its region in the catalogue name, zh_TW, where Korean and
        // English use the bare language code.
        settings->updateUILanguage(UILanguage::chineseTraditional);
        QCOMPARE(AppLocalizations::of().localeName(), QStringLiteral("zh_TW"));
        settings->updateUILanguage(UILanguage::english);
        QCOMPARE(AppLocalizations::of().localeName(), QStringLiteral("en"));
    }

    void mainWindowSavesItsSizeCapped_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<double>("width");
        QTest::addColumn<double>("height");
        // 2560 x 1440 is above the cap and is stored as 1920 x 1080; 1000 x 700 is below it and is
        // stored unchanged.
        QTest::newRow("large") << QSize(2560, 1440) << 1920.0 << 1080.0;
        QTest::newRow("small") << QSize(1000, 700) << 1000.0 << 700.0;
    }
    void mainWindowSavesItsSizeCapped()
    {
        QFETCH(QSize, size);
        QFETCH(double, width);
        QFETCH(double, height);
        root->resize(size);
        // The save comes some time after the resize, so the width is waited for. The height is
        // read without waiting, which relies on both being written in one go.
        QTRY_COMPARE(store->getDouble(QStringLiteral("window_width")), std::optional(width));
        QCOMPARE(store->getDouble(QStringLiteral("window_height")), std::optional(height));
    }

    // A drag of the edge resizes many times: nothing is written until the size rests, and the size
    // the window closes with is saved at once.
    void sizeIsSavedOnceItRestsAndAtClose()
    {
        // With a delay of an hour the timer cannot fire during the test, so a stored size can only
        // come from closing the window.
        Vantyx::setSizeSaveDelayForTesting(std::chrono::hours(1));
        auto window = std::make_unique<Vantyx>(*settings, *store);
        window->resize(1280, 800);
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
        // With the keys gone, finding one later proves a new write and not an earlier one.
        store->remove(QStringLiteral("window_width"));
        store->remove(QStringLiteral("window_height"));
        // Eleven widths from 1300 to 1400 imitate a drag. Events are processed after each step, so
        // the window handles them one at a time.
        for (int w = 1300; w <= 1400; w += 10) {
            window->resize(w, 820);
            QCoreApplication::processEvents();
        }
        QTRY_COMPARE(window->size(), QSize(1400, 820));
        QVERIFY(!store->contains(QStringLiteral("window_width")));
        // Closing must not drop the size that is still waiting for the timer: 1400 x 820, below
        // the cap, has to be in the store as soon as this returns.
        window->closeForGood();
        QCOMPARE(store->getDouble(QStringLiteral("window_width")), std::optional(1400.0));
        QCOMPARE(store->getDouble(QStringLiteral("window_height")), std::optional(820.0));
        // The delay is static too, so half a second is set again for the tests that follow.
        Vantyx::setSizeSaveDelayForTesting(std::chrono::milliseconds(500));
    }

    void furtherWindowLeavesTheSizeAlone()
    {
        store->remove(QStringLiteral("window_width"));
        store->remove(QStringLiteral("window_height"));
        // The id changes after the window was built as the main one, so the window has to look at
        // it when its size changes and not only in its constructor.
        Global::windowId = 1;
        root->resize(1100, 900);
        QTRY_COMPARE(root->size(), QSize(1100, 900));
        QVERIFY(!store->contains(QStringLiteral("window_width")));
        QVERIFY(!store->contains(QStringLiteral("window_height")));
    }

    void closeRequestsGoToTheCloseHandler()
    {
        int asked = 0;
        // While a handler is set, close() only asks it and the window stays open. This one counts
        // the request and finishes without closing anything.
        Vantyx::setCloseHandler([&](Vantyx&) -> QCoro::Task<> {
            ++asked;
            co_return;
        });
        root->close();
        QCOMPARE(asked, 1);
        QVERIFY(root->isVisible());
        // An empty handler lets close() hide the window again, and it also drops the reference to
        // the local counter before that goes out of scope.
        Vantyx::setCloseHandler({});
        root->close();
        QVERIFY(!root->isVisible());
    }

    void contentIsReplacedAndDialogsOpenOverIt()
    {
        QCOMPARE(Vantyx::instance(), root.get());
        // A QPointer turns null when its widget is deleted, which shows that setContent really
        // disposes of the old content. The deletion may wait for the event loop, hence the
        // retrying check.
        QPointer<QWidget> placeholder = root->content();
        QVERIFY(placeholder);
        auto* page = new QWidget;
        root->setContent(page);
        QCOMPARE(root->content(), page);
        QTRY_VERIFY(!placeholder);
        // With no context, dialogs open over the root window.
        ModalDialog* d = showAlertDialog(nullptr, QStringLiteral("t"), QStringLiteral("m"), QStringLiteral("OK"));
        QVERIFY(d);
        QCOMPARE(d->window(), root.get());
        d->close();
    }

    // The theme mode paints the whole window: the page on the theme's window colour with its tab titles
    // readable (4.5:1), and a message dialog over it on the surface colour, the page dimmed under its
    // barrier and every text of the dialog readable and whole.
    void bothThemesPaintTheWindowAndItsDialogs()
    {
        auto* page = new QWidget;
        auto* row = new QHBoxLayout(page);
        for (int i = 0; i < 3; ++i)
            row->addWidget(new CustomTabItem({QStringLiteral("tab %1").arg(i), i, 0, i == 0, true, 140, {}}, {}, {}), 0,
                           Qt::AlignTop);
        row->addStretch();
        root->setContent(page);
        for (auto mode : {ThemeMode::light, ThemeMode::dark}) {
            settings->updateThemeMode(mode);
            const AppTheme& t = currentTheme();
            QCOMPARE(t.isDark(), mode == ThemeMode::dark);
            // A point 5 px from the bottom right corner, far from the tabs at the top left. It
            // shows the bare window colour first and the same colour under the barrier once the
            // dialog is open.
            const QPoint empty(root->width() - 5, root->height() - 5);
            const QImage plain = pictureOf(root.get());
            QCOMPARE(plain.pixelColor(empty), t.palette().color(QPalette::Window));
            for (CustomTabItem* tab : page->findChildren<CustomTabItem*>()) {
                // Trims 12 px on the left, 30 on the right and 6 above and below, so the contrast
                // is taken around the title and not at the tab's edges.
                const QRect title = areaIn(tab, root.get()).adjusted(12, 6, -30, -6);
                QVERIFY2(drawnContrast(plain, title, tab->faceColor()) >= 4.5, qPrintable(tab->props().title));
            }

            ModalDialog* d = showAlertDialog(root.get(), QStringLiteral("Success"), QStringLiteral("Rclone restarted"),
                                             QStringLiteral("OK"));
            QVERIFY(d);
            QTRY_VERIFY(d->panel()->isVisible());
            const QImage shot = pictureOf(root.get());
            saveScreenshot(root.get(),
                           mode == ThemeMode::dark ? QStringLiteral("theme-dark") : QStringLiteral("theme-light"));
            // The expected colour is the window colour with the barrier's colour laid over it.
            // Blending rounds, so a near match is enough here, while the undimmed panel below must
            // match exactly.
            QVERIFY(nearlyEqual(shot.pixelColor(empty),
                                seenThrough(t.palette().color(QPalette::Window), d->options().barrierColor)));
            // 14 px in from the panel's corner, to meet its plain surface and not its edge.
            QCOMPARE(shot.pixelColor(areaIn(d->panel(), root.get()).topLeft() + QPoint(14, 14)), t.surface);
            const QStringList unreadable = unreadableTexts(shot, root.get(), d->panel());
            QVERIFY2(unreadable.isEmpty(), qPrintable(unreadable.join(u"; ")));
            // Closed before the next mode, whose first picture must show the page without a
            // barrier.
            d->close();
        }
    }
};

VANTYX_UI_TEST_MAIN(VantyxTest)
#include "tst_vantyx.moc"
