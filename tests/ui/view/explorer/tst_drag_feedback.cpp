#include "explorer_test_util.h"
#include "picture_check.h"
#include "screenshot.h"
#include "theme_test_util.h"
#include "ui_test_env.h"

#include "core/controller/provider/drag_target_notifier.h"
#include "ui/view/components/plain_label.h"
#include "ui/view/explorer/drag_feedback.h"
#include "ui/view/explorer/key_down_notifier.h"

#include <QImage>
#include <QLabel>
#include <QSignalSpy>
#include <QTest>

#include <cmath>

using namespace vantyx::test;

namespace {

QString textOf(const DragFeedback& feedback, const char* name)
{
    const auto* label = feedback.findChild<PlainLabel*>(QString::fromLatin1(name));
    return label ? label->text() : QString();
}

FileItem named(const QString& remote, const QString& path, std::optional<QString> displayName)
{
    FileItem f = explorerFolder(remote, path);
    f.setDisplayName(std::move(displayName));
    return f;
}

} // namespace

class DragFeedbackTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init()
    {
        ctrlKeyDownProvider().setValue(false);
        dragTargetProvider().set(std::nullopt);
    }

    void showsWhatADropWouldDo_data()
    {
        QTest::addColumn<QString>("targetRemote");
        QTest::addColumn<bool>("ctrl");
        QTest::addColumn<QString>("text");
        QTest::newRow("same remote") << "gd" << false << "Move to";
        QTest::newRow("same remote, ctrl") << "gd" << true << "Copy to";
        QTest::newRow("another remote") << "box" << false << "Copy to";
        QTest::newRow("another remote, ctrl") << "box" << true << "Move to";
    }
    void showsWhatADropWouldDo()
    {
        QFETCH(QString, targetRemote);
        QFETCH(bool, ctrl);
        QFETCH(QString, text);
        DragFeedback feedback(explorerFile(QStringLiteral("gd"), QStringLiteral("a/x.txt")),
                              explorerFolder(targetRemote, QStringLiteral("b/Inbox")), ctrl);
        QCOMPARE(textOf(feedback, "feedbackText"), text);
        QCOMPARE(textOf(feedback, "feedbackFolder"), QStringLiteral("Inbox"));
        QVERIFY(feedback.findChild<QLabel*>(QStringLiteral("feedbackFolderIcon")));
        const auto* label = feedback.findChild<PlainLabel*>(QStringLiteral("feedbackText"));
        QCOMPARE(label->font().pixelSize(), 16);
        QCOMPARE(label->palette().color(QPalette::WindowText), QColor(Qt::black));
    }

    void folderNames_data()
    {
        QTest::addColumn<QString>("remote");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("displayName"); // "-" for none
        QTest::addColumn<QString>("shown");
        QTest::newRow("display name first") << "gd"
                                            << "a/b"
                                            << "Shown"
                                            << "Shown";
        QTest::newRow("else the name") << "gd"
                                       << "a/b"
                                       << "-"
                                       << "b";
        QTest::newRow("a root with an empty display name: its remote") << "box"
                                                                       << ""
                                                                       << ""
                                                                       << "box";
    }
    void folderNames()
    {
        QFETCH(QString, remote);
        QFETCH(QString, path);
        QFETCH(QString, displayName);
        QFETCH(QString, shown);
        FileItem folder = named(remote, path, displayName == u"-" ? std::nullopt : std::optional(displayName));
        if (path.isEmpty())
            folder.setName(QString());
        QCOMPARE(DragFeedback::folderName(folder), shown);
    }

    // The folder the item already lies in, or a folder dragged onto itself, is never offered.
    void refusesTheFolderTheDragStartsIn_data()
    {
        QTest::addColumn<FileItem>("item");
        QTest::addColumn<FileItem>("folder");
        QTest::newRow("a file in its folder") << explorerFile(QStringLiteral("gd"), QStringLiteral("a/x.txt"))
                                              << explorerFolder(QStringLiteral("gd"), QStringLiteral("a"));
        QTest::newRow("a tree folder on itself") << explorerFolder(QStringLiteral("gd"), QStringLiteral("a/b"))
                                                 << explorerFolder(QStringLiteral("gd"), QStringLiteral("a/b"));
    }
    void refusesTheFolderTheDragStartsIn()
    {
        QFETCH(FileItem, item);
        QFETCH(FileItem, folder);
        DragFeedback feedback(item, folder, false);
        QCOMPARE(textOf(feedback, "feedbackText"), QStringLiteral("Cannot drop here"));
        QCOMPARE(feedback.dragTarget(), std::nullopt);
    }

    void followsCtrlAndTheDragTarget()
    {
        DragFeedback feedback(explorerFile(QStringLiteral("gd"), QStringLiteral("a/x.txt")),
                              explorerFolder(QStringLiteral("gd"), QStringLiteral("b")), false);
        feedback.show();
        QCOMPARE(textOf(feedback, "feedbackText"), QStringLiteral("Move to"));
        saveScreenshot(&feedback, QStringLiteral("drag-feedback-move"));

        ctrlKeyDownProvider().setValue(true);
        QCOMPARE(textOf(feedback, "feedbackText"), QStringLiteral("Copy to"));
        saveScreenshot(&feedback, QStringLiteral("drag-feedback-copy"));

        dragTargetProvider().set(explorerFolder(QStringLiteral("box"), QStringLiteral("in/Other")));
        QCOMPARE(textOf(feedback, "feedbackText"), QStringLiteral("Move to"));
        QCOMPARE(textOf(feedback, "feedbackFolder"), QStringLiteral("Other"));

        // Outside every target: nothing accepts the items.
        dragTargetProvider().set(std::nullopt);
        QCOMPARE(textOf(feedback, "feedbackText"), QStringLiteral("Cannot drop here"));
        QVERIFY(!feedback.findChild<QLabel*>(QStringLiteral("feedbackFolderIcon")));
        QCOMPARE(feedback.operation(), std::nullopt);
        saveScreenshot(&feedback, QStringLiteral("drag-feedback-cannot-drop"));
    }

    void floatingWindowTakesNoInput()
    {
        DragFeedback* feedback = DragFeedback::showFloating(explorerFile(QStringLiteral("gd"), QStringLiteral("x.txt")),
                                                            std::nullopt, false);
        QVERIFY(feedback->isWindow());
        QVERIFY(feedback->isVisible());
        QVERIFY(feedback->windowFlags().testFlag(Qt::WindowTransparentForInput));
        QCOMPARE(textOf(*feedback, "feedbackText"), QStringLiteral("Cannot drop here"));
        delete feedback;
    }

    // Without a compositor a translucent window shows as a black box: the feedback is opaque in both
    // themes, its texts readable on it, and taking it down ends the drag for every drop target.
    void floatingWindowIsOpaqueAndReadable_data()
    {
        QTest::addColumn<Global::Brightness>("brightness");
        QTest::newRow("light") << Global::Brightness::light;
        QTest::newRow("dark") << Global::Brightness::dark;
    }
    void floatingWindowIsOpaqueAndReadable()
    {
        QFETCH(Global::Brightness, brightness);
        useTheme(brightness);
        DragFeedback* feedback =
            DragFeedback::showFloating(explorerFile(QStringLiteral("gd"), QStringLiteral("x.txt")),
                                       explorerFolder(QStringLiteral("box"), QStringLiteral("in")), false);
        QVERIFY(!feedback->testAttribute(Qt::WA_TranslucentBackground));
        QCOMPARE(textOf(*feedback, "feedbackText"), QStringLiteral("Copy to"));
        const QImage shot = feedback->grab().toImage();
        saveScreenshot(feedback, themedName(QStringLiteral("drag-feedback-floating"), brightness));
        for (int y = 0; y < shot.height(); ++y) {
            for (int x = 0; x < shot.width(); ++x)
                QVERIFY2(shot.pixelColor(x, y).alpha() == 255, qPrintable(QStringLiteral("%1,%2").arg(x).arg(y)));
        }
        const QColor background = shot.pixelColor(3, shot.height() / 2);
        for (const char* name : {"feedbackText", "feedbackFolder"}) {
            auto* label = feedback->findChild<PlainLabel*>(QString::fromLatin1(name));
            const QRect area(label->mapTo(feedback, QPoint(0, 0)), label->size());
            double best = 1;
            for (int y = area.top(); y <= area.bottom(); ++y) {
                for (int x = area.left(); x <= area.right(); ++x)
                    best = std::max(best, contrast(shot.pixelColor(x, y), background));
            }
            QVERIFY2(best >= 4.5, qPrintable(QStringLiteral("%1: %2:1").arg(QLatin1String(name)).arg(best)));
        }
        QSignalSpy ended(&DragSessions::instance(), &DragSessions::dragEnded);
        delete feedback;
        QCOMPARE(ended.count(), 1);
        useTheme(Global::Brightness::light);
    }
};

VANTYX_UI_TEST_MAIN(DragFeedbackTest)
#include "tst_drag_feedback.moc"
