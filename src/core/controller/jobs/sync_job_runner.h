#pragma once

#include "core/db/history.h"
#include "core/db/job.h"
#include "core/model/job_group_info.h"
#include "core/model/sync_job_document.h"
#include "core/model/sync_options.h"
#include "core/paths/rclone_path.h"

#include <QCoroTask>
#include <QDateTime>
#include <QJsonObject>
#include <QObject>
#include <QStringList>

#include <chrono>
#include <memory>

#include "core/model/job_status.h"

#include <optional>

// Runs saved (and unsaved) sync jobs: one asynchronous rclone sync or bisync per job row, handed to the
// job tracker, with one `history` row per run that rclone accepted: "running" from rclone's answer,
// then "completed" or "error" with the elapsed seconds, bytes and files when the job ends, when the
// job row's lastExecution is set too. For a bidirectional sync that transferred for less than 5 seconds
// rclone's error messages are read from the finished job's log: when there are any, the row becomes
// "error" and the messages go to the global alert.
//
// The signals tell what happened to each run (the job manager refreshes on them; tests wait on them).
class SyncJobRunner : public QObject {
    Q_OBJECT
public:
    // A bidirectional sync whose transfer time stayed below this many seconds gets the second pass.
    static constexpr int kSecondPassBelowSeconds = 5;

    // What rclone's JSON log of a sync says: error records (and a command that failed without any).
    struct RunResult {
        bool error = false;
        QStringList details; // the messages of the error records, in order
        bool operator==(const RunResult&) const = default;
    };

    // The run of one job row from the start request to its end (and its second pass).
    struct RunRecord {
        Job job;
        QString srcFs;
        QString dstFs;
        bool dstIsLocal = false;
        bool srcIsLocal = false;
        SyncOptions options; // resync already decided (document or caller)
        bool bisync = false;
        bool withResync = false;
        // A bidirectional sync run through core/command ("rclone bisync"), where rc sync/bisync would not
        // keep its deletion limit: rclone reports the run in the job's output, not in its statistics.
        bool viaCommand = false;
        int rcJobId = -1;
        std::optional<qint64> historyId;
        std::optional<History> history;       // as written by the end step; the second pass runs only with it
        std::optional<JobStatus> finalStatus; // job/status when the job had ended
        bool toldNotRecorded = false;         // the person has heard that the file refused its rows
    };

    static SyncJobRunner& instance();

    // Starts one job row and returns at once, before rclone answers: true when the start request was
    // sent. False, doing nothing, without a job, for a row that lacks its source or destination, and
    // for a row whose configuration cannot be read (then with an ERROR line in the job state log): a
    // run on guessed options could delete what the user never asked to.
    static bool runSync(std::optional<Job> job, bool withResync = false, bool withForce = false);

    // The same, for a caller that wants rclone's answer: the rc job id once the run is registered with
    // the tracker and its history row is written; -1 when rclone refused it or it was not started.
    static QCoro::Task<int> startSync(std::optional<Job> job, bool withResync = false, bool withForce = false);

    // rclone's JSON log read for errors: records of level "error" (their "msg" in order), a span that is
    // not JSON (reading stops there), and core/command's closing object of a failed command (its
    // "error" text, kept only when no error record came).
    static RunResult collectRunResult(const QString& output);
    // rclone's error messages in a finished bisync job's own log (its job/status output); the job's
    // error text when it failed without any.
    static RunResult bisyncLogResult(const JobStatus& status);
    // The text of the global alert for a result: "Error: " and the messages with a blank line between.
    static QString alertMessage(const RunResult& result);

    // The error of core/command's closing object ({"error": ..., "path": "core/command", ...}) of a
    // command that failed; none for every other record, also for the empty closing object of a success.
    static std::optional<QString> commandFailure(const QJsonObject& record);
    // Why a command failed that wrote no error record: rclone's own dated lines outside its JSON
    // records (a fatal error before logging began, "2024/05/01 09:30:00 Failed to create file system
    // ..."), without their date; else the closing object's error.
    static QStringList failureReasons(const QString& output, const QString& closingError);

