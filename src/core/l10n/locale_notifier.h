#pragma once

#include <QLocale>
#include <QObject>
#include <QString>

#include <map>
#include <memory>

class AppLocalizations;
class QTranslator;

// The interface language of this process. Views read their texts from AppLocalizations::of() and refresh
// them on localeChanged(); a change applies at once, without a restart. Qt's own standard texts (dialog
// buttons, text-field menus, date pickers) follow through Qt's qtbase translations.
class LocaleNotifier : public QObject {
    Q_OBJECT
public:
    static LocaleNotifier& instance();

    // The application locale last set (en_US until the settings set one).
    QLocale locale() const { return _locale; }
    // The catalogue for locale(). Catalogues are kept for the process's life, so a reference taken
    // before a change still reads (the old language's) texts instead of dangling.
    const AppLocalizations& localizations() const { return *_current; }

    // Switches the interface language: the catalogue, QLocale's default and Qt's translator. Emits
    // localeChanged() once when anything changed. An unsupported language changes nothing and gives false.
    bool setLocale(const QLocale& locale);

Q_SIGNALS:
    void localeChanged();

private:
    LocaleNotifier();
    ~LocaleNotifier() override;
    const AppLocalizations& catalogueFor(const QLocale& locale);
    void installQtTranslations(const QLocale& locale);

    QLocale _locale;
    bool _applied = false; // the first setLocale() also installs Qt's translations
    const AppLocalizations* _current = nullptr;
    std::map<QString, std::unique_ptr<AppLocalizations>> _catalogues;
    std::unique_ptr<QTranslator> _qtTranslator;
};
