#include "ui_test_env.h"

#include "core/l10n/app_localizations.h"
#include "core/l10n/app_localizations_keys.h"
#include "ui/util/font_util.h"
#include "ui/view/app_theme.h"

#include <QDir>
#include <QFileInfo>
#include <QFont>
#include <QFontDatabase>
#include <QFontInfo>
#include <QGlyphRun>
#include <QLabel>
#include <QProcess>
#include <QTemporaryDir>
#include <QTextLayout>

#include <unistd.h>

namespace {
// What scripts/setup.sh installs into the source folder; the build names its folder in the test's
// environment, as it does for every interface test.
bool poppinsInstalled()
{
    const QString dir = qEnvironmentVariable("VANTYX_FONT_DIR");
    return !dir.isEmpty() && QFileInfo::exists(dir + u"/poppins-latin-400-normal.woff2"_qs);
}

// Set in the copy of this program that findsTheFontInItsInstallPrefix starts.
bool isInstalledCopy()
{
    return qEnvironmentVariableIsSet("VANTYX_FONT_PROBE");
}

// The families that draw a text in the given font, in order of the runs.
QStringList drawingFamilies(const QFont& font, const QString& text)
{
    QTextLayout layout(text, font);
    layout.beginLayout();
    layout.createLine();
    layout.endLayout();
    QStringList families;
    for (const QGlyphRun& run : layout.glyphRuns()) {
        bool drawn = !run.glyphIndexes().isEmpty();
        for (quint32 glyph : run.glyphIndexes())
            drawn = drawn && glyph != 0;
        families << (drawn ? run.rawFont().familyName() : u"(missing glyphs)"_qs);
    }
    return families;
}
bool isCjk(QChar c)
{
    const char16_t u = c.unicode();
    return (u >= 0x1100 && u <= 0x11FF) || (u >= 0x3000 && u <= 0x30FF) || (u >= 0x3130 && u <= 0x318F) ||
           (u >= 0x3400 && u <= 0x4DBF) || (u >= 0x4E00 && u <= 0x9FFF) || (u >= 0xAC00 && u <= 0xD7AF) ||
           (u >= 0xF900 && u <= 0xFAFF) || (u >= 0xFF00 && u <= 0xFFEF);
}

// The kana, Han, Hangul and full-width characters of a label's text that a family other than `family`
// draws, each with the family that does, as a label shows them in its own font on one line.
QStringList cjkDrawnElsewhere(const QLabel& label, const QString& family)
{
    const QString text = label.text();
    QTextLayout layout(text, label.font());
    layout.beginLayout();
    while (layout.createLine().isValid()) {
    }
    layout.endLayout();
    const QList<QGlyphRun> runs = layout.glyphRuns();
    if (std::all_of(runs.begin(), runs.end(), [&](const QGlyphRun& r) { return r.rawFont().familyName() == family; }))
        return {};
    QStringList out;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (!isCjk(text[i]))
            continue;
        for (const QGlyphRun& run : layout.glyphRuns(int(i), 1))
            if (run.rawFont().familyName() != family)
                out << u"%1 from %2 in \"%3\""_qs.arg(text[i], run.rawFont().familyName(), text);
    }
    return out;
}
} // namespace

class FontUtilTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase()
    {
        if (!isInstalledCopy() && !poppinsInstalled())
            QSKIP("scripts/setup.sh has not installed the interface font here");
        loadInterfaceFonts();
    }

    // An installed program is told nothing: it finds its font in share/vantyx/fonts of whatever prefix
    // it was installed in (cmake --install --prefix, the package's /usr). A copy of this test laid out as
    // such a tree, without VANTYX_FONT_DIR, loads the font from there.
    void findsTheFontInItsInstallPrefix()
    {
        if (isInstalledCopy())
            QSKIP("the installed copy only runs installedCopyLoadsTheFont");
        QTemporaryDir prefix(QCoreApplication::applicationDirPath() + u"/install-prefix-XXXXXX"_qs);
        QVERIFY(prefix.isValid());
        const QString fonts = prefix.filePath(u"share/vantyx/fonts"_qs);
        QVERIFY(QDir().mkpath(fonts) && QDir().mkpath(prefix.filePath(u"bin"_qs)));
        const QDir source(qEnvironmentVariable("VANTYX_FONT_DIR"));
        const QStringList files = source.entryList({u"poppins-latin-*"_qs}, QDir::Files);
        QVERIFY(!files.isEmpty());
        for (const QString& file : files)
            QVERIFY(QFile::copy(source.filePath(file), fonts + u'/' + file));
        // A hard link where the file system allows it: the test program is large.
        const QString self = QCoreApplication::applicationFilePath();
        const QString copy = prefix.filePath(u"bin/"_qs) + QFileInfo(self).fileName();
        QVERIFY(::link(QFile::encodeName(self).constData(), QFile::encodeName(copy).constData()) == 0 ||
                QFile::copy(self, copy));

        QProcess process;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.remove(u"VANTYX_FONT_DIR"_qs);
        env.insert(u"VANTYX_FONT_PROBE"_qs, u"1"_qs);
        process.setProcessEnvironment(env);
        process.setProcessChannelMode(QProcess::MergedChannels);
        process.start(copy, {u"installedCopyLoadsTheFont"_qs});
        QVERIFY(process.waitForFinished(60000));
        const QString output = QString::fromLocal8Bit(process.readAll());
        QVERIFY2(process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0, qPrintable(output));
        QVERIFY2(output.contains(u"PASS   : FontUtilTest::installedCopyLoadsTheFont()"_qs), qPrintable(output));
    }

    void installedCopyLoadsTheFont()
    {
        if (!isInstalledCopy())
            QSKIP("run by findsTheFontInItsInstallPrefix in a copy of this program");
        QVERIFY(interfaceFontLoaded());
        QCOMPARE(QFontInfo(QFont(getFontFamilyForLocale(QLocale(QLocale::English)), 12)).family(), u"Poppins"_qs);
    }

    void theInterfaceFontIsPoppinsAndDrawsLatinText()
    {
        QVERIFY(interfaceFontLoaded());
        const QFont font(getFontFamilyForLocale(QLocale(QLocale::French)), 12);
        QCOMPARE(QFontInfo(font).family(), u"Poppins"_qs);
        // Every weight the interface uses draws a-z and the accents of the Latin-script catalogues.
        for (int weight : {QFont::Normal, QFont::Medium, QFont::DemiBold, QFont::Bold}) {
            QFont weighted = font;
            weighted.setWeight(QFont::Weight(weight));
            QCOMPARE(drawingFamilies(weighted, u"Gestionnaire de connexions é à ü ñ ß"_qs), QStringList{u"Poppins"_qs});
        }
    }

    // Japanese, Chinese and Korean labels are set in Poppins too: their characters come from the
    // installed fallback font, never as empty boxes.
    void cjkTextFallsBackToAFontThatHasIt_data()
    {
        QTest::addColumn<QString>("text");
        QTest::newRow("ja") << u"接続マネージャー"_qs;
        QTest::newRow("zh") << u"远程存储管理器"_qs;
        QTest::newRow("zh_TW") << u"同步工作管理員"_qs;
        QTest::newRow("ko") << u"동기화 작업 관리자"_qs;
    }
    void cjkTextFallsBackToAFontThatHasIt()
    {
        QFETCH(QString, text);
        const QStringList families = drawingFamilies(QFont(u"Poppins"_qs, 12), text);
        QVERIFY(!families.isEmpty());
        QVERIFY2(!families.contains(u"(missing glyphs)"_qs), qPrintable(families.join(u", ")));
        QVERIFY2(families.size() > 1 || families.first() != u"Poppins"_qs, qPrintable(families.join(u", ")));
    }

    // Each of these languages is drawn in the font made for it: every kana, Han and Hangul character
    // of every label, in each weight the interface uses, comes from that one family. A Han character
    // drawn from another language's font takes that language's shapes, and one drawn from a fallback
    // font sits thinner or smaller beside its neighbours.
    void eachCjkLanguageIsDrawnInItsOwnFamily_data()
    {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QString>("family");
        QTest::newRow("ja") << u"ja_JP"_qs << u"Noto Sans CJK JP"_qs;
        QTest::newRow("zh") << u"zh_CN"_qs << u"Noto Sans CJK SC"_qs;
        QTest::newRow("zh_TW") << u"zh_TW"_qs << u"Noto Sans CJK TC"_qs;
        QTest::newRow("ko") << u"ko_KR"_qs << u"Noto Sans CJK KR"_qs;
    }
    void eachCjkLanguageIsDrawnInItsOwnFamily()
    {
        QFETCH(QString, locale);
        QFETCH(QString, family);
        if (!QFontDatabase::hasFamily(family))
            QSKIP("scripts/setup.sh has not installed fonts-noto-cjk here");
        const QLocale language(locale);
        const AppTheme theme = createTheme(0xFF2196F3, Global::Brightness::light, language);
        const std::unique_ptr<AppLocalizations> texts = lookupAppLocalizations(language);
        QStringList faults;
        int cjkLabels = 0;
        for (int weight : {QFont::Normal, QFont::Medium, QFont::DemiBold, QFont::Bold}) {
            for (const AppLocalizationsKey& key : appLocalizationsPlainKeys()) {
                const QString text = (texts.get()->*key.text)();
                QLabel label(text);
                label.setFont(theme.font(theme.textTheme.bodyMedium, weight));
                if (weight == QFont::Normal)
                    cjkLabels += std::any_of(text.cbegin(), text.cend(), isCjk);
                faults << cjkDrawnElsewhere(label, family);
            }
        }
        QVERIFY2(cjkLabels > 150, qPrintable(QString::number(cjkLabels)));
        faults.removeDuplicates();
        QVERIFY2(faults.isEmpty(), qPrintable(faults.mid(0, 20).join(u"\n")));
    }

    // The Latin-script languages keep the interface font.
    void latinLanguagesKeepTheInterfaceFont()
    {
        for (const char* locale : {"en_US", "de_DE", "es_ES", "fr_FR"})
            QCOMPARE(getFontFamilyForLocale(QLocale(QLatin1String(locale))), u"Poppins"_qs);
    }
};

QTEST_MAIN(FontUtilTest)
#include "tst_font_util.moc"
