#include "job_test_util.h"

#include "api_test_util.h"
#include "fake_rc_server.h"
#include "rclone_fixture.h"
#include "test_env.h"

#include "core/model/job_status.h"
#include "core/rc/api.h"
#include "core/rc/rc_peer_check.h"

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

namespace {
// The os is set, so that selecting asks no version of a server that need not answer.
void selectWithoutAccount(const QString& address, const QString& os)
{
    ConnectionInfo::Fields f;
    f.displayName = QStringLiteral("test");
    f.remoteAddress = address;
    f.useAccount = false;
    f.os = os;
    selectForTest(ConnectionInfo(f));
}
} // namespace

void selectFake(FakeRcServer& fake, const QString& os)
{
    if (fake.port() == 0 && !fake.listen())
        qFatal("the fake rc server could not listen");
    selectWithoutAccount(fake.address(), os);
}

void selectUnreachable()
{
    selectWithoutAccount(QStringLiteral("http://127.0.0.1:%1").arg(RcloneFixture::freePort()), QStringLiteral("linux"));
}

bool startOwnRclone(RcloneFixture& rclone, const QStringList& extraArgs)
{
    for (int attempt = 0; attempt < 3; ++attempt) {
        if (!rclone.start(extraArgs))
            continue;
        const RcReply pid = rclone.call(QStringLiteral("core/pid"));
        if (pid.status == 200 && pid.body.value(QStringLiteral("pid")).toInteger() == rclone.pid())
            return true;
    }
    return false;
}

OwnRclone::OwnRclone(const RcloneFixture& rclone) : _port(rclone.port())
{
    RcPeerCheck::expectProcess(_port, rclone.pid());
}

OwnRclone::~OwnRclone()
{
    // Expecting no process and then forgetting it clears the port's end too.
    RcPeerCheck::expectProcess(_port, 0);
    RcPeerCheck::forgetProcess(_port, 0);
}

void OwnRclone::ended() const
{
    RcPeerCheck::markEnded(_port);
}

JobStatus waitForJob(int jobId, int timeoutMs)
{
    const QDeadlineTimer deadline(timeoutMs);
    JobStatus status = await(API::getJobStatus(jobId));
    while (!status.finished.value_or(false) && !deadline.hasExpired()) {
        QTest::qWait(50); // paces the polls, as transfer monitoring does once a second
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
