#include "ui_test_env.h"

#include "util/font_util.h"

#include <QDir>
#include <QFileInfo>
#include <QFont>
#include <QFontInfo>
#include <QGlyphRun>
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
};

QTEST_MAIN(FontUtilTest)
#include "tst_font_util.moc"
