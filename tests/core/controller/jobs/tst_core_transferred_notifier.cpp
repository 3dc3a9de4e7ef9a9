#include "api_test_util.h"
#include "fake_rc_server.h"
#include "job_test_util.h"
#include "test_env.h"

#include "core/controller/jobs/core_transferred_notifier.h"
#include "core/controller/jobs/job_group_registry.h"

#include <QSignalSpy>
#include <QTest>

using namespace vantyx::test;

namespace {
// rclone reports a failed transfer with its error text and a clean one with an empty text.
const QByteArray kTwoDone = R"({"transferred":[)"
                            R"({"name":"a.txt","size":4,"bytes":4,"checked":false,"error":"",)"
                            R"("started_at":"2024-01-01T10:00:00Z","completed_at":"2024-01-01T10:00:02Z"},)"
                            R"({"name":"b.txt","size":2,"bytes":0,"checked":false,"error":"permission denied",)"
                            R"("started_at":"2024-01-01T10:00:00Z","completed_at":"2024-01-01T10:00:01Z"},)"
                            R"({"name":"c.txt","size":1,"bytes":1,"checked":true,)"
                            R"("started_at":"2024-01-01T10:00:00Z","completed_at":"2024-01-01T10:00:01Z"}]})";
} // namespace

// The Completed list from core/transferred replies that real rclone cannot be made to give (failed
// items, failed requests).
class TestCoreTransferredNotifier : public QObject {
    Q_OBJECT
    FakeRcServer _fake;

    QList<qint64> jobIds(const CoreTransferredNotifier& n) const
    {
        QList<qint64> ids;
        for (const TransferredJob& e : n.value())
            ids.append(e.jobId);
        return ids;
    }

private Q_SLOTS:
    void initTestCase() { selectFake(_fake); }

    void entriesNewestFirstWithTheirErrors()
    {
        JobGroupRegistry registry;
        await(registry.addJobGroupInfo(QStringLiteral("job/7"), JobGroupType::copy, {}, {}, {}, {},
                                       QDateTime::currentDateTime(), true));
        CoreTransferredNotifier done(registry);
        _fake.setReply(QStringLiteral("core/transferred"), {200, kTwoDone});
        resetLogs();

        await(done.fetchTransferredByJob(7));
        QCOMPARE(_fake.requestsTo(QStringLiteral("core/transferred")).last().body, QByteArray(R"({"group":"job/7"})"));
        QVERIFY(debugLines().contains(QStringLiteral("Fetching fetchTransferredByJob : jobId = 7")));
        QCOMPARE(done.value().size(), 1);
        const TransferredJob& entry = done.value().first();
        QCOMPARE(entry.items.size(), 3);
        QCOMPARE(entry.jobGroupInfo, registry.getJobGroupInfo(QStringLiteral("job/7")));
        QVERIFY(!entry.expanded);
        // An empty error text is a success; a check without error key too.
        QCOMPARE(done.countErrorsForJob(7), 1);
        QCOMPARE(done.countErrorsForJob(99), 0);

        await(done.fetchTransferredByJob(8));
        QCOMPARE(jobIds(done), (QList<qint64>{8, 7}));
        QVERIFY(!done.value().first().jobGroupInfo); // a job the registry does not know

        done.toggleExpand(7, registry.getJobGroupInfo(QStringLiteral("job/7")).get());
        await(done.fetchTransferredByJob(7));
        QCOMPARE(jobIds(done), (QList<qint64>{8, 7}));
        QVERIFY(done.value()[1].expanded); // kept through the update

        const auto before = done.value();
        QSignalSpy changed(&done, &StateHolderBase::changed);
        done.toggleExpand(99, nullptr);
        QCOMPARE(changed.count(), 1);
        QCOMPARE(done.value(), before);

        // Deleted or cleared while the job is still polled: the next poll brings the entry back.
        done.removeTransferredItem(8, nullptr);
        QCOMPARE(jobIds(done), QList<qint64>{7});
        done.clear();
        QVERIFY(done.value().isEmpty());
        await(done.fetchTransferredByJob(7));
        QCOMPARE(jobIds(done), QList<qint64>{7});
    }

    void entriesBelongToTheirJobGroup()
    {
        // After an rclone restart a new job reuses an id: it gets an entry of its own, and the old one
        // keeps its transfers. A job that failed without transfers is listed too, once.
        JobGroupRegistry registry;
        await(registry.addJobGroupInfo(QStringLiteral("job/1"), JobGroupType::copy, {}, {}, {}, {},
                                       QDateTime::currentDateTime(), true));
        const JobGroupInfoPtr before = registry.getJobGroupInfo(QStringLiteral("job/1"));
        await(registry.addJobGroupInfo(QStringLiteral("job/1"), JobGroupType::delete_, {}, {}, {}, {},
                                       QDateTime::currentDateTime(), true));
        const JobGroupInfoPtr after = registry.getJobGroupInfo(QStringLiteral("job/1"));
        CoreTransferredNotifier done(registry);
        _fake.setReply(QStringLiteral("core/transferred"), {200, kTwoDone});
        await(done.fetchTransferredByJob(1, before));
        done.addEndedJob(1, after);
        done.addEndedJob(1, after);
        done.addEndedJob(1, before); // listed already: stays as it is
        QCOMPARE(jobIds(done), (QList<qint64>{1, 1}));
        QCOMPARE(done.value()[0].jobGroupInfo, after);
        QVERIFY(done.value()[0].items.isEmpty());
        QCOMPARE(done.value()[1].jobGroupInfo, before);
        QCOMPARE(done.value()[1].items.size(), 3);

        // While a request for the job is out, a poll does not ask again; the final one does.
        const qsizetype asked = _fake.requestsTo(QStringLiteral("core/transferred")).size();
        auto first = done.fetchTransferredByJob(1, after);
        auto skipped = done.fetchTransferredByJob(1, after);
        auto last = done.fetchTransferredByJob(1, after, true);
        await(std::move(first));
        await(std::move(skipped));
        await(std::move(last));
        QCOMPARE(_fake.requestsTo(QStringLiteral("core/transferred")).size(), asked + 2);
        QCOMPARE(done.value()[0].items.size(), 3);
    }

    void emptyOrFailedRepliesChangeNothing_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::newRow("nothing done yet") << 200 << QByteArray(R"({"transferred":[]})");
        QTest::newRow("refused") << 500 << QByteArray(R"({"error":"boom"})");
        QTest::newRow("not json") << 200 << QByteArray("<html>");
    }
    void emptyOrFailedRepliesChangeNothing()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        JobGroupRegistry registry;
        CoreTransferredNotifier done(registry);
        _fake.setReply(QStringLiteral("core/transferred"), {200, kTwoDone});
        await(done.fetchTransferredByJob(3));
        const auto before = done.value();

        _fake.setReply(QStringLiteral("core/transferred"), {status, body});
        QSignalSpy changed(&done, &StateHolderBase::changed);
        await(done.fetchTransferredByJob(3));
        await(done.fetchTransferredByJob(4));
        QCOMPARE(changed.count(), 0);
        QCOMPARE(done.value(), before);
    }
};

VANTYX_TEST_MAIN(TestCoreTransferredNotifier)
#include "tst_core_transferred_notifier.moc"
