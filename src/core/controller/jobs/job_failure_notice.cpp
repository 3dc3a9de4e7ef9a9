/*
 * Gathers the lines of failed jobs and raises them as one alert. jobEnded sorts out which ends to
 * tell, picks a reason, keeps the line or counts it, and starts the single-shot timer again. The
 * timeout runs flush, which joins the lines, empties the gathered state and passes the text on.
 */
#include "core/controller/jobs/job_failure_notice.h"

#include "core/controller/jobs/job_group_registry.h"
#include "core/controller/provider/alert_notifier.h"
#include "core/l10n/app_localizations.h"

#include <QTimer>

#include <algorithm>

JobFailureNotice::JobFailureNotice(AlertNotifier& alerts, QObject* parent)
    : QObject(parent), _alerts(alerts), _timer(new QTimer(this))
{
    _timer->setSingleShot(true);
    connect(_timer, &QTimer::timeout, this, &JobFailureNotice::flush);
}

QString JobFailureNotice::failureLine(const JobGroupInfo& info, const QString& reason)
{
    const AppLocalizations& l10n = AppLocalizations::of();
    const QString src = JobGroupRegistry::remotePathText(info.srcRemote, info.srcPath);
    const QString dst = JobGroupRegistry::remotePathText(info.dstRemote, info.dstPath);
    // The local side of an upload or download has no remote name.
    const auto shown = [](const QString& path) { return path.startsWith(u':') ? path.mid(1) : path; };
    switch (info.type) {
    case JobGroupType::copy:
        return l10n.copyFailedNotice(shown(src), shown(dst), reason);
    case JobGroupType::move:
        return l10n.moveFailedNotice(shown(src), shown(dst), reason);
    case JobGroupType::rename:
        return l10n.renameFailedNotice(shown(src), shown(dst), reason);
    case JobGroupType::upload:
        return l10n.uploadFailedNotice(shown(src), shown(dst), reason);
    case JobGroupType::download:
        return l10n.downloadFailedNotice(shown(src), shown(dst), reason);
    // These kinds fall through to the empty string, on which jobEnded drops the failure.
    case JobGroupType::delete_:
    case JobGroupType::sync:
    case JobGroupType::newFolder:
        break;
    }
    return QString();
}

void JobFailureNotice::jobEnded(const JobGroupInfo& info, const JobEnd& end)
{
    // Only what rclone said failed: a job whose rclone went away shows as unknown, beside the connection's
    // own state.
    if (end.state != JobEnd::State::failed)
        return;
    // rclone's words for a job stopped on request, alone or after the step it stopped.
    if (end.error.trimmed().endsWith(QStringLiteral("context canceled")))
        return;
    QString reason = end.error.trimmed();
    // Without words from rclone the reason is the failure text of the group entry, then its error
    // count if above zero, then the text for an unknown outcome.
    if (reason.isEmpty())
        reason = !info.failure.isEmpty() ? info.failure
                 : info.errors > 0       ? AppLocalizations::of().rcloneCountedErrors(int(info.errors))
                                         : AppLocalizations::of().jobOutcomeUnknown();
    const QString line = failureLine(info, reason);
    if (line.isEmpty())
        return;
    const auto now = std::chrono::steady_clock::now();
    // Only the first failure of a batch sets the start, from which the longest wait is measured.
    if (_lines.isEmpty() && _more == 0)
        _first = now;
    // Of seven failures, five are listed and _more ends at 2.
    if (_lines.size() < kListed)
        _lines.append(line);
    else
        ++_more;
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(_first + kLongestGather - now);
    // Starting a running timer restarts it. A failure at 0 ms aims at 1500; one at 1000 moves that
    // to 2500. If others keep it going and one comes at 4200, only 800 ms are left, so the alert
    // comes at 5000. The lower bound keeps the interval from going negative.
    _timer->start(std::clamp(left, std::chrono::milliseconds(0), kGather));
}

void JobFailureNotice::flush()
{
    // _more grows only once the list is full, so an empty list means nothing was counted either.
    if (_lines.isEmpty())
        return;
    QString message = _lines.join(QStringLiteral("\n\n"));
    if (_more > 0)
        message += QStringLiteral("\n\n") + AppLocalizations::of().moreJobsFailed(_more);
    // Emptied before the alert is raised, so a failure arriving during that call would begin a new
    // batch.
    _lines.clear();
    _more = 0;
    _alerts.addAlert(message);
}

JobFailureNotice& jobFailureNotice()
{
    static JobFailureNotice* notice = new JobFailureNotice(globalAlertProvider()); // kept for the process's life
    return *notice;
}
