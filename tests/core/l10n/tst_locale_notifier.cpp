#include "test_env.h"

#include "core/l10n/app_localizations.h"
#include "core/l10n/locale_notifier.h"

#include <QCoreApplication>
#include <QSignalSpy>
#include <QTest>

namespace {
QString qtCancel()
{
    return QCoreApplication::translate("QPlatformTheme", "Cancel");
}
} // namespace

class TestLocaleNotifier : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void startsInEnglish()
    {
        QCOMPARE(AppLocalizations::of().localeName(), QStringLiteral("en"));
        QCOMPARE(AppLocalizations::of().cancel(), QStringLiteral("Cancel"));
    }

    // One signal per effective change; the catalogue, QLocale's default and Qt's own texts follow.
    void switchesLanguage()
    {
        auto& notifier = LocaleNotifier::instance();
        QSignalSpy spy(&notifier, &LocaleNotifier::localeChanged);
        const AppLocalizations& english = AppLocalizations::of();

        QVERIFY(notifier.setLocale(QLocale(QLocale::Korean, QLocale::SouthKorea)));
        QCOMPARE(spy.count(), 1);
        QCOMPARE(AppLocalizations::of().localeName(), QStringLiteral("ko"));
        QCOMPARE(AppLocalizations::of().cancel(), QStringLiteral("취소"));
        QCOMPARE(QLocale().language(), QLocale::Korean);
        QCOMPARE(qtCancel(), QStringLiteral("취소"));
        // A catalogue read before the change is still there to read.
        QCOMPARE(english.cancel(), QStringLiteral("Cancel"));

        QVERIFY(notifier.setLocale(QLocale(QLocale::Korean, QLocale::SouthKorea)));
        QCOMPARE(spy.count(), 1);

        QVERIFY(notifier.setLocale(QLocale(QLocale::Chinese, QLocale::Taiwan)));
        QCOMPARE(spy.count(), 2);
        QCOMPARE(AppLocalizations::of().localeName(), QStringLiteral("zh_TW"));
        QCOMPARE(AppLocalizations::of().settings(), QStringLiteral("設定"));

        QVERIFY(notifier.setLocale(QLocale(QLocale::Chinese, QLocale::China)));
        QCOMPARE(AppLocalizations::of().localeName(), QStringLiteral("zh"));
        QCOMPARE(AppLocalizations::of().settings(), QStringLiteral("设置"));

        QVERIFY(notifier.setLocale(QLocale(QLocale::English, QLocale::UnitedStates)));
        QCOMPARE(spy.count(), 4);
        QCOMPARE(&AppLocalizations::of(), &english);
        QCOMPARE(qtCancel(), QStringLiteral("Cancel"));
    }

    void unsupportedLanguageChangesNothing()
    {
        auto& notifier = LocaleNotifier::instance();
        QVERIFY(notifier.setLocale(QLocale(QLocale::German, QLocale::Germany)));
        QSignalSpy spy(&notifier, &LocaleNotifier::localeChanged);
        QVERIFY(!notifier.setLocale(QLocale(QLocale::Portuguese, QLocale::Brazil)));
        QCOMPARE(spy.count(), 0);
        QCOMPARE(notifier.locale(), QLocale(QLocale::German, QLocale::Germany));
        QCOMPARE(AppLocalizations::of().cancel(), QStringLiteral("Abbrechen"));
        QCOMPARE(qtCancel(), QStringLiteral("Abbrechen"));
    }
};

VANTYX_TEST_MAIN(TestLocaleNotifier)
#include "tst_locale_notifier.moc"
