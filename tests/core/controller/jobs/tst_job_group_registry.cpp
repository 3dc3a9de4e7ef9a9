#include "core/controller/jobs/core_stat_job_manager.h"
#include "core/controller/jobs/job_group_registry.h"
#include "core/log/program_log.h"
#include "core/model/stats_item.h"
#include "job_test_util.h"
#include "test_env.h"

#include <QJsonDocument>
#include <QTest>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

using vantyx::test::debugLines;

namespace {
const QDateTime kStart = QDateTime(QDate(2024, 3, 1), QTime(10, 0));

StatsItem stats(const char* json)
{
    return StatsItem::fromJson(QJsonDocument::fromJson(json).object());
}

void add(JobGroupRegistry& r, const QString& group, JobGroupType type, const QString& srcRemote = {},
         const QString& srcPath = {}, const QString& dstRemote = {}, const QString& dstPath = {}, bool visible = true)
{
    vantyx::test::await(r.addJobGroupInfo(group, type, srcRemote, srcPath, dstRemote, dstPath, kStart, visible));
}
} // namespace

class TestJobGroupRegistry : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init() { ProgramLog::instance().clear(); }

    void typeLabelsAndNames()
    {
        QStringList labels;
        QStringList names;
        for (JobGroupType t : jobGroupTypes()) {
            labels << jobGroupTypeLabel(t);
            names << jobGroupTypeText(t);
        }
        QCOMPARE(labels, (QStringList{u"Copy"_s, u"Move"_s, u"Download"_s, u"Delete"_s, u"Sync"_s, u"New Folder"_s,
                                      u"Rename"_s, u"Upload"_s}));
        QCOMPARE(names[3], QStringLiteral("JobGroupType.delete"));
        QCOMPARE(names[5], QStringLiteral("JobGroupType.newFolder"));
    }

    void missingGroupGivesNeutralAnswers()
    {
        JobGroupRegistry r;
        const QString g = QStringLiteral("job/404");
        QVERIFY(!r.getJobGroupInfo(g));
        QCOMPARE(r.getJobGroupTypeName(g), QStringLiteral("None"));
        QCOMPARE(r.getJobGroupSrcRemotePath(g), QString());
        QCOMPARE(r.getJobGroupDstRemotePath(g), QString());
        QCOMPARE(r.getJobGroupJobManagerJobId(g), std::optional(-1));
        QCOMPARE(r.getJobGroupStartTime(g), std::nullopt);
        QCOMPARE(r.getJobGroupErrors(g), std::nullopt);
        QCOMPARE(r.getJobGroupVisibility(g), std::nullopt);
        QCOMPARE(r.getJobGroupTransfers(g), 0);
        QCOMPARE(r.getJobGroupTotalTransfers(g), 0);
        QCOMPARE(r.getJobGroupSrcRemote(g), std::nullopt);
        QCOMPARE(r.getJobGroupDstRemote(g), std::nullopt);
        // Parseable by the job runner, which splits it at ":".
        QCOMPARE(r.getJobGroupTransferTime(g), QStringLiteral("00:00:00"));
        QCOMPARE(r.calculateSpeed(g, stats(R"({"bytes":1,"totalBytes":2})")), 0.0);
        r.setJobGroupJobManagerJobId(g, 5); // nothing to set
        QVERIFY(!r.getJobGroupInfo(g));
    }

    void addedEntryAndItsLookups()
    {
        JobGroupRegistry r;
        const QString g = QStringLiteral("job/7");
        add(r, g, JobGroupType::upload, QStringLiteral("/"), QStringLiteral("home/u/a"), QStringLiteral("gdrive"),
            QStringLiteral("docs"), false);
        const auto info = r.getJobGroupInfo(g);
        QVERIFY(info);
        QCOMPARE(info->group, g);
        QCOMPARE(info->startTime, kStart);
        QCOMPARE(info->totalBytes, 0);
        QCOMPARE(info->transferTime, 0.0);
        QCOMPARE(r.getJobGroupTypeName(g), QStringLiteral("Upload"));
        QCOMPARE(r.getJobGroupVisibility(g), std::optional(false));
        QCOMPARE(r.getJobGroupStartTime(g), std::optional(kStart));
        QCOMPARE(r.getJobGroupErrors(g), std::optional<qint64>(0));
        QCOMPARE(r.getJobGroupJobManagerJobId(g), std::nullopt);
        r.setJobGroupJobManagerJobId(g, 12);
        QCOMPARE(r.getJobGroupJobManagerJobId(g), std::optional(12));

        // The statistics poll writes in place; every holder of the entry sees it.
        info->transfers = 3;
        info->totalTransfers = 9;
        info->errors = 2;
        info->transferTime = 3725.9;
        QCOMPARE(r.getJobGroupTransfers(g), 3);
        QCOMPARE(r.getJobGroupTotalTransfers(g), 9);
        QCOMPARE(r.getJobGroupErrors(g), std::optional<qint64>(2));
        QCOMPARE(r.getJobGroupTransferTime(g), QStringLiteral("01:02:05"));
    }

    void addingAGroupAgainReplacesIt()
    {
        JobGroupRegistry r;
        add(r, QStringLiteral("job/7"), JobGroupType::copy);
        const auto first = r.getJobGroupInfo(QStringLiteral("job/7"));
        add(r, QStringLiteral("job/7"), JobGroupType::sync);
        QCOMPARE(r.getJobGroupTypeName(QStringLiteral("job/7")), QStringLiteral("Sync"));
        QVERIFY(r.getJobGroupInfo(QStringLiteral("job/7")) != first);
    }

    void addWithoutWaitingStoresAtOnce()
    {
        JobGroupRegistry r;
        auto task = r.addJobGroupInfo(QStringLiteral("job/1"), JobGroupType::move, {}, {}, {}, {}, kStart, true);
        QVERIFY(r.getJobGroupInfo(QStringLiteral("job/1")));
        vantyx::test::await(std::move(task));
    }

    void transferTime_data()
    {
        QTest::addColumn<double>("seconds");
        QTest::addColumn<QString>("text");
        QTest::newRow("0") << 0.0 << QStringLiteral("00:00:00");
        QTest::newRow("fraction dropped") << 59.99 << QStringLiteral("00:00:59");
        QTest::newRow("3725.9") << 3725.9 << QStringLiteral("01:02:05");
        QTest::newRow("99:59:59") << 359999.0 << QStringLiteral("99:59:59");
        QTest::newRow("100 h") << 360000.0 << QStringLiteral("100:00:00");
    }
    void transferTime()
    {
        QFETCH(double, seconds);
        QFETCH(QString, text);
        QCOMPARE(JobGroupRegistry::formatTransferTime(seconds), text);
    }

    void displayPaths_data()
    {
        QTest::addColumn<QString>("remote");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("text");
        QTest::newRow("remote") << QStringLiteral("gdrive") << QStringLiteral("docs/a")
                                << QStringLiteral("gdrive:docs/a");
        QTest::newRow("drive root") << QStringLiteral("C:/") << QStringLiteral("Users/x")
                                    << QStringLiteral("C:/Users/x");
        QTest::newRow("unix root") << QStringLiteral("/") << QStringLiteral("home/x") << QStringLiteral("/home/x");
        QTest::newRow("empty path") << QStringLiteral("gdrive") << QString() << QStringLiteral("gdrive");
        QTest::newRow("sync fs text") << QStringLiteral("gdrive:backup") << QString()
                                      << QStringLiteral("gdrive:backup");
    }
    void displayPaths()
    {
        QFETCH(QString, remote);
        QFETCH(QString, path);
        QFETCH(QString, text);
        JobGroupRegistry r;
        add(r, QStringLiteral("job/1"), JobGroupType::copy, remote, path, remote, path);
        QCOMPARE(r.getJobGroupSrcRemotePath(QStringLiteral("job/1")), text);
        QCOMPARE(r.getJobGroupDstRemotePath(QStringLiteral("job/1")), text);
    }

    void remoteLookupsWriteTheirDebugLines()
    {
        JobGroupRegistry r;
        add(r, QStringLiteral("job/1"), JobGroupType::copy, QStringLiteral("gdrive"), {}, QString(), {});
        QCOMPARE(r.getJobGroupSrcRemote(QStringLiteral("job/1")), std::optional(QStringLiteral("gdrive")));
        QCOMPARE(r.getJobGroupDstRemote(QStringLiteral("job/1")), std::optional(QString()));
        const QStringList lines = debugLines();
        QCOMPARE(lines.size(), 2);
        QVERIFY(lines[0].startsWith(QStringLiteral("getJobGroupSrcRemote : jobGroupInfo = JobGroupInfo(group: job/1, "
                                                   "srcRemote: gdrive, ")));
        QCOMPARE(lines[1], QStringLiteral("getJobGroupSrcRemote = gdrive")); // no line for the empty remote

        ProgramLog::instance().clear();
        r.getJobGroupSrcRemote(QStringLiteral("job/2"));
        QCOMPARE(debugLines(), (QStringList{QStringLiteral("getJobGroupSrcRemote : jobGroupInfo = null"),
                                            QStringLiteral("getJobGroupSrcRemote = null")}));
    }

    void calculateSpeed()
    {
        std::chrono::milliseconds now{50'000};
        JobGroupRegistry r([&now] { return now; });
        const QString g = QStringLiteral("job/3");
        add(r, g, JobGroupType::copy);
        const auto info = r.getJobGroupInfo(g);
        const auto start = now;

        // More bytes than the total (rclone's total is still 0): no sample at all.
        now = start + 3s;
        QCOMPARE(r.calculateSpeed(g, stats(R"({"bytes":500,"totalBytes":0})")), 0.0);
        QCOMPARE(info->speedCalculator.lastBytes(), 0);
        QVERIFY(info->speedCalculator.timeSamples().isEmpty());

        // Several files in transfer: the smoothed figure.
        const char* two = R"({"name":"a","size":1,"speed":5},{"name":"b","size":1,"speed":6})";
        const auto poll = [&](int second, const char* transferring) {
            now = start + std::chrono::seconds(second);
            const QByteArray json = "{\"bytes\":" + QByteArray::number(second * 1'000'000) +
                                    ",\"totalBytes\":100000000,\"transferring\":[" + transferring + "]}";
            return r.calculateSpeed(g, StatsItem::fromJson(QJsonDocument::fromJson(json).object()));
        };
        QCOMPARE(poll(3, two), 0.0);
        QCOMPARE(poll(4, two), 200'000.0);
        QCOMPARE(poll(5, two), 360'000.0);

        // One file: rclone's own figure, while the calculator keeps sampling.
        QCOMPARE(poll(6, R"({"name":"a","size":1,"speed":1234.5})"), 1234.5);
        QCOMPARE(info->speedCalculator.speed(), 488'000.0);
        QCOMPARE(poll(7, R"({"name":"a","size":1})"), 0.0);

        // No transferring list at all.
        now = start + 8s;
        QVERIFY(r.calculateSpeed(g, stats(R"({"bytes":8000000,"totalBytes":100000000})")) > 488'000.0);
    }

    void coreStatJobManager()
    {
        CoreStatJobManager m;
        vantyx::test::await(m.addCoreStatJob(4, {QStringLiteral("a"), QStringLiteral("b")}));
        vantyx::test::await(m.addCoreStatJob(4, {QStringLiteral("c")}));
        vantyx::test::await(m.addCoreStatJob(5, {}));
        QCOMPARE(m.jobs().value(4), (QStringList{QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")}));
        QVERIFY(m.jobs().contains(5));
        QCOMPARE(debugLines().first(), QStringLiteral("Adding job: 4 for path: [a, b]"));
        vantyx::test::await(m.removeJob(4));
        QVERIFY(!m.jobs().contains(4));
        vantyx::test::await(m.removeJob(99)); // unknown: nothing happens
        QCOMPARE(m.jobs().size(), 1);
    }
};

VANTYX_TEST_MAIN(TestJobGroupRegistry)
#include "tst_job_group_registry.moc"
