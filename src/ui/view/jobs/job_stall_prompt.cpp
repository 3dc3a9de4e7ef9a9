#include "ui/view/jobs/job_stall_prompt.h"

#include "core/controller/jobs/job_stall_notice.h"
#include "core/controller/jobs/job_status_notifier.h"
#include "core/l10n/app_localizations.h"
#include "core/log/program_log.h"
#include "ui/view/components/dialogs/confirm_dialog.h"

#include <QPointer>
#include <QTimer>
#include <QWidget>

namespace {
QCoro::Task<> askToStop(JobStall stall, QPointer<QWidget> context)
{
    if (!context)
        co_return;
    const AppLocalizations& l10n = AppLocalizations::of();
    ConfirmDialogOptions options;
    options.title = l10n.jobStalledTitle();
    options.proceedButtonText = l10n.stop();
    options.showCancelButton = true;
    options.context = context.data();
    const QString message = stall.message;
    const bool stop = co_await showConfirmDialog(message, options);
    const int jobId = stall.jobId;
    if (!stop)
        co_return;
    // The job ends through the tracker's polling, as after the Cancel button of its row; one that ended
    // while the question was open is left alone.
    const JobStatusNotifier::StopRequest stopped = co_await jobStatusNotifier().stopJob(jobId);
    if (stopped == JobStatusNotifier::StopRequest::refused)
        appLogWarning(QStringLiteral("Stopping stalled job %1 failed").arg(jobId));
}
} // namespace

void followJobStalls(QWidget* context)
{
    JobStallNotice& notice = jobStallNotice();
    const auto showPending = [context] {
        // Taken at once, so that another window of this process shows none twice.
        for (const JobStall& stall : jobStallNotice().take())
            askToStop(stall, QPointer<QWidget>(context));
    };
    QObject::connect(&notice, &StateHolderBase::changed, context, [context, showPending] {
        if (!jobStallNotice().value().isEmpty())
            QTimer::singleShot(0, context, showPending);
    });
    if (!notice.value().isEmpty())
        QTimer::singleShot(0, context, showPending);
}
