#include "ui/view/components/transient_notification.h"
#include "ui_test_env.h"

#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

class TestTransientNotification : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void showsAtTheTopOfTheWindowAndGoesByItself()
    {
        QWidget window;
        window.resize(800, 600);
        auto* inner = new QWidget(&window);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        TransientNotification::setDisplayTime(std::chrono::milliseconds(200));

        QPointer<TransientNotification> box =
            TransientNotification::show(inner, QStringLiteral("Title <b>x</b>"), QStringLiteral("Message"));
        QVERIFY(box);
        QCOMPARE(box->parentWidget(), &window);
        QVERIFY(box->isVisible());
        QCOMPARE(box->title(), QStringLiteral("Title <b>x</b>"));
        const auto labels = box->findChildren<QLabel*>();
        QCOMPARE(labels.size(), 2);
        QVERIFY(labels[0]->font().bold());
        QCOMPARE(labels[0]->textFormat(), Qt::PlainText);
        QVERIFY(box->geometry().top() < 50);
        QVERIFY(qAbs(box->geometry().center().x() - window.width() / 2) <= 1);

        window.resize(1000, 600);
        QTRY_VERIFY(box && qAbs(box->geometry().center().x() - 500) <= 1);
        QTRY_VERIFY_WITH_TIMEOUT(!box, 2000);
        TransientNotification::setDisplayTime(TransientNotification::kDefaultDisplayTime);
    }

    void aNewerOneReplacesTheOneShowingAndClicksGoThrough()
    {
        QWidget window;
        window.resize(600, 400);
        auto* button = new QPushButton(QStringLiteral("below"), &window);
        button->setGeometry(0, 0, 600, 200);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QPointer<TransientNotification> first =
            TransientNotification::show(&window, QStringLiteral("a"), QStringLiteral("1"));
        QPointer<TransientNotification> second =
            TransientNotification::show(button, QStringLiteral("b"), QStringLiteral("2"));
        QTRY_VERIFY(!first);
        QVERIFY(second && second->isVisible());
        QSignalSpy clicked(button, &QPushButton::clicked);
        QTest::mouseClick(button, Qt::LeftButton, {}, button->mapFrom(&window, second->geometry().center()));
        QCOMPARE(clicked.count(), 1);
    }
};

VANTYX_UI_TEST_MAIN(TestTransientNotification)
#include "tst_transient_notification.moc"
