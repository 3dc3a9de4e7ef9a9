#pragma once

#include "core/l10n/locale_notifier.h"

#include <QLocale>
#include <QString>
#include <QTest>

namespace vantyx::test {

// A test's rows, one per language the program offers, in a column "locale" ("de_DE", ..., "zh_TW").
inline void addLanguageRows()
{
    QTest::addColumn<QString>("locale");
    for (const char* locale : {"de_DE", "en_US", "es_ES", "fr_FR", "ja_JP", "ko_KR", "zh_CN", "zh_TW"})
        QTest::newRow(locale) << QString::fromLatin1(locale);
}

// The interface speaks `locale` while this lives, and English again afterwards, whatever the test's outcome.
class InterfaceLanguage {
public:
    explicit InterfaceLanguage(const QString& locale)
        : ok(LocaleNotifier::instance().setLocale(QLocale(locale)) ||
             LocaleNotifier::instance().locale() == QLocale(locale))
    {
    }
    ~InterfaceLanguage() { LocaleNotifier::instance().setLocale(QLocale(QStringLiteral("en_US"))); }
    InterfaceLanguage(const InterfaceLanguage&) = delete;
    InterfaceLanguage& operator=(const InterfaceLanguage&) = delete;

    const bool ok; // the language was taken
};

} // namespace vantyx::test
