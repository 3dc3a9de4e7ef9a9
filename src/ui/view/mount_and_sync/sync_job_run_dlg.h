#pragma once

#include "core/db/job.h"

#include <QCoroTask>
#include <QList>

#include <optional>

class QWidget;

// Runs a job and then each of its child jobs (all started back to back, none waits for another) and
// tells the user over the window of `context` once rclone has answered the job's start request:
// "Job started" with the job's title, or "Failed to start job" when rclone refused it or the job could
// not be run. Nothing is shown without a job; the children run all the same. Callers need not wait.
// `withForce` lets a bidirectional sync go past rclone's deletion limit this once. `notice`, when given,
// is said in the same message, before the start (what was done to let the job run).
QCoro::Task<> runSyncAndShowDialog(QWidget* context, std::optional<Job> job, QList<Job> childJobs,
                                   bool withResync = false, bool withForce = false, QString notice = {});