    // The destination, as "remote:path", of a row whose source and destination lie inside one another
    // (or are the same); none for a row whose locations lie apart or are missing. A sync there deletes
    // or copies the source into itself: no run starts for such a row, whoever stored it.
    static std::optional<QString> overlappingDestination(const Job& job);
    // The first such destination of a job and its child rows, in run order.
    static std::optional<QString> overlappingDestination(const std::optional<Job>& job, const QList<Job>& children);

    // A job's location as rclone takes it. A local root ("/", "C:/") counts as local also before the
    // explorer has listed the local roots; otherwise a saved local job would run on "/:/path".
    static FsString jobFsString(const QString& remote, const QString& path);

    // A job row's locations and options; throws SyncJobConfigError for a configuration that cannot be
    // read (also a missing one) and std::invalid_argument for a row without its locations. Resync and
    // force stay only for a bidirectional sync.
    struct JobTarget {
        FsString src;
        FsString dst;
        bool bisync = false;
        SyncOptions options;
    };
    static JobTarget readJob(const Job& job, SyncOptionsDefaults defaults);

    // rclone's JSON log records of a command's output, in order; none in the place of a span that is not
    // a JSON object.
    static QList<std::optional<QJsonObject>> logRecords(const QString& output);

    // The run's record as it is built before the start request; throws SyncJobConfigError for a
    // configuration that cannot be read and std::invalid_argument for a row without its locations.
    static RunRecord prepareRun(const Job& job, bool withResync, bool withForce = false);

    // What a core/command job's status holds of the command: whether it failed, and its output. None
    // for a job of another operation.
    struct CommandOutcome {
        bool failed = false;
        QString output;
    };
    static std::optional<CommandOutcome> commandOutcome(const JobStatus& status);
    // The last statistics record of rclone's JSON log; an empty object when there is none.
    static QJsonObject lastStats(const QString& output);

    // Start of the main window: every history row still "running" is set to "error" (no process tracks
    // its run any more), each with its reason in the program log and the job state log. Answers how many
    // there were; never throws.
    static QCoro::Task<int> resolveInterruptedRuns();

    // The lock file that stopped the last run of the job ("prior lock file found"), as long as this
    // program runs; none once a run of it got past the lock.
    static std::optional<QString> lockThatStopped(qint64 jobId);
    static void forgetLock(qint64 jobId);

    // How long stopRuns waits for rclone to report the stopped jobs finished.
    static constexpr std::chrono::milliseconds kStopWait{30000};
    // Stops the given rclone jobs and waits, within `bound`, until rclone reports each one finished (or
    // knows it no more); false when one still runs then. Two runs on one destination at once would
    // fight over its files: a new run starts only once this is true.
    static QCoro::Task<bool> stopRuns(QList<int> rcJobIds, std::chrono::milliseconds bound = kStopWait);

    // The history row's start time: local ISO 8601 without zone, with milliseconds.
    static QString historyTimeText(const QDateTime& time);
    // Whole seconds of an "hours:minutes:seconds" text; 0 for a text of another form.
    static qint64 elapsedSeconds(const QString& transferTime);

Q_SIGNALS:
    // rclone refused the start request (or it failed): no history row, no tracking.
    void runRefused(qint64 jobId);
    // rclone accepted the run; its history row is written and it is tracked.
    void runAccepted(qint64 jobId, qint64 historyId, int rcJobId);
    // The end step has written the history row (when it still existed) and lastExecution.
    void runEnded(qint64 jobId, qint64 historyId);
    // The second pass of a short bidirectional sync has been read; `error` when it found errors.
    void secondPassEnded(qint64 jobId, qint64 historyId, bool error);

private:
    SyncJobRunner() = default;

    // The record of a job that can run; none (with the reason in both logs) otherwise.
    static std::shared_ptr<RunRecord> prepared(const Job& job, bool withResync, bool withForce);
    static QCoro::Task<int> run(std::shared_ptr<RunRecord> record);
    static QCoro::Task<> onJobFinished(std::shared_ptr<RunRecord> record, JobGroupInfoPtr group);
    static QCoro::Task<> secondPass(std::shared_ptr<RunRecord> record);
    // A history row or lastExecution that could not be written is said, not only logged.
    static void tellNotRecorded(RunRecord& record, const QString& error);
    // Whole seconds from the job's start to its end, 0 when rclone gives no times.
    static qint64 jobSeconds(const JobStatus& status);
};
