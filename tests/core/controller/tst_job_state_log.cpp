#include "controller/provider/job_state_log.h"
#include "test_env.h"

#include <QSignalSpy>
#include <QTest>

class TestJobStateLog : public QObject {
    Q_OBJECT
private Q_SLOTS:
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
        addJobStateLog(QStringLiteral("INFO"), QStringLiteral("Delete"), OperationStatus::success, QStringLiteral("{}"));
        QCOMPARE(log.value().size(), 1);
        QCOMPARE(log.value().first().jobType, QStringLiteral("Delete"));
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
