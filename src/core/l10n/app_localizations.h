#pragma once

#include "core/l10n/plural_rule.h"

#include <QList>
#include <QLocale>
#include <QString>

#include <memory>

// The message catalogue of one interface language: one text per message key and one method per message
// with arguments. The keys and the per-language classes are generated from l10n/app_<lang>.json; a key
// that is a C++ keyword gets a trailing underscore (`delete_()`, `interface_()`).
//
// Arguments are inserted in one pass: a file name that itself contains "%1" or "{name}" is shown as it
// is. Integer arguments are plain decimal digits, never grouped or localised.
class AppLocalizations {
public:
    virtual ~AppLocalizations();
    AppLocalizations(const AppLocalizations&) = delete;
    AppLocalizations& operator=(const AppLocalizations&) = delete;

    // The catalogue of the interface language in effect (see LocaleNotifier). The reference stays valid
    // for the life of the process, also across language changes; re-read texts on localeChanged().
    static const AppLocalizations& of();

    // The interface languages in the order the application lists them: de, en, es, fr, ja, ko, zh, zh_TW.
    static QList<QLocale> supportedLocales();
    // True exactly for the languages above; the country plays no part, so every Chinese locale passes.
    static bool isSupported(const QLocale& locale);

    // "en", "de", ..., "zh", or "zh_TW".
    const QString& localeName() const { return _localeName; }

#include "core/l10n/app_localizations_methods.inc"

protected:
    explicit AppLocalizations(QString localeName);
    PluralForm pluralForm(qint64 count) const
    {
        return _plural.formFor(count);
    }

private:
    QString _localeName;
    PluralRule _plural;
};

// A new catalogue for a locale: Chinese with country TW gives traditional Chinese, every other locale is
// chosen by its language alone. Throws std::invalid_argument for a language that is not supported.
std::unique_ptr<AppLocalizations> lookupAppLocalizations(const QLocale& locale);
