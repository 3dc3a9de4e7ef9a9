// ctest-label: integration
#include "core/controller/engine/embedded_rclone_manager.h"
#include "core/controller/program/settings_controller.h"
#include "core/l10n/app_localizations.h"
#include "core/l10n/locale_notifier.h"
#include "core/paths/picker_start.h"
#include "core/settings/settings_store.h"
#include "interface_language.h"
#include "screenshot.h"
#include "text_fit.h"
#include "theme_test_util.h"
#include "ui/util/file_picker.h"
#include "ui/view/components/custom_filled_button.h"
#include "ui/view/components/dialogs/dialog_layer.h"
#include "ui/view/components/dialogs/modal_dialog.h"
#include "ui/view/settings/categories/settings_embedded_rclone.h"
#include "ui/view/settings/categories/settings_general.h"
#include "ui/view/settings/categories/settings_interface.h"
#include "ui/view/settings/categories/settings_locations.h"
#include "ui/view/settings/location_row.h"
#include "ui/view/settings/restore_all_settings.h"
#include "ui/view/settings/settings_categories.h"
#include "ui/view/settings/settings_dialog.h"
#include "ui/view/theme_notifier.h"
#include "ui_test_env.h"
#include "wheel.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QScrollArea>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using namespace Qt::StringLiterals;

namespace {
// Answers pickers the way a person would, and notes how many were opened.
class ScriptedPicker : public FilePicker {
public:
    // An empty folder, like an empty file list, is the answer of a person who cancels.
    QString folder;
    QStringList files;
    int opened = 0;
    QStringList openedIn; // the folder each picker opened in
    // Called from inside openFolder() and openFiles(), while the caller still waits for its
    // answer: the place to act as a person would with a picker open. May be empty.
    std::function<void()> whileOpen;
    // The call is counted and its folder noted before whileOpen runs, so a picker opened from
    // within would be counted as the second.
    QString openFolder(QWidget*, const QString&, const QString& in) override
    {
        ++opened;
        openedIn << in;
        if (whileOpen)
            whileOpen();
        return folder;
    }
    QStringList openFiles(QWidget*, const QString&, const QString& in, const QString&) override
    {
        ++opened;
        openedIn << in;
        if (whileOpen)
            whileOpen();
        return files;
    }
};

SettingsController& settings()
{
    return SettingsController::instance();
}

// Steps with the arrow keys, one entry at a time, until the wanted text is current; the entries in
// between become current on the way. For a text that is not in the list findText() gives -1, so
// the keys go up to the first entry, where the index stops changing and the loop ends instead of
// running on.
void choose(QComboBox* box, const QString& text)
{
    // Typing the start of an entry into the focused box selects it, as from the keyboard.
    box->setFocus();
    while (box->currentText() != text) {
        const int before = box->currentIndex();
        QTest::keyClick(box, box->findText(text) > before ? Qt::Key_Down : Qt::Key_Up);
        if (box->currentIndex() == before)
            break;
    }
}

// Clicks the box's indicator, where a person clicks a check box.
void tick(QCheckBox* box)
{
    QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(8, box->height() / 2));
}

QLabel* titleLabel(SettingsDialog* dialog)
{
    return dialog->title()->findChild<QLabel*>();
}
} // namespace

// The settings and the file picker are shared by the whole process, so init() restores the
// defaults and resets the scripted picker before each test, and cleanup() closes what is still
// open. A test opens the dialog, works its controls with keys and clicks, and compares the
// settings with what the controls show; where it matters the stored string is read as well.
// Settings changed before open() decide what the dialog starts with.
class TestSettingsDialog : public QObject {
    Q_OBJECT
    QWidget* _window = nullptr;
    // FilePicker is given its address in initTestCase(). init() assigns a fresh value to the same
    // object, so the address stays good until cleanupTestCase() takes it back out.
    ScriptedPicker _picker;

