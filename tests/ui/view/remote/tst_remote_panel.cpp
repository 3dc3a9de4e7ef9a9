// ctest-label: integration
#include "api_test_util.h"
#include "fake_rc_connection.h"
#include "picture_check.h"
#include "rclone_fixture.h"
#include "screenshot.h"
#include "theme_test_util.h"
#include "ui_test_env.h"

#include "core/controller/remotes/fetch_remote_list.h"
#include "core/model/remote_about.h"
#include "core/text/file_size_formatter.h"
#include "ui/view/app_theme.h"
#include "ui/view/components/plain_label.h"
#include "ui/view/components/progress_circle.h"
#include "ui/view/explorer/explorer_panel_key.h"
#include "ui/view/explorer/explorer_panel_view.h"
#include "ui/view/remote/remote_manager_dialog.h"
#include "ui/view/remote/remote_panel.h"
#include "ui/view/remote/remote_usage_chart.h"
#include "ui/view/theme_notifier.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include <memory>

using namespace Qt::StringLiterals;
using namespace vantyx::test;

namespace {

// Collects the texts of the PlainLabels with that object name, at whatever depth under root.
// isVisibleTo(root) asks whether a label would show if root did, so labels a card has hidden are
// left out.
QStringList texts(QWidget* root, const QString& name)
{
    QStringList out;
    for (auto* l : root->findChildren<PlainLabel*>(name))
        if (l->isVisibleTo(root))
            out << l->text();
    return out;
}

} // namespace

// rclone is started once for the class and answers the cards' usage queries; init() gives each
// test function and data row its own window. Two tests point the API at a FakeRcServer instead,
// which is why cleanup() connects it to the fixture again. Widgets are held as raw pointers here,
// since the window or a widget in it owns them.
class TestRemotePanel : public QObject {
    Q_OBJECT
    RcloneFixture rclone;
    // Parent of the cards and so their owner: resetting or replacing it deletes them, and
    // RemotePanel pointers taken before are then dangling.
    std::unique_ptr<QWidget> window;

    // A card of a fixture remote in a window, shown at a width, once its usage answer is laid out.
    RemotePanel* showCard(const QString& remote, const QString& type, bool inExplorer, int width,
                          std::function<void()> onChanged = {}, int panelIndex = 0)
    {
        auto* card =
            new RemotePanel(RemoteItem(remote, type), std::move(onChanged), inExplorer, panelIndex, window.get());
        // The 300 has to agree with RemoteManagerDialog::kCardHeight:
        // percentagesReadOnWhatTheyCross compares the two.
        card->setGeometry(10, 10, width, inExplorer ? 170 : 300);
        card->show();
        // A card whose usage is already shown may send no further usageUpdated, and waiting for
        // one would cost the full 15 s. When the time runs out the card is returned as it is, and
        // the caller's own checks tell.
        if (!card->isUsageShown()) {
            QSignalSpy updated(card, &RemotePanel::usageUpdated);
            updated.wait(15000);
        }
        return card;
    }

    // A new window painted in the theme of that brightness, for the cards to stand in.
    void showThemedWindow(Global::Brightness brightness)
    {
        useTheme(brightness);
        // The new window is built before the old one is deleted with its cards, so a loop over the
        // themes must fetch its card and chart again in each round.
        window = std::make_unique<QWidget>();
        window->resize(460, 340);
        window->setAutoFillBackground(true);
        window->show();
    }

private Q_SLOTS:
    void initTestCase()
    {
        // A failure here ends the run before the first test function, since Qt Test skips them
        // when initTestCase() fails.
        QVERIFY(rclone.start());
        connectApiTo(rclone);
    }
    void init()
    {
        window = std::make_unique<QWidget>();
        window->resize(700, 500);
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    }
    void cleanup()
    {
        // The cards go before the API is switched, so none of them is left waiting on a connection
        // that changes under it.
        window.reset();
        connectApiTo(rclone);
    }

