#include "ui/util/font_util.h"

#include "core/log/program_log.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QFontDatabase>

namespace {

constexpr auto kPoppins = "Poppins";

struct LoadedFonts {
    bool poppins = false;
    QString icons;
};

QStringList poppinsFolders()
{
    QStringList folders;
    if (const QString env = qEnvironmentVariable("VANTYX_FONT_DIR"); !env.isEmpty())
        folders << env;
    const QString app = QCoreApplication::applicationDirPath();
    folders << app + QStringLiteral("/fonts") << app + QStringLiteral("/" VANTYX_FONT_DIR_FROM_BIN)
            << QStringLiteral(VANTYX_INSTALLED_FONT_DIR);
    QDir dir(app);
    for (int up = 0; up <= 3; ++up) {
        folders << dir.filePath(QStringLiteral("node_modules/@fontsource/poppins/files"));
        if (!dir.cdUp())
            break;
    }
    return folders;
}

// The Latin subset (Basic Latin and Latin-1, every letter of the catalogue's Latin-script languages) of
// the weights the interface uses; woff2 first, woff where woff2 cannot be read. The other subsets carry
// the same family and style names but lack a-z: once registered, Qt may pick one of them for a style
// and draw the whole text in the fallback font.
bool loadPoppins()
{
    bool any = false;
    for (const QString& folder : poppinsFolders()) {
        if (!QFileInfo(folder).isDir())
            continue;
        for (const char* subset : {"latin"}) {
            for (int weight : {400, 500, 600, 700}) {
                for (const char* style : {"normal", "italic"}) {
                    const QString base =
                        QStringLiteral("%1/poppins-%2-%3-%4")
                            .arg(folder, QLatin1String(subset), QString::number(weight), QLatin1String(style));
                    for (const char* ext : {".woff2", ".woff", ".ttf"}) {
                        const QString file = base + QLatin1String(ext);
                        if (QFileInfo::exists(file) && QFontDatabase::addApplicationFont(file) >= 0) {
                            any = true;
                            break;
                        }
                    }
                }
            }
        }
        if (any)
            break;
    }
    return any && QFontDatabase::hasFamily(QString::fromLatin1(kPoppins));
}

QString loadIcons()
{
    const QStringList files = {
        QCoreApplication::applicationDirPath() + QStringLiteral("/fonts/MaterialIcons-Regular.ttf"),
        QStringLiteral("/usr/share/fonts/truetype/material-design-icons-iconfont/MaterialIcons-Regular.ttf"),
    };
    for (const QString& file : files) {
        if (!QFileInfo::exists(file))
            continue;
        const int id = QFontDatabase::addApplicationFont(file);
        const QStringList families = id >= 0 ? QFontDatabase::applicationFontFamilies(id) : QStringList();
        if (!families.isEmpty())
            return families.first();
    }
    return QFontDatabase::hasFamily(QStringLiteral("Material Icons")) ? QStringLiteral("Material Icons") : QString();
}

LoadedFonts& fonts()
{
    static LoadedFonts loaded = [] {
        LoadedFonts f;
        f.poppins = loadPoppins();
        f.icons = loadIcons();
        if (!f.poppins)
            appLogInfo(QStringLiteral("Interface font Poppins not found; using the system sans"));
        if (f.icons.isEmpty())
            appLogWarning(QStringLiteral("Material icons font not found; icons are drawn empty"));
        return f;
    }();
    return loaded;
}

// Japanese, Chinese and Korean are drawn in the Noto Sans CJK family made for each (Debian's
// fonts-noto-cjk): Han characters take the shapes their readers learnt, and kana, Han and Hangul of one
// label come from one font in one weight instead of from whichever fallback font has each character.
// Its Latin letters and digits are drawn alike, so a label mixing scripts keeps one weight and height.
QString cjkFamilyForLocale(const QLocale& locale)
{
    switch (locale.language()) {
    case QLocale::Japanese:
        return QStringLiteral("Noto Sans CJK JP");
    case QLocale::Korean:
        return QStringLiteral("Noto Sans CJK KR");
    case QLocale::Chinese:
        // QLocale gives zh_TW (and zh_HK) the traditional script.
        return locale.script() == QLocale::TraditionalHanScript ? QStringLiteral("Noto Sans CJK TC")
                                                                : QStringLiteral("Noto Sans CJK SC");
    default:
        return {};
    }
}

} // namespace

void loadInterfaceFonts()
{
    fonts();
}

bool interfaceFontLoaded()
{
    return fonts().poppins;
}

QString getFontFamilyForLocale(const QLocale& locale)
{
    if (const QString cjk = cjkFamilyForLocale(locale); !cjk.isEmpty() && QFontDatabase::hasFamily(cjk))
        return cjk;
    if (fonts().poppins)
        return QString::fromLatin1(kPoppins);
    return QFontDatabase::systemFont(QFontDatabase::GeneralFont).family();
}

TextTheme getTextThemeForLocale(const QLocale&)
{
    return TextTheme{};
}

QString materialIconsFamily()
{
    return fonts().icons;
}