    // nullptr when show() gives no dialog. The result sits inside a ModalDialog and goes with it
    // in closeAll().
    SettingsDialog* open()
    {
        ModalDialog* modal = SettingsDialog::show(_window);
        if (!modal)
            return nullptr;
        return modal->findChild<SettingsDialog*>();
    }
    // Waits for each dialog to be deleted before asking for the next, as a closed one may stay for
    // a moment. Closing also stores flags typed but not yet saved, see
    // globalFlagsAreDebouncedAndNeverLost.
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
        _window = new QWidget;
        _window->resize(1280, 1000);
        _window->show();
        DialogLayer::setDefaultHost(_window);
        FilePicker::setInstance(&_picker);
        // Short enough to wait for, long enough that the two bursts of keys in
        // globalFlagsAreDebouncedAndNeverLost should fall inside it.
        EmbeddedRclone::flagsDebounce = std::chrono::milliseconds(200);
    }
    void cleanupTestCase()
    {
        closeAll();
        FilePicker::setInstance(nullptr);
        delete _window;
    }
    void init()
    {
        settings().restoreAll();
        _picker = ScriptedPicker();
    }
    void cleanup() { closeAll(); }

    // At the program's default window every label, button and check box of the dialog shows its text
    // whole in each language, no label runs into its field and every field lies inside the dialog, from
    // the top of its sections to the bottom.
    void textsAreWholeInEveryLanguage_data() { vantyx::test::addLanguageRows(); }
    void textsAreWholeInEveryLanguage()
    {
        QFETCH(QString, locale);
        const vantyx::test::InterfaceLanguage language(locale);
        QVERIFY(language.ok);
        SettingsDialog* dialog = open();
        QVERIFY(dialog);
        // The layout may need a few rounds to settle after opening, so the first check retries;
        // the ones after each scroll step do not.
        QTRY_VERIFY2(vantyx::test::cutTexts(dialog).isEmpty(), qPrintable(vantyx::test::cutTexts(dialog)));
        auto* scroll = dialog->findChild<QScrollArea*>();
        QVERIFY(scroll);
        QScrollBar* bar = scroll->verticalScrollBar();
        QVERIFY(bar->maximum() > 0); // the locations lie below the first screen
        // Steps of half a viewport, so what one stop shows cut by the edge another can show whole.
        // min() makes the last stop land exactly on the bottom: with a maximum of 900 and a
        // viewport 600 high the stops are 0, 300, 600 and 900.
        for (int at = 0;; at = std::min(bar->maximum(), at + scroll->viewport()->height() / 2)) {
            bar->setValue(at);
            QCoreApplication::processEvents();
            const QString cut = vantyx::test::cutTexts(dialog);
            QVERIFY2(cut.isEmpty(), qPrintable(u"scrolled to %1: %2"_s.arg(at).arg(cut)));
            if (at == bar->maximum())
                break;
        }
    }

    // A location's label longer than its column breaks onto a second line: its text stays off the field,
    // and the field keeps its place and width in line with the other rows' fields.
    void longLocationLabelsKeepTheirFieldsInLine_data()
    {
        // The long labels are set by hand on one row with the interface left as it is, so the
        // other rows keep theirs and serve as the measure.
        QTest::addColumn<QString>("label");
        QTest::newRow("de") << u"Speicherort der lokalen Rclone-Konfiguration"_s;
        QTest::newRow("es") << u"Ubicación de la configuración local de Rclone"_s;
        QTest::newRow("fr") << u"Emplacement de la configuration Rclone locale"_s;
    }
    void longLocationLabelsKeepTheirFieldsInLine()
    {
        QFETCH(QString, label);
        SettingsDialog* dialog = open();
        QVERIFY(dialog);
        Locations* locations = dialog->categories()->locations();
        LocationRow* config = locations->rcloneConfigLocationRow();
        config->setLabel(label);
        config->setValue(u"/home/someone/.config/rclone/rclone.conf"_s);
        dialog->findChild<QScrollArea*>()->ensureWidgetVisible(config);
        // An empty visible region means the row has not been scrolled into view yet; its texts are
        // judged after that.
        QTRY_VERIFY(!config->field()->visibleRegion().isEmpty());
        QTRY_VERIFY2(vantyx::test::cutTexts(config).isEmpty(), qPrintable(vantyx::test::cutTexts(config)));
        // In window coordinates, because x() of fields in different rows is relative to different
        // parents.
        const auto left = [](const LocationRow* row) { return row->field()->mapTo(row->window(), QPoint()).x(); };
        QCOMPARE(left(config), left(locations->rcloneLocationRow()));
        QCOMPARE(left(config), left(locations->defaultDownloadFolderRow()));
        QCOMPARE(config->field()->width(), locations->rcloneLocationRow()->field()->width());
    }

    void controlsStoreAtOnceAndShowOnReopen()
    {
        SettingsDialog* dialog = open();
        QVERIFY(dialog);
        vantyx::test::saveScreenshot(_window, QStringLiteral("settings-light"));
        Interface* ui = dialog->categories()->interfaceSection();
        QVERIFY(!ui->darkModeBox()->isChecked());
        // Ticked three times: to dark, back to light, and to dark again, which is what the
        // reopened dialog has to show.
        tick(ui->darkModeBox());
        QCOMPARE(settings().value().themeMode, ThemeMode::dark);
        tick(ui->darkModeBox());
        QCOMPARE(settings().value().themeMode, ThemeMode::light);
        tick(ui->darkModeBox());

        choose(ui->themeColorBox(), QStringLiteral("Green"));
        QCOMPARE(settings().value().themeColor, 0xFF4CAF50u);
        tick(ui->syncBox());
        QCOMPARE(settings().value().showSyncJobs, false);

        LocationRow* download = dialog->categories()->locations()->defaultDownloadFolderRow();
        // Typed text is stored as typed, backslashes included; pickersGiveForwardSlashesOneAtATime
        // shows that a picked path is converted.
        QTest::keyClicks(download->field(), QStringLiteral("C:\\Users\\me"));
        QCOMPARE(settings().value().defaultDownloadFolder, QStringLiteral("C:\\Users\\me"));
        vantyx::test::saveScreenshot(_window, QStringLiteral("settings-dark"));

        closeAll();
        // A new dialog, so what it shows has to come from the settings and not from widgets left
        // over.
        SettingsDialog* again = open();
        QVERIFY(again);
        QVERIFY(again->categories()->interfaceSection()->darkModeBox()->isChecked());
        QCOMPARE(again->categories()->interfaceSection()->themeColorBox()->currentText(), QStringLiteral("Green"));
        QVERIFY(!again->categories()->interfaceSection()->syncBox()->isChecked());
        QCOMPARE(again->categories()->locations()->defaultDownloadFolderRow()->field()->text(),
                 QStringLiteral("C:\\Users\\me"));

        // Restore: every field shows its default at once, without asking.
        QTest::mouseClick(again->categories()->restore()->restoreButton(), Qt::LeftButton);
        // The whole state is compared, so a setting changed above that Restore forgets fails here
        // even without a control checked below.
        QCOMPARE(settings().value(), SettingsState::defaults());
        QVERIFY(!again->categories()->interfaceSection()->darkModeBox()->isChecked());
        QCOMPARE(again->categories()->locations()->defaultDownloadFolderRow()->field()->text(), QString());
        QCOMPARE(again->categories()->interfaceSection()->themeColorBox()->currentText(), QStringLiteral("Blue"));
    }

    // Scrolling the page with the pointer passing over a list scrolls the page and changes no setting,
    // stored or shown; a list just picked from with the mouse keeps the focus, and the wheel turned next
    // still scrolls the page and leaves the pick as it is.
    void wheelOverAListScrollsThePage()
    {
        // The log level list is disabled while the log is off, and the loop below needs it
        // enabled.
        settings().updateRcloneLogEnabled(true);
        settings().updateRcloneLogLevel(RcloneLogLevel::debug);
        const SettingsState before = settings().value();
        // Kept beside the state in memory: a wheel that wrote to the store alone would otherwise
        // pass unseen.
        const std::optional<QString> storedBefore =
            settings().store().getString(QStringLiteral("qelto.rcloneLogLevel"));
        // hasFocus() holds only in an active window, and the focus checks below rest on it.
        _window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(_window));
        SettingsDialog* dialog = open();
        QVERIFY(dialog);
        auto* scroll = dialog->findChild<QScrollArea*>(QStringLiteral("settingsScroll"));
        QVERIFY(scroll);
        QScrollBar* bar = scroll->verticalScrollBar();
        QVERIFY(bar->maximum() > 0);
        SettingsCategories* c = dialog->categories();
        const QList<QComboBox*> lists = {c->general()->languageBox(), c->interfaceSection()->themeColorBox(),
                                         c->embeddedRclone()->logLevelBox()};
        // Turns the wheel over the list and expects the page to move and the list to stay. At the
        // bottom the page cannot go further down, so the turn is reversed: with at equal to the
        // maximum, 2 notches must lower the value; otherwise -2 must raise it.
        const auto turnOver = [&](QComboBox* list) {
            const QString shown = list->currentText();
            const int at = bar->value();
            // Towards whichever end the page can still go.
            const int notches = at < bar->maximum() ? -2 : 2;
            vantyx::test::turnWheel(list, notches);
            QVERIFY2(notches < 0 ? bar->value() > at : bar->value() < at, qPrintable(list->objectName()));
            QCOMPARE(list->currentText(), shown);
        };
        for (QComboBox* list : lists) {
            QVERIFY(list->isEnabled());
            scroll->ensureWidgetVisible(list, 0, 0);
            turnOver(list);
            // A failed check inside the lambda returns from the lambda and not from the test, so
            // the failure is asked for here.
            if (QTest::currentTestFailed())
                return;
            QVERIFY(!list->hasFocus());
        }
        QCOMPARE(settings().value(), before);
        QCOMPARE(settings().store().getString(QStringLiteral("qelto.rcloneLogLevel")), storedBefore);
        QCOMPARE(AppLocalizations::of().settings(), QStringLiteral("Settings"));

        // Picked with the mouse: the list keeps the focus, and the wheel still only scrolls the page.
        QComboBox* level = c->embeddedRclone()->logLevelBox();
        scroll->ensureWidgetVisible(level, 0, 0);
        QVERIFY(vantyx::test::pickWithMouse(level, level->findText(QStringLiteral("NOTICE"))));
        QCOMPARE(settings().value().rcloneLogLevel, RcloneLogLevel::notice);
        QVERIFY(level->hasFocus());
        turnOver(level);
        QCOMPARE(settings().value().rcloneLogLevel, RcloneLogLevel::notice);
        QCOMPARE(settings().store().getString(QStringLiteral("qelto.rcloneLogLevel")), QStringLiteral("NOTICE"));

        QComboBox* language = c->general()->languageBox();
        scroll->ensureWidgetVisible(language, 0, 0);
        // Picking the entry already chosen changes nothing in the settings but gives the list the
        // focus, which is what the next turn needs.
        QVERIFY(vantyx::test::pickWithMouse(language, language->findText(QStringLiteral("English"))));
        QVERIFY(language->hasFocus());
        turnOver(language);
        QCOMPARE(settings().value().uiLanguage, before.uiLanguage);
        QCOMPARE(AppLocalizations::of().settings(), QStringLiteral("Settings"));

        // Nor does a list chosen with the keyboard take the wheel; a key changes it.
        QComboBox* color = c->interfaceSection()->themeColorBox();
        scroll->ensureWidgetVisible(color, 0, 0);
        color->setFocus(Qt::TabFocusReason);
        QVERIFY(color->hasFocus());
        turnOver(color);
        QCOMPARE(settings().value().themeColor, before.themeColor);
        // Blue is the default and Green the entry after it; the step shows that the list was live
        // and held still for the wheel alone.
        QTest::keyClick(color, Qt::Key_Down);
        QCOMPARE(color->currentText(), QStringLiteral("Green"));
        QCOMPARE(settings().value().themeColor, 0xFF4CAF50u);
        scroll->ensureWidgetVisible(level, 0, 0);
        vantyx::test::saveScreenshot(_window, QStringLiteral("settings-after-wheel"));
    }

    // Each theme colour's label is written in its colour, in a shade of it that reads on the list's
    // field and on its open list in both themes: plain "Yellow" on white would all but vanish.
    void themeColourLabelsRead()
    {
        // A guard, as a failed check returns from the middle of the function and the following
        // tests expect the light theme.
        const auto light = qScopeGuard([] { vantyx::test::useTheme(Global::Brightness::light); });
        for (auto b : {Global::Brightness::light, Global::Brightness::dark}) {
            vantyx::test::useTheme(b);
            SettingsDialog* dialog = open();
            QVERIFY(dialog);
            QComboBox* colours = dialog->categories()->interfaceSection()->themeColorBox();
            QCOMPARE(colours->count(), themeColorOptions().size());
            for (int i = 0; i < colours->count(); ++i) {
                const QColor ink = colours->itemData(i, Qt::ForegroundRole).value<QColor>();
                const QColor own = QColor::fromRgba(themeColorOptions()[i].color);
                QCOMPARE(colours->itemText(i), themeColorOptions()[i].label);
                // The shade may be lighter or darker than the option's colour but must keep its
                // hue; 2 degrees allow for rounding to whole colour values.
                QVERIFY2(std::abs(ink.hslHue() - own.hslHue()) <= 2, qPrintable(colours->itemText(i)));
                // Two backgrounds a label can stand on; 4.5:1 is the WCAG minimum for normal text.
                for (const QPalette::ColorRole role : {QPalette::Base, QPalette::Button}) {
                    const QColor on = colours->palette().color(role);
                    QVERIFY2(contrastRatio(ink, on) >= 4.5,
                             qPrintable(colours->itemText(i) + u' ' + ink.name() + u" on "_s + on.name()));
                }
            }
            closeAll();
        }
    }

    // The info mark beside "Rclone global flags" is drawn in the colour of the text beside it after each
    // switch of the theme and after Restore, so it never vanishes into the dialog's background.
    void infoMarkFollowsTheTheme()
    {
        const auto light = qScopeGuard([] { vantyx::test::useTheme(Global::Brightness::light); });
        SettingsDialog* dialog = open();
        QVERIFY(dialog);
        EmbeddedRclone* rc = dialog->categories()->embeddedRclone();
        QLabel* beside = nullptr;
        for (QLabel* label : rc->findChildren<QLabel*>())
            if (label->text() == AppLocalizations::of().globalFlag())
                beside = label;
        QVERIFY(beside);
        // Takes the most opaque pixel as the mark's colour: pixels on smoothed edges are partly
        // transparent and may be off by rounding. The search starts from alpha 0, so a fully
        // transparent pixel is not picked. rgb() drops the alpha, which makes the value comparable
        // with the text's.
        const auto markColour = [rc] {
            const QImage image = rc->globalFlagsInfo()->pixmap().toImage();
            QColor most(Qt::transparent);
            for (int y = 0; y < image.height(); ++y)
                for (int x = 0; x < image.width(); ++x)
                    if (image.pixelColor(x, y).alpha() > most.alpha())
                        most = image.pixelColor(x, y);
            return most.rgb();
        };
        const auto check = [&] {
            const QColor text = beside->palette().color(QPalette::WindowText);
            QCOMPARE(markColour(), text.rgb());
            const QColor background = beside->palette().color(QPalette::Window);
            // 3:1 is the WCAG minimum for graphics. Without this check mark and text could match
            // and both vanish.
            QVERIFY2(contrastRatio(text, background) >= 3.0, qPrintable(text.name() + u' ' + background.name()));
        };
        check();
        // The dialog stays open through the switches: the mark is a pixmap, so a new palette alone
        // would not recolour what is already drawn.
        vantyx::test::useTheme(Global::Brightness::dark);
        check();
        vantyx::test::useTheme(Global::Brightness::light);
        QTest::mouseClick(dialog->categories()->restore()->restoreButton(), Qt::LeftButton);
        check();
    }

    void unknownThemeColourShowsBlue()
    {
        settings().updateThemeColor(0xFF123456);
        SettingsDialog* dialog = open();
        QCOMPARE(dialog->categories()->interfaceSection()->themeColorBox()->currentText(), QStringLiteral("Blue"));
        // Opening the dialog must not write back the entry it falls back to: the colour in the
        // settings stays as it was.
        QCOMPARE(settings().value().themeColor, 0xFF123456u);
    }

    // Every section opens with its title in the large title style, underlined, above the body text.
    void sectionTitlesAreLargeTitles()
    {
        SettingsDialog* dialog = open();
        const QList<QLabel*> titles = dialog->findChildren<QLabel*>(QStringLiteral("sectionTitle"));
        // One title per section; the number has to change when a section is added or taken away.
        QCOMPARE(titles.size(), 7);
        for (const QLabel* title : titles) {
            QCOMPARE(title->font().pixelSize(), currentTheme().textTheme.titleLarge);
            QVERIFY(title->font().underline());
        }
    }

    void languageSwitchRetitlesTheOpenDialog()
    {
        SettingsDialog* dialog = open();
        QCOMPARE(titleLabel(dialog)->text(), QStringLiteral("Settings"));
        choose(dialog->categories()->general()->languageBox(), QStringLiteral("Korean"));
        QCOMPARE(settings().value().uiLanguage, UILanguage::korean);
        // The language is stored as a number in text form, unlike the log level, which is stored
        // by a name such as "DEBUG".
        QCOMPARE(settings().store().getString(QStringLiteral("qelto.uiLanguage")), QStringLiteral("1"));
        QCOMPARE(titleLabel(dialog)->text(), AppLocalizations::of().settings());
        // Without this the check above would also pass if the Korean catalogue lacked the word and
        // gave the English one.
        QVERIFY(titleLabel(dialog)->text() != QStringLiteral("Settings"));
        vantyx::test::saveScreenshot(_window, QStringLiteral("settings-korean"));
        choose(dialog->categories()->general()->languageBox(), QStringLiteral("English"));
        QCOMPARE(titleLabel(dialog)->text(), QStringLiteral("Settings"));
    }

    // A catalogue text shows on a check box or button as written: "Drag & Drop bestätigen" keeps its
    // "&" instead of turning the space after it into an underlined mnemonic, and no text in any language
    // gives a control a mnemonic.
    void ampersandsShowAsWrittenInEveryLanguage_data()
    {
        QTest::addColumn<int>("language");
        for (const UILanguageInfo& info : uiLanguages())
            QTest::newRow(info.title) << static_cast<int>(info.value);
    }
    void ampersandsShowAsWrittenInEveryLanguage()
    {
        QFETCH(int, language);
        settings().updateUILanguage(static_cast<UILanguage>(language));
        const auto english = qScopeGuard([] { settings().updateUILanguage(UILanguage::english); });
        SettingsDialog* dialog = open();
        QVERIFY(dialog);
        // What a button draws from its text: "&&" becomes "&" and a single "&" disappears. The
        // pairs are parked as \x01 first, or removing the single ones would take them too: "A && B
        // &C" becomes "A \x01 B &C", then "A \x01 B C", then "A & B C".
        const auto drawn = [](QString text) {
            return text.replace(u"&&"_s, u"\x01"_s).remove(u'&').replace(u"\x01"_s, u"&"_s);
        };
        QCheckBox* confirm = dialog->categories()->interfaceSection()->confirmDragAndDropBox();
        QCOMPARE(drawn(confirm->text()), AppLocalizations::of().settingsConfirmDragAndDrop());
        const QList<QAbstractButton*> buttons = dialog->findChildren<QAbstractButton*>();
        // Keeps the loop from passing over an empty or nearly empty list with next to nothing
        // checked.
        QVERIFY(buttons.size() > 5);
        for (QAbstractButton* button : buttons)
            QVERIFY2(QKeySequence::mnemonic(button->text()).isEmpty(), qPrintable(button->text()));
    }

    void logFieldsFollowTheLogSwitch()
    {
        SettingsDialog* dialog = open();
        EmbeddedRclone* rc = dialog->categories()->embeddedRclone();
        QVERIFY(!rc->logFolderRow()->field()->isEnabled());
        QVERIFY(!rc->logFileRow()->field()->isEnabled());
        QVERIFY(!rc->logLevelBox()->isEnabled());
        QVERIFY(rc->globalFlagsField()->isEnabled());
        // While the log is off Browse has to be dead as well as the field: the picker must not
        // have been asked.
        rc->logFolderRow()->browseButton()->click();
        QCOMPARE(_picker.opened, 0);

        tick(rc->logEnabledBox());
        QVERIFY(settings().value().rcloneLogEnabled);
        QVERIFY(rc->logFolderRow()->field()->isEnabled());
        QVERIFY(rc->logLevelBox()->isEnabled());
        choose(rc->logLevelBox(), QStringLiteral("DEBUG"));
        QCOMPARE(settings().value().rcloneLogLevel, RcloneLogLevel::debug);
        QCOMPARE(settings().store().getString(QStringLiteral("qelto.rcloneLogLevel")), QStringLiteral("DEBUG"));
    }

    void pickersGiveForwardSlashesOneAtATime()
    {
        SettingsDialog* dialog = open();
        Locations* loc = dialog->categories()->locations();
        _picker.folder = QStringLiteral("D:\\Down\\loads");
        // A second Browse while the first picker is open opens nothing.
        _picker.whileOpen = [loc] { loc->defaultUploadFolderRow()->browseButton()->click(); };
        loc->defaultDownloadFolderRow()->browseButton()->click();
        QCOMPARE(_picker.opened, 1);
        QCOMPARE(settings().value().defaultDownloadFolder, QStringLiteral("D:/Down/loads"));
        QCOMPARE(loc->defaultDownloadFolderRow()->field()->text(), QStringLiteral("D:/Down/loads"));
        // Must be released after the answer, or the next Browse would be refused as well.
        QVERIFY(!LocationRow::pickerOpen());

        // Taken out, so the picks below run without a second click.
        _picker.whileOpen = nullptr;
        // An empty list is a cancelled picker: it was opened, but the setting keeps its value.
        _picker.files = {};
        loc->rcloneLocationRow()->browseButton()->click();
        QCOMPARE(_picker.opened, 2);
        QCOMPARE(settings().value().localRcloneLocation, QString());
        // Of several files the first one counts.
        _picker.files = {QStringLiteral("/opt/rc/rclone"), QStringLiteral("/other")};
        loc->rcloneLocationRow()->browseButton()->click();
        QCOMPARE(settings().value().localRcloneLocation, QStringLiteral("/opt/rc/rclone"));
    }

    // Started from a shell in some folder, the program's pickers open in the home folder, then where the
    // person last chose; a folder row whose setting names a folder opens there.
    void pickersOpenAtHomeThenWhereLastChosen()
    {
        QTemporaryDir shell;
        QVERIFY(shell.isValid());
        const QString chosen = shell.filePath(QStringLiteral("tools"));
        const QString held = shell.filePath(QStringLiteral("held"));
        QVERIFY(QDir().mkpath(chosen));
        QVERIFY(QDir().mkpath(held));
        const QString working = QDir::currentPath();
        // The working folder belongs to the whole process. This guard is declared after shell, so
        // it leaves the folder before the temporary directory is removed.
        const auto back = qScopeGuard([working] { QDir::setCurrent(working); });
        QVERIFY(QDir::setCurrent(shell.path()));
        // Earlier tests may have picked files in this process; without this the first picker could
        // open where they left off.
        PickerStart::forgetLast();

        SettingsDialog* dialog = open();
        Locations* loc = dialog->categories()->locations();
        // The pick is a file; its folder, tools, is what the next pickers should open in.
        _picker.files = {chosen + QStringLiteral("/rclone")};
        loc->rcloneLocationRow()->browseButton()->click();
        QCOMPARE(_picker.openedIn, QStringList{QDir::homePath()});
        QCOMPARE(settings().value().localRcloneLocation, chosen + QStringLiteral("/rclone"));

        // Cancelled from here on, so the place last chosen stays tools. It is shared between the
        // rows: the config row and an empty download folder both open there.
        _picker.files = {};
        loc->rcloneConfigLocationRow()->browseButton()->click();
        QCOMPARE(_picker.openedIn.last(), chosen);
        settings().updateDefaultDownloadFolder(QString());
        loc->defaultDownloadFolderRow()->browseButton()->click();
        QCOMPARE(_picker.openedIn.last(), chosen);
        settings().updateDefaultUploadFolder(held);
        _picker.folder = QString();
        loc->defaultUploadFolderRow()->browseButton()->click();
        QCOMPARE(_picker.openedIn.last(), held);
        QVERIFY(!_picker.openedIn.contains(shell.path()));
    }

    void globalFlagsAreDebouncedAndNeverLost()
    {
        SettingsDialog* dialog = open();
        QLineEdit* flags = dialog->categories()->embeddedRclone()->globalFlagsField();
        // The field starts with the default flags, seen in the check below; selecting them lets
        // the typed text replace them.
        flags->selectAll();
        QTest::keyClicks(flags, QStringLiteral("--a"));
        QTest::keyClicks(flags, QStringLiteral(";--b"));
        // Still the default: the two bursts together have to take less than the debounce of 200 ms
        // set in initTestCase().
        QCOMPARE(settings().value().rcloneGlobalFlags, QStringLiteral("--s3-directory-markers"));
        QTRY_COMPARE_WITH_TIMEOUT(settings().value().rcloneGlobalFlags, QStringLiteral("--a;--b"), 5000);

        // An edit younger than the debounce is stored when the dialog closes.
        QTest::keyClicks(flags, QStringLiteral(";--c"));
        closeAll();
        QCOMPARE(settings().value().rcloneGlobalFlags, QStringLiteral("--a;--b;--c"));
    }

    // "Restart rclone" with a location where no rclone is says so, with the path, and what ran before
    // the restart was ended as asked.
    void restartWithAMissingRcloneSaysItWasNotFound()
    {
        QTemporaryDir dir;
        const QString missing = dir.filePath(QStringLiteral("no-rclone-here"));
        settings().updateLocalRcloneLocation(missing);
        QVERIFY(open());
        auto done = std::make_shared<bool>(false);
        // Starts as true, so that false at the end can only come from the restart's result.
        // restartWithLogRestartsRealRclone starts from false for the same reason.
        auto ok = std::make_shared<bool>(true);
        // The pointers are passed as parameters and not captured: parameters are copied into the
        // coroutine's frame and live as long as it does, while captures belong to the lambda
        // object, which is gone after this statement.
        [](std::shared_ptr<bool> done, std::shared_ptr<bool> ok) -> QCoro::Task<> {
            *ok = co_await confirmAndRestartRclone(nullptr);
            *done = true;
        }(done, ok);
        // The coroutine ran up to its first wait in the call above, so the confirmation is already
        // open and needs no retry.
        ModalDialog* confirm = DialogLayer::of(_window)->top();
        QVERIFY(confirm);
        CustomFilledButton* proceed = nullptr;
        for (auto* b : confirm->findChildren<CustomFilledButton*>())
            if (b->text() == AppLocalizations::of().proceed())
                proceed = b;
        QVERIFY(proceed);
        QTest::mouseClick(proceed, Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(*done, 60000);
        QVERIFY(!*ok);
        ModalDialog* alert = DialogLayer::of(_window)->top();
        QVERIFY(alert);
        const QString expected = AppLocalizations::of().failedToRestartRclone() + QStringLiteral("\n\n") +
                                 AppLocalizations::of().rcloneNotFoundAt(missing);
        bool saysWhy = false;
        // The alert may hold other labels, such as a title, so one exact match among them is
        // enough.
        for (auto* l : alert->findChildren<QLabel*>())
            saysWhy |= l->text() == expected;
        QVERIFY2(saysWhy, qPrintable(expected));
        QVERIFY(EmbeddedRcloneManager::instance().rcloneNotFound());
    }

    void restartWithLogRestartsRealRclone()
    {
        QTemporaryDir logs;
        settings().updateRcloneLogEnabled(true);
        settings().updateRcloneLogFolder(logs.path());
        settings().updateRcloneLogFileName(QStringLiteral("rc-test.log"));
        // Emptied, so that the text typed into the field below is the whole setting.
        settings().updateRcloneGlobalFlags(QString());
        SettingsDialog* dialog = open();
        QLineEdit* flags = dialog->categories()->embeddedRclone()->globalFlagsField();
        QTest::keyClicks(flags, QStringLiteral("--use-mmap"));

        // Shared, not by reference: the coroutine may still be suspended when a failed check returns.
        auto done = std::make_shared<bool>(false);
        auto ok = std::make_shared<bool>(false);
        [](std::shared_ptr<bool> done, std::shared_ptr<bool> ok) -> QCoro::Task<> {
            *ok = co_await confirmAndRestartRclone(nullptr);
            *done = true;
        }(done, ok);
        // Pressing restart stores the pending flags first.
        QCOMPARE(settings().value().rcloneGlobalFlags, QStringLiteral("--use-mmap"));
        ModalDialog* confirm = DialogLayer::of(_window)->top();
        QVERIFY(confirm);
        QVERIFY(confirm->findChild<QLabel*>() != nullptr);
        CustomFilledButton* proceed = nullptr;
        for (auto* b : confirm->findChildren<CustomFilledButton*>())
            if (b->text() == AppLocalizations::of().proceed())
                proceed = b;
        QVERIFY(proceed);
        QTest::mouseClick(proceed, Qt::LeftButton);
        // Closing the settings dialog meanwhile does not lose the result alert.
        closeAll();
        QTRY_VERIFY_WITH_TIMEOUT(*done, 60000);
        QVERIFY(*ok);
        // The folder is new and empty, so the log file can only be there if rclone was started
        // with the folder and name set above.
        QVERIFY(QFileInfo::exists(logs.path() + QStringLiteral("/rc-test.log")));
        ModalDialog* alert = DialogLayer::of(_window)->top();
        QVERIFY(alert);
        bool saysRestarted = false;
        for (auto* l : alert->findChildren<QLabel*>())
            saysRestarted |= l->text() == AppLocalizations::of().rcloneRestarted();
        QVERIFY(saysRestarted);
        closeAll();
        // Waited for, so that rclone has ended before logs is removed with the function's locals
        // and does not run on into other tests.
        vantyx::test::await(EmbeddedRcloneManager::instance().kill(), std::chrono::seconds(30));
    }
};

// Supplies main(). The .moc include after it is needed because the class with Q_OBJECT is declared
// in a .cpp.
VANTYX_UI_TEST_MAIN(TestSettingsDialog)
#include "tst_settings_dialog.moc"
