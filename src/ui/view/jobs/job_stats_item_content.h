#pragma once

#include "core/model/job_stats_item_job_id.h"

#include <QList>
#include <QString>

class JobGroupRegistry;

// One row of the Transferring table: a running job, or one of its files in transfer (a child row).
struct JobStatsItemContent {
    qint64 jobId = 0;
    QString jobTypeName;
    QString srcRemotePath;
    QString dstRemotePath;
    qint64 bytes = 0;
    qint64 size = 0;
    double speed = 0.0; // bytes per second
    QString fileName;
    bool isChild = false;
    bool expanded = false;
    // The job's: a retried or unanswered job shows that in place of its speed and time left.
    JobStatsItemJobId::Condition condition = JobStatsItemJobId::Condition::moving;

    // "0%" for a size of 0, else the share done with one decimal.
    QString displayPercentage() const;
    // The share done as a fraction (1 is done); 0 for a size of 0.
    double getProgress() const;
    // What is left at the current speed, hours:minutes:seconds; zero when nothing is moving.
    QString getRemainingTime() const;
    QString receivedSize() const;
    QString displaySize() const;
    QString displaySpeed() const;
    // Why the speed and time left say what they do; empty while the job moves.
    QString conditionTip() const;
    QString getSrcRemotePath() const;
    QString getDstRemotePath() const;

    bool operator==(const JobStatsItemContent&) const = default;
};

// The rows of the statistics list in its order: per job that the registry does not hide, its row and,
// when expanded, one row per file in transfer. Feeds each job's speed calculator (the smoothed speed
// takes its samples at the table's rebuilds).
QList<JobStatsItemContent> transferringRows(const QList<JobStatsItemJobId>& stats, const JobGroupRegistry& registry);
