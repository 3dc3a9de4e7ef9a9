#include "core/l10n/locale_notifier.h"

#include "core/l10n/app_localizations.h"
#include "core/log/program_log.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTranslator>

LocaleNotifier& LocaleNotifier::instance()
{
    static LocaleNotifier notifier;
    return notifier;
}

LocaleNotifier::LocaleNotifier() : _locale(QLocale::English, QLocale::UnitedStates)
{
    _current = &catalogueFor(_locale);
}

LocaleNotifier::~LocaleNotifier() = default;

const AppLocalizations& LocaleNotifier::catalogueFor(const QLocale& locale)
{
    std::unique_ptr<AppLocalizations> fresh = lookupAppLocalizations(locale);
    auto& slot = _catalogues[fresh->localeName()];
    if (!slot)
        slot = std::move(fresh);
    return *slot;
}

bool LocaleNotifier::setLocale(const QLocale& locale)
{
    if (!AppLocalizations::isSupported(locale)) {
        appLogWarning(
            QStringLiteral("Interface language %1 is not supported; keeping %2").arg(locale.name(), _locale.name()));
        return false;
    }
    if (_applied && locale == _locale)
        return true;
    _applied = true;
    _locale = locale;
    _current = &catalogueFor(locale);
    QLocale::setDefault(locale);
    installQtTranslations(locale);
    Q_EMIT localeChanged();
    return true;
}

void LocaleNotifier::installQtTranslations(const QLocale& locale)
{
    auto* app = QCoreApplication::instance();
    if (!app)
        return;
    if (_qtTranslator)
        QCoreApplication::removeTranslator(_qtTranslator.get());
    auto translator = std::make_unique<QTranslator>();
    const QString folder = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
    if (translator->load(locale, QStringLiteral("qtbase"), QStringLiteral("_"), folder)) {
        QCoreApplication::installTranslator(translator.get());
    } else if (locale.language() != QLocale::English) {
        appLogWarning(QStringLiteral("Qt's own texts for %1 were not found in %2").arg(locale.name(), folder));
    }
    _qtTranslator = std::move(translator);
}
