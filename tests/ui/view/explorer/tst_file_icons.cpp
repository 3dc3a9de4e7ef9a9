#include "explorer_test_util.h"
#include "ui_test_env.h"

#include "ui/view/explorer/file_icons.h"

#include <QImage>
#include <QTest>

using namespace vantyx::test;

namespace {

// The colour of the glyph's strongest pixel.
QColor paintedColour(const QIcon& icon)
{
    const QImage image = icon.pixmap(kDisplayIconSize, kDisplayIconSize).toImage();
    QColor best(Qt::transparent);
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            if (c.alpha() > best.alpha())
                best = c;
        }
    }
    best.setAlpha(255);
    return best;
}

} // namespace

class FileIconsTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void glyphAndColour_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("isDir");
        QTest::addColumn<int>("glyph");
        QTest::addColumn<QColor>("colour");
        const auto row = [](const char* tag, const char* name, bool dir, MaterialIcon glyph, const QColor& colour) {
            QTest::newRow(tag) << QString::fromUtf8(name) << dir << int(glyph) << colour;
        };
        row("parent row", "..", true, MaterialIcon::arrowUpward, kFileIconColor);
        row("current row", ".", true, MaterialIcon::arrowDownward, kFileIconColor);
        row("folder", "Docs", true, MaterialIcon::folder, kFolderIconColor);
        row("a folder named like a file", "photos.zip", true, MaterialIcon::folder, kFolderIconColor);
        row("zip", "a.zip", false, MaterialIcon::archive, kFileIconColor);
        row("dmg", "a.dmg", false, MaterialIcon::archive, kFileIconColor);
        row("exe", "setup.exe", false, MaterialIcon::filePresent, kFileIconColor);
        row("docx", "letter.docx", false, MaterialIcon::article, kFileIconColor);
        row("xlsx", "sums.xlsx", false, MaterialIcon::article, kFileIconColor);
        row("txt", "notes.txt", false, MaterialIcon::article, kFileIconColor);
        row("pdf", "paper.pdf", false, MaterialIcon::pictureAsPdf, kFileIconColor);
        row("png", "p.png", false, MaterialIcon::image, kFileIconColor);
        row("flac", "song.flac", false, MaterialIcon::audiotrack, kFileIconColor);
        row("mkv", "film.mkv", false, MaterialIcon::videoFile, kFileIconColor);
        row("pkg", "tool.pkg", false, MaterialIcon::appRegistration, kFileIconColor);
        row("case is kept: JPG", "photo.JPG", false, MaterialIcon::filePresent, kFileIconColor);
        row("last extension: tar.gz", "archive.tar.gz", false, MaterialIcon::filePresent, kFileIconColor);
        row("no dot: the whole name", "zip", false, MaterialIcon::archive, kFileIconColor);
        row("anything else", "README", false, MaterialIcon::filePresent, kFileIconColor);
    }
    void glyphAndColour()
    {
        QFETCH(QString, name);
        QFETCH(bool, isDir);
        QFETCH(int, glyph);
        QFETCH(QColor, colour);
        const FileItem item(isDir, QString(), QString(), name, name, isDir ? -1 : 1);
        QCOMPARE(int(getDisplayIconData(item)), glyph);
        QCOMPARE(paintedColour(getDisplayIcon(item)), colour);
    }
};

VANTYX_UI_TEST_MAIN(FileIconsTest)
#include "tst_file_icons.moc"
