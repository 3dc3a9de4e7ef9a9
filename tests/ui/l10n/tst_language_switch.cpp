#include "ui_test_env.h"

#include "core/l10n/app_localizations.h"
#include "core/l10n/locale_notifier.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>

// A live window: our own texts refresh on localeChanged, Qt's standard buttons through its translations.
class TestLanguageSwitch : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void switchesLiveWidgetToKoreanAndBack()
    {
        QWidget window;
        auto* title = new QLabel(&window);
        auto* files = new QLabel(&window);
        auto* buttons = new QDialogButtonBox(QDialogButtonBox::Cancel, &window);
        auto* layout = new QVBoxLayout(&window);
        layout->addWidget(title);
        layout->addWidget(files);
        layout->addWidget(buttons);
        const auto refresh = [&] {
            const AppLocalizations& l10n = AppLocalizations::of();
            title->setText(l10n.settings());
            files->setText(l10n.nFiles(3));
        };
        refresh();
        connect(&LocaleNotifier::instance(), &LocaleNotifier::localeChanged, &window, refresh);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QCOMPARE(title->text(), QStringLiteral("Settings"));
        QCOMPARE(files->text(), QStringLiteral("3 files"));
        QCOMPARE(buttons->button(QDialogButtonBox::Cancel)->text(), QStringLiteral("Cancel"));

        LocaleNotifier::instance().setLocale(QLocale(QLocale::Korean, QLocale::SouthKorea));
        QCOMPARE(title->text(), QStringLiteral("설정"));
        QCOMPARE(files->text(), QStringLiteral("파일 3개"));
        // Qt retranslates its standard buttons when it delivers the LanguageChange event.
        QTRY_COMPARE(buttons->button(QDialogButtonBox::Cancel)->text(), QStringLiteral("취소"));

        LocaleNotifier::instance().setLocale(QLocale(QLocale::English, QLocale::UnitedStates));
        QCOMPARE(title->text(), QStringLiteral("Settings"));
        QCOMPARE(files->text(), QStringLiteral("3 files"));
        QTRY_COMPARE(buttons->button(QDialogButtonBox::Cancel)->text(), QStringLiteral("Cancel"));
    }
};

VANTYX_UI_TEST_MAIN(TestLanguageSwitch)
#include "tst_language_switch.moc"
