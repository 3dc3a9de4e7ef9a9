#include "test_env.h"

#include "core/model/sync_job_document.h"
#include "core/model/sync_job_settings.h"

#include <QTest>

using namespace Qt::StringLiterals;

Q_DECLARE_METATYPE(SyncOptions)
Q_DECLARE_METATYPE(SyncOptionsDefaults)

namespace {

const QString kNewEditorDocument = QStringLiteral(
    R"({"source":"","sourcePath":"","target":"","targetPath":"","syncDirection":0,"createEmptyDir":true,)"
    R"("transfers":4,"multiThreadStreams":4,"numEqualityCheckers":8,"resyncEnabled":false,"checkSumEnabled":false,)"
    R"("forceSync":false,"retries":3,"maxSize":"","maxSizeEnabled":false,"maxAge":"","maxAgeEnabled":false,)"
    R"("maxDepth":"","maxDepthEnabled":false,"excludeRules":[],)"
    R"("excludeRulesEnabled":["*.gdoc","*.gdraw","*.gjam","*.gform","*.gscript","*.gsheet","*.gslides",)"
    R"("*.gtable","*.boxnote","*.webdoc"]})");

// Settings with every value away from a new editor's.
SyncJobSettings edited()
{
    SyncJobSettings s;
    s.sourceRemote = QStringLiteral("gdrive");
    s.sourcePath = QStringLiteral("/Photos/2024");
    s.targetRemote = QStringLiteral("/");
    s.targetPath = QStringLiteral("/home/me/\"backup\" ü");
    s.syncDirection = SyncDirection::bidirectional;
    s.createEmptyDir = false;
    s.transfers = QStringLiteral("16");
    s.multiThreadStreams = QStringLiteral("0");
    s.numEqualityCheckers = QStringLiteral("-2");
    s.retries = QStringLiteral("+7");
    s.resync = true;
    s.checkSum = true;
    s.force = true;
    s.maxSize = QStringLiteral("100");
    s.maxSizeEnabled = true;
    s.maxAge = QStringLiteral("2y30d12h30m45s");
    s.maxAgeEnabled = true;
    s.maxDepth = QStringLiteral("3");
    s.maxDepthEnabled = true;
    s.filterTree.addRule(QStringLiteral("*.tmp"));
    s.filterTree.addRule(QStringLiteral("--delete-excluded")); // a pattern, never an option
    s.filterTree.tick({6, 1});
    s.filterTree.tick({4});
    return s;
}

// The message of the SyncJobConfigError that `act` throws; empty when it throws none.
QString configErrorOf(const std::function<void()>& act)
{
    try {
        act();
    } catch (const SyncJobConfigError& e) {
        return e.message();
    }
    return {};
}

SyncOptions options(std::function<void(SyncOptions&)> change)
{
    SyncOptions o;
    change(o);
    return o;
}

} // namespace

