#include "screenshot.h"
#include "ui_test_env.h"

#include "ui/view/components/custom_dialog.h"
#include "ui/view/components/dialogs/dialog_layer.h"
#include "ui/view/components/dialogs/modal_dialog.h"
#include "ui/view/components/plain_label.h"

#include <QLineEdit>
#include <QPushButton>
#include <QShortcut>
#include <QSignalSpy>
#include <QVBoxLayout>

using namespace vantyx::test;

namespace {

struct Window {
    QWidget w;
    QLineEdit* below = new QLineEdit(&w);
    Window()
    {
        auto* box = new QVBoxLayout(&w);
        box->addWidget(below);
        w.resize(1000, 700);
        w.show();
        if (!QTest::qWaitForWindowExposed(&w))
            qWarning("window not exposed");
        below->setFocus();
    }
};

QWidget* panel(const QString& text, QLineEdit** field = nullptr)
{
    auto* p = new QWidget;
    auto* box = new QVBoxLayout(p);
    box->addWidget(new PlainLabel(text));
    auto* edit = new QLineEdit;
    box->addWidget(edit);
    if (field)
        *field = edit;
    p->setFixedSize(300, 200);
    return p;
}

} // namespace

class DialogLayerTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void barrierClickClosesButPanelClickDoesNot()
    {
        Window win;
        ModalDialog* d = DialogLayer::openIn(&win.w, panel(QStringLiteral("one")));
        QVERIFY(d);
        QSignalSpy finished(d, &ModalDialog::finished);
        QTest::mouseClick(d->panel(), Qt::LeftButton, {}, QPoint(150, 20));
        QVERIFY(!d->isClosed());
        QTest::mouseClick(d, Qt::LeftButton, {}, QPoint(5, 5));
        QCOMPARE(finished.count(), 1);
        QVERIFY(!finished.first().first().isValid());
    }

    void dismissalRulesHold_data()
    {
        QTest::addColumn<bool>("barrierAllowed");
        QTest::addColumn<bool>("escapeAllowed");
        QTest::newRow("both") << true << true;
        QTest::newRow("neither") << false << false;
        QTest::newRow("escape only") << false << true;
    }
    void dismissalRulesHold()
    {
        QFETCH(bool, barrierAllowed);
        QFETCH(bool, escapeAllowed);
        Window win;
        ModalDialogOptions options;
        options.dismissOnBarrier = barrierAllowed;
        options.dismissOnEscape = escapeAllowed;
        QPointer<ModalDialog> d = DialogLayer::openIn(&win.w, panel(QStringLiteral("rules")), options);
        QTest::mouseClick(d, Qt::LeftButton, {}, QPoint(5, 5));
        QCOMPARE(d->isClosed(), barrierAllowed);
        if (!d->isClosed()) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
            QCOMPARE(d->isClosed(), escapeAllowed);
        }
        if (d && !d->isClosed())
            d->close();
        QTRY_VERIFY(!d);
    }

    void inputBelowIsBlockedAndFocusComesBack()
    {
        Window win;
        bool fired = false;
        auto* shortcut = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_K), &win.w);
        connect(shortcut, &QShortcut::activated, this, [&] { fired = true; });
        QLineEdit* field = nullptr;
        ModalDialog* d = DialogLayer::openIn(&win.w, panel(QStringLiteral("focus"), &field));
        QCOMPARE(QApplication::focusWidget(), field);
        QTest::keyClicks(field, QStringLiteral("abc"));
        QCOMPARE(field->text(), QStringLiteral("abc"));
        // Typing aimed at the field below, a click on it and its shortcut all go nowhere.
        QTest::keyClicks(win.below, QStringLiteral("x"));
        QTest::keyClick(field, Qt::Key_K, Qt::ControlModifier);
        QTest::mouseClick(win.below, Qt::LeftButton);
        QCOMPARE(win.below->text(), QString());
        QVERIFY(!fired);
        QVERIFY(!d->isClosed());
        // Tab focus cannot leave the dialog for the page below.
        win.below->setFocus();
        QTRY_VERIFY(ModalDialog::containing(QApplication::focusWidget()) == d || QApplication::focusWidget() == d);
        d->close();
        QCOMPARE(QApplication::focusWidget(), win.below);
        QTest::keyClicks(win.below, QStringLiteral("y"));
        QCOMPARE(win.below->text(), QStringLiteral("y"));
    }

    void nestedDialogsStack()
    {
        Window win;
        QLineEdit* firstField = nullptr;
        ModalDialog* first = DialogLayer::openIn(&win.w, panel(QStringLiteral("first"), &firstField));
        ModalDialog* second = DialogLayer::openIn(firstField, panel(QStringLiteral("second")));
        DialogLayer* layer = DialogLayer::of(&win.w);
        QCOMPARE(layer->dialogs(), (QList<ModalDialog*>{first, second}));
        QCOMPARE(layer->top(), second);
        saveScreenshot(&win.w, QStringLiteral("dialog-layer-nested"));
        // The first dialog is below the second barrier: typing into it is blocked.
        QTest::keyClicks(firstField, QStringLiteral("no"));
        QCOMPARE(firstField->text(), QString());
        QTest::mouseClick(second, Qt::LeftButton, {}, QPoint(5, 5));
        QVERIFY(second->isClosed());
        QVERIFY(!first->isClosed());
        QCOMPARE(layer->top(), first);
        QTest::keyClicks(firstField, QStringLiteral("ok"));
        QCOMPARE(firstField->text(), QStringLiteral("ok"));
        QTest::keyClick(firstField, Qt::Key_Escape);
        QVERIFY(first->isClosed());
        QVERIFY(layer->dialogs().isEmpty());
        QVERIFY(!layer->isVisible());
    }

    void resultCanBeAwaitedAndEndsWhenTheWindowGoes()
    {
        auto* win = new Window;
        ModalDialog* d = DialogLayer::openIn(&win->w, panel(QStringLiteral("result")));
        QTimer::singleShot(0, d, [d] { d->close(42); });
        QCOMPARE(await(awaitResult(d), std::chrono::seconds(5)).toInt(), 42);

        ModalDialog* orphan = DialogLayer::openIn(&win->w, panel(QStringLiteral("orphan")));
        QFuture<QVariant> result = orphan->result();
        QTimer::singleShot(0, [win] { delete win; });
        QVERIFY(!await(awaitResult(orphan), std::chrono::seconds(5)).isValid());
        QVERIFY(result.isFinished());
    }

    void layerFollowsTheWindowSize()
    {
        Window win;
        ModalDialog* d = DialogLayer::openIn(&win.w, panel(QStringLiteral("size")));
        win.w.resize(800, 600);
        QTRY_COMPARE(d->size(), QSize(800, 600));
        QCOMPARE(d->panel()->geometry().center(), QRect(0, 0, 800, 600).center());
        d->close();
    }

    void noWindowNoDialog()
    {
        DialogLayer::setDefaultHost(nullptr);
        QPointer<QWidget> p = panel(QStringLiteral("nowhere"));
        QVERIFY(!DialogLayer::openIn(nullptr, p));
        QVERIFY(!p);
        QVERIFY(!await(awaitResult(nullptr)).isValid());
    }
};

VANTYX_UI_TEST_MAIN(DialogLayerTest)
#include "tst_dialog_layer.moc"
