#pragma once

#include "core/controller/jobs/sync_dry_run.h"
#include "core/db/job.h"

#include <QCoroTask>
#include <QList>

#include <optional>

class ModalDialog;
class QWidget;

// Dry-runs a job and then each of its child jobs, one after another, over the window of `context`: a
// progress dialog with Cancel while rclone works, then one result dialog with a block per destination.
// The first destination whose log reports an error ends it; that log is shown instead. Completes when
// the dry run has ended (callers need not wait). Nothing without a job.
QCoro::Task<> dryRunSync(QWidget* context, std::optional<Job> job, QList<Job> childJobs);

// The result dialog: block i shows results[i] for setups[i].
ModalDialog* showDryRunResultDialog(QWidget* context, const QList<SyncDryRun::Result>& results,
                                    const QList<SyncDryRun::Setup>& setups);
// The full log of one destination, in rclone's colours.
ModalDialog* showDryRunDetails(QWidget* context, const QStringList& lines);
