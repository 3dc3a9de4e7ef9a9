#include "core/l10n/app_localizations.h"

#include "core/l10n/app_localizations_de.h"
#include "core/l10n/app_localizations_en.h"
#include "core/l10n/app_localizations_es.h"
#include "core/l10n/app_localizations_fr.h"
#include "core/l10n/app_localizations_ja.h"
#include "core/l10n/app_localizations_ko.h"
#include "core/l10n/app_localizations_zh.h"
#include "core/l10n/app_localizations_zh_tw.h"
#include "core/l10n/locale_notifier.h"

#include <stdexcept>

AppLocalizations::AppLocalizations(QString localeName) : _localeName(std::move(localeName)), _plural(_localeName) {}

AppLocalizations::~AppLocalizations() = default;

const AppLocalizations& AppLocalizations::of()
{
    return LocaleNotifier::instance().localizations();
}

QList<QLocale> AppLocalizations::supportedLocales()
{
    return {QLocale(QLocale::German),   QLocale(QLocale::English),
            QLocale(QLocale::Spanish),  QLocale(QLocale::French),
            QLocale(QLocale::Japanese), QLocale(QLocale::Korean),
            QLocale(QLocale::Chinese),  QLocale(QLocale::Chinese, QLocale::Taiwan)};
}

namespace {

struct Catalogue {
    QStringView language;
    std::unique_ptr<AppLocalizations> (*make)();
};

template <typename T> std::unique_ptr<AppLocalizations> make()
{
    return std::make_unique<T>();
}

// By language code; traditional Chinese is chosen by country before this table is consulted.
constexpr Catalogue kCatalogues[] = {
    {u"de", make<AppLocalizationsDe>}, {u"en", make<AppLocalizationsEn>}, {u"es", make<AppLocalizationsEs>},
    {u"fr", make<AppLocalizationsFr>}, {u"ja", make<AppLocalizationsJa>}, {u"ko", make<AppLocalizationsKo>},
    {u"zh", make<AppLocalizationsZh>},
};

const Catalogue* catalogueOf(const QLocale& locale)
{
    const QString language = QLocale::languageToCode(locale.language());
    for (const Catalogue& c : kCatalogues) {
        if (c.language == language)
            return &c;
    }
    return nullptr;
}

} // namespace

bool AppLocalizations::isSupported(const QLocale& locale)
{
    return catalogueOf(locale) != nullptr;
}

std::unique_ptr<AppLocalizations> lookupAppLocalizations(const QLocale& locale)
{
    if (locale.language() == QLocale::Chinese && QLocale::territoryToCode(locale.territory()) == u"TW")
        return std::make_unique<AppLocalizationsZhTw>();
    if (const Catalogue* c = catalogueOf(locale))
        return c->make();
    throw std::invalid_argument(
        QStringLiteral("AppLocalizations.delegate failed to load unsupported locale \"%1\". "
                       "The interface has no texts in this language; please report this to the Vantyx developers.")
            .arg(locale.name())
            .toStdString());
}
