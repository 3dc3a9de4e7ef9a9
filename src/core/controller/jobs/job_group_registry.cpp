/*
 * Holds one shared record per rclone job group and answers questions about it. Records come in
 * through addJobGroupInfo under an async lock. The getters look them up with getJobGroupInfo and
 * turn its null for an unknown group into a fallback of their own, such as an empty optional, zero
 * or a fixed text. Callers receive a pointer to the record itself, so what they change in it shows
 * in later answers. The static helpers build time and location texts without touching the map.
 */
#include "core/controller/jobs/job_group_registry.h"

#include "core/log/program_log.h"
#include "core/model/stats_item.h"
#include "core/paths/rclone_path.h"

namespace {
// Pads but never cuts: 7 gives "07" and 123 stays "123". formatTransferTime needs it only for
// parts that are negative or above 99.
QString twoDigits(qint64 v)
{
    return QString::number(v).rightJustified(2, QLatin1Char('0'));
}
} // namespace

JobGroupRegistry& JobGroupRegistry::instance()
{
    static JobGroupRegistry registry;
    return registry;
}

JobGroupRegistry::JobGroupRegistry(SpeedCalculator::Clock clock) : _clock(std::move(clock)) {}

QCoro::Task<> JobGroupRegistry::addJobGroupInfo(QString group, JobGroupType type, QString srcRemote, QString srcPath,
                                                QString dstRemote, QString dstPath, QDateTime startTime,
                                                bool jobGroupVisible)
{
    auto guard = co_await _jobGroupInfoLock.lock();
    auto info =
        std::make_shared<JobGroupInfo>(group, type, std::move(srcRemote), std::move(srcPath), std::move(dstRemote),
                                       std::move(dstPath), std::move(startTime), jobGroupVisible, _clock);
    // This replaces the pointer, not the record behind it. Whoever holds the old record keeps it
    // alive at its own address, by which CoreTransferredNotifier tells apart two jobs that share
    // an id.
    _jobGroupInfoMap.insert(group, std::move(info));
}

JobGroupInfoPtr JobGroupRegistry::getJobGroupInfo(const QString& group) const
{
    // An unknown group gives a null pointer, and no entry is made for it.
    return _jobGroupInfoMap.value(group);
}

void JobGroupRegistry::setJobGroupJobManagerJobId(const QString& group, int jobManagerJobId)
{
    if (auto info = getJobGroupInfo(group))
        info->jobManagerJobId = jobManagerJobId;
}

std::optional<int> JobGroupRegistry::getJobGroupJobManagerJobId(const QString& group) const
{
    const auto info = getJobGroupInfo(group);
    return info ? info->jobManagerJobId : std::optional<int>(-1);
}

QString JobGroupRegistry::getJobGroupTypeName(const QString& group) const
{
    const auto info = getJobGroupInfo(group);
    return info ? jobGroupTypeLabel(info->type) : QStringLiteral("None");
}

std::optional<QDateTime> JobGroupRegistry::getJobGroupStartTime(const QString& group) const
{
    const auto info = getJobGroupInfo(group);
    return info ? std::optional<QDateTime>(info->startTime) : std::nullopt;
}

std::optional<qint64> JobGroupRegistry::getJobGroupErrors(const QString& group) const
{
    const auto info = getJobGroupInfo(group);
    return info ? std::optional<qint64>(info->errors) : std::nullopt;
}

qint64 JobGroupRegistry::getJobGroupTransfers(const QString& group) const
{
    const auto info = getJobGroupInfo(group);
    return info ? info->transfers : 0;
}

qint64 JobGroupRegistry::getJobGroupTotalTransfers(const QString& group) const
{
    const auto info = getJobGroupInfo(group);
    return info ? info->totalTransfers : 0;
}

std::optional<bool> JobGroupRegistry::getJobGroupVisibility(const QString& group) const
{
    const auto info = getJobGroupInfo(group);
    return info ? std::optional<bool>(info->jobGroupVisible) : std::nullopt;
}

