#pragma once

#include "ui/util/text_theme.h"

#include <QLocale>
#include <QString>
#include <QStringList>

// Loads the interface font "Poppins" (the npm package @fontsource/poppins) and the Material icons font
// when their files are present; safe to call more than once. The Poppins files are looked for in
// $VANTYX_FONT_DIR, beside the executable (fonts/, and share/vantyx/fonts of the prefix it is installed
// in, found from the executable and by the path of the prefix it was built for) and in a node_modules
// folder next to the executable or up to three folders above it.
void loadInterfaceFonts();

// Whether "Poppins" was found and loaded.
bool interfaceFontLoaded();

// The family the interface is drawn in for a locale: Noto Sans CJK JP, KR, SC or TC for Japanese, Korean,
// Simplified and Traditional Chinese when it is installed; otherwise "Poppins" when it is loaded, the
// system sans when not.
QString getFontFamilyForLocale(const QLocale& locale);

// The text styles of the interface, the same for every locale.
TextTheme getTextThemeForLocale(const QLocale& locale);

// The family of the Material icons font ("Material Icons"), empty when its file is missing.
QString materialIconsFamily();
