#pragma once

#include "controller/provider/job_state_log.h"
#include "util/dprint.h"

#include <QList>
#include <QStringList>

struct JobStatus;

namespace vantyx::test {

class FakeRcServer;

// Selects a connection without an account to the fake server (listening first) as the given OS.
void selectFake(FakeRcServer& fake, const QString& os = QStringLiteral("linux"));

// Asks job/status through the client until the job has finished (bounded); the last status.
JobStatus waitForJob(int jobId, int timeoutMs = 30000);

// The program log's lines of one level, oldest first.
QStringList programLogLines(LogLevel level);
inline QStringList errorLines() { return programLogLines(LogLevel::error); }
inline QStringList debugLines() { return programLogLines(LogLevel::debug); }

// The job state log, newest first.
inline QList<JobStateLogItem> stateLog() { return jobStateLogProvider().value(); }

// Empties the program log and the job state log.
void resetLogs();

} // namespace vantyx::test
