#include "ui/view/jobs/transferred_job_content.h"

#include "core/controller/jobs/job_group_registry.h"
#include "core/controller/jobs/transferred_job.h"
#include "core/l10n/app_localizations.h"
#include "core/rc/api.h"
#include "core/text/file_size_formatter.h"
#include "ui/view/jobs/job_row_text.h"

#include <algorithm>
#include <climits>

namespace {
// The row under `row` that gives its reason whole.
TransferredJobContent reasonRowOf(const TransferredJobContent& row)
{
    TransferredJobContent reason = row;
    reason.isChild = true;
    reason.isReason = true;
    reason.expanded = false;
    reason.failure = (row.isChild ? row.error : row.failure).trimmed();
    reason.error.clear();
    return reason;
}

// The item's size over its transfer time, taken to the millisecond; 0 without a usable time.
double itemSpeed(const TransferredItem& item)
{
    const auto started = item.startedAt ? isoDateTimeToMicros(*item.startedAt) : std::nullopt;
    const auto completed = item.completedAt ? isoDateTimeToMicros(*item.completedAt) : std::nullopt;
    if (!started || !completed)
        return 0.0;
    const qint64 millis = (*completed - *started) / 1000;
    if (millis <= 0)
        return 0.0;
    return double(item.size.value_or(0)) / (double(millis) / 1000.0);
}
} // namespace

QString TransferredJobContent::displaySize() const
{
    const qint64 value = isChild ? bytes : totalBytes;
    return value == 0 ? QStringLiteral("0") : FileSizeFormatter::readableFileSize(value);
}

QString TransferredJobContent::displaySpeed() const
{
    return ::displaySpeed(speed);
}

QString TransferredJobContent::getFiles() const
{
    const AppLocalizations& l10n = AppLocalizations::of();
    qint64 failed = failedCount();
    if (moved && (*moved > 0 || copiedNotRemoved > 0 || failed > 0)) {
        // What the person asked for is the move: the copies whose source stayed did not move.
        // rclone before 1.61 does not count moves on the server in its total. A folder counted before
        // its move gives what was asked whole, also the files rclone never got to; rclone's errors of a
        // move between remotes count a file's failed copy and its failed delete apart, so no more of them
        // are told than the files that did not move.
        const qint64 asked = askedFiles ? std::max(*askedFiles, *moved + copiedNotRemoved)
                                        : std::max(totalTransfers, *moved + copiedNotRemoved + failed);
        if (askedFiles)
            failed = std::min(failed, asked - *moved - copiedNotRemoved);
        if (copiedNotRemoved == 0 && failed == 0 && *moved == asked)
            return QStringLiteral("%1/%2").arg(*moved).arg(asked);
        QString files = l10n.filesMovedOf(QString::number(*moved), QString::number(asked));
        if (copiedNotRemoved > 0)
            files = l10n.filesAndFailed(files, l10n.filesCopiedNotRemoved(QString::number(copiedNotRemoved)));
        if (failed == 0)
            return files;
        return l10n.filesAndFailed(files, l10n.filesFailed(int(std::min<qint64>(failed, INT_MAX))));
    }
    if (transfers == 0 && totalTransfers == 0 && failed == 0)
        return QStringLiteral("-");
    // rclone counts a transfer that failed before it started in its errors alone, not in its total.
    const qint64 total = std::max(totalTransfers, transfers + failed);
    const QString files = QStringLiteral("%1/%2").arg(transfers).arg(total);
    if (failed == 0)
        return files;
    return l10n.filesAndFailed(files, l10n.filesFailed(int(std::min<qint64>(failed, INT_MAX))));
}

qint64 TransferredJobContent::failedCount() const
{
    if (isChild)
        return error.isEmpty() ? 0 : 1;
    // rclone's count; a job whose rclone went away has only the program's mark of it, which counts no file.
    if (!groupErrors || outcome == JobGroupInfo::Outcome::unknown)
        return 0;
    return std::max<qint64>(*groupErrors, 0);
}

QString TransferredJobContent::getFormattedStartTime() const
{
    return startTime.toString(QStringLiteral("yyyy/MM/dd HH:mm:ss"));
}

QString TransferredJobContent::getSrcRemotePath() const
{
    return jobRowSrcRemotePath(jobTypeName, srcRemotePath, fileName, isChild);
}

QString TransferredJobContent::getDstRemotePath() const
{
    return jobRowDstRemotePath(jobTypeName, dstRemotePath, fileName, isChild);
}

QString TransferredJobContent::statusTip() const
{
    const QString status = displayStatus();
    if (isChild || failure.isEmpty() ||
        (status != AppLocalizations::of().error() && status != AppLocalizations::of().jobOutcomeUnknownStatus()))
        return status;
    return status + u'\n' + failure;
}

