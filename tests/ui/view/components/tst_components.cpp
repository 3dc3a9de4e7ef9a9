#include "picture_check.h"
#include "screenshot.h"
#include "ui_test_env.h"

#include "ui/util/icons.h"
#include "ui/util/measurable_widget.h"
#include "ui/view/components/custom_container_in_dlg.h"
#include "ui/view/components/custom_dialog.h"
#include "ui/view/components/custom_filled_button.h"
#include "ui/view/components/custom_icon_text_button.h"
#include "ui/view/components/custom_menu_item.h"
#include "ui/view/components/custom_tab_item.h"
#include "ui/view/components/dialogs/dialog_layer.h"
#include "ui/view/components/draggable_dialog.h"
#include "ui/view/components/plain_label.h"
#include "ui/view/components/step_indicator.h"
#include "ui/view/theme_notifier.h"

#include <QApplication>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QPushButton>
#include <QToolButton>

using namespace vantyx::test;

namespace {
void hover(QWidget* w)
{
    QEnterEvent enter(QPointF(2, 2), QPointF(2, 2), w->mapToGlobal(QPointF(2, 2)));
    QApplication::sendEvent(w, &enter);
}
void unhover(QWidget* w)
{
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(w, &leave);
}

QWidget* shownWindow(QSize size)
{
    auto* w = new QWidget;
    w->resize(size);
    w->show();
    if (!QTest::qWaitForWindowExposed(w))
        qWarning("window not exposed");
    return w;
}
} // namespace

class ComponentsTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init() { ThemeNotifier::instance().set(createTheme(0xFF2196F3, Global::Brightness::light, QLocale())); }

    void dialogFrameHasTheMarginsAndColours_data()
    {
        QTest::addColumn<std::optional<int>>("vertical");
        QTest::addColumn<int>("expected");
        QTest::newRow("default") << std::optional<int>() << 25;
        QTest::newRow("wizard") << std::optional<int>(15) << 15;
    }
    void dialogFrameHasTheMarginsAndColours()
    {
        QFETCH(std::optional<int>, vertical);
        QFETCH(int, expected);
        CustomDialog dialog(CustomDialog::titleRow(QStringLiteral("Settings")), new PlainLabel(QStringLiteral("body")),
                            {}, vertical);
        QCOMPARE(dialog.contentMargins(), QMargins(28, expected, 28, expected));
        QCOMPARE(dialog.title()->palette().color(QPalette::WindowText), currentTheme().onSecondary);
        QCOMPARE(dialog.title()->font().pixelSize(), 25);
        QCOMPARE(dialog.palette().color(QPalette::WindowText), currentTheme().onSurface);
    }

    void closeControlOfTheTitleClosesItsDialog()
    {
        std::unique_ptr<QWidget> window(shownWindow(QSize(900, 700)));
        auto* dialog = new CustomDialog(CustomDialog::titleRow(QStringLiteral("Connection Manager")),
                                        new CustomContainerInDlg(new PlainLabel(QStringLiteral("x")), 500, 300));
        ModalDialog* d = DialogLayer::openIn(window.get(), dialog);
        QCOMPARE(dialog->content()->size(), QSize(500, 300));
        QTest::mouseClick(d->findChild<QToolButton*>(QStringLiteral("dialogCloseButton")), Qt::LeftButton);
        QVERIFY(d->isClosed());
        QVERIFY(!d->result().result().isValid());
    }

    void filledButtonWithoutActionIsDisabled()
    {
        int presses = 0;
        CustomFilledButton withAction(QStringLiteral("Save"), [&] { ++presses; });
        CustomFilledButton without(QStringLiteral("Save"));
        withAction.show();
        without.show();
        QTest::mouseClick(&withAction, Qt::LeftButton);
        QTest::mouseClick(&without, Qt::LeftButton);
        QCOMPARE(presses, 1);
        QVERIFY(!without.isEnabled());
        const auto s = withAction.effectiveStyle();
        QCOMPARE(s.fill, currentTheme().onPrimary);
        QCOMPARE(s.hoverFill, currentTheme().primary);
        QCOMPARE(s.hoverText, currentTheme().surface);
        QCOMPARE(s.radius, 10);
        CustomFilledButton::Style own{Qt::red, Qt::green, Qt::white, Qt::black, Qt::blue, 4};
        withAction.setButtonStyle(own);
        QCOMPARE(withAction.effectiveStyle().fill, QColor(Qt::red));
        QCOMPARE(withAction.effectiveStyle().radius, 4);
    }

    void menuItemColoursFollowSelectionAndPointer()
    {
        int taps = 0;
        CustomMenuItem item(
            QStringLiteral("Home"), false, [&] { ++taps; }, 100);
        item.show();
        const AppTheme& t = currentTheme();
        QCOMPARE(item.width(), 100);
        // An unselected title is light, in the on-primary colour (or white), and reads on the fill as drawn
        // by itself or by its outline (white on a light primary); a selected one takes a readable shade of
        // the primary colour on the surface.
        const auto readsOn = [&](const QColor& under) {
            const std::optional<QColor> edge = item.outline();
            return contrast(item.textColor(), under) >= 4.5 || (edge && contrast(*edge, under) >= 4.5);
        };
        QCOMPARE(item.fillColor(), t.primary);
        QVERIFY(item.textColor().lightnessF() >= t.onPrimary.lightnessF());
        QVERIFY(readsOn(t.primary));
        hover(&item);
        QColor faint = t.surface;
        faint.setAlphaF(0.2f);
        QCOMPARE(item.fillColor(), faint);
        QVERIFY(readsOn(seenThrough(t.primary, faint)));
        unhover(&item);
        QCOMPARE(item.fillColor(), t.primary);
        item.setSelected(true);
        QCOMPARE(item.fillColor(), t.surface);
        QVERIFY(contrast(item.textColor(), t.surface) >= 4.5);
        QVERIFY(std::abs(item.textColor().hslHue() - t.primary.hslHue()) <= 2);
        QCOMPARE(item.font().weight(), QFont::Bold);
        QTest::mouseClick(&item, Qt::LeftButton);
        QCOMPARE(taps, 1);
    }

    void tabStripCornersAndSeparators_data()
    {
        QTest::addColumn<int>("index");
        QTest::addColumn<int>("lowerLeft");
        QTest::addColumn<int>("lowerRight");
        QTest::addColumn<bool>("separator");
        // Four tabs, tab 1 selected.
        QTest::newRow("tab 0") << 0 << 0 << 11 << false;
        QTest::newRow("tab 1 (selected)") << 1 << 0 << 0 << false;
        QTest::newRow("tab 2") << 2 << 11 << 0 << false;
        QTest::newRow("tab 3") << 3 << 0 << 0 << true;
    }
    void tabStripCornersAndSeparators()
    {
        QFETCH(int, index);
        QFETCH(int, lowerLeft);
        QFETCH(int, lowerRight);
        QFETCH(bool, separator);
        CustomTabItem tab({QStringLiteral("tab"), index, 1, index == 1, false, 120, {}}, {}, {});
        QCOMPARE(tab.lowerLeftRadius(), lowerLeft);
        QCOMPARE(tab.lowerRightRadius(), lowerRight);
        QCOMPARE(tab.hasSeparator(), separator);
        QCOMPARE(tab.faceColor(), index == 1 ? currentTheme().primary : currentTheme().secondary);
        // The selected title is on-primary where that reads on the primary colour, a darker shade of it
        // where it does not (the light blue theme's white on light blue).
        if (index == 1)
            QVERIFY(contrast(tab.titleColor(), tab.faceColor()) >= 4.5);
        else
            QCOMPARE(tab.titleColor(), currentTheme().onSecondary);
    }

    // A strip of four tabs, the second selected, as drawn: the selected face in the primary colour and the
    // others in the secondary one; each title whole and readable on its face (4.5:1); the selected tab's
    // neighbours round their lower corners beside it over the primary colour; a separator line only
    // between two unselected tabs; the icon and the close controls (3:1, as controls need) where given.
    void tabStripLooksRight()
    {
        QWidget strip;
        auto* row = new QHBoxLayout(&strip);
        row->setSpacing(0);
        for (int i = 0; i < 4; ++i)
            row->addWidget(new CustomTabItem({QStringLiteral("remote %1").arg(i), i, 1, i == 1, i > 0, 140,
                                              i == 0 ? materialIcon(MaterialIcon::computer) : QIcon()},
                                             {}, {}));
        strip.resize(620, 40);
        strip.show();
        QVERIFY(QTest::qWaitForWindowExposed(&strip));
        const QImage shot = pictureOf(&strip);
        saveScreenshot(&strip, QStringLiteral("tab-strip"));
        const AppTheme& t = currentTheme();
        const QList<CustomTabItem*> tabs = strip.findChildren<CustomTabItem*>();
        QCOMPARE(tabs.size(), 4);
        for (CustomTabItem* tab : tabs) {
            const int i = tab->props().index;
            const QRect r = areaIn(tab, &strip);
            const QColor face = i == 1 ? t.primary : t.secondary;
            QCOMPARE(r.width(), 140);
            QCOMPARE(shot.pixelColor(r.left() + 100, r.center().y()), face);
            const QRect icon(r.left() + 10, r.center().y() - 12, 24, 24);
            const int titleLeft = i == 0 ? icon.right() + 4 : r.left() + 13;
            const QRect title(titleLeft, r.top() + 4, r.right() - 26 - titleLeft, r.height() - 8);
            QVERIFY2(tab->fontMetrics().horizontalAdvance(tab->props().title) <= title.width(),
                     qPrintable(tab->props().title));
            QVERIFY2(drawnContrast(shot, title, face) >= 4.5, qPrintable(tab->props().title));
            if (i == 0)
                QVERIFY(drawnContrast(shot, icon, face) >= 3);
            QCOMPARE(shot.pixelColor(r.left(), r.center().y()) == t.surface, i == 3);
            QCOMPARE(shot.pixelColor(r.left() + 1, r.bottom()), i == 2 ? t.primary : face);
            QCOMPARE(shot.pixelColor(r.right(), r.bottom()), i == 0 ? t.primary : face);
            QCOMPARE(tab->closeButton()->isVisible(), i > 0);
            if (i > 0) {
                QVERIFY(tab->rect().contains(tab->closeButton()->geometry()));
                QVERIFY(drawnContrast(shot, areaIn(tab->closeButton(), &strip), face) >= 3);
            }
        }
    }

    void negativeWidthTabTakesNoSpace()
    {
        CustomTabItem tab({QStringLiteral("hidden"), 0, 0, true, true, -1, {}}, {}, {});
        QCOMPARE(tab.sizeHint(), QSize(0, 0));
        QCOMPARE(tab.maximumSize(), QSize(0, 0));
        QVERIFY(tab.closeButton()->isHidden());
    }

    void closeControlCallsOnlyTheCloseAction()
    {
        int taps = 0, closes = 0;
        CustomTabItem tab(
            {QStringLiteral("remote"), 0, 0, true, true, 160, {}}, [&] { ++taps; }, [&] { ++closes; });
        tab.resize(160, 32);
        tab.show();
        QTest::mouseClick(tab.closeButton(), Qt::LeftButton);
        QCOMPARE(closes, 1);
        QCOMPARE(taps, 0);
        QTest::mouseClick(&tab, Qt::LeftButton, {}, QPoint(30, 16));
        QCOMPARE(taps, 1);
        QCOMPARE(closes, 1);
    }

    void stepIndicatorStyles_data()
    {
        QTest::addColumn<bool>("current");
        QTest::addColumn<bool>("visited");
        QTest::addColumn<int>("size");
        QTest::addColumn<int>("weight");
        QTest::addColumn<bool>("primary");
        QTest::newRow("current and visited") << true << true << 15 << int(QFont::Bold) << false;
        QTest::newRow("visited") << false << true << 14 << int(QFont::Normal) << true;
        QTest::newRow("neither") << false << false << 14 << int(QFont::Normal) << false;
    }
    void stepIndicatorStyles()
    {
        QFETCH(bool, current);
        QFETCH(bool, visited);
        QFETCH(int, size);
        QFETCH(int, weight);
        QFETCH(bool, primary);
        int taps = 0;
        StepIndicator step(2, QStringLiteral("Destination"), current, visited, [&] { ++taps; });
        step.show();
        QCOMPARE(step.stepLabel()->text(), QStringLiteral("Step 2"));
        QCOMPARE(step.label()->font().pixelSize(), size);
        QCOMPARE(int(step.label()->font().weight()), weight);
        QCOMPARE(step.label()->palette().color(QPalette::WindowText),
                 primary ? currentTheme().primary : currentTheme().onSecondary);
        QTest::mouseClick(step.label(), Qt::LeftButton);
        QCOMPARE(taps, 1);
    }

    void iconTextButtonShowsItsTextWhileHovered()
    {
        int presses = 0;
        CustomIconTextButton button(materialIcon(MaterialIcon::save), QStringLiteral("Save"), [&] { ++presses; });
        button.show();
        QCOMPARE(button.height(), 35);
        QVERIFY(button.textButton()->testAttribute(Qt::WA_TransparentForMouseEvents));
        QTest::mouseClick(button.iconButton(), Qt::LeftButton);
        QCOMPARE(presses, 1);
        hover(&button);
        QVERIFY(button.isHovered());
        QVERIFY(!button.textButton()->testAttribute(Qt::WA_TransparentForMouseEvents));
        QCOMPARE(button.textButton()->text(), QStringLiteral("Save"));
        QTRY_COMPARE(static_cast<QGraphicsOpacityEffect*>(button.textButton()->graphicsEffect())->opacity(), 1.0);
        QTest::mouseClick(button.textButton(), Qt::LeftButton);
        QCOMPARE(presses, 2);
        unhover(&button);
        QVERIFY(!button.isHovered());
    }

    void draggableDialogStartsPlacedAndMovesWithTheDrag()
    {
        std::unique_ptr<QWidget> window(shownWindow(QSize(1280, 800)));
        auto* body = new CustomDialog(CustomDialog::titleRow(QStringLiteral("Job editor")),
                                      new CustomContainerInDlg(new PlainLabel(QStringLiteral("body")), 700, 450));
        ModalDialog* d = DraggableDialog::show(window.get(), body, 800, 610);
        auto* drag = d->findChild<DraggableDialog*>();
        QVERIFY(drag);
        // Centred by the allowances it would start 15 px above the window: its title stays inside.
        QCOMPARE(drag->offset(), QPoint(170, 0));
        QCOMPARE(body->pos(), QPoint(170, 0));
        saveScreenshot(window.get(), QStringLiteral("draggable-dialog-start"));

        // A drag on the title (not a control) moves it; the window resizing later keeps the place.
        QWidget* title = body->findChild<QWidget*>(QStringLiteral("dialogTitleText"));
        const QPoint start = title->rect().center();
        const QPoint grab = title->mapToGlobal(start); // the pointer moves on the screen, the title with it
        QTest::mousePress(title, Qt::LeftButton, {}, start);
        QTest::mouseMove(title, title->mapFromGlobal(grab + QPoint(40, 30)));
        QTest::mouseMove(title, title->mapFromGlobal(grab + QPoint(-60, 80)));
        QTest::mouseRelease(title, Qt::LeftButton, {}, title->mapFromGlobal(grab + QPoint(-60, 80)));
        QCOMPARE(drag->offset(), QPoint(110, 80));
        QCOMPARE(body->pos(), QPoint(110, 80));
        saveScreenshot(window.get(), QStringLiteral("draggable-dialog-moved"));
        window->resize(1000, 700);
        QTRY_COMPARE(drag->size(), QSize(1000, 700));
        QCOMPARE(drag->offset(), QPoint(110, 80));
        QVERIFY(!d->isClosed());

        // A click beside the dialog closes it; one on the dialog does not.
        QTest::mouseClick(body, Qt::LeftButton, {}, QPoint(5, 40));
        QVERIFY(!d->isClosed());
        QTest::mouseClick(drag, Qt::LeftButton, {}, QPoint(990, 690));
        QVERIFY(d->isClosed());
    }

    void measurableWidgetReportsChangesOnly()
    {
        QList<QSize> sizes;
        bool unmounted = false;
        auto* child = new QWidget;
        child->setFixedSize(120, 40);
        auto* m = new MeasurableWidget(
            child, [&](QSize s) { sizes << s; }, [&] { unmounted = true; });
        m->show();
        QTRY_COMPARE(sizes.size(), 1);
        QCOMPARE(sizes.first(), QSize(120, 40));
        m->adjustSize();
        m->update();
        QCoreApplication::processEvents();
        QCOMPARE(sizes.size(), 1);
        child->setFixedSize(150, 60);
        QTRY_COMPARE(sizes.size(), 2);
        QCOMPARE(sizes.last(), QSize(150, 60));
        delete m;
        QVERIFY(unmounted);
    }
};

VANTYX_UI_TEST_MAIN(ComponentsTest)
#include "tst_components.moc"
