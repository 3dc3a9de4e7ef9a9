#include "ui_test_env.h"

#include "core/controller/program/update_checker.h"
#include "core/l10n/app_localizations.h"
#include "core/l10n/locale_notifier.h"
#include "ui/view/components/custom_filled_button.h"
#include "ui/view/components/dialogs/dialog_layer.h"
#include "ui/view/components/dialogs/update_notice.h"
#include "ui/view/components/plain_label.h"

#include <QDesktopServices>
#include <QScopeGuard>

using Outcome = UpdateCheckResult::Outcome;

// Receives the addresses the program asks the desktop to open.
class UrlSink : public QObject {
    Q_OBJECT
public:
    QList<QUrl> opened;
public Q_SLOTS:
    void open(const QUrl& url) { opened.append(url); }
};

// What the user is told about an update check.
class TestUpdateNotice : public QObject {
    Q_OBJECT
    QWidget* window = nullptr;
    UrlSink sink;

    ModalDialog* top() const { return DialogLayer::of(window)->top(); }
    QString messageOf(ModalDialog* d) const
    {
        return d->findChild<PlainLabel*>(QStringLiteral("dialogMessage"))->text();
    }

private Q_SLOTS:
    void init()
    {
        window = new QWidget;
        window->resize(1000, 800);
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window));
        QDesktopServices::setUrlHandler(QStringLiteral("https"), &sink, "open");
        sink.opened.clear();
    }
    void cleanup()
    {
        QDesktopServices::unsetUrlHandler(QStringLiteral("https"));
        delete window;
    }

    void newerVersionOffersItsReleasePage()
    {
        UpdateCheckResult result;
        result.outcome = Outcome::updateAvailable;
        result.currentVersion = QStringLiteral("1.0.0");
        result.latest = AppcastItem{QStringLiteral("1.2.0"), QStringLiteral("Vantyx 1.2"),
                                    QUrl(QStringLiteral("https://example.org/releases/1.2.0"))};
        // A background check tells about a newer version too.
        showUpdateCheckResult(result, false, window);
        QTRY_VERIFY(top());
        QVERIFY(messageOf(top()).contains(QStringLiteral("1.2.0")));
        QVERIFY(messageOf(top()).contains(QStringLiteral("1.0.0")));
        auto* open = top()->findChild<CustomFilledButton*>(QStringLiteral("proceedButton"));
        QCOMPARE(open->text(), QStringLiteral("Open release page"));
        QTest::mouseClick(open, Qt::LeftButton);
        QTRY_COMPARE(sink.opened, QList<QUrl>{QUrl(QStringLiteral("https://example.org/releases/1.2.0"))});
        QVERIFY(!top());
    }

    void otherOutcomesOnlyWhenAsked_data()
    {
        QTest::addColumn<int>("outcome");
        QTest::addColumn<QString>("text");
        QTest::newRow("up to date") << int(Outcome::upToDate) << QStringLiteral("newest version");
        QTest::newRow("failed") << int(Outcome::failed) << QStringLiteral("HTTPS");
        QTest::newRow("no feed") << int(Outcome::noFeed) << QStringLiteral("No update feed");
    }
    void otherOutcomesOnlyWhenAsked()
    {
        QFETCH(int, outcome);
        QFETCH(QString, text);
        UpdateCheckResult result;
        result.outcome = Outcome(outcome);
        result.currentVersion = QStringLiteral("1.0.0");
        result.error = QStringLiteral("The update feed address must use HTTPS");
        showUpdateCheckResult(result, false, window);
        QVERIFY(!top());
        showUpdateCheckResult(result, true, window);
        QTRY_VERIFY(top());
        QVERIFY2(messageOf(top()).contains(text), qPrintable(messageOf(top())));
        QCOMPARE(top()->findChild<CustomFilledButton*>(QStringLiteral("dialogButton"))->text(),
                 AppLocalizations::of().ok());
        QVERIFY(sink.opened.isEmpty());
    }

    // The results are the interface language's texts, not English ones.
    void textsFollowTheInterfaceLanguage()
    {
        QVERIFY(LocaleNotifier::instance().setLocale(QLocale(QLocale::Japanese, QLocale::Japan)));
        const auto english =
            qScopeGuard([] { LocaleNotifier::instance().setLocale(QLocale(QLocale::English, QLocale::UnitedStates)); });
        const AppLocalizations& ja = AppLocalizations::of();
        UpdateCheckResult result;
        result.outcome = Outcome::updateAvailable;
        result.currentVersion = QStringLiteral("1.0.0");
        result.latest = AppcastItem{QStringLiteral("1.2.0"), QStringLiteral("Vantyx 1.2"),
                                    QUrl(QStringLiteral("https://example.org/releases/1.2.0"))};
        showUpdateCheckResult(result, true, window);
        QTRY_VERIFY(top());
        QCOMPARE(messageOf(top()), QStringLiteral("Vantyx 1.2.0 が利用可能です。現在のバージョンは 1.0.0 です。"));
        QCOMPARE(top()->findChild<CustomFilledButton*>(QStringLiteral("proceedButton"))->text(), ja.openReleasePage());
        top()->close();
        QTRY_VERIFY(!top());

        result.outcome = Outcome::failed;
        result.error = QStringLiteral("HTTP 404");
        showUpdateCheckResult(result, true, window);
        QTRY_VERIFY(top());
        QCOMPARE(messageOf(top()), ja.updateCheckFailed(QStringLiteral("HTTP 404")));
        QVERIFY(!messageOf(top()).contains(u"failed"));
    }
};

VANTYX_UI_TEST_MAIN(TestUpdateNotice)
#include "tst_update_notice.moc"