bool TransferredJobContent::wasStopped() const
{
    // rclone's words for a job stopped on request, alone or after the step it stopped ("Update mkParentDir
    // failed: Mkcol ...: context canceled"); what it left undone the person chose to leave.
    return !isChild && outcome == JobGroupInfo::Outcome::failed &&
           failure.trimmed().endsWith(QStringLiteral("context canceled"));
}

bool TransferredJobContent::hasReasonRow() const
{
    if (isReason)
        return false;
    if (isChild)
        return !error.trimmed().isEmpty();
    const QString status = displayStatus();
    return !failure.trimmed().isEmpty() &&
           (status == AppLocalizations::of().error() || status == AppLocalizations::of().jobOutcomeUnknownStatus());
}

QString TransferredJobContent::displayStatus() const
{
    const AppLocalizations& l10n = AppLocalizations::of();
    if (isChild)
        return error.isEmpty() ? l10n.success() : error;
    if (wasStopped())
        return l10n.jobStoppedStatus();
    if (failedItems > 0)
        return l10n.error();
    if (!groupErrors)
        return QStringLiteral("N/A");
    switch (outcome) {
    case JobGroupInfo::Outcome::running:
        // Its finished transfers are listed while it runs; how it ends is not known yet.
        return l10n.running();
    case JobGroupInfo::Outcome::failed:
        return l10n.error();
    case JobGroupInfo::Outcome::unknown:
        // Its rclone went away before it could say: the job may have done everything, or nothing.
        return l10n.jobOutcomeUnknownStatus();
    case JobGroupInfo::Outcome::success:
        break;
    }
    // rclone also counts errors that no listed transfer carries (a failed delete or listing in a sync).
    return *groupErrors > 0 ? l10n.error() : l10n.success();
}

QList<TransferredJobContent> completedRows(const QList<TransferredJob>& jobs, const JobGroupRegistry& registry)
{
    QList<TransferredJobContent> rows;
    for (const TransferredJob& job : jobs) {
        const QString group = API::jobGroup(int(job.jobId));
        // The entry's own job group: rclone reuses job ids after a restart, and the registry then holds
        // the newer job under the same name.
        const JobGroupInfoPtr info = job.jobGroupInfo ? job.jobGroupInfo : registry.getJobGroupInfo(group);
        if (info && !info->jobGroupVisible)
            continue;
        TransferredJobContent row;
        row.jobId = job.jobId;
        row.group = job.jobGroupInfo.get();
        if (info) {
            row.jobTypeName = jobGroupTypeLabel(info->type);
            row.srcRemotePath = JobGroupRegistry::remotePathText(info->srcRemote, info->srcPath);
            row.dstRemotePath = JobGroupRegistry::remotePathText(info->dstRemote, info->dstPath);
            row.elapsedTime = JobGroupRegistry::formatTransferTime(info->transferTime);
        } else {
            row.jobTypeName = registry.getJobGroupTypeName(group);
            row.srcRemotePath = registry.getJobGroupSrcRemotePath(group);
            row.dstRemotePath = registry.getJobGroupDstRemotePath(group);
            row.elapsedTime = registry.getJobGroupTransferTime(group);
        }
        if (info) {
            // What arrived, once the job's final list tells it: rclone's total also counts bytes sent
            // again after a retry, and the files a failed job never sent.
            row.totalBytes = info->transferredSize.value_or(info->totalBytes);
            row.startTime = info->startTime;
            row.speed = info->transferTime > 0.0 ? double(row.totalBytes) / info->transferTime : 0.0;
            row.moved = info->moved;
            row.copiedNotRemoved = info->copiedNotRemoved.value_or(0);
            row.totalTransfers = info->totalTransfers;
            row.askedFiles = info->askedFiles;
            row.transfers = info->transfers;
            row.groupErrors = info->errors;
            row.outcome = info->outcome;
            row.failure = info->failure;
        }
        row.expanded = job.expanded;
        row.failedItems = 0;
        for (const TransferredItem& item : job.items) {
            if (item.error && !item.error->isEmpty())
                ++row.failedItems;
        }
        rows.append(row);
        if (row.hasReasonRow())
            rows.append(reasonRowOf(row));
        if (!job.expanded)
            continue;
        for (const TransferredItem& item : job.items) {
            TransferredJobContent child = row;
            child.bytes = item.bytes.value_or(0);
            child.elapsedTime = item.getTransferTime();
            child.speed = itemSpeed(item);
            child.error = item.error.value_or(QString());
            child.fileName = item.name.value_or(QString());
            child.isChild = true;
            child.expanded = false;
            child.totalTransfers = item.checked.value_or(false) ? 0 : 1;
            // A failed file did not arrive: 0 of 1, 1 failed.
            child.transfers = child.error.isEmpty() ? child.totalTransfers : 0;
            child.failedItems = 0;
            child.groupErrors.reset();
            child.failure.clear();
            child.moved.reset();
            child.copiedNotRemoved = 0;
            child.askedFiles.reset();
            rows.append(child);
            if (child.hasReasonRow())
                rows.append(reasonRowOf(child));
        }
    }
    return rows;
}
