#include "picture_check.h"
#include "readable_in_both_themes.h"
#include "screenshot.h"
#include "ui_test_env.h"

#include "core/l10n/app_localizations.h"
#include "ui/view/components/custom_filled_button.h"
#include "ui/view/components/dialogs/alert_dlg.h"
#include "ui/view/components/dialogs/confirm_dialog.h"
#include "ui/view/components/dialogs/dialog_layer.h"
#include "ui/view/components/dialogs/log_dlg.h"
#include "ui/view/components/dialogs/message_dialog.h"
#include "ui/view/components/dialogs/rich_text_alert_dlg.h"
#include "ui/view/components/log_screen.h"
#include "ui/view/components/plain_label.h"
#include "ui/view/theme_notifier.h"

#include <QApplication>
#include <QTextBlock>
#include <QTextEdit>
#include <QToolButton>

using namespace Qt::StringLiterals;
using namespace vantyx::test;

namespace {

QString titleOf(ModalDialog* d)
{
    return d->findChild<PlainLabel*>(QStringLiteral("dialogTitleText"))->text();
}

QPoint outside()
{
    return QPoint(3, 3);
}

} // namespace

class MessageDialogsTest : public QObject {
    Q_OBJECT
    QWidget* window = nullptr;

private Q_SLOTS:
    void init()
    {
        window = new QWidget;
        window->resize(1280, 1000);
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window));
        useTheme(Global::Brightness::light);
    }
    void cleanup() { delete window; }

    void alertShowsItsTextsLiterallyAndClosesEveryWay_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("button") << QStringLiteral("button");
        QTest::newRow("escape") << QStringLiteral("escape");
        QTest::newRow("outside") << QStringLiteral("outside");
    }
    void alertShowsItsTextsLiterallyAndClosesEveryWay()
    {
        QFETCH(QString, how);
        const QString message = QStringLiteral("<b>x</b> <img src=\"file:///etc/passwd\"> & more");
        QPointer<ModalDialog> d =
            showAlertDialog(window, QStringLiteral("<i>Error</i>"), message, QStringLiteral("OK"));
        QVERIFY(d);
        auto* text = d->findChild<PlainLabel*>(QStringLiteral("dialogMessage"));
        QCOMPARE(text->text(), message);
        QCOMPARE(text->textFormat(), Qt::PlainText);
        QCOMPARE(titleOf(d), QStringLiteral("<i>Error</i>"));
        QCOMPARE(text->palette().color(QPalette::WindowText), currentTheme().onSecondary);
        auto* button = d->findChild<CustomFilledButton*>(QStringLiteral("dialogButton"));
        QCOMPARE(button->text(), QStringLiteral("OK"));
        QVERIFY(!d->findChild<QToolButton*>(QStringLiteral("dialogCloseButton")));
        if (how == QLatin1String("button"))
            QTest::mouseClick(button, Qt::LeftButton);
        else if (how == QLatin1String("escape"))
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        else
            QTest::mouseClick(d, Qt::LeftButton, {}, outside());
        QVERIFY(d->isClosed());
    }

    void richTextKeepsSpanColoursAndNeverReadsMarkup()
    {
        const QColor red(0xFFF44336);
        const TextSpans spans = {{QStringLiteral("plain <b>x</b> "), {}, {}},
                                 {QStringLiteral("red"), red, {}},
                                 {QStringLiteral(" <img src=x>"), {}, QColor(Qt::yellow)}};
        ModalDialog* d = showRichTextDialog(window, spans);
        QCOMPARE(titleOf(d), AppLocalizations::of().notice());
        QCOMPARE(d->findChild<CustomFilledButton*>(QStringLiteral("dialogButton"))->text(),
                 AppLocalizations::of().ok());
        auto* view = d->findChild<QTextEdit*>(QStringLiteral("richTextMessage"));
        QCOMPARE(view->toPlainText(), QStringLiteral("plain <b>x</b> red <img src=x>"));
        QList<QTextLayout::FormatRange> runs = view->document()->firstBlock().textFormats();
        QCOMPARE(runs.size(), 3);
        QCOMPARE(runs[0].format.foreground().color(), currentTheme().onSecondary);
        QVERIFY(!runs[0].format.fontWeight() || runs[0].format.fontWeight() == QFont::Normal);
        QCOMPARE(runs[1].format.foreground().color(), red);
        QCOMPARE(runs[2].format.background().color(), QColor(Qt::yellow));
        QVERIFY(view->document()->allFormats().size() > 0);
        saveScreenshot(window, QStringLiteral("rich-text-dialog-light"));
        QTest::mouseClick(d, Qt::LeftButton, {}, outside());
        QVERIFY(d->isClosed());
    }

    void confirmAnswers_data()
    {
        QTest::addColumn<QString>("how");
        QTest::addColumn<bool>("answer");
        QTest::newRow("proceed") << QStringLiteral("proceed") << true;
        QTest::newRow("close button") << QStringLiteral("close") << false;
        QTest::newRow("click beside it") << QStringLiteral("outside") << false;
        QTest::newRow("escape") << QStringLiteral("escape") << false;
    }
    void confirmAnswers()
    {
        QFETCH(QString, how);
        QFETCH(bool, answer);
        ConfirmDialogOptions options;
        options.context = window;
        QTimer::singleShot(0, this, [this, how] {
            ModalDialog* d = DialogLayer::of(window)->top();
            QVERIFY(d);
            QCOMPARE(titleOf(d), AppLocalizations::of().warning());
            if (how == QLatin1String("proceed")) {
                auto* b = d->findChild<CustomFilledButton*>(QStringLiteral("proceedButton"));
                QCOMPARE(b->text(), AppLocalizations::of().proceed());
                QTest::mouseClick(b, Qt::LeftButton);
            } else if (how == QLatin1String("close")) {
                QTest::mouseClick(d->findChild<QToolButton*>(QStringLiteral("dialogCloseButton")), Qt::LeftButton);
            } else if (how == QLatin1String("outside")) {
                QTest::mouseClick(d, Qt::LeftButton, {}, outside());
            } else {
                QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
            }
        });
        QCOMPARE(await(showConfirmDialog(QStringLiteral("Quit?"), options), std::chrono::seconds(10)), answer);
    }

    void confirmTakesItsOptions()
    {
        ConfirmDialogOptions options;
        options.context = window;
        options.title = QStringLiteral("App Running in Background");
        options.proceedButtonText = QStringLiteral("OK");
        options.showCloseButton = false;
        ModalDialog* d = openConfirmDialog(QStringLiteral("notice"), options);
        QCOMPARE(titleOf(d), QStringLiteral("App Running in Background"));
        QCOMPARE(d->findChild<CustomFilledButton*>(QStringLiteral("proceedButton"))->text(), QStringLiteral("OK"));
        QVERIFY(!d->findChild<QToolButton*>(QStringLiteral("dialogCloseButton")));
        saveScreenshot(window, QStringLiteral("confirm-dialog-light"));
        useTheme(Global::Brightness::dark);
        saveScreenshot(window, QStringLiteral("confirm-dialog-dark"));
        d->close();
    }

    void logViewOpensOverAnotherDialogAndCloses()
    {
        appLogInfo(QStringLiteral("a line for the viewer"));
        ModalDialog* below =
            showAlertDialog(window, QStringLiteral("No connection"), QStringLiteral("..."), QStringLiteral("Close"));
        ModalDialog* log = openLogView(window);
        QCOMPARE(DialogLayer::of(window)->top(), log);
        QCOMPARE(titleOf(log), AppLocalizations::of().applicationLog());
        auto* screen = log->findChild<LogScreen*>();
        QVERIFY(screen);
        QVERIFY(screen->shownLines().last().endsWith(QStringLiteral("a line for the viewer")));
        QCOMPARE(screen->parentWidget()->size(), QSize(800, 800));
        saveScreenshot(window, QStringLiteral("log-viewer-dialog"));
        QTest::mouseClick(log->findChild<CustomFilledButton*>(QStringLiteral("dialogButton")), Qt::LeftButton);
        QVERIFY(log->isClosed());
        QVERIFY(!below->isClosed());
        QTest::mouseClick(below, Qt::LeftButton, {}, outside());
        QVERIFY(below->isClosed());
    }

    // The message dialog in both themes: centred and no wider than 640 px, on the surface colour over the
    // window dimmed by the barrier; the long message wraps inside it; the title, the message and the
    // button readable on it (4.5:1) and none of them cut off.
    void messageDialogLooksRightInBothThemes()
    {
        const QString message =
            QStringLiteral("Rclone restarted. A longer second sentence shows how the message wraps inside the dialog.");
        ModalDialog* d = nullptr;
        const auto open = [&] {
            d = showAlertDialog(window, QStringLiteral("Success"), message, QStringLiteral("OK"));
            QVERIFY(d);
            QTRY_VERIFY(d->panel()->isVisible());
            const QImage shot = pictureOf(window);
            const AppTheme& theme = currentTheme();
            const QRect panel = areaIn(d->panel(), window);
            QVERIFY2(panel.width() <= kMessageDialogMaxWidth, qPrintable(QString::number(panel.width())));
            QVERIFY(std::abs(panel.center().x() - window->rect().center().x()) <= 1);
            QVERIFY(std::abs(panel.center().y() - window->rect().center().y()) <= 1);
            // Inside the margin, clear of the rounded corner and of the title.
            QCOMPARE(shot.pixelColor(panel.topLeft() + QPoint(14, 14)), theme.surface);
            const QColor dimmed = seenThrough(theme.palette().color(QPalette::Window), d->options().barrierColor);
            QVERIFY2(nearlyEqual(shot.pixelColor(3, 3), dimmed),
                     qPrintable(shot.pixelColor(3, 3).name() + u" for "_s + dimmed.name()));
            auto* text = d->findChild<PlainLabel*>(QStringLiteral("dialogMessage"));
            QCOMPARE(text->text(), message);
            QVERIFY(text->height() >= 2 * text->fontMetrics().lineSpacing());
        };
        const QStringList unreadable = unreadableInBothThemes(
            window, QStringLiteral("alert-dialog"), open, [&]() -> const QWidget* { return d ? d->panel() : nullptr; },
            [&] { d->close(); });
        QVERIFY2(unreadable.isEmpty(), qPrintable(unreadable.join(u"; ")));
    }
};

VANTYX_UI_TEST_MAIN(MessageDialogsTest)
#include "tst_message_dialogs.moc"
