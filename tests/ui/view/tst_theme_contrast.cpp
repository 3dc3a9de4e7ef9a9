/*
 * Measures contrast in real pictures of a window that holds the title bar, three tabs and a
 * three-row list, once for each theme colour in each brightness. Palette and ink colours are
 * compared first, then the picture is searched for parts that are too faint: below 3:1 for icons
 * and check boxes, below 4.5:1 for tab titles. Faint parts are collected in one list and reported
 * together at the end, so a failing row names all of them and not just the first.
 */
#include "picture_check.h"
#include "screenshot.h"
#include "theme_test_util.h"
#include "ui_test_env.h"

#include "ui/view/components/custom_menu_item.h"
#include "ui/view/explorer/explorer_list_delegate.h"
#include "ui/view/explorer/explorer_list_model.h"
#include "ui/view/main_page/main_title_bar.h"
#include "ui/view/main_page/title_bar_button.h"

#include <QEnterEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QStandardItemModel>
#include <QTableView>
#include <QTest>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;
using namespace vantyx::test;

// What a person must find stands out from what lies behind it in both themes and every theme colour:
// the title bar's white title, home mark and window buttons, the ribbon's tab titles and the file
// list's check boxes.
class TestThemeContrast : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // The theme is shared by the whole process, so the light one is put back after each data row.
    void cleanup() { useTheme(Global::Brightness::light); }

    void everyColourInBothThemes_data()
    {
        QTest::addColumn<uint>("colour");
        QTest::addColumn<bool>("dark");
        // Seven colours in two brightnesses give 14 rows, named "cyan light", "cyan dark" and so
        // on.
        const QList<std::pair<const char*, QRgb>> colours = {
            {"cyan", 0xFF00BCD4}, {"blue", 0xFF2196F3},   {"green", 0xFF4CAF50},  {"yellow", 0xFFFFEB3B},
            {"red", 0xFFF44336},  {"purple", 0xFF9C27B0}, {"orange", 0xFFFF9800},
        };
        for (const auto& [name, rgb] : colours) {
            QTest::addRow("%s light", name) << uint(rgb) << false;
            QTest::addRow("%s dark", name) << uint(rgb) << true;
        }
    }
    void everyColourInBothThemes()
    {
        QFETCH(uint, colour);
        QFETCH(bool, dark);
        useTheme(dark ? Global::Brightness::dark : Global::Brightness::light, colour);
        const AppTheme& theme = currentTheme();

        QWidget window;
        window.setPalette(theme.palette());
        window.setAutoFillBackground(true);
        auto* column = new QVBoxLayout(&window);
        column->setContentsMargins(0, 0, 0, 0);
        auto* bar = new MainTitleBar(true);
        column->addWidget(bar);
        auto* tabs = new QWidget;
        auto* tabRow = new QHBoxLayout(tabs);
        tabRow->setContentsMargins(0, 0, 0, 0);
        tabRow->setSpacing(0);
        // Three tab states are covered: selected, idle, and idle with the pointer over it. The
        // third starts like the second and gets its hover from the event sent below.
        auto* selected = new CustomMenuItem(u"Home"_s, true, {}, 90);
        auto* other = new CustomMenuItem(u"Remote"_s, false, {}, 90);
        auto* pointed = new CustomMenuItem(u"Settings"_s, false, {}, 90);
        for (CustomMenuItem* tab : {selected, other, pointed})
            tabRow->addWidget(tab);
        tabRow->addStretch(1);
        column->addWidget(tabs);

        QStandardItemModel rows(3, 1);
        rows.setData(rows.index(0, 0), u"Unticked"_s);
        // The three rows give the delegate an empty, a ticked and a partly ticked box.
        // SelectedRole holds a bool in ordinary rows, but in the pseudo row it holds a
        // Qt::CheckState as an int.
        rows.setData(rows.index(0, 0), false, ExplorerListModel::SelectedRole);
        rows.setData(rows.index(1, 0), u"Ticked"_s);
        rows.setData(rows.index(1, 0), true, ExplorerListModel::SelectedRole);
        rows.setData(rows.index(2, 0), u"All"_s);
        rows.setData(rows.index(2, 0), true, ExplorerListModel::PseudoRowRole);
        rows.setData(rows.index(2, 0), int(Qt::PartiallyChecked), ExplorerListModel::SelectedRole);
        auto* list = new QTableView;
        list->setPalette(theme.palette());
        list->setModel(&rows);
        list->setItemDelegate(new ExplorerListDelegate({}, list));
        list->horizontalHeader()->hide();
        list->verticalHeader()->hide();
        list->setShowGrid(false);
        list->setColumnWidth(0, 300);
        list->verticalHeader()->setDefaultSectionSize(40);
        column->addWidget(list, 1);

        window.resize(1280, 260);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        // The enter event is sent by hand, so the hover does not depend on where the real pointer
        // is. It must come before the picture is taken.
        QEnterEvent enter(QPointF(2, 2), QPointF(2, 2), pointed->mapToGlobal(QPointF(2, 2)));
        QApplication::sendEvent(pointed, &enter);
        QVERIFY(pointed->isHovered());

        // The Part's colour on the primary: white in the title bar, the on-primary colour on the tabs.
        QCOMPARE(bar->titleLabel()->palette().color(QPalette::WindowText), QColor(Qt::white));
        for (TitleBarButton* b : {bar->minimiseButton(), bar->maximiseButton(), bar->closeButton()})
            QCOMPARE(b->foreground(), QColor(Qt::white));
        for (CustomMenuItem* tab : {other, pointed}) {
            const QColor ink = tab->textColor();
            // Besides the exact on-primary colour, a lighter shade of the same hue is accepted.
            // Greys have the hue -1, so white passes against #ECECEC: its lightness 255 is above
            // 236 and both hues are -1.
            QVERIFY2(ink == theme.onPrimary ||
                         (ink.lightness() > theme.onPrimary.lightness() && ink.hslHue() == theme.onPrimary.hslHue()),
                     qPrintable(ink.name()));
        }

        QStringList unfound;
        // One picture serves the title bar and the check boxes, so their areas have to be given in
        // window coordinates. The tabs are pictured one by one further down.
        const QImage shot = pictureOf(&window);
        unfound << unreadableTexts(shot, &window, bar);
        for (QWidget* icon :
             QList<QWidget*>{bar->homeMark(), bar->minimiseButton(), bar->maximiseButton(), bar->closeButton()}) {
            if (const double ratio = iconContrast(shot, areaIn(icon, &window)); ratio < 3)
                unfound << u"%1: %2:1"_s.arg(icon->objectName()).arg(ratio, 0, 'f', 2);
        }
        for (CustomMenuItem* tab : {selected, other, pointed}) {
            const QString title = tab->title();
            // The tab is pictured with its title and again without it, so what differs is the text
            // itself, whatever background lies behind it. An empty area means that no title was
            // painted and counts as a failure. The title is put back afterwards, so the screenshot
            // at the end shows it.
            const QImage with = pictureOf(tab);
            tab->setTitle(QString());
            const PaintedText text = paintedText(with, pictureOf(tab));
            tab->setTitle(title);
            if (text.area.isEmpty() || text.ratio < 4.5)
                unfound << u"tab '%1': %2:1 on %3"_s.arg(title).arg(text.ratio, 0, 'f', 2).arg(text.weakestOn.name());
        }
        for (int r = 0; r < rows.rowCount(); ++r) {
            const QRect cell = list->visualRect(rows.index(r, 0));
            // visualRect answers in viewport coordinates, while the picture covers the window, so
            // the box is moved by the viewport's offset in the window.
            const QRect box =
                ExplorerListDelegate::checkBoxRect(cell).translated(list->viewport()->mapTo(&window, QPoint()));
            if (const double ratio = iconContrast(shot, box); ratio < 3)
                unfound << u"check box '%1': %2:1"_s.arg(rows.index(r, 0).data().toString()).arg(ratio, 0, 'f', 2);
        }
        // The colour is written as eight hex digits, so the row "cyan dark" is saved as
        // theme-contrast-ff00bcd4-dark. Saving comes before the final check, so a failing row
        // leaves its picture too.
        saveScreenshot(&window, u"theme-contrast-%1-%2"_s.arg(colour, 8, 16).arg(dark ? u"dark"_s : u"light"_s));
        QVERIFY2(unfound.isEmpty(), qPrintable(unfound.join(u"; "_s)));
    }
};

VANTYX_UI_TEST_MAIN(TestThemeContrast)
#include "tst_theme_contrast.moc"
