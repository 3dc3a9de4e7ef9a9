#pragma once

#include "core/model/job_group_type.h"
#include "core/model/speed_calculator.h"

#include <QDateTime>
#include <QString>

#include <memory>
#include <optional>

// What the program knows about one tracked rclone job group beyond rclone's replies. Entries are
// shared by reference (the completed list holds the same entry) and the statistics poll updates the
// counters in place.
struct JobGroupInfo {
    JobGroupInfo(QString group, JobGroupType type, QString srcRemote, QString srcPath, QString dstRemote,
                 QString dstPath, QDateTime startTime, bool jobGroupVisible,
                 SpeedCalculator::Clock clock = SpeedCalculator::steadyClock());

    QString group; // "job/" and the rc job id
    QString srcRemote;
    QString srcPath;
    QString dstRemote;
    QString dstPath;
    JobGroupType type;
    QDateTime startTime;
    qint64 totalBytes = 0;
    qint64 bytes = 0; // transferred so far, as rclone last reported
    qint64 transfers = 0;
    qint64 totalTransfers = 0;
    double transferTime = 0.0; // seconds
    qint64 errors = 0;
    // What a move did beside its transfers: deleted sources, and moves on the server (rclone before
    // 1.61 counts those as renames alone, later also as transfers and server-side moves).
    qint64 deletes = 0;
    qint64 renames = 0;
    qint64 serverSideMoves = 0;
    bool jobGroupVisible = true;
    std::optional<int> jobManagerJobId;
    // Set once by the tracker when the job has ended. A late statistics reply may still rewrite the
    // error count, so how the job ended is kept apart from it.
    enum class Outcome { running, success, failed, unknown };
    Outcome outcome = Outcome::running;
    // Why the job did not succeed, as rclone said it; empty while it runs and after a success.
    QString failure;
    // Set when the job has ended, from rclone's final list of its transfers when that list holds them
    // all: the size of what arrived (rclone's byte counts also hold what it sent again after a
    // retry), and the files moved and those copied but left in the source (a move or rename).
    std::optional<qint64> transferredSize;
    std::optional<qint64> moved;
    std::optional<qint64> copiedNotRemoved;
    // A folder move or rename: the files the folder held when it started, which is what the person asked
    // to move (rclone counts only the files it got to, and a server that fails midway leaves it short).
    std::optional<qint64> askedFiles;
    // The final figures are in: nothing changes them any more.
    bool final = false;
    SpeedCalculator speedCalculator;

    // "JobGroupInfo(group: job/1, srcRemote: ..., ...)"; absent values print as "null".
    QString toString() const;
};

using JobGroupInfoPtr = std::shared_ptr<JobGroupInfo>;
