#pragma once

#include "core/controller/jobs/sync_dry_run.h"
#include "core/db/job.h"

#include <QCoroTask>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

// What rclone says of a bidirectional sync before it is run again after a failed run, so that the
// person is offered what rclone itself asks for: a resync only where rclone has lost track of the two
// sides (its critical errors), a run with deletions allowed where it stopped at its deletion limit,
// and the removal of a lock file that an interrupted run left behind. Nothing here changes a file
// except removeLock; the questions are the interface's.
class BisyncCheck {
public:
    enum class Verdict {
        ready,          // the dry run went through: a plain run does what it lists
        needsResync,    // rclone asks for --resync ("Must run --resync to recover")
        tooManyDeletes, // "Safety abort: too many deletes": only a forced run goes ahead
        failed,         // anything else; `messages` say what
    };
    struct Outcome {
        Verdict verdict = Verdict::failed;
        QStringList messages; // rclone's error messages, without its colours
        qint64 deletes = 0;   // tooManyDeletes: the files a forced run would delete, both sides together
    };

    // What a run of the job needs before it starts.
    enum class Step {
        check, // rclone is asked first (check): the job never ran here, or its last run failed
        run,   // its last run completed (or still runs): it runs as it is
        lock,  // its last run was stopped by a lock file (`lockPath`): see inspectLock
    };
    struct Start {
        Step step = Step::check;
        QString lockPath;
        bool failedBefore = false; // the job's last run failed
    };
    // Decides from the job's last history row; a job without an id is always checked. Never throws.
    static QCoro::Task<Start> beforeRun(Job job);

    // The verdict on rclone's log of a dry run.
    static Verdict verdictOf(bool error, const QStringList& messages);
    // The job's dry run with the run's own deletion limit; after a safety abort a forced dry run counts
    // what the deletions would be. Never throws.
    static QCoro::Task<Outcome> check(Job job);

    // The lock file named in rclone's messages ("prior lock file found: <path>"); none without one.
    static std::optional<QString> lockFileIn(const QStringList& messages);
    // The process id a lock file holds: rclone before 1.66 writes the bare number, later ones a JSON
    // object with "PID" as text. None for anything else.
    static std::optional<qint64> lockPid(const QString& content);

    enum class LockState {
        gone,    // no such file any more: the way is free
        stale,   // its process is gone: nothing runs that could need it
        held,    // its process runs (rclone itself, or another bisync command)
        unknown, // rclone runs on another machine, or the file could not be read
    };
    struct Lock {
        LockState state = LockState::unknown;
        std::optional<qint64> pid;
    };
    // Reads the lock file through rclone and looks for its process. Never throws.
    static QCoro::Task<Lock> inspectLock(QString path);
    // Removes the lock file through rclone (operations/deletefile), with a line in the job state log;
    // rclone's error when it could not.
    static QCoro::Task<std::optional<QString>> removeLock(QString path);

    // What the person is asked, or told, before a bidirectional sync runs; the run follows the answer.
    enum class Ask {
        run,         // nothing to ask: a plain run
        resync,      // rclone asks for --resync (`messages`: its reason)
        force,       // rclone stopped at its deletion limit (`messages`, `deletes`): a forced run or none
        staleLock,   // a lock file (`lockPath`) of a process (`pid`) that is gone: removed first, or no run
        lockHeld,    // the lock's process still runs: no run
        lockUnknown, // the lock could not be looked into: no run
        failed,      // rclone's dry run failed otherwise (`messages`): no run
        abandoned,   // the asker went away before the dry run: nothing follows
    };
    struct Decision {
        Ask ask = Ask::failed;
        QStringList messages;
        qint64 deletes = -1; // force: the files a forced run would delete; -1 when unknown
        QString lockPath;
        qint64 pid = 0; // the lock's process; 0 when unknown
    };
    // Decides from the job's last run (beforeRun), its lock file (inspectLock) and, where these do not
    // settle it, rclone's dry run (check). `checking` is called, with whether the last run failed, just
    // before the dry run, which takes a while: false there abandons the decision. Never throws.
    static QCoro::Task<Decision> decide(Job job, std::function<bool(bool failedBefore)> checking = {});
    // The person chose to remove a stale lock: removed (removeLock), and the lock the job's last run
    // was stopped by is forgotten; rclone's error when it could not.
    static QCoro::Task<std::optional<QString>> removeStaleLock(Job job, QString lockPath);
};
