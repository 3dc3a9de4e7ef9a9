#pragma once

#include "core/async/async_mutex.h"
#include "core/model/job_group_info.h"
#include "core/model/speed_calculator.h"

#include <QCoroTask>
#include <QDateTime>
#include <QHash>
#include <QString>

#include <optional>

struct StatsItem;

// What the program knows about each tracked rclone job group ("job/" and the job id), kept for the
// life of the process. Only additions are serialised; lookups and the in-place updates of the
// statistics poll take no lock (everything runs on the interface thread).
class JobGroupRegistry {
public:
    // The registry of the process, made on first use.
    static JobGroupRegistry& instance();

    // `clock` drives the speed calculators of the entries this registry makes.
    explicit JobGroupRegistry(SpeedCalculator::Clock clock = SpeedCalculator::steadyClock());

    // Stores a new entry under `group`, replacing any entry of that name (rclone reuses job ids after a
    // restart).
    QCoro::Task<> addJobGroupInfo(QString group, JobGroupType type, QString srcRemote, QString srcPath,
                                  QString dstRemote, QString dstPath, QDateTime startTime, bool jobGroupVisible);

    JobGroupInfoPtr getJobGroupInfo(const QString& group) const;

    void setJobGroupJobManagerJobId(const QString& group, int jobManagerJobId);
    // Absent when never set; -1 for a group that is not in the registry.
    std::optional<int> getJobGroupJobManagerJobId(const QString& group) const;

    // The type's label; "None" for a group that is not in the registry.
    QString getJobGroupTypeName(const QString& group) const;
    std::optional<QDateTime> getJobGroupStartTime(const QString& group) const;
    std::optional<qint64> getJobGroupErrors(const QString& group) const;
    qint64 getJobGroupTransfers(const QString& group) const;
    qint64 getJobGroupTotalTransfers(const QString& group) const;
    // None for a group that is not in the registry; callers treat that as visible.
    std::optional<bool> getJobGroupVisibility(const QString& group) const;

    // transferTime as hours:minutes:seconds (hours not wrapped). A group that is not in the registry
    // gives "00:00:00", so that the job runner can still parse the elapsed time.
    QString getJobGroupTransferTime(const QString& group) const;

    std::optional<QString> getJobGroupSrcRemote(const QString& group) const;
    std::optional<QString> getJobGroupDstRemote(const QString& group) const;
    // The location as the jobs area shows it; "" for a group that is not in the registry.
    QString getJobGroupSrcRemotePath(const QString& group) const;
    QString getJobGroupDstRemotePath(const QString& group) const;

    // Bytes per second: rclone's own figure while exactly one file is in transfer, else the smoothed
    // speed of the group's calculator, which this call feeds with the stats' byte count.
    double calculateSpeed(const QString& group, const StatsItem& stats) const;

    // hours:minutes:seconds of whole seconds, each at least two digits.
    static QString formatTransferTime(double seconds);
    // The remote and path as one location text: the remote alone for an empty path, joined directly for a
    // local root, with ":" otherwise.
    static QString remotePathText(const QString& remote, const QString& path);

private:
    QHash<QString, JobGroupInfoPtr> _jobGroupInfoMap;
    AsyncMutex _jobGroupInfoLock;
    SpeedCalculator::Clock _clock;
};
