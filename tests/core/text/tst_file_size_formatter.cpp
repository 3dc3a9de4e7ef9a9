/*
 * Checks how byte counts become short texts with a unit, in steps of 1024 from B to TB. Whole and
 * fractional counts go through separate overloads that must agree for sizes from zero up. The
 * texts must also stay the same whatever the default locale is.
 */
#include "core/text/file_size_formatter.h"
#include "test_env.h"

#include <QLocale>
#include <QTest>

using namespace Qt::StringLiterals;

class TestFileSizeFormatter : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void sizes_data()
    {
        QTest::addColumn<qint64>("size");
        QTest::addColumn<QString>("text");
        QTest::newRow("zero") << qint64(0) << u"0 B"_s;
        // Negative counts are returned as bare numbers, without a unit.
        QTest::newRow("negative") << qint64(-5) << u"-5"_s;
        QTest::newRow("folder size") << qint64(-1) << u"-1"_s;
        QTest::newRow("bytes") << qint64(1023) << u"1023 B"_s;
        QTest::newRow("one KB") << qint64(1024) << u"1 KB"_s;
        QTest::newRow("KB whole") << qint64(1600) << u"2 KB"_s;
        // 2560 / 1024 is 2.5 and goes to the even 2; 3584 / 1024 is 3.5 and goes to 4.
        QTest::newRow("KB half to even down") << qint64(2560) << u"2 KB"_s;
        QTest::newRow("KB half to even up") << qint64(3584) << u"4 KB"_s;
        // The unit is chosen before rounding: 1023.999 KB rounds to 1024 KB, not to 1 MB.
        QTest::newRow("just below MB") << qint64(1048575) << u"1024 KB"_s;
        QTest::newRow("MB one decimal") << qint64(1572864) << u"1.5 MB"_s;
        // 1310720 / 1048576 is 1.25, which goes to the even digit, 1.2.
        QTest::newRow("MB half to even") << qint64(1310720) << u"1.2 MB"_s;
        QTest::newRow("GB exact") << qint64(1073741824) << u"1 GB"_s;
        QTest::newRow("TB") << qint64(1099511627776LL * 3 / 2) << u"1.5 TB"_s;
        // TB is the last unit, so larger sizes just grow in number.
        QTest::newRow("beyond the table") << qint64(1125899906842624LL) << u"1024 TB"_s;
        QTest::newRow("far beyond") << qint64(1152921504606846976LL) << u"1048576 TB"_s;
    }
    void sizes()
    {
        QFETCH(qint64, size);
        QFETCH(QString, text);
        QCOMPARE(FileSizeFormatter::readableFileSize(size), text);
        if (size >= 0)
            QCOMPARE(FileSizeFormatter::readableFileSize(double(size)), text);
    }

    void ratesBelowOneByteAndLanguages()
    {
        QCOMPARE(FileSizeFormatter::readableFileSize(0.7), u"1 B"_s);
        QCOMPARE(FileSizeFormatter::readableFileSize(0.25), u"0 B"_s);
        QCOMPARE(FileSizeFormatter::readableFileSize(-2.5), u"-2.5"_s);
        const QLocale before;
        // German writes a decimal comma; the texts must keep the point.
        QLocale::setDefault(QLocale(QLocale::German));
        QCOMPARE(FileSizeFormatter::readableFileSize(qint64(1572864)), u"1.5 MB"_s);
        QCOMPARE(FileSizeFormatter::readableFileSize(qint64(1073741824LL * 5000)), u"4.9 TB"_s);
        // The default locale is shared by the whole process.
        QLocale::setDefault(before);
    }
};

VANTYX_TEST_MAIN(TestFileSizeFormatter)
#include "tst_file_size_formatter.moc"
