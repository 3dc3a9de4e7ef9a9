#include "ui_test_env.h"

#include "ui/view/components/dialogs/modal_dialog.h"
#include "ui/view/components/loading_dialog.h"
#include "ui/view/components/plain_label.h"
#include "ui/view/components/progress_circle.h"

#include <QApplication>
#include <QPointer>
#include <QTest>

class TestLoadingDialog : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void neitherAClickOutsideNorEscapeClosesIt()
    {
        QWidget window;
        window.resize(900, 700);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QPointer<ModalDialog> d = showLoadingDialog(&window);
        QVERIFY(d);
        QCOMPARE(d->findChild<PlainLabel*>(QStringLiteral("loadingText"))->text(), QStringLiteral("Connecting..."));
        QVERIFY(d->findChild<ProgressCircle*>()->isVisible());
        QTest::mouseClick(d, Qt::LeftButton, {}, QPoint(3, 3));
        QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : d.data(), Qt::Key_Escape);
        QVERIFY(d && !d->isClosed());
        d->close();
        QTRY_VERIFY(!d);
    }
};

VANTYX_UI_TEST_MAIN(TestLoadingDialog)
#include "tst_loading_dialog.moc"
