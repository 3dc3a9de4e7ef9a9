#include "job_test_util.h"

#include "api_test_util.h"
#include "fake_rc_server.h"
#include "test_env.h"

#include "controller/api.h"
#include "model/job_status.h"

#include <QDeadlineTimer>
#include <QTest>

namespace vantyx::test {

QStringList programLogLines(LogLevel level)
{
    QStringList out;
    for (const LogEntry& e : ProgramLog::instance().history()) {
        if (e.level == level)
            out.append(e.message);
    }
    return out;
}

void selectFake(FakeRcServer& fake, const QString& os)
{
    if (fake.port() == 0 && !fake.listen())
        qFatal("the fake rc server could not listen");
    ConnectionInfo::Fields f;
    f.displayName = QStringLiteral("fake");
    f.remoteAddress = fake.address();
    f.useAccount = false;
    f.os = os;
    selectForTest(ConnectionInfo(f));
}

JobStatus waitForJob(int jobId, int timeoutMs)
{
    const QDeadlineTimer deadline(timeoutMs);
    JobStatus status = await(API::getJobStatus(jobId));
    while (!status.finished.value_or(false) && !deadline.hasExpired()) {
        QTest::qWait(50);   // paces the polls, as transfer monitoring does once a second
        status = await(API::getJobStatus(jobId));
    }
    return status;
}

void resetLogs()
{
    ProgramLog::instance().clear();
    jobStateLogProvider().clear();
}

} // namespace vantyx::test
