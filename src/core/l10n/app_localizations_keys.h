#pragma once

#include <QString>
#include <QStringView>

#include <span>

class AppLocalizations;

// One plain text of the catalogue, by the key it has in the catalogue data.
struct AppLocalizationsKey {
    QStringView name;
    QString (AppLocalizations::*text)() const;
};

// Every key without arguments, in the order of the English data; generated with the catalogue.
std::span<const AppLocalizationsKey> appLocalizationsPlainKeys();
