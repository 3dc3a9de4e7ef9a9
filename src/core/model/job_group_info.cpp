#include "core/model/job_group_info.h"

JobGroupInfo::JobGroupInfo(QString group, JobGroupType type, QString srcRemote, QString srcPath, QString dstRemote,
                           QString dstPath, QDateTime startTime, bool jobGroupVisible, SpeedCalculator::Clock clock)
    : group(std::move(group)), srcRemote(std::move(srcRemote)), srcPath(std::move(srcPath)),
      dstRemote(std::move(dstRemote)), dstPath(std::move(dstPath)), type(type), startTime(std::move(startTime)),
      jobGroupVisible(jobGroupVisible), speedCalculator(std::move(clock))
{
}

QString JobGroupInfo::toString() const
{
    // Joined piece by piece: paths may hold "%1" and the like, which QString::arg chains would expand.
    const auto b = [](bool v) { return v ? QStringLiteral("true") : QStringLiteral("false"); };
    const auto n = [](auto v) { return QString::number(v); };
    return QStringLiteral("JobGroupInfo(group: ") + group + QStringLiteral(", srcRemote: ") + srcRemote +
           QStringLiteral(", srcPath: ") + srcPath + QStringLiteral(", dstRemote: ") + dstRemote +
           QStringLiteral(", dstPath: ") + dstPath + QStringLiteral(", type: ") + jobGroupTypeText(type) +
           QStringLiteral(", startTime: ") + startTime.toString(Qt::ISODateWithMs) + QStringLiteral(", totalBytes: ") +
           n(totalBytes) + QStringLiteral(", transfers: ") + n(transfers) + QStringLiteral(", totalTransfers: ") +
           n(totalTransfers) + QStringLiteral(", transferTime: ") + n(transferTime) + QStringLiteral(", errors: ") +
           n(errors) + QStringLiteral(", jobGroupVisible: ") + b(jobGroupVisible) +
           QStringLiteral(", jobManagerJobId: ") + (jobManagerJobId ? n(*jobManagerJobId) : QStringLiteral("null")) +
           QStringLiteral(")");
}