    // Rows stand on both sides of the steps: 99 and 100 for the text size going from 7 to 11, 159
    // and 160 for scale and spacing, 199 and 200 for 13 to 14. The step from 11 to 13 is pinned
    // less closely, somewhere above 165 and up to 170.
    void measuresFollowTheWidth_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<qreal>("textSize");
        QTest::addColumn<qreal>("scale");
        QTest::addColumn<int>("spacing");
        QTest::newRow("99") << 99 << 7.0 << 0.8 << 1;
        QTest::newRow("100") << 100 << 11.0 << 0.8 << 1;
        QTest::newRow("150") << 150 << 11.0 << 0.8 << 1;
        QTest::newRow("159") << 159 << 11.0 << 0.8 << 1;
        QTest::newRow("160") << 160 << 11.0 << 1.0 << 4;
        QTest::newRow("165") << 165 << 11.0 << 1.0 << 4;
        QTest::newRow("170") << 170 << 13.0 << 1.0 << 4;
        QTest::newRow("199") << 199 << 13.0 << 1.0 << 4;
        QTest::newRow("200") << 200 << 14.0 << 1.0 << 4;
    }
    void measuresFollowTheWidth()
    {
        QFETCH(int, width);
        QFETCH(qreal, textSize);
        QFETCH(qreal, scale);
        QFETCH(int, spacing);
        const RemotePanel::Metrics m = RemotePanel::metricsFor(width);
        QCOMPARE(m.textSize, textSize);
        QCOMPARE(m.scale, scale);
        QCOMPARE(m.spacing, spacing);
    }

    void pieSections_data()
    {
        QTest::addColumn<qint64>("used");
        QTest::addColumn<qint64>("free");
        QTest::addColumn<qint64>("other");
        QTest::addColumn<QStringList>("titles");
        QTest::addColumn<int>("gap");
        QTest::newRow("no other") << qint64(300) << qint64(100) << qint64(-1) << QStringList{u"75.0%"_s, u"25.0%"_s}
                                  << 2;
        // Other is measured against used + free, so the shares add up to more than 100.
        QTest::newRow("with other") << qint64(300) << qint64(100) << qint64(50)
                                    << QStringList{u"75.0%"_s, u"25.0%"_s, u"12.5%"_s} << 3;
        // Without slices there is no total to divide by; the gap still comes out as 2, and grows
        // to 3 with the third section.
        QTest::newRow("nothing known") << qint64(-1) << qint64(-1) << qint64(-1) << QStringList{} << 2;
        // A figure rclone leaves out has no slice and adds nothing to the total.
        QTest::newRow("free unknown") << qint64(300) << qint64(-1) << qint64(-1) << QStringList{u"100.0%"_s} << 2;
        QTest::newRow("empty drive") << qint64(0) << qint64(0) << qint64(-1) << QStringList{} << 2;
    }
    void pieSections()
    {
        QFETCH(qint64, used);
        QFETCH(qint64, free);
        QFETCH(qint64, other);
        QFETCH(QStringList, titles);
        QFETCH(int, gap);
        // RemoteAbout takes free, other, used, which is not the order of the columns; the three
        // share a type, so a swap would compile unnoticed.
        const auto sections = RemotePanel::showingSections(RemoteAbout(free, other, used));
        QStringList shown;
        for (const auto& s : sections)
            shown << s.title;
        QCOMPARE(shown, titles);
        QCOMPARE(RemotePanel::sectionGap(int(sections.size())), gap);
        // Sections come in the order used, free, other. A single section is not checked for its
        // colour: "free unknown" yields just one.
        if (sections.size() >= 2) {
            QCOMPARE(sections[0].color, RemotePanel::kUsedColor);
            QCOMPARE(sections[1].color, RemotePanel::kFreeColor);
        }
        if (sections.size() == 3)
            QCOMPARE(sections[2].color, RemotePanel::kOtherColor);
    }

    // In the remote manager: the local remote's quota as a ring and two legend rows, Edit, Delete and Open.
    void managerCardShowsTheLocalQuota()
    {
        RemotePanel* card = showCard(QStringLiteral("local"), QStringLiteral("local"), false, 210);
        QVERIFY(card->isUsageShown());
        QCOMPARE(card->findChild<PlainLabel*>(QStringLiteral("remoteName"))->text(), QStringLiteral("local"));
        QCOMPARE(card->findChild<PlainLabel*>(QStringLiteral("remoteType"))->text(), QStringLiteral("local"));
        QCOMPARE(texts(card, QStringLiteral("legendLabel")), (QStringList{u"Used"_s, u"Free"_s}));
        const QStringList figures = texts(card, QStringLiteral("legendFigure"));
        QCOMPARE(figures.size(), 2);
        // rclone's own figures for the same remote, in the card's format (the disk may move a little).
        const QJsonObject about = rclone.call(QStringLiteral("operations/about"), {{u"fs"_s, u"local:"_s}}).body;
        // Only the unit is compared: section(' ', 1) drops what stands before the first space, so
        // "12.3 GB" would leave "GB". The amount itself can change between the card's query and
        // this one.
        QCOMPARE(figures[1].section(QLatin1Char(' '), 1),
                 FileSizeFormatter::readableFileSize(qint64(about.value(u"free"_s).toDouble()))
                     .section(QLatin1Char(' '), 1));
        auto* chart = card->findChild<RemoteUsageChart*>(QStringLiteral("usageChart"));
        QVERIFY(chart && chart->isVisible());
        QCOMPARE(chart->sections().size(), 2);
        QCOMPARE(chart->sections()[0].color, RemotePanel::kUsedColor);
        QCOMPARE(chart->gap(), 2);
        QVERIFY(chart->sections()[0].title.endsWith(QLatin1Char('%')));
        QTRY_VERIFY(!chart->isAnimating());
        // Edit, Delete and Open, left to right.
        auto buttons = card->findChildren<QPushButton*>();
        // findChildren() does not sort by position, so the buttons are put in order by x(). It is
        // relative to the parent, so the order means something while the buttons share one.
        std::sort(buttons.begin(), buttons.end(), [](auto* a, auto* b) { return a->x() < b->x(); });
        QStringList names;
        for (auto* b : buttons)
            names << b->objectName();
        QCOMPARE(names, (QStringList{u"editButton"_s, u"deleteButton"_s, u"openButton"_s}));
        QCOMPARE(card->findChild<QLabel*>(QStringLiteral("remoteIcon"))->size(), QSize(32, 32));
        saveScreenshot(window.get(), QStringLiteral("remote-panel-manager"));
    }

    // A memory remote has no usage figures: only "Not measured".
    void remoteWithoutQuotaIsNotMeasured()
    {
        RemotePanel* card = showCard(QStringLiteral("mem"), QStringLiteral("memory"), false, 210);
        QCOMPARE(texts(card, QStringLiteral("usageMessage")), QStringList{u"Not measured"_s});
        QVERIFY(texts(card, QStringLiteral("legendLabel")).isEmpty());
        QVERIFY(!card->findChild<RemoteUsageChart*>());
    }

    // 150 px in an explorer panel: base size 11 scaled by 0.8, no chart, Open alone.
    void narrowExplorerCard()
    {
        RemotePanel* card = showCard(QStringLiteral("alias"), QStringLiteral("alias"), true, 150);
        QCOMPARE(card->metrics(), (RemotePanel::Metrics{11, 0.8, 1}));
        // The name is set two above the base size before scaling: (11 + 2) * 0.8 = 10.4, which
        // rounds to 10. The type and the legend take the base size itself: 11 * 0.8 = 8.8, so 9.
        QCOMPARE(card->findChild<PlainLabel*>(QStringLiteral("remoteName"))->font().pixelSize(), qRound(10.4));
        QVERIFY(card->findChild<PlainLabel*>(QStringLiteral("remoteName"))->font().bold());
        QCOMPARE(card->findChild<PlainLabel*>(QStringLiteral("remoteType"))->font().pixelSize(), qRound(8.8));
        QCOMPARE(card->findChild<QLabel*>(QStringLiteral("remoteIcon"))->size(), QSize(19, 19)); // 24 * 0.8
        QVERIFY(!card->findChild<RemoteUsageChart*>());
        const auto rows = card->findChildren<QWidget*>(QStringLiteral("legendRow"));
        QCOMPARE(rows.size(), 2);
        // 130 at full scale times 0.8; once the card has grown, the row is expected at 130.
        QCOMPARE(rows[0]->width(), 104);
        QCOMPARE(rows[0]->findChild<QLabel*>(QStringLiteral("legendDot"))->size(), QSize(9, 9));
        QCOMPARE(rows[0]->findChild<PlainLabel*>(QStringLiteral("legendLabel"))->font().pixelSize(), qRound(8.8));
        const auto buttons = card->findChildren<QPushButton*>();
        QCOMPARE(buttons.size(), 1);
        QCOMPARE(buttons[0]->text(), QStringLiteral("Open"));
        QVERIFY(buttons[0]->width() >= 50 && buttons[0]->height() >= 30);

        // Growing the card takes the larger measures, and the legend follows.
        card->resize(200, 170);
        // A shown widget gets its resize event inside resize(), so the new measures can be
        // compared without waiting. The legend's width comes from a layout pass, which may run
        // later, hence the retry below.
        QCOMPARE(card->metrics(), (RemotePanel::Metrics{14, 1, 4}));
        QTRY_COMPARE(card->findChildren<QWidget*>(QStringLiteral("legendRow")).value(0)->width(), 130);
        QCOMPARE(card->findChild<PlainLabel*>(QStringLiteral("remoteName"))->font().pixelSize(), 16);
        saveScreenshot(window.get(), QStringLiteral("remote-panel-explorer"));
    }

    // A long name is cut with an ellipsis in a box of two thirds of the card; the tooltip has it whole.
    void longNameIsElided()
    {
        const QString name = QStringLiteral("a-remote-with-a-very-long-name-indeed");
        auto* card = new RemotePanel(RemoteItem(name, QStringLiteral("memory")), {}, false, 0, window.get());
        card->setGeometry(10, 10, 210, 300);
        card->show();
        auto* label = card->findChild<PlainLabel*>(QStringLiteral("remoteName"));
        // 210 * 0.66 = 138.6, so 139 px.
        QCOMPARE(label->width(), qRound(210 * 0.66));
        QVERIFY(label->text().endsWith(QChar(0x2026)));
        QCOMPARE(label->toolTip(), name);
    }

    // A spinner while rclone has not answered; "Not measured" once the quota query runs out of time.
    void usageTimeOut()
    {
        FakeRcServer fake;
        QVERIFY(fake.listen());
        // With true as the last value the reply is expected not to reach the card;
        // percentagesReadOnWhatTheyCross passes false and gets its figures.
        fake.setReply(QStringLiteral("operations/about"), {200, "{}", true});
        selectFakeServer(fake);
        const auto before = FetchRemoteList::aboutTimeout();
        FetchRemoteList::setAboutTimeout(std::chrono::milliseconds(300));
        // showCard() would wait for usageUpdated, and the spinner would be gone before it could be
        // looked at.
        auto* card =
            new RemotePanel(RemoteItem(QStringLiteral("slow"), QStringLiteral("drive")), {}, false, 0, window.get());
        card->setGeometry(10, 10, 210, 300);
        card->show();
        QVERIFY(!card->isUsageShown());
        QVERIFY(card->findChild<ProgressCircle*>()->isVisible());
        // The checks above run no event loop, so the update cannot slip past before the spy
        // listens; 5 s leaves ample room for the 300 ms limit.
        QSignalSpy updated(card, &RemotePanel::usageUpdated);
        QVERIFY(updated.wait(5000));
        FetchRemoteList::setAboutTimeout(before);
        QCOMPARE(texts(card, QStringLiteral("usageMessage")), QStringList{u"Not measured"_s});
        QVERIFY(!card->findChild<ProgressCircle*>());
    }

    // Open in an explorer panel's grid opens the remote in that panel; a panel that is not shown gets
    // nothing.
    void openGoesToItsPanel()
    {
        // Index and key both name the second panel; the card below is given the same index 1,
        // which ties its Open button to this panel.
        auto* panel = new ExplorerPanelView(false, 1, explorerPanelKeys()[1], window.get());
        RemotePanel* card = showCard(QStringLiteral("alias"), QStringLiteral("alias"), true, 180, {}, 1);
        QTest::mouseClick(card->findChild<QPushButton*>(QStringLiteral("openButton")), Qt::LeftButton);
        QCOMPARE(panel->tabs().size(), 1);
        QCOMPARE(panel->tabs().first()->tabLabel, QStringLiteral("alias"));

        // Index 2 has no ExplorerPanelView in this test, so the click must go nowhere: panel 1
        // keeps its single tab.
        RemotePanel* other = showCard(QStringLiteral("mem"), QStringLiteral("memory"), true, 180, {}, 2);
        QTest::mouseClick(other->findChild<QPushButton*>(QStringLiteral("openButton")), Qt::LeftButton);
        QCOMPARE(panel->tabs().size(), 1);
    }

    // Each share is painted at the middle of its slice in a card of the remote manager and reads on every
    // colour it overflows onto: its own slice, a neighbour, the card. A thin slice puts its share mostly
    // on the others; none is cut off at the chart's edge.
    void percentagesReadOnWhatTheyCross_data()
    {
        // The raw body the fake server gives for operations/about. used + free is 1000 in each
        // row, so 30 reads as 3.0% and an other of 20 as 2.0%.
        QTest::addColumn<QByteArray>("about");
        QTest::addColumn<QStringList>("titles");
        QTest::newRow("small used slice")
            << QByteArray(R"({"used":30,"free":970})") << QStringList{u"3.0%"_s, u"97.0%"_s};
        QTest::newRow("large used slice")
            << QByteArray(R"({"used":970,"free":30})") << QStringList{u"97.0%"_s, u"3.0%"_s};
        QTest::newRow("small other slice")
            << QByteArray(R"({"used":600,"free":400,"other":20})") << QStringList{u"60.0%"_s, u"40.0%"_s, u"2.0%"_s};
    }
    void percentagesReadOnWhatTheyCross()
    {
        QFETCH(QByteArray, about);
        QFETCH(QStringList, titles);
        // Real rclone reports the disk it runs on; these shares need chosen figures.
        FakeRcServer fake;
        QVERIFY(fake.listen());
        fake.setReply(QStringLiteral("operations/about"), {200, about, false});
        selectFakeServer(fake);
        // Findings are gathered over both themes and the shares in them and reported together at
        // the end, instead of stopping at the first.
        QStringList unreadable;
        for (auto b : {Global::Brightness::light, Global::Brightness::dark}) {
            showThemedWindow(b);
            RemotePanel* card =
                showCard(QStringLiteral("drive"), QStringLiteral("drive"), false, RemoteManagerDialog::kCardWidth);
            QCOMPARE(card->height(), RemoteManagerDialog::kCardHeight);
            auto* chart = card->findChild<RemoteUsageChart*>(QStringLiteral("usageChart"));
            QVERIFY(chart);
            QTRY_VERIFY(!chart->isAnimating());
            QVERIFY(!isClipped(chart, card));
            const QImage shown = pictureOf(card);
            const QRect chartArea = areaIn(chart, card);
            QStringList painted;
            for (const auto& s : chart->sections())
                painted << s.title;
            QCOMPARE(painted, titles);
            // The same chart with one share left out, in its place, tells that share's pixels from the rest.
            QSizePolicy keepsItsPlace = chart->sizePolicy();
            // Otherwise hiding the chart would let the layout close up its space, and the pictures
            // would differ by the moved widgets as well as by the text.
            keepsItsPlace.setRetainSizeWhenHidden(true);
            chart->setSizePolicy(keepsItsPlace);
            for (int i = 0; i < chart->sections().size(); ++i) {
                QList<RemoteUsageChart::Section> others = chart->sections();
                // A section without a title keeps its slice, so the twin differs from the chart by
                // this one text.
                others[i].title.clear();
                auto* twin = new RemoteUsageChart(others, chart->gap(), chart->titleSize(), chart->parentWidget());
                twin->setGeometry(chart->geometry());
                chart->hide();
                twin->show();
                QTRY_VERIFY(!twin->isAnimating());
                const PaintedText share = paintedText(shown, pictureOf(card));
                // Deleted at once, not later, so that the next round's picture and the screenshot
                // hold the real chart alone.
                delete twin;
                chart->show();
                const QString what = (b == Global::Brightness::dark ? u"dark "_s : u"light "_s) + titles[i];
                // No difference between the pictures means the share was not painted. Its area is
                // held against the chart shrunk by 1 px a side: text cut off by the edge reaches
                // the outermost pixels, so touching them counts as cut.
                if (share.area.isEmpty())
                    unreadable << what + u": not drawn"_s;
                else if (!chartArea.adjusted(1, 1, -1, -1).contains(share.area))
                    unreadable << what + u": cut off at the chart's edge"_s;
                // 4.5:1 is the WCAG contrast minimum for text of normal size. It is held against
                // the weakest of the colours under the share.
                if (share.ratio < 4.5)
                    unreadable << what + u": %1:1 on %2"_s.arg(share.ratio, 0, 'f', 2).arg(share.weakestOn.name());
            }
            const QString tag = QString::fromLatin1(QTest::currentDataTag()).replace(u' ', u'-');
            saveScreenshot(window.get(), themedName(u"remote-panel-shares-"_s + tag, b));
        }
        // Done before the final check, because QVERIFY2 leaves the function when it fails and
        // later tests would go on in the dark theme.
        useTheme(Global::Brightness::light);
        QVERIFY2(unreadable.isEmpty(), qPrintable(unreadable.join(u"; ")));
    }

    void readableInBothThemes()
    {
        for (auto b : {Global::Brightness::light, Global::Brightness::dark}) {
            showThemedWindow(b);
            RemotePanel* card = showCard(QStringLiteral("local"), QStringLiteral("local"), false, 210);
            RemotePanel* small = showCard(QStringLiteral("alias"), QStringLiteral("alias"), true, 160);
            // showCard() puts both at (10, 10). The first ends at x = 220, so 240 leaves a gap,
            // and 240 + 160 = 400 still fits the window's 460.
            small->move(240, 10);
            QCOMPARE(card->findChild<PlainLabel*>(QStringLiteral("remoteName"))->palette().color(QPalette::WindowText),
                     QColor(Qt::black));
            QTRY_VERIFY(!card->findChild<RemoteUsageChart*>()->isAnimating());
            saveScreenshot(window.get(), themedName(QStringLiteral("remote-panels"), b));
        }
        useTheme(Global::Brightness::light);
    }
};

VANTYX_UI_TEST_MAIN(TestRemotePanel)
#include "tst_remote_panel.moc"
