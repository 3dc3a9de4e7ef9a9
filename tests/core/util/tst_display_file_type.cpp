#include "test_env.h"

#include "util/display_file_type.h"
#include "util/mod_time_text.h"

#include <QTest>

class DisplayFileTypeTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void extension_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("extension");
        QTest::newRow("plain") << "photo.JPG" << "JPG";
        QTest::newRow("last dot wins") << "archive.tar.gz" << "gz";
        QTest::newRow("no dot: the whole name") << "README" << "README";
        QTest::newRow("trailing dot") << "odd." << "";
        QTest::newRow("hidden file") << ".bashrc" << "bashrc";
    }
    void extension()
    {
        QFETCH(QString, name);
        QFETCH(QString, extension);
        QCOMPARE(fileExtension(name), extension);
    }

    void typeText_data()
    {
        QTest::addColumn<QString>("extension");
        QTest::addColumn<QString>("mimeType");
        QTest::addColumn<QString>("text");
        // The fixed kinds, whatever the MIME type says.
        QTest::newRow("zip") << "zip" << "application/zip" << "Archive";
        QTest::newRow("dmg") << "dmg" << "" << "Archive";
        QTest::newRow("exe") << "exe" << "application/octet-stream" << "Application";
        QTest::newRow("txt") << "txt" << "text/plain; charset=utf-8" << "Text Document";
        QTest::newRow("pdf") << "pdf" << "application/pdf" << "PDF Document";
        QTest::newRow("docx") << "docx" << "" << "Word Document";
        QTest::newRow("xls") << "xls" << "" << "Excel Document";
        QTest::newRow("ppt") << "ppt" << "" << "PowerPoint Document";
        QTest::newRow("gif") << "gif" << "image/gif" << "Image";
        QTest::newRow("flac") << "flac" << "" << "Audio";
        QTest::newRow("mkv") << "mkv" << "" << "Video";
        QTest::newRow("pkg") << "pkg" << "" << "Installer";
        // Anything else: the alphabetically first extension the registry gives the type.
        QTest::newRow("exact case only: JPG") << "JPG" << "image/jpeg" << "jpe";
        QTest::newRow("gz by its type") << "gz" << "application/gzip" << "gz";
        QTest::newRow("an alias finds its type") << "tgz" << "application/x-gzip" << "gz";
        QTest::newRow("upper-case type") << "json" << "Application/JSON" << "json";
        QTest::newRow("several extensions: the first") << "divx" << "video/x-msvideo" << "avf";
        QTest::newRow("a longer one sorts after") << "7zip" << "application/x-7z-compressed" << "7z";
        QTest::newRow("parameters are not the type") << "log" << "text/x-log; charset=utf-8" << "log";
        // No extension in the registry: the lower-cased type itself.
        QTest::newRow("unknown type") << "bin" << "Application/X-Vantyx-Unknown" << "application/x-vantyx-unknown";
        QTest::newRow("folder type") << "README" << "inode/directory" << "inode/directory";
        QTest::newRow("the registry gives octet streams none") << "dat" << "application/octet-stream"
                                                               << "application/octet-stream";
        QTest::newRow("empty type") << "README" << "" << "";
    }
    void typeText()
    {
        QFETCH(QString, extension);
        QFETCH(QString, mimeType);
        QFETCH(QString, text);
        QCOMPARE(getDisplayFileType(extension, mimeType), text);
    }

    void modTime_data()
    {
        QTest::addColumn<QString>("modTime");
        QTest::addColumn<QString>("text");
        QTest::newRow("rclone's nanoseconds, UTC") << "2024-03-05T07:08:09.123456789Z" << "05/03/2024 07:08";
        QTest::newRow("an offset is shown in UTC") << "2024-03-05T01:30:00+02:00" << "04/03/2024 23:30";
        QTest::newRow("no zone: as written") << "2024-12-31T23:59:00" << "31/12/2024 23:59";
        QTest::newRow("empty") << "" << "";
        QTest::newRow("unreadable") << "yesterday" << "";
    }
    void modTime()
    {
        QFETCH(QString, modTime);
        QFETCH(QString, text);
        QCOMPARE(modTimeText(modTime), text);
    }
};

VANTYX_TEST_MAIN(DisplayFileTypeTest)
#include "tst_display_file_type.moc"
