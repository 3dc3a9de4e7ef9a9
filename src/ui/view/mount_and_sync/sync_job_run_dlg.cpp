#include "ui/view/mount_and_sync/sync_job_run_dlg.h"

#include "core/controller/jobs/location_resolver.h"
#include "core/controller/jobs/sync_job_runner.h"
#include "core/l10n/app_localizations.h"
#include "core/log/program_log.h"
#include "ui/view/components/dialogs/alert_dlg.h"
#include "ui/view/components/dialogs/dialog_layer.h"

#include <QPointer>
#include <QWidget>

QCoro::Task<> runSyncAndShowDialog(QWidget* context, std::optional<Job> job, QList<Job> childJobs, bool withResync,
                                   bool withForce, QString notice)
{
    QPointer<QWidget> view = context;
    QPointer<QWidget> window = context ? context->window() : DialogLayer::defaultHost();
    const AppLocalizations& l = AppLocalizations::of();
    // The editor refuses such locations when a job is saved; a job stored before that, or changed
    // outside the editor, is refused here, before any of its rows starts.
    // Also under other names of the same folders (a local-type remote, an alias), as rclone resolves them.
    std::optional<QString> overlap = SyncJobRunner::overlappingDestination(job, childJobs);
    if (!overlap)
        overlap = co_await LocationResolver::overlappingDestination(job, childJobs);
    if (overlap) {
        appLogWarning(QStringLiteral("Not run: ") + *overlap + QStringLiteral(" overlaps its source"));
        if (QWidget* where = view ? view.data() : window.data())
            showAlertDialog(where, l.error(), l.sourceAndDestinationOverlap(*overlap), l.close());
        co_return;
    }
    std::optional<QCoro::Task<int>> started;
    if (job)
        started.emplace(SyncJobRunner::startSync(*job, withResync, withForce)); // its request is out now
    for (const Job& child : std::as_const(childJobs))
        SyncJobRunner::runSync(child, withResync, withForce);
    if (!started)
        co_return;
    const int rcJobId = co_await std::move(*started);
    QWidget* where = view ? view.data() : window.data();
    if (!where)
        co_return;
    const QString before = notice.isEmpty() ? QString() : notice + QStringLiteral("\n\n");
    if (rcJobId >= 0)
        showAlertDialog(where, l.jobStarted(), l.jobStartedMessage(job->title.valueOr(QString())).prepend(before),
                        l.close());
    else
        showAlertDialog(where, l.error(), l.failedToStartJob().prepend(before), l.close());
}