QString JobGroupRegistry::formatTransferTime(double seconds)
{
    const auto whole = qint64(seconds); // the fraction dropped
    // 3725.9 seconds become 3725: 1 hour, 62 % 60 = 2 minutes and 5 seconds, so "01:02:05". Hours
    // have no modulo, so 360000 seconds give "100:00:00".
    const qint64 parts[] = {whole / 3600, whole / 60 % 60, whole % 60};
    // In one buffer: the Transferring table writes a job's time left every second.
    QString out;
    // Two colons and two digits each for minutes and seconds take six places, which leaves six for
    // the hours before the buffer has to grow.
    out.reserve(12);
    for (const qint64 part : parts) {
        if (!out.isEmpty())
            out += QLatin1Char(':');
        // The two digits are written directly, 42 as '4' and '2'. This holds only from 0 to 99;
        // other values go through twoDigits.
        if (part >= 0 && part < 100) {
            out += QLatin1Char(char('0' + part / 10));
            out += QLatin1Char(char('0' + part % 10));
        } else {
            out += twoDigits(part);
        }
    }
    return out;
}

QString JobGroupRegistry::getJobGroupTransferTime(const QString& group) const
{
    const auto info = getJobGroupInfo(group);
    return formatTransferTime(info ? info->transferTime : 0.0);
}

std::optional<QString> JobGroupRegistry::getJobGroupSrcRemote(const QString& group) const
{
    const auto info = getJobGroupInfo(group);
    appLogDebug(QStringLiteral("getJobGroupSrcRemote : jobGroupInfo = ") +
                (info ? info->toString() : QStringLiteral("null")));
    // A known group with an empty remote answers a present but empty string, which callers can
    // tell from the nullopt of an unknown group.
    if (info && info->srcRemote.isEmpty())
        return QString();
    appLogDebug(QStringLiteral("getJobGroupSrcRemote = ") + (info ? info->srcRemote : QStringLiteral("null")));
    return info ? std::optional<QString>(info->srcRemote) : std::nullopt;
}

std::optional<QString> JobGroupRegistry::getJobGroupDstRemote(const QString& group) const
{
    const auto info = getJobGroupInfo(group);
    if (info && info->dstRemote.isEmpty())
        return QString();
    appLogDebug(QStringLiteral("getJobGroupDstRemote = ") + (info ? info->dstRemote : QStringLiteral("null")));
    return info ? std::optional<QString>(info->dstRemote) : std::nullopt;
}

QString JobGroupRegistry::remotePathText(const QString& remote, const QString& path)
{
    if (path.isEmpty())
        return remote;
    if (isLocalFs(remote)) {
        // The root ends in its slash; a path below it may begin with one too ("/" and "/home/me").
        QString below = path;
        // All leading slashes go, since the root brings its own: "/" and "/home/me" give
        // "/home/me", not "//home/me". A path of slashes alone leaves just the root.
        while (below.startsWith(QLatin1Char('/')))
            below.remove(0, 1);
        return remote + below;
    }
    // An empty remote that gets here leaves a leading colon, which JobFailureNotice cuts off
    // before showing the text.
    return remote + QLatin1Char(':') + path;
}

QString JobGroupRegistry::getJobGroupSrcRemotePath(const QString& group) const
{
    const auto info = getJobGroupInfo(group);
    return info ? remotePathText(info->srcRemote, info->srcPath) : QString();
}

QString JobGroupRegistry::getJobGroupDstRemotePath(const QString& group) const
{
    const auto info = getJobGroupInfo(group);
    return info ? remotePathText(info->dstRemote, info->dstPath) : QString();
}

// Although const, this changes the group's record: the calculator is reached through the shared
// pointer and keeps the byte counts it is fed.
double JobGroupRegistry::calculateSpeed(const QString& group, const StatsItem& stats) const
{
    const auto info = getJobGroupInfo(group);
    if (!info)
        return 0.0;
    const qint64 bytes = stats.bytes.value_or(0);
    const qint64 total = stats.totalBytes.value_or(0);
    // Missing figures count as 0, so 100 bytes sent with no total known also end here. The
    // calculator is not fed such a report, and its earlier samples stay as they are.
    if (bytes > total || bytes < 0)
        return 0.0;
    // Fed before the single-file case returns, so the smoothed speed already has samples when a
    // second file joins.
    info->speedCalculator.update(bytes);
    // With one file in transfer, a missing speed gives 0.0 and not the smoothed value.
    if (stats.transferring && stats.transferring->size() == 1)
        return stats.transferring->front().speed.value_or(0.0);
    return info->speedCalculator.speed();
}
