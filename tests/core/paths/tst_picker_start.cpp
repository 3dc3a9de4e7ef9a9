#include "core/paths/picker_start.h"
#include "test_env.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

// Where pickers open: never the working folder of the shell that started the program.
class TestPickerStart : public QObject {
    Q_OBJECT
    QTemporaryDir _work;
    QString _previousWorking;

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(_work.isValid());
        QVERIFY(QDir().mkpath(_work.filePath(u"shell"_s)));
        QVERIFY(QDir().mkpath(_work.filePath(u"chosen/deeper"_s)));
        QFile file(_work.filePath(u"chosen/report.txt"_s));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.close();
        // The program started from a shell standing in a folder of its own.
        _previousWorking = QDir::currentPath();
        QVERIFY(QDir::setCurrent(_work.filePath(u"shell"_s)));
    }
    void cleanupTestCase() { QDir::setCurrent(_previousWorking); }
    void init() { PickerStart::forgetLast(); }

    // Nothing asked for and nothing chosen yet: the home folder, whatever the working folder is; a
    // relative or missing folder asked for counts as none.
    void startsAtHome_data()
    {
        QTest::addColumn<QString>("requested");
        QTest::newRow("none") << QString();
        QTest::newRow("relative") << u"chosen"_s;
        QTest::newRow("dot") << u"."_s;
        QTest::newRow("missing") << _work.filePath(u"gone/away"_s);
    }
    void startsAtHome()
    {
        QFETCH(QString, requested);
        QCOMPARE(PickerStart::folderFor(requested), QDir::homePath());
        QVERIFY(PickerStart::folderFor(requested) != QDir::currentPath());
    }

    // A folder asked for that exists wins; a file asked for opens its folder; after a choice, a picker
    // with nothing (or nothing usable) asked for opens where the person chose.
    void opensWhereAskedElseWhereLastChosen()
    {
        const QString chosen = _work.filePath(u"chosen"_s);
        const QString deeper = _work.filePath(u"chosen/deeper"_s);
        QCOMPARE(PickerStart::folderFor(deeper), deeper);
        QCOMPARE(PickerStart::folderFor(_work.filePath(u"chosen/report.txt"_s)), chosen);

        PickerStart::remember(_work.filePath(u"chosen/report.txt"_s), false);
        QCOMPARE(PickerStart::last(), chosen);
        QCOMPARE(PickerStart::folderFor(), chosen);
        QCOMPARE(PickerStart::folderFor(_work.filePath(u"gone"_s)), chosen);
        QCOMPARE(PickerStart::folderFor(deeper), deeper);

        PickerStart::remember(deeper, true);
        QCOMPARE(PickerStart::folderFor(), deeper);
        // A cancelled picker changes nothing.
        PickerStart::remember(QString(), true);
        QCOMPARE(PickerStart::folderFor(), deeper);
        // A folder chosen that went away since: home again.
        QVERIFY(QDir(deeper).removeRecursively());
        QCOMPARE(PickerStart::folderFor(), QDir::homePath());
        QVERIFY(QDir().mkpath(deeper));
    }

    // A save picker's bare name lands in the folder a picker would open in, never the working folder.
    void savePathGoesWherePickersOpen()
    {
        QCOMPARE(PickerStart::savePathFor(u"log.txt"_s), QDir(QDir::homePath()).filePath(u"log.txt"_s));
        PickerStart::remember(_work.filePath(u"chosen"_s), true);
        QCOMPARE(PickerStart::savePathFor(u"log.txt"_s), _work.filePath(u"chosen/log.txt"_s));
        const QString absolute = _work.filePath(u"chosen/deeper/log.txt"_s);
        QCOMPARE(PickerStart::savePathFor(absolute), absolute);
        QCOMPARE(PickerStart::savePathFor(_work.filePath(u"gone/log.txt"_s)), _work.filePath(u"chosen/log.txt"_s));
    }
};

VANTYX_TEST_MAIN(TestPickerStart)
#include "tst_picker_start.moc"
