#include "ui_test_env.h"

#include "ui/util/font_util.h"
#include "ui/util/icons.h"

#include <QImage>
#include <QPainter>

namespace {
QImage render(const QString& text)
{
    QImage img(48, 48, QImage::Format_ARGB32);
    img.fill(Qt::transparent);
    QPainter p(&img);
    p.setFont(materialIconFont(40));
    p.setPen(Qt::black);
    p.drawText(img.rect(), Qt::AlignCenter, text);
    return img;
}
bool blank(const QImage& img)
{
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            if (qAlpha(img.pixel(x, y)))
                return false;
    return true;
}
} // namespace

class IconsTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { QVERIFY2(!materialIconsFamily().isEmpty(), "the Material icons font is installed"); }

    // The code points are checked against the font's own names: drawing the name, which the font turns
    // into its icon by a ligature, gives the same picture as drawing the code point.
    void codePointsAreTheNamedGlyphs_data()
    {
        QTest::addColumn<int>("glyph");
        QTest::addColumn<QString>("name");
        const std::pair<MaterialIcon, const char*> table[] = {
            {MaterialIcon::add, "add"},
            {MaterialIcon::arrowBack, "arrow_back"},
            {MaterialIcon::arrowForward, "arrow_forward"},
            {MaterialIcon::cancel, "cancel"},
            {MaterialIcon::check, "check"},
            {MaterialIcon::chevronRight, "chevron_right"},
            {MaterialIcon::clearAll, "clear_all"},
            {MaterialIcon::close, "close"},
            {MaterialIcon::cloud, "cloud"},
            {MaterialIcon::computer, "computer"},
            {MaterialIcon::contentCopy, "content_copy"},
            {MaterialIcon::contentCut, "content_cut"},
            {MaterialIcon::contentPaste, "content_paste"},
            {MaterialIcon::createNewFolder, "create_new_folder"},
            {MaterialIcon::cropSquare, "crop_square"},
            {MaterialIcon::delete_, "delete"},
            {MaterialIcon::deleteSweep, "delete_sweep"},
            {MaterialIcon::dragHandle, "drag_handle"},
            {MaterialIcon::edit, "edit"},
            {MaterialIcon::error, "error"},
            {MaterialIcon::expandLess, "expand_less"},
            {MaterialIcon::expandMore, "expand_more"},
            {MaterialIcon::fileDownload, "file_download"},
            {MaterialIcon::fileUpload, "file_upload"},
            {MaterialIcon::filterList, "filter_list"},
            {MaterialIcon::folder, "folder"},
            {MaterialIcon::folderOpen, "folder_open"},
            {MaterialIcon::help, "help"},
            {MaterialIcon::history, "history"},
            {MaterialIcon::home, "home"},
            {MaterialIcon::info, "info"},
            {MaterialIcon::insertDriveFile, "insert_drive_file"},
            {MaterialIcon::language, "language"},
            {MaterialIcon::link, "link"},
            {MaterialIcon::list, "list"},
            {MaterialIcon::menu, "menu"},
            {MaterialIcon::minimize, "minimize"},
            {MaterialIcon::moreVert, "more_vert"},
            {MaterialIcon::openInNew, "open_in_new"},
            {MaterialIcon::playArrow, "play_arrow"},
            {MaterialIcon::refresh, "refresh"},
            {MaterialIcon::remove, "remove"},
            {MaterialIcon::save, "save"},
            {MaterialIcon::search, "search"},
            {MaterialIcon::settings, "settings"},
            {MaterialIcon::share, "share"},
            {MaterialIcon::sort, "sort"},
            {MaterialIcon::stop, "stop"},
            {MaterialIcon::storage, "storage"},
            {MaterialIcon::swapVert, "swap_vert"},
            {MaterialIcon::sync, "sync"},
            {MaterialIcon::unfoldLess, "unfold_less"},
            {MaterialIcon::unfoldMore, "unfold_more"},
            {MaterialIcon::visibility, "visibility"},
            {MaterialIcon::visibilityOff, "visibility_off"},
            {MaterialIcon::appRegistration, "app_registration"},
            {MaterialIcon::archive, "archive"},
            {MaterialIcon::arrowDownward, "arrow_downward"},
            {MaterialIcon::arrowUpward, "arrow_upward"},
            {MaterialIcon::article, "article"},
            {MaterialIcon::audiotrack, "audiotrack"},
            {MaterialIcon::filePresent, "file_present"},
            {MaterialIcon::image, "image"},
            {MaterialIcon::pictureAsPdf, "picture_as_pdf"},
            {MaterialIcon::videoFile, "video_file"},
            {MaterialIcon::warning, "warning"},
        };
        for (const auto& [glyph, name] : table)
            QTest::newRow(name) << int(glyph) << QString::fromLatin1(name);
    }
    void codePointsAreTheNamedGlyphs()
    {
        QFETCH(int, glyph);
        QFETCH(QString, name);
        const QImage byCode = render(QString(QChar(char16_t(glyph))));
        QVERIFY(!blank(byCode));
        QCOMPARE(byCode, render(name));
    }

    void iconsPaintAtAnySizeInTheirColour()
    {
        const QIcon icon = materialIcon(MaterialIcon::close, Qt::red);
        for (int size : {12, 24, 64}) {
            const QImage img = icon.pixmap(size, size).toImage();
            QCOMPARE(img.size(), QSize(size, size));
            QVERIFY(!blank(img));
            // Every painted pixel is the icon's colour (only its coverage varies).
            for (int y = 0; y < size; ++y)
                for (int x = 0; x < size; ++x) {
                    const QColor c = img.pixelColor(x, y);
                    if (c.alpha() > 128)
                        QVERIFY2(c.red() > 200 && c.green() < 60 && c.blue() < 60, qPrintable(c.name(QColor::HexArgb)));
                }
        }
    }
};

VANTYX_UI_TEST_MAIN(IconsTest)
#include "tst_icons.moc"
