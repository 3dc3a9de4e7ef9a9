#pragma once

#include "core/model/job_group_info.h"

#include <QDateTime>
#include <QList>
#include <QString>

#include <functional>
#include <optional>

class JobGroupRegistry;
struct TransferredJob;

// One row of the Completed table: a job with finished transfers, or one of its transfers or checks
// (a child row).
struct TransferredJobContent {
    qint64 jobId = 0;
    QString jobTypeName;
    QString srcRemotePath;
    QString dstRemotePath;
    qint64 bytes = 0;
    qint64 totalBytes = 0;
    QDateTime startTime;
    QString elapsedTime;
    double speed = 0.0; // bytes per second
    QString error;
    QString fileName;
    bool isChild = false;
    bool expanded = false;
    // A row under a failed job or file that gives rclone's reason whole (in `failure`): the status cell
    // has room for a few letters of it.
    bool isReason = false;
    qint64 totalTransfers = 0;
    qint64 transfers = 0;
    // Job rows: the job's transfers that failed, and the errors rclone's statistics counted for the job
    // (absent without a job group entry).
    int failedItems = 0;
    std::optional<qint64> groupErrors;
    JobGroupInfo::Outcome outcome = JobGroupInfo::Outcome::running;
    QString failure; // job rows: why the job did not succeed, in rclone's words
    // Job rows of a move or rename that has ended: the files moved, and those copied but left in the
    // source.
    std::optional<qint64> moved;
    qint64 copiedNotRemoved = 0;
    std::optional<qint64> askedFiles; // a folder move's files, counted before it started
    // The group entry of the row's list entry (none when it has none): which of two jobs of one id,
    // after a restart, the row belongs to.
    const JobGroupInfo* group = nullptr;

    // A child row's bytes, a job row's total; "0" for nothing.
    QString displaySize() const;
    QString displaySpeed() const;
    // "-" when nothing was to be transferred, else done/total and, when rclone counted errors, how many
    // failed ("138/140, 2 failed"); a move that did not move everything says how many of the files
    // moved and how many were copied but are still in the source. A failed file's row is 0/1, 1 failed.
    QString getFiles() const;
    // Job rows: the errors rclone counted for the job; 0 on child rows and when the outcome is unknown.
    qint64 failedCount() const;
    QString getFormattedStartTime() const;
    QString getSrcRemotePath() const;
    QString getDstRemotePath() const;
    // "Success" or "Error" (on a file's row its error text), "Stopped" for a job stopped on request,
    // "Running" before the job has ended,
    // "Unknown" when its rclone went away first; "N/A" for a job the registry does not know.
    QString displayStatus() const;
    // The status with, on a failed job's row, rclone's reason below it: a job can fail before any file
    // of it is listed (a name the destination refuses), and the row would not say why.
    QString statusTip() const;
    // A job row of a job the person stopped.
    bool wasStopped() const;
    // Whether a reason row follows this row: a job that failed with rclone's reason, or a failed file.
    bool hasReasonRow() const;

    bool operator==(const TransferredJobContent&) const = default;
};

// The rows of the transferred list in its order: per job that its job group entry does not hide, its
// row and, when expanded, one row per item in rclone's order. A job row counts its own failed items. A
// job or file that failed is followed by its reason row.
QList<TransferredJobContent> completedRows(const QList<TransferredJob>& jobs, const JobGroupRegistry& registry);
