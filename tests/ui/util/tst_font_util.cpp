#include "ui_test_env.h"

#include "util/font_util.h"

#include <QCoreApplication>
#include <QDir>
#include <QFont>
#include <QFontInfo>
#include <QGlyphRun>
#include <QTextLayout>

namespace {
// What scripts/setup.sh installs into the source folder, found from the test's build folder as the
// program finds it from its own.
bool poppinsInstalled()
{
    QDir dir(QCoreApplication::applicationDirPath());
    for (int up = 0; up <= 3; ++up) {
        if (QFileInfo::exists(
                dir.filePath(u"node_modules/@fontsource/poppins/files/poppins-latin-400-normal.woff2"_qs)))
            return true;
        if (!dir.cdUp())
            break;
    }
    return false;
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
        if (!poppinsInstalled())
            QSKIP("scripts/setup.sh has not installed the interface font here");
        loadInterfaceFonts();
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
