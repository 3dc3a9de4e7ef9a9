#pragma once

#include "core/controller/provider/job_state_log_notifier.h"
#include "core/log/program_log.h"

#include <QList>
#include <QStringList>

struct JobStatus;

namespace vantyx::test {

class FakeRcServer;
class RcloneFixture;

// Selects a connection without an account to the fake server (listening first) as the given OS.
void selectFake(FakeRcServer& fake, const QString& os = QStringLiteral("linux"));
// Selects a connection to a loopback port where nothing listens.
void selectUnreachable();

// Starts the fixture and makes sure the rclone answering on its port is the one it started (core/pid):
// while test processes run side by side, another process's rclone without authentication can take the
// port first. Tries a few times.
bool startOwnRclone(RcloneFixture& rclone, const QStringList& extraArgs = {});

// The fixture's rclone standing for the one the program started: the program sees its end when its
// process ends (markEnded, as the engine's manager does). When this goes, the port is anyone's again.
class OwnRclone {
public:
    explicit OwnRclone(const RcloneFixture& rclone);
    ~OwnRclone();
    OwnRclone(const OwnRclone&) = delete;
    OwnRclone& operator=(const OwnRclone&) = delete;
    // Its process has ended.
    void ended() const;

private:
    int _port;
};

// Asks job/status through the client until the job has finished (bounded); the last status.
JobStatus waitForJob(int jobId, int timeoutMs = 30000);

// The program log's lines of one level, oldest first.
QStringList programLogLines(LogLevel level);
inline QStringList errorLines()
{
    return programLogLines(LogLevel::error);
}
inline QStringList debugLines()
{
    return programLogLines(LogLevel::debug);
}

// The job state log, newest first.
inline QList<JobStateLogItem> stateLog()
{
    return jobStateLogProvider().value();
}

// Empties the program log and the job state log.
void resetLogs();

} // namespace vantyx::test
