/*
 * Checks the texts a file list shows for a file's type and its modification time. The extension is
 * taken from the name first and then, together with the MIME type, decides the type text in three
 * steps: a fixed kind by extension, else the first extension a built-in table has for the MIME
 * type, else the MIME type itself. The tests cover each step alone and then the chain from whole
 * file name to text. Times are checked separately, as they share nothing with the types.
 */
#include "test_env.h"

#include "core/text/display_file_type.h"
#include "core/text/mod_time_text.h"

#include <QTest>

class DisplayFileTypeTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void extension_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("extension");
        QTest::newRow("plain") << "photo.JPG"
                               << "JPG";
        QTest::newRow("last dot wins") << "archive.tar.gz"
                                       << "gz";
        // A name without a dot is its own extension, so a file called just exe is later shown as
        // an Application.
        QTest::newRow("no dot: the whole name") << "README"
                                                << "README";
        // A dot with nothing after it gives an empty extension, not the whole name.
        QTest::newRow("trailing dot") << "odd."
                                      << "";
        // The leading dot counts like any other, so a hidden file's name after the dot is its
        // extension.
        QTest::newRow("hidden file") << ".bashrc"
                                     << "bashrc";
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
        QTest::newRow("zip") << "zip"
                             << "application/zip"
                             << "Archive";
        QTest::newRow("dmg") << "dmg"
                             << ""
                             << "Archive";
        // The kind wins over the table: by its MIME type alone this file would read bin, as the
        // dat row below does.
        QTest::newRow("exe") << "exe"
                             << "application/octet-stream"
                             << "Application";
        QTest::newRow("txt") << "txt"
                             << "text/plain; charset=utf-8"
                             << "Text Document";
        QTest::newRow("pdf") << "pdf"
                             << "application/pdf"
                             << "PDF Document";
        // An empty MIME type is no obstacle when the extension is a fixed kind.
        QTest::newRow("docx") << "docx"
                              << ""
                              << "Word Document";
        QTest::newRow("xls") << "xls"
                             << ""
                             << "Excel Document";
        QTest::newRow("ppt") << "ppt"
                             << ""
                             << "PowerPoint Document";
        QTest::newRow("gif") << "gif"
                             << "image/gif"
                             << "Image";
        QTest::newRow("flac") << "flac"
                              << ""
                              << "Audio";
        QTest::newRow("mkv") << "mkv"
                             << ""
                             << "Video";
        QTest::newRow("pkg") << "pkg"
                             << ""
                             << "Installer";
        // ZIP in capitals misses the fixed kind Archive; the table then answers zip for
        // application/zip.
        QTest::newRow("the kinds are case-exact: ZIP") << "ZIP"
                                                       << "application/zip"
                                                       << "zip";
        // Anything else: the alphabetically first extension the shipped table gives the type.
        QTest::newRow("exact case only: JPG") << "JPG"
                                              << "image/jpeg"
                                              << "jfif";
        QTest::newRow("gz by its type") << "gz"
                                        << "application/gzip"
                                        << "gz";
        // Unlike the extension, the MIME type is matched without regard to case.
        QTest::newRow("upper-case type") << "json"
                                         << "Application/JSON"
                                         << "json";
        // The file's own extension has no say once it is no fixed kind: shtml is shown as htm, the
        // first in order for text/html.
        QTest::newRow("several extensions: the first") << "shtml"
                                                       << "text/html"
                                                       << "htm";
        QTest::newRow("a digit sorts first") << "7zip"
                                             << "application/x-7z-compressed"
                                             << "7z";
        // Host databases give this type avf (and divx) as well; the program's table must not follow them.
        QTest::newRow("not the host's table") << "divx"
                                              << "video/x-msvideo"
                                              << "avi";
        // For the lookup the type ends at the semicolon, so the charset does not hide text/html
        // from the table.
        QTest::newRow("parameters are not the type") << "htm5"
                                                     << "text/html; charset=utf-8"
                                                     << "htm";
        QTest::newRow("octet streams are bin") << "dat"
                                               << "application/octet-stream"
                                               << "bin";
        // No extension in the table: the lower-cased type itself.
        QTest::newRow("unknown type") << "bin"
                                      << "Application/X-Vantyx-Unknown"
                                      << "application/x-vantyx-unknown";
        // Aliases are not resolved: application/gzip gives gz above, while application/x-gzip is
        // unknown to the table and comes back as it is.
        QTest::newRow("an alias is not its type") << "tgz"
                                                  << "application/x-gzip"
                                                  << "application/x-gzip";
        QTest::newRow("folder type") << "README"
                                     << "inode/directory"
                                     << "inode/directory";
        // Parameters are ignored in the lookup only; when it finds nothing, the text keeps them.
        QTest::newRow("unknown type with parameters") << "log"
                                                      << "text/x-log; charset=utf-8"
                                                      << "text/x-log; charset=utf-8";
        // With neither a kind nor a type the text is empty; the extension is not shown in its
        // place.
        QTest::newRow("empty type") << "README"
                                    << ""
                                    << "";
    }
    void typeText()
    {
        QFETCH(QString, extension);
        QFETCH(QString, mimeType);
        QFETCH(QString, text);
        QCOMPARE(getDisplayFileType(extension, mimeType), text);
    }

    // Whole file names as the file list passes them, with the MIME types rclone's local back end gives.
    void typeOfFile_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("mimeType");
        QTest::addColumn<QString>("text");
        QTest::newRow("photo.jpg") << "photo.jpg"
                                   << "image/jpeg"
                                   << "Image";
        // The same type as the row above but a different text, because the capitals survive
        // fileExtension and miss the fixed kind.
        QTest::newRow("photo.JPG: not the jpg row") << "photo.JPG"
                                                    << "image/jpeg"
                                                    << "jfif";
        // Only gz reaches the type lookup; the tar before it is lost, and gz is no fixed kind, so
        // the text comes from the table.
        QTest::newRow("archive.tar.gz: by gz") << "archive.tar.gz"
                                               << "application/gzip"
                                               << "gz";
        QTest::newRow("archive.tar.zip: by zip") << "archive.tar.zip"
                                                 << "application/zip"
                                                 << "Archive";
        // README is passed on as an extension, matches no kind, and leaves the MIME type to
        // decide.
        QTest::newRow("README: the whole name") << "README"
                                                << "application/octet-stream"
                                                << "bin";
        QTest::newRow("a dotless kind name") << "exe"
                                             << "application/octet-stream"
                                             << "Application";
        // The extension avi is a fixed kind, so this reads Video, whereas divx with the same MIME
        // type reads avi.
        QTest::newRow("clip.avi") << "clip.avi"
                                  << "video/x-msvideo"
                                  << "Video";
        QTest::newRow("backup.7zip") << "backup.7zip"
                                     << "application/x-7z-compressed"
                                     << "7z";
        QTest::newRow("no MIME type") << "notes.unknownext"
                                      << ""
                                      << "";
    }
    void typeOfFile()
    {
        QFETCH(QString, name);
        QFETCH(QString, mimeType);
        QFETCH(QString, text);
        // The extension must go from one function to the other unchanged, since a change of case
        // would alter the result.
        QCOMPARE(getDisplayFileType(fileExtension(name), mimeType), text);
    }

    void modTime_data()
    {
        QTest::addColumn<QString>("modTime");
        QTest::addColumn<QString>("text");
        // The day comes before the month, and seconds are cut off along with the nanoseconds.
        QTest::newRow("rclone's nanoseconds, UTC") << "2024-03-05T07:08:09.123456789Z"
                                                   << "05/03/2024 07:08";
        // 01:30 at two hours ahead of UTC is 23:30 on the day before, so the date changes as well
        // as the hour.
        QTest::newRow("an offset is shown in UTC") << "2024-03-05T01:30:00+02:00"
                                                   << "04/03/2024 23:30";
        // A time without a zone is not shifted, so the result does not depend on the time zone of
        // the machine.
        QTest::newRow("no zone: as written") << "2024-12-31T23:59:00"
                                             << "31/12/2024 23:59";
        QTest::newRow("empty") << ""
                               << "";
        // Text that is no date gives an empty string rather than being shown as it came.
        QTest::newRow("unreadable") << "yesterday"
                                    << "";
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
