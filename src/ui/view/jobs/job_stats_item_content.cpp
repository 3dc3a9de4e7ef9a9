#include "ui/view/jobs/job_stats_item_content.h"

#include "core/controller/jobs/job_group_registry.h"
#include "core/l10n/app_localizations.h"
#include "core/model/job_stats_item_job_id.h"
#include "core/rc/api.h"
#include "core/text/file_size_formatter.h"
#include "ui/view/jobs/job_row_text.h"

#include <algorithm>
#include <cmath>

namespace {
// Far beyond any real transfer, and safely inside qint64 once turned into whole seconds.
constexpr double kMaxRemainingSeconds = 1e15;
} // namespace

QString JobStatsItemContent::displayPercentage() const
{
    if (size == 0)
        return QStringLiteral("0%");
    // Like the bar: rclone's byte count can run past the total (a file that grew while it was read).
    return QString::number(std::clamp(getProgress(), 0.0, 1.0) * 100.0, 'f', 1) + QLatin1Char('%');
}

double JobStatsItemContent::getProgress() const
{
    return size == 0 ? 0.0 : double(bytes) / double(size);
}

QString JobStatsItemContent::getRemainingTime() const
{
    // No estimate: no byte moves, and what is left is not known to be the same when they do again. A
    // zero would read as "about to finish"; so would one of a job with no byte to send (a rename on
    // the server), which may take minutes.
    if (condition != JobStatsItemJobId::Condition::moving || size <= 0)
        return QStringLiteral("-");
    if (bytes >= size)
        return JobGroupRegistry::formatTransferTime(0.0);
    if (speed <= 0.0)
        return QStringLiteral("-");
    const double seconds = std::min(std::floor(double(size - bytes) / speed), kMaxRemainingSeconds);
    return JobGroupRegistry::formatTransferTime(seconds);
}

QString JobStatsItemContent::receivedSize() const
{
    return FileSizeFormatter::readableFileSize(bytes);
}

QString JobStatsItemContent::displaySize() const
{
    return FileSizeFormatter::readableFileSize(size);
}

QString JobStatsItemContent::displaySpeed() const
{
    switch (condition) {
    case JobStatsItemJobId::Condition::retrying:
        return AppLocalizations::of().jobRetrying();
    case JobStatsItemJobId::Condition::waitingForRclone:
        return AppLocalizations::of().jobWaitingForRclone();
    case JobStatsItemJobId::Condition::waitingForServer:
        return AppLocalizations::of().jobWaitingForServer();
    case JobStatsItemJobId::Condition::noBytesMoving:
        return QStringLiteral("-"); // a figure from bytes that stand still would only decay
    case JobStatsItemJobId::Condition::moving:
        break;
    }
    return ::displaySpeed(speed);
}

QString JobStatsItemContent::conditionTip() const
{
    switch (condition) {
    case JobStatsItemJobId::Condition::retrying:
        return AppLocalizations::of().jobRetryingTip();
    case JobStatsItemJobId::Condition::waitingForRclone:
        return AppLocalizations::of().jobWaitingForRcloneTip();
    case JobStatsItemJobId::Condition::waitingForServer:
        return AppLocalizations::of().jobWaitingForServerTip();
    case JobStatsItemJobId::Condition::noBytesMoving:
    case JobStatsItemJobId::Condition::moving:
        break;
    }
    return QString();
}

QString JobStatsItemContent::getSrcRemotePath() const
{
    return jobRowSrcRemotePath(jobTypeName, srcRemotePath, fileName, isChild);
}

QString JobStatsItemContent::getDstRemotePath() const
{
    return jobRowDstRemotePath(jobTypeName, dstRemotePath, fileName, isChild);
}

QList<JobStatsItemContent> transferringRows(const QList<JobStatsItemJobId>& stats, const JobGroupRegistry& registry)
{
    QList<JobStatsItemContent> rows;
    for (const JobStatsItemJobId& job : stats) {
        const QString group = API::jobGroup(int(job.jobId()));
        if (!registry.getJobGroupVisibility(group).value_or(true))
            continue;
        const StatsItem& s = job.stats();
        JobStatsItemContent row;
        row.jobId = job.jobId();
        row.jobTypeName = registry.getJobGroupTypeName(group);
        row.srcRemotePath = registry.getJobGroupSrcRemotePath(group);
        row.dstRemotePath = registry.getJobGroupDstRemotePath(group);
        row.bytes = s.bytes.value_or(0);
        row.size = s.totalBytes.value_or(0);
        row.speed = registry.calculateSpeed(group, s);
        row.expanded = job.expanded();
        row.condition = job.condition();
        rows.append(row);
        if (!job.expanded() || !s.transferring)
            continue;
        const bool single = s.transferring->size() == 1;
        for (const TransferringItem& file : *s.transferring) {
            JobStatsItemContent child = row;
            child.bytes = file.bytes.value_or(0);
            child.size = file.size;
            child.speed = single ? row.speed : file.speed.value_or(0.0);
            child.fileName = file.name;
            child.isChild = true;
            child.expanded = true;
            rows.append(child);
        }
    }
    return rows;
}
