#include "core/controller/provider/job_state_log_notifier.h"
#include "core/rc/api.h"
#include "test_env.h"

#include <QSignalSpy>
#include <QTest>

using namespace Qt::StringLiterals;

class TestJobStateLog : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // First of all: the holder is not made yet, as early at start, when the rc client already writes its
    // lines. They reach the holder when it is made, before a line written then, and the rc client's
    // lines go straight to it afterwards.
    void rcLinesFromBeforeTheHolderAreKept()
    {
        const QDateTime before = QDateTime::currentDateTime();
        API::reportJobState(QStringLiteral("INFO"), QStringLiteral("getVersion"), OperationStatus::success,
                            QStringLiteral("{}"));
        API::reportJobState(QStringLiteral("ERROR"), QStringLiteral("Copy"), OperationStatus::failed,
                            QStringLiteral("\x1b[31mStatus Code: 500\x1b[0m"));
        addJobStateLog(QStringLiteral("ERROR"), QStringLiteral("Sync"), OperationStatus::exception,
                       QStringLiteral("Connection refused"));
        auto& log = jobStateLogProvider();
        QStringList types;
        for (const JobStateLogItem& line : log.value())
            types << line.jobType;
        QCOMPARE(types, (QStringList{u"Sync"_s, u"Copy"_s, u"getVersion"_s}));
        QCOMPARE(log.value().at(1).details, QStringLiteral("Status Code: 500"));
        QVERIFY(log.value().last().timestamp >= before);

        QSignalSpy spy(&log, &StateHolderBase::changed);
        API::reportJobState(QStringLiteral("INFO"), QStringLiteral("Mount"), OperationStatus::success, QString());
        QCOMPARE(spy.count(), 1);
        QCOMPARE(log.value().size(), 4);
        QCOMPARE(log.value().first().jobType, QStringLiteral("Mount"));
        log.clear();
    }

    void newestFirstAndClear()
    {
        auto& log = jobStateLogProvider();
        QCOMPARE(&log, &jobStateLogProvider());
        QSignalSpy spy(&log, &StateHolderBase::changed);
        const QDateTime before = QDateTime::currentDateTime();
        addJobStateLog(QStringLiteral("INFO"), QStringLiteral("Copy"), OperationStatus::success, QStringLiteral("{}"));
        addJobStateLog(QStringLiteral("ERROR"), QStringLiteral("Move"), OperationStatus::failed,
                       QStringLiteral("Status Code: 500"));
        addJobStateLog(QStringLiteral("ERROR"), QStringLiteral("Sync"), OperationStatus::exception,
                       QStringLiteral("Connection refused"));
        QCOMPARE(spy.count(), 3);
        const auto lines = log.value();
        QCOMPARE(lines.size(), 3);
        QCOMPARE(lines[0].jobType, QStringLiteral("Sync"));
        QCOMPARE(lines[0].operationStatus, OperationStatus::exception);
        QCOMPARE(lines[1].details, QStringLiteral("Status Code: 500"));
        QCOMPARE(lines[2].eventType, QStringLiteral("INFO"));
        QVERIFY(lines[2].timestamp >= before && lines[0].timestamp >= lines[2].timestamp);
        QCOMPARE(lines[2].timestamp.timeSpec(), Qt::LocalTime);

        log.clear();
        QVERIFY(log.value().isEmpty());
        addJobStateLog(QStringLiteral("INFO"), QStringLiteral("Delete"), OperationStatus::success,
                       QStringLiteral("{}"));
        QCOMPARE(log.value().size(), 1);
        QCOMPARE(log.value().first().jobType, QStringLiteral("Delete"));
    }

    // rclone's colour codes would read as text in the log's table, as they come in a job's error and in
    // the escaped form of a command's JSON log records (rclone 1.75's bisync errors): the lines keep the
    // text alone.
    void colourCodesLeftOut()
    {
        auto& log = jobStateLogProvider();
        log.clear();
        addJobStateLog(QStringLiteral("ERROR"), QStringLiteral("Sync"), OperationStatus::failed,
                       QStringLiteral("\x1b[31mBisync aborted.\x1b[0m"));
        addJobStateLog(QStringLiteral("ERROR"), QStringLiteral("Sync"), OperationStatus::failed,
                       QStringLiteral("{\"msg\":\"\\u001b[31mBisync aborted.\\u001B[0m \\\\u001b\"}"));
        QCOMPARE(log.value().at(1).details, QStringLiteral("Bisync aborted."));
        QCOMPARE(log.value().at(0).details, QStringLiteral("{\"msg\":\"Bisync aborted. \\\\u001b\"}"));
        log.clear();
    }

    void earlierValuesStayAsTheyWere()
    {
        // Values share one buffer of lines; none may change when a later one adds a line.
        const auto line = [](const char* jobType) {
            return JobStateLogItem{QDateTime::currentDateTime(), QStringLiteral("INFO"), QString::fromLatin1(jobType),
                                   OperationStatus::success, QStringLiteral("{}")};
        };
        const JobStateLog one = JobStateLog().withLine(line("a"));
        const JobStateLog two = one.withLine(line("b"));
        const JobStateLogItem& kept = two.first();
        JobStateLog grown = two;
        for (int i = 0; i < 1000; ++i)
            grown = grown.withLine(line("c"));
        QCOMPARE(kept.jobType, QStringLiteral("b")); // still valid after the buffer grew
        QCOMPARE(one.size(), 1);
        QCOMPARE(two.size(), 2);
        QVERIFY(grown.extends(two) && grown.extends(one) && !one.extends(two));
        QCOMPARE(grown.last().jobType, QStringLiteral("a"));

        // A value that others have grown past branches off with its own lines.
        const JobStateLog branch = one.withLine(line("d"));
        QCOMPARE(branch.first().jobType, QStringLiteral("d"));
        QCOMPARE(two.first().jobType, QStringLiteral("b"));
        QVERIFY(!branch.extends(two) && !grown.extends(branch));
        QCOMPARE(branch.toList(), (QList<JobStateLogItem>{branch[0], one[0]}));
        QVERIFY(two == JobStateLog().withLine(one[0]).withLine(two[0]));
        QVERIFY(!(branch == two));
    }

    void statusText()
    {
        QCOMPARE(operationStatusText(OperationStatus::success), QStringLiteral("OperationStatus.success"));
        QCOMPARE(operationStatusText(OperationStatus::failed), QStringLiteral("OperationStatus.failed"));
        QCOMPARE(operationStatusText(OperationStatus::exception), QStringLiteral("OperationStatus.exception"));
    }
};

VANTYX_TEST_MAIN(TestJobStateLog)
#include "tst_job_state_log.moc"