class TestSyncJobDocument : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void newEditorWritesEveryKeyInOrder()
    {
        SyncJobSettings s;
        QCOMPARE(s.buildConfigJson(), kNewEditorDocument);
        QCOMPARE(s.customRules, QStringList());
        QCOMPARE(s.tickedPatterns.size(), 10);
    }

    void documentRoundTrip()
    {
        SyncJobSettings s = edited();
        const QString doc = s.buildConfigJson();
        QVERIFY(doc.startsWith(QStringLiteral(R"({"source":"gdrive","sourcePath":"/Photos/2024",)")));
        QCOMPARE(s.customRules, QStringList({u"*.tmp"_s, u"--delete-excluded"_s}));
        QCOMPARE(s.tickedPatterns, QStringList({u"*.boxnote"_s, u"*.webdoc"_s, u"--delete-excluded"_s}));

        SyncJobSettings loaded;
        QVERIFY(loaded.loadConfigJson(doc));
        QCOMPARE(loaded.sourceRemote, s.sourceRemote);
        QCOMPARE(loaded.sourcePath, s.sourcePath);
        QCOMPARE(loaded.targetRemote, s.targetRemote);
        QCOMPARE(loaded.targetPath, s.targetPath);
        QCOMPARE(loaded.syncDirection, SyncDirection::bidirectional);
        QCOMPARE(loaded.createEmptyDir, false);
        QCOMPARE(loaded.transfers, QStringLiteral("16"));
        QCOMPARE(loaded.numEqualityCheckers, QStringLiteral("-2"));
        QCOMPARE(loaded.retries, QStringLiteral("7"));
        QCOMPARE(loaded.multiThreadStreams, QStringLiteral("0"));
        QVERIFY(loaded.resync && loaded.checkSum && loaded.force);
        QCOMPARE(loaded.maxAge, s.maxAge);
        QVERIFY(loaded.maxSizeEnabled && loaded.maxAgeEnabled && loaded.maxDepthEnabled);
        QCOMPARE(loaded.customRules, s.customRules);
        QCOMPARE(loaded.tickedPatterns, s.tickedPatterns);
        // The document alone does not touch the tree; loading a job does (see the store).
        QCOMPARE(loaded.filterTree, FilterTree::initial());
        QCOMPARE(SyncJobDocument::parse(doc).toJson(), doc);
    }

    void missingKeysTakeTheNewEditorsValues_data()
    {
        QTest::addColumn<QString>("document");
        QTest::newRow("empty object") << "{}";
        QTest::newRow("nulls") << R"({"transfers":null,"createEmptyDir":null,"excludeRulesEnabled":null})";
        QTest::newRow("unknown keys") << R"({"checkers":99,"numCheckers":1})";
    }

    void missingKeysTakeTheNewEditorsValues()
    {
        QFETCH(QString, document);
        SyncJobSettings s = edited();
        const FilterTree tree = s.filterTree;
        QVERIFY(s.loadConfigJson(document));
        SyncJobSettings expected;
        expected.filterTree = tree; // untouched by the document
        QVERIFY(s == expected);
        QVERIFY(!s.loadConfigJson(std::nullopt));
    }

    void unreadableDocumentsChangeNothing_data()
    {
        QTest::addColumn<QString>("document");
        QTest::addColumn<QString>("error");
        QTest::newRow("not JSON") << "{transfers: 4"
                                  << "not JSON";
        QTest::newRow("empty text") << ""
                                    << "not JSON";
        QTest::newRow("a list") << "[]"
                                << "not a JSON object";
        QTest::newRow("number as text") << R"({"transfers":"4"})"
                                        << "transfers";
        QTest::newRow("fraction") << R"({"retries":1.5})"
                                  << "retries";
        QTest::newRow("too large") << R"({"numEqualityCheckers":1e12})"
                                   << "numEqualityCheckers";
        QTest::newRow("flag as text") << R"({"checkSumEnabled":"true"})"
                                      << "checkSumEnabled";
        QTest::newRow("rules as one text") << R"({"excludeRulesEnabled":"*.log"})"
                                           << "excludeRulesEnabled";
        QTest::newRow("rule that is a number") << R"({"excludeRulesEnabled":["*.log",3]})"
                                               << "excludeRulesEnabled[1]";
        QTest::newRow("user rules as object") << R"({"excludeRules":{}})"
                                              << "excludeRules";
        QTest::newRow("limit as number") << R"({"maxDepth":3})"
                                         << "maxDepth";
        QTest::newRow("direction 2") << R"({"syncDirection":2})"
                                     << "syncDirection";
    }

    void unreadableDocumentsChangeNothing()
    {
        QFETCH(QString, document);
        QFETCH(QString, error);
        SyncJobSettings s = edited();
        const SyncJobSettings before = s;
        const QString message = configErrorOf([&] { s.loadConfigJson(document); });
        QVERIFY2(!message.isEmpty() && message.contains(error), qPrintable(message));
        QVERIFY(s == before);
        QVERIFY_THROWS_EXCEPTION(SyncJobConfigError,
                                 SyncJobDocument::syncOptionsOf(document, SyncOptionsDefaults::run));
    }

    void numberFieldsMustHoldWholeNumbers_data()
    {
        QTest::addColumn<QString>("text");
        QTest::newRow("letters") << "abc";
        QTest::newRow("empty") << "";
        QTest::newRow("fraction") << "1.5";
        QTest::newRow("beyond int") << "99999999999";
        QTest::newRow("digits and more") << "4x";
    }

    void numberFieldsMustHoldWholeNumbers()
    {
        QFETCH(QString, text);
        SyncJobSettings s;
        s.retries = text;
        s.filterTree.tick({0});
        const QString message = configErrorOf([&] { s.buildConfigJson(); });
        QVERIFY2(message.startsWith(QStringLiteral("retries: ")), qPrintable(message));
        QVERIFY(s.tickedPatterns.isEmpty()); // nothing refreshed either
    }

    void optionsOfADocument_data()
    {
        QTest::addColumn<QString>("document");
        QTest::addColumn<SyncOptionsDefaults>("defaults");
        QTest::addColumn<SyncOptions>("expected");

        QTest::newRow("empty, run") << "{}" << SyncOptionsDefaults::run << options([](SyncOptions& o) {
            o.MultiThreadStreams = 0;
            o.Retries = 3;
        });
        QTest::newRow("empty, dry run") << "{}" << SyncOptionsDefaults::dryRun << options([](SyncOptions& o) {
            o.MultiThreadStreams = 4;
            o.Retries = 1;
        });
        QTest::newRow("new editor's document")
            << kNewEditorDocument << SyncOptionsDefaults::run << options([](SyncOptions& o) {
                   o.createEmptySrcDirs = true;
                   o.ExcludeRule = SyncJobSettings().filterTree.getEnabledFilterRules();
               });
        QTest::newRow("everything set")
            << R"({"createEmptyDir":true,"transfers":16,"multiThreadStreams":2,"numEqualityCheckers":12,)"
               R"("resyncEnabled":true,"checkSumEnabled":true,"forceSync":true,"retries":0,"maxSize":"100",)"
               R"("maxSizeEnabled":true,"maxAge":"1d","maxAgeEnabled":true,"maxDepth":"2","maxDepthEnabled":true,)"
               R"("excludeRules":["*.iso"],"excludeRulesEnabled":["*.log","a b; rm -rf /"]})"
            << SyncOptionsDefaults::dryRun << options([](SyncOptions& o) {
                   o.createEmptySrcDirs = true;
                   o.Transfers = 16;
                   o.MultiThreadStreams = 2;
                   o.Checkers = 12;
                   o.resync = true;
                   o.CheckSum = true;
                   o.force = true;
                   o.Retries = 0;
                   o.MaxSize = QStringLiteral("100");
                   o.MaxAge = QStringLiteral("1d");
                   o.MaxDepth = QStringLiteral("2");
                   o.ExcludeRule = {QStringLiteral("*.log"), QStringLiteral("a b; rm -rf /")};
               });
        QTest::newRow("limits stored but switched off")
            << R"({"maxSize":"100","maxSizeEnabled":false,"maxAge":"1d","maxDepth":"2","maxDepthEnabled":false})"
            << SyncOptionsDefaults::run << options([](SyncOptions& o) { o.MultiThreadStreams = 0; });
        QTest::newRow("limits switched on without a value")
            << R"({"maxSizeEnabled":true,"maxAgeEnabled":true,"maxDepthEnabled":true})" << SyncOptionsDefaults::run
            << options([](SyncOptions& o) { o.MultiThreadStreams = 0; });
        QTest::newRow("user rules alone filter nothing") << R"({"excludeRules":["*.iso"]})" << SyncOptionsDefaults::run
                                                         << options([](SyncOptions& o) { o.MultiThreadStreams = 0; });
    }

    void optionsOfADocument()
    {
        QFETCH(QString, document);
        QFETCH(SyncOptionsDefaults, defaults);
        QFETCH(SyncOptions, expected);
        const SyncOptions o = SyncJobDocument::syncOptionsOf(document, defaults);
        QCOMPARE(o.Transfers, expected.Transfers);
        QCOMPARE(o.Checkers, expected.Checkers);
        QCOMPARE(o.MultiThreadStreams, expected.MultiThreadStreams);
        QCOMPARE(o.Retries, expected.Retries);
        QCOMPARE(o.CheckSum, expected.CheckSum);
        QCOMPARE(o.createEmptySrcDirs, expected.createEmptySrcDirs);
        QCOMPARE(o.resync, expected.resync);
        QCOMPARE(o.force, expected.force);
        QCOMPARE(o.MaxSize, expected.MaxSize);
        QCOMPARE(o.MaxAge, expected.MaxAge);
        QCOMPARE(o.MaxDepth, expected.MaxDepth);
        QCOMPARE(o.ExcludeRule, expected.ExcludeRule);
        QVERIFY(o == expected);
    }

    void jobNames_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("kept");
        QTest::newRow("default name") << "Job_2024-05-01_09-30-00"
                                      << "Job_2024-05-01_09-30-00";
        QTest::newRow("dot kept, as the hint says") << "FilterJob h2.x"
                                                    << "FilterJob h2.x";
        QTest::newRow("white space and parentheses") << "My job (copy)\t2"
                                                     << "My job (copy)\t2";
        QTest::newRow("other characters") << "Fotos/Ü:é*?名前<>;$"
                                          << "Fotos";
        QTest::newRow("white space only") << "   "
                                          << "   ";
        QTest::newRow("cut at 80") << QString(85, QLatin1Char('x')) << QString(80, QLatin1Char('x'));
        QTest::newRow("cut after dropping")
            << QString(50, QLatin1Char('*')) + QString(90, QLatin1Char('y')) << QString(80, QLatin1Char('y'));
    }

    void jobNames()
    {
        QFETCH(QString, typed);
        QFETCH(QString, kept);
        QCOMPARE(SyncJobSettings::filterJobName(typed), kept);
    }

    void defaultJobName()
    {
        const QDateTime t(QDate(2024, 5, 1), QTime(9, 30, 0, 123));
        const QString name = SyncJobSettings::defaultJobName(t);
        QCOMPARE(name, QStringLiteral("Job_2024-05-01_09-30-00"));
        QCOMPARE(SyncJobSettings::filterJobName(name), name);
    }

    void restoreDefault()
    {
        SyncJobSettings s = edited();
        s.restoreAdvancedDefaults();
        QCOMPARE(QStringList({s.transfers, s.multiThreadStreams, s.numEqualityCheckers, s.retries}),
                 QStringList({u"4"_s, u"4"_s, u"8"_s, u"3"_s}));
        QVERIFY(!s.checkSum);
        QVERIFY(s.resync && s.force && s.maxSizeEnabled); // the rest stays
        QCOMPARE(s.filterTree, edited().filterTree);
    }
};

VANTYX_TEST_MAIN(TestSyncJobDocument)
#include "tst_sync_job_document.moc"
