#include "dialog_driver.h"
#include "ui_test_env.h"

#include "core/base/global.h"
#include "core/l10n/app_localizations.h"
#include "ui/view/about/vantyx_about_dialog.h"
#include "ui/view/components/dialogs/modal_dialog.h"

#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

namespace {
QStringList launched;
bool recordLaunch(const QString& link)
{
    launched.append(link);
    return !link.contains(QStringLiteral("refuse"));
}
} // namespace

class TestAboutDialog : public QObject {
    Q_OBJECT

    QWidget window;

private Q_SLOTS:
    void initTestCase()
    {
        Global::appVersion = QStringLiteral("2.3.4");
        VantyxAboutDialog::setUrlLauncherForTest(&recordLaunch);
        window.resize(1000, 800);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
    }

    void everyWayOfClosingTheMainDialog_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("outside") << "outside";
        QTest::newRow("close icon") << "closeIcon";
        QTest::newRow("close button") << "closeButton";
    }
    void everyWayOfClosingTheMainDialog()
    {
        QFETCH(QString, how);
        QPointer<ModalDialog> d = VantyxAboutDialog::showAboutDialog(&window);
        QVERIFY(d);
        QCOMPARE(d->findChild<QLabel*>(QStringLiteral("version"))->text(), QStringLiteral("Version 2.3.4"));
        QCOMPARE(d->findChild<QPushButton*>(QStringLiteral("closeButton"))->text(), AppLocalizations::of().close());
        if (how == QLatin1String("outside"))
            QTest::mouseClick(d, Qt::LeftButton, {}, QPoint(3, 3));
        else if (how == QLatin1String("closeIcon"))
            QTest::mouseClick(d->findChild<QToolButton*>(how), Qt::LeftButton);
        else
            QTest::mouseClick(d->findChild<QPushButton*>(how), Qt::LeftButton);
        QTRY_VERIFY(!d);
    }

    // A sub-dialog closes by itself and gives the main dialog back.
    void subDialogsCloseAlone_data()
    {
        QTest::addColumn<QString>("link");
        QTest::addColumn<QString>("pageLink");
        QTest::addColumn<QString>("expectedUrl");
        QTest::newRow("rclone") << "aboutRclone"
                                << "rcloneIntro" << QString::fromLatin1(VantyxAboutDialog::kRcloneDownloadsUrl);
        QTest::newRow("toolkit") << "aboutToolkit"
                                 << "toolkitIntro" << QString::fromLatin1(VantyxAboutDialog::kToolkitDocsUrl);
    }
    void subDialogsCloseAlone()
    {
        QFETCH(QString, link);
        QFETCH(QString, pageLink);
        QFETCH(QString, expectedUrl);
        QPointer<ModalDialog> main = VantyxAboutDialog::showAboutDialog(&window);
        Q_EMIT main->findChild<QLabel*>(link)->linkActivated(QStringLiteral("#"));
        QPointer<ModalDialog> sub = dialog_driver::top(&window);
        QVERIFY(sub && sub != main);
        launched.clear();
        Q_EMIT sub->findChild<QLabel*>(pageLink)->linkActivated(QStringLiteral("#"));
        QCOMPARE(launched, QStringList{expectedUrl});
        QCOMPARE(sub->findChild<QPushButton*>(QStringLiteral("subDialogClose"))->text(), QStringLiteral("Close"));
        QTest::mouseClick(sub, Qt::LeftButton, {}, QPoint(3, 3));
        QTRY_VERIFY(!sub);
        QVERIFY(main && !main->isClosed());
        main->close();
        QTRY_VERIFY(!main);
    }

    void launchFailureIsQuiet()
    {
        launched.clear();
        QVERIFY(VantyxAboutDialog::launchURL(QString::fromLatin1(VantyxAboutDialog::kEulaUrl)));
        QVERIFY(!VantyxAboutDialog::launchURL(QStringLiteral("https://refuse.example/")));
        QVERIFY(!VantyxAboutDialog::launchURL(QStringLiteral("no scheme")));
        QCOMPARE(launched.size(), 2);
    }
};

VANTYX_UI_TEST_MAIN(TestAboutDialog)
#include "tst_about_dialog.moc"
