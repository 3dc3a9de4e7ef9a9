#include "core/controller/jobs/sync_job_runner.h"

#include "core/controller/connections/connection_controller.h"
#include "core/controller/jobs/bisync_check.h"
#include "core/controller/jobs/command_config.h"
#include "core/controller/jobs/core_transferred_notifier.h"
#include "core/controller/jobs/job_group_registry.h"
#include "core/controller/jobs/job_status_notifier.h"
#include "core/controller/program/settings_controller.h"
#include "core/controller/provider/alert_notifier.h"
#include "core/controller/provider/job_state_log_notifier.h"
#include "core/db/database_provider.h"
#include "core/db/sql_table.h"
#include "core/json/json_util.h"
#include "core/l10n/app_localizations.h"
#include "core/log/program_log.h"
#include "core/model/job_status.h"
#include "core/model/sync_items_info.h"
#include "core/model/sync_job_document.h"
#include "core/model/sync_job_settings.h"
#include "core/paths/rclone_path.h"
#include "core/rc/api.h"

#include <QDeadlineTimer>
#include <QHash>
#include <QJsonDocument>
#include <QJsonParseError>
#include <QRegularExpression>

#include <QCoroTimer>

#include <functional>

#include <stdexcept>

namespace {

const QString kJobTimeFormat = QStringLiteral("yyyy-MM-dd HH:mm:ss");

QHash<qint64, QString>& stoppingLocks()
{
    static QHash<qint64, QString> locks;
    return locks;
}

} // namespace

std::optional<QString> SyncJobRunner::lockThatStopped(qint64 jobId)
{
    const auto it = stoppingLocks().constFind(jobId);
    if (it == stoppingLocks().constEnd())
        return std::nullopt;
    return *it;
}

void SyncJobRunner::forgetLock(qint64 jobId)
{
    stoppingLocks().remove(jobId);
}

SyncJobRunner& SyncJobRunner::instance()
{
    static SyncJobRunner runner;
    return runner;
}

QString SyncJobRunner::historyTimeText(const QDateTime& time)
{
    return time.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz"));
}

qint64 SyncJobRunner::elapsedSeconds(const QString& transferTime)
{
    const QStringList parts = transferTime.split(QLatin1Char(':'));
    if (parts.size() != 3)
        return 0;
    qint64 total = 0;
    for (const QString& part : parts) {
        bool ok = false;
        const qint64 n = part.toLongLong(&ok);
        if (!ok || n < 0)
            return 0;
        total = total * 60 + n;
    }
    return total;
}

FsString SyncJobRunner::jobFsString(const QString& remote, const QString& path)
{
    QStringList roots = SyncItemsInfo::instance().localRoots;
    if (isLocalFs(remote) && !roots.contains(remote))
        roots.append(remote);
    return makeFsString(remote, path, roots, ConnectionController::instance().isWindows());
}

std::optional<QString> SyncJobRunner::overlappingDestination(const Job& job)
{
    if (!job.srcRemote.hasValue() || !job.dstRemote.hasValue())
        return std::nullopt;
    const QString dstRemote = *job.dstRemote.value();
    const QString dstPath = job.dstPath.valueOr(QString());
    if (!SyncJobSettings::locationsOverlap(*job.srcRemote.value(), job.srcPath.valueOr(QString()), dstRemote, dstPath))
        return std::nullopt;
    return locationText(dstRemote, dstPath);
}

std::optional<QString> SyncJobRunner::overlappingDestination(const std::optional<Job>& job, const QList<Job>& children)
{
    if (job) {
        if (std::optional<QString> overlap = overlappingDestination(*job))
            return overlap;
    }
    for (const Job& child : children) {
        if (std::optional<QString> overlap = overlappingDestination(child))
            return overlap;
    }
    return std::nullopt;
}

std::optional<QString> SyncJobRunner::commandFailure(const QJsonObject& record)
{
    if (record.contains(QStringLiteral("level")) ||
        record.value(QStringLiteral("path")) != QStringLiteral("core/command"))
        return std::nullopt;
    const QJsonValue error = record.value(QStringLiteral("error"));
    if (!error.isString() || error.toString().isEmpty())
        return std::nullopt;
    return error.toString();
}

QStringList SyncJobRunner::failureReasons(const QString& output, const QString& closingError)
{
    static const QRegularExpression dated(QStringLiteral("^\\d{4}/\\d\\d/\\d\\d \\d\\d:\\d\\d:\\d\\d (.+)$"));
    QStringList reasons;
    for (const QString& line : output.split(QLatin1Char('\n'))) {
        const QRegularExpressionMatch m = dated.match(line.trimmed());
        if (m.hasMatch())
            reasons.append(m.captured(1));
    }
    if (reasons.isEmpty())
        reasons.append(closingError);
    return reasons;
}

QList<std::optional<QJsonObject>> SyncJobRunner::logRecords(const QString& output)
{
    QList<std::optional<QJsonObject>> records;
    for (const QString& span : extractJsonStrings(output)) {
        if (span.trimmed().isEmpty())
            continue;
        QJsonParseError parseError;
        const QJsonDocument doc = QJsonDocument::fromJson(span.toUtf8(), &parseError);
        if (parseError.error != QJsonParseError::NoError || !doc.isObject())
            records.append(std::nullopt);
        else
            records.append(doc.object());
    }
    return records;
}

SyncJobRunner::JobTarget SyncJobRunner::readJob(const Job& job, SyncOptionsDefaults defaults)
{
    if (!job.srcRemote.hasValue() || !job.dstRemote.hasValue())
        throw std::invalid_argument("the job has no source or no destination");
    if (!job.configJson.hasValue())
        throw SyncJobConfigError(QStringLiteral("the job has no configuration"));
    JobTarget t;
    t.bisync = job.type.valueOr(Job::kTypeSync) == Job::kTypeBisync;
    t.options = SyncJobDocument::syncOptionsOf(*job.configJson.value(), defaults);
    if (!t.bisync) {
        t.options.resync = false;
        t.options.force = false;
    }
    if (const std::optional<QString> overlap = overlappingDestination(job))
        throw std::invalid_argument("the source and the destination " + overlap->toStdString() +
                                    " lie inside one another");
    t.src = jobFsString(*job.srcRemote.value(), job.srcPath.valueOr(QString()));
    t.dst = jobFsString(*job.dstRemote.value(), job.dstPath.valueOr(QString()));
    return t;
}

SyncJobRunner::RunResult SyncJobRunner::collectRunResult(const QString& output)
{
    RunResult result;
    for (const std::optional<QJsonObject>& read : logRecords(output)) {
        if (!read) {
            result.error = true;
            break;
        }
        const QJsonObject& record = *read;
        if (record.value(QStringLiteral("level")) == QStringLiteral("error")) {
            result.details.append(record.value(QStringLiteral("msg")).toString());
            result.error = true;
        } else if (const std::optional<QString> failure = commandFailure(record)) {
            // A command that failed without an error record (a remote that is not configured, say)
            // still failed.
            if (result.details.isEmpty())
                result.details = failureReasons(output, *failure);
            result.error = true;
        }
    }
    return result;
}

QString SyncJobRunner::alertMessage(const RunResult& result)
{
    return QStringLiteral("Error: ") + result.details.join(QStringLiteral("\n\n"));
}

SyncJobRunner::RunRecord SyncJobRunner::prepareRun(const Job& job, bool withResync, bool withForce)
{
    const JobTarget t = readJob(job, SyncOptionsDefaults::run);
    RunRecord r;
    r.job = job;
    r.withResync = withResync;
    r.bisync = t.bisync;
    r.options = t.options;
    r.options.resync = t.bisync && (t.options.resync || withResync);
    r.options.force = t.bisync && (t.options.force || withForce);
    r.srcFs = t.src.fs;
    r.dstFs = t.dst.fs;
    r.dstIsLocal = t.dst.isLocal;
    r.srcIsLocal = t.src.isLocal;
    return r;
}

std::shared_ptr<SyncJobRunner::RunRecord> SyncJobRunner::prepared(const Job& job, bool withResync, bool withForce)
{
    try {
        return std::make_shared<RunRecord>(prepareRun(job, withResync, withForce));
    } catch (const std::exception& e) {
        const QString error = QString::fromUtf8(e.what());
        appLogError(QStringLiteral("runSync - Error: ") + error);
        addJobStateLog(QStringLiteral("ERROR"), QStringLiteral("Sync"), OperationStatus::exception, error);
        return nullptr;
    }
}

bool SyncJobRunner::runSync(std::optional<Job> job, bool withResync, bool withForce)
{
    std::shared_ptr<RunRecord> record = job ? prepared(*job, withResync, withForce) : nullptr;
    if (!record)
        return false;
    // Runs until its first wait, so the start request is out when this returns.
    run(std::move(record));
    return true;
}

QCoro::Task<int> SyncJobRunner::startSync(std::optional<Job> job, bool withResync, bool withForce)
{
    std::shared_ptr<RunRecord> record = job ? prepared(*job, withResync, withForce) : nullptr;
    if (!record)
        co_return -1;
    co_return co_await run(std::move(record));
}

void SyncJobRunner::tellNotRecorded(RunRecord& r, const QString& error)
{
    // Once a run: a file that refused its first row refuses the rest too.
    if (r.toldNotRecorded)
        return;
    r.toldNotRecorded = true;
    globalAlertProvider().addAlert(
        AppLocalizations::of().runNotRecorded(r.job.title.valueOr(QStringLiteral("Sync")), error));
}

QCoro::Task<int> SyncJobRunner::run(std::shared_ptr<RunRecord> r)
{
    appLogDebug(QStringLiteral("srcFs = ") + r->srcFs);
    appLogDebug(QStringLiteral("dstFs = ") + r->dstFs);
    appLogDebug(QStringLiteral("createEmptySrcDirs = ") +
                (r->options.createEmptySrcDirs ? QStringLiteral("true") : QStringLiteral("false")));
    int rcJobId = -1;
    if (r->bisync) {
        // A run stops at the deletion limit its dry run was shown with: rc sync/bisync keeps it from
        // rclone 1.63, the command line on every version.
        const ConnectionInfo* selected = API::selectedConnection();
        r->viaCommand = !(selected && API::bisyncOverRcKeepsMaxDelete(selected->rcloneVersion));
        if (r->viaCommand) {
            const CommandConfig::Answer config = co_await CommandConfig::forSelectedConnection();
            if (config.known) {
                const QString configPath = config.path;
                QCoro::Task<int> start = API::bisyncCommandJob(r->srcFs, r->dstFs, r->options, configPath);
                rcJobId = co_await std::move(start);
            } else {
                // Never against a configuration that may hold other remotes of the same names.
                appLogError(QStringLiteral("runSync - Error: ") + config.reason);
                addJobStateLog(QStringLiteral("ERROR"), QStringLiteral("Sync"), OperationStatus::failed, config.reason);
                globalAlertProvider().showAlert(
                    alertMessage({true,
                                  {AppLocalizations::of().labelValue(r->job.title.valueOr(QStringLiteral("Sync")),
                                                                     config.reason)}}));
            }
        } else {
            QCoro::Task<int> start = API::syncBisyncJob(r->srcFs, r->dstFs, r->options);
            rcJobId = co_await std::move(start);
        }
    } else {
        QCoro::Task<int> start = API::syncSyncJob(r->srcFs, r->dstFs, r->options);
        rcJobId = co_await std::move(start);
    }
    appLogDebug(QStringLiteral("jobId = ") + QString::number(rcJobId));
    const qint64 jobId = r->job.id.valueOr(0);
    if (rcJobId < 0) {
        // The rc operation has written its ERROR line to the job state log.
        Q_EMIT instance().runRefused(jobId);
        co_return rcJobId;
    }
    r->rcJobId = rcJobId;

    History row;
    row.jobId = jobId;
    row.startTime = historyTimeText(QDateTime::currentDateTime());
    row.status = History::kStatusRunning;
    try {
        r->historyId = co_await History::insert(row);
    } catch (const std::exception& e) {
        // rclone runs the job all the same: it is followed and shown, only not recorded.
        appLogError(
            QStringLiteral("The run of job %1 is not recorded: %2").arg(jobId).arg(QString::fromUtf8(e.what())));
        tellNotRecorded(*r, QString::fromUtf8(e.what()));
    }

    JobStatusFetchOptions options;
    options.jobGroupVisible = SettingsController::instance().value().showSyncJobs;
    // The group names the job's own remotes and folders, not its fs texts: the jobs area shows them and
    // opens them in the explorer, which takes remote names ("left:/" names no remote).
    const QString srcRemote = r->job.srcRemote.valueOr(QString());
    const QString dstRemote = r->job.dstRemote.valueOr(QString());
    options.srcPath = r->job.srcPath.valueOr(QString());
    options.dstPath = r->job.dstPath.valueOr(QString());
    options.onJobFinished = [r](JobGroupInfoPtr group) { return onJobFinished(r, std::move(group)); };
    QStringList refresh{r->dstIsLocal ? QStringLiteral("/:") + r->dstFs : r->dstFs};
    // A bidirectional sync changes its source as much as its destination.
    if (r->bisync)
        refresh.append(r->srcIsLocal ? QStringLiteral("/:") + r->srcFs : r->srcFs);
    // Not waited for: the job group is registered before this call first waits.
    jobStatusNotifier().addJobStatusFetch(rcJobId, refresh, dstRemote, JobGroupType::sync, srcRemote,
                                          std::move(options));
    if (r->job.id.hasValue())
        JobGroupRegistry::instance().setJobGroupJobManagerJobId(API::jobGroup(rcJobId), int(*r->job.id.value()));
    Q_EMIT instance().runAccepted(jobId, r->historyId.value_or(-1), rcJobId);
    co_return rcJobId;
}

qint64 SyncJobRunner::jobSeconds(const JobStatus& status)
{
    if (!status.startTime || !status.endTime)
        return 0;
    const QDateTime start = QDateTime::fromString(*status.startTime, Qt::ISODateWithMs);
    const QDateTime end = QDateTime::fromString(*status.endTime, Qt::ISODateWithMs);
    if (!start.isValid() || !end.isValid() || end < start)
        return 0;
    return start.msecsTo(end) / 1000;
}

namespace {

// job/stop ends a job with this error: the person stopped the run (in the jobs area, or to start it
// anew), so there is nothing to tell them; the history still shows the run as not completed.
bool wasStopped(const std::optional<JobStatus>& status)
{
    return status && status->error.value_or(QString()).trimmed() == QStringLiteral("context canceled");
}

} // namespace

QCoro::Task<> SyncJobRunner::onJobFinished(std::shared_ptr<RunRecord> r, JobGroupInfoPtr group)
{
    const qint64 jobId = r->job.id.valueOr(0);
    const qint64 historyId = r->historyId.value_or(-1);
    std::optional<History> row;
    try {
        if (r->historyId)
            row = co_await History::getHistory(historyId);
    } catch (const std::exception& e) {
        appLogError(
            QStringLiteral("The end of job %1 is not recorded: %2").arg(jobId).arg(QString::fromUtf8(e.what())));
        tellNotRecorded(*r, QString::fromUtf8(e.what()));
    }
    if (row) {
        const JobStatus status = co_await API::getJobStatus(r->rcJobId);
        r->finalStatus = status;
        const QString transferTime = JobGroupRegistry::instance().getJobGroupTransferTime(API::jobGroup(r->rcJobId));
        qint64 elapsed = elapsedSeconds(transferTime);
        // rclone before 1.61 reports a transfer time of 0 whatever it transferred; the job's own
        // duration is the nearest measure then.
        if (group && group->transferTime <= 0.0 && group->totalTransfers > 0)
            elapsed = jobSeconds(status);
        row->elapsedTime = elapsed;
        // rclone's error count misses a job that failed before it counted anything (a remote that is
        // gone, say); the job's own status says so. A job rclone no longer knows (the tracker gave it up
        // after rclone restarted) cannot be taken as done either.
        const bool unknown = !status.finished.value_or(false);
        // A command job succeeds as a job whatever the command did; its output says how the command ended.
        const std::optional<CommandOutcome> command = r->viaCommand ? commandOutcome(status) : std::nullopt;
        const bool failed = (group && group->errors >= 1) || unknown || status.success == std::optional(false) ||
                            (command && command->failed);
        if (command && command->failed && group) {
            // rclone reports the command's job a success whatever the command did: its failure is told
            // here, and the job is listed with the finished ones as a run that failed, which the tracker
            // does only for jobs that rclone reports failed.
            group->errors = std::max<qint64>(group->errors, 1);
            group->outcome = JobGroupInfo::Outcome::failed;
            if (group->failure.isEmpty())
                group->failure = bisyncLogResult(status).details.join(QStringLiteral("\n\n"));
            coreTransferredJobProvider().addEndedJob(r->rcJobId, group, false);
        }
        if (unknown) {
            const QString reason = AppLocalizations::of().runEndedUnreported(
                jobId, status.error.value_or(AppLocalizations::of().noStatusFromRclone()));
            appLogError(reason);
            addJobStateLog(QStringLiteral("ERROR"), QStringLiteral("Sync"), OperationStatus::failed, reason);
        }
        row->status = failed ? History::kStatusError : History::kStatusCompleted;
        // What arrived, from the job's final list of transfers where that holds them all; rclone's byte
        // count also holds what it sent again after a retry. A run that ended early moved less than it
        // set out to.
        row->numBytes = group ? group->transferredSize.value_or(group->bytes) : 0;
        row->numFiles = group ? group->transfers : 0;
        if (command) {
            // rclone counted in a process of its own; its closing statistics record has the figures.
            const QJsonObject stats = lastStats(command->output);
            row->numBytes = stats.value(QStringLiteral("bytes")).toInteger();
            row->numFiles = stats.value(QStringLiteral("transfers")).toInteger();
            row->elapsedTime = jobSeconds(status);
        }
        try {
            co_await History::update(*row);
            r->history = row;
        } catch (const std::exception& e) {
            appLogError(
                QStringLiteral("The end of job %1 is not recorded: %2").arg(jobId).arg(QString::fromUtf8(e.what())));
            tellNotRecorded(*r, QString::fromUtf8(e.what()));
        }
        if (r->bisync && r->job.id.hasValue()) {
            QStringList said = bisyncLogResult(status).details;
            said.append(status.error.value_or(QString()));
            if (const std::optional<QString> lock = failed ? BisyncCheck::lockFileIn(said) : std::nullopt)
                stoppingLocks().insert(jobId, *lock);
            else
                stoppingLocks().remove(jobId);
        }
    }
    if (r->job.id.hasValue()) {
        // Only this column: an edit saved meanwhile keeps everything else.
        Job done;
        done.id = *r->job.id.value();
        done.lastExecution = QDateTime::currentDateTime().toString(kJobTimeFormat);
        try {
            co_await Job::update(done);
        } catch (const std::exception& e) {
            appLogError(QStringLiteral("The last run of job %1 is not recorded: %2")
                            .arg(jobId)
                            .arg(QString::fromUtf8(e.what())));
            tellNotRecorded(*r, QString::fromUtf8(e.what()));
        }
    }
    Q_EMIT instance().runEnded(jobId, historyId);
    const bool readsLog = r->bisync && row && row->elapsedTime.valueOr(0) < kSecondPassBelowSeconds;
    if (readsLog) {
        secondPass(r); // nothing waits for it
    } else if (row && row->status.valueOr(QString()) == History::kStatusError && !wasStopped(r->finalStatus)) {
        // A failed run is said, not only recorded: rclone's reason for the job, or its error count.
        QString reason = r->finalStatus ? r->finalStatus->error.value_or(QString()) : QString();
        if (r->bisync && r->finalStatus) {
            const RunResult log = bisyncLogResult(*r->finalStatus);
            if (log.error)
                reason = log.details.join(QStringLiteral("\n\n"));
        }
        if (reason.isEmpty() && group)
            reason = AppLocalizations::of().rcloneCountedErrors(group->errors);
        globalAlertProvider().showAlert(alertMessage(
            {true, {AppLocalizations::of().labelValue(r->job.title.valueOr(QStringLiteral("Sync")), reason)}}));
    }
}

QCoro::Task<int> SyncJobRunner::resolveInterruptedRuns()
{
    // Runs are tracked only inside the process that started them: a row still "running" when the main
    // window starts belongs to a run whose end nobody will record (the program crashed or was killed,
    // or its rclone was restarted). Left as it is, the job would look busy and never failed.
    try {
        const QList<History> rows = co_await runOnDatabase([](QSqlDatabase& db) {
            const QList<History> running = SqlTable::readAll<History>(SqlTable::select(
                db, QStringLiteral("SELECT * FROM history WHERE status = ?"), {History::kStatusRunning}));
            SqlTable::exec(db, QStringLiteral("UPDATE history SET status = ? WHERE status = ?"),
                           {History::kStatusError, History::kStatusRunning});
            return running;
        });
        for (const History& row : rows) {
            const QString reason =
                QStringLiteral("The run of job %1 started at %2 was still marked running when the program started: "
                               "its end was never recorded, so it is recorded as failed")
                    .arg(row.jobId.valueOr(0))
                    .arg(row.startTime.valueOr(QString()));
            appLogWarning(reason);
            addJobStateLog(QStringLiteral("ERROR"), QStringLiteral("Sync"), OperationStatus::failed, reason);
        }
        co_return int(rows.size());
    } catch (const std::exception& e) {
        appLogError(QStringLiteral("Resolving interrupted runs failed: ") + QString::fromUtf8(e.what()));
    }
    co_return 0;
}

std::optional<SyncJobRunner::CommandOutcome> SyncJobRunner::commandOutcome(const JobStatus& status)
{
    if (!status.output)
        return std::nullopt;
    const QJsonValue result = status.output->value(QStringLiteral("result"));
    const QJsonValue error = status.output->value(QStringLiteral("error"));
    if (!result.isString() || !error.isBool())
        return std::nullopt;
    return CommandOutcome{error.toBool(), result.toString()};
}

QJsonObject SyncJobRunner::lastStats(const QString& output)
{
    QJsonObject stats;
    for (const std::optional<QJsonObject>& record : logRecords(output)) {
        if (record && record->value(QStringLiteral("stats")).isObject())
            stats = record->value(QStringLiteral("stats")).toObject();
    }
    return stats;
}

SyncJobRunner::RunResult SyncJobRunner::bisyncLogResult(const JobStatus& status)
{
    // The bisync job's own log: rclone keeps what the job wrote in its status output ({"output": "..."}),
    // as plain dated lines, or as JSON records when rclone logs in JSON.
    static const QRegularExpression errorLine(
        QStringLiteral("^(?:\\d{4}/\\d\\d/\\d\\d \\d\\d:\\d\\d:\\d\\d )?ERROR : (.*)$"));
    RunResult result;
    QStringList texts;
    std::function<void(const QJsonObject&)> collect = [&](const QJsonObject& o) {
        for (auto it = o.begin(); it != o.end(); ++it) {
            if (it.value().isString() && it.key() == QStringLiteral("output"))
                texts.append(it.value().toString());
            else if (it.value().isObject())
                collect(it.value().toObject());
        }
    };
    if (status.output)
        collect(*status.output);
    // A run through core/command: rclone's whole log is the command's result.
    const std::optional<CommandOutcome> command = commandOutcome(status);
    if (command)
        texts.append(command->output);
    for (const QString& text : std::as_const(texts)) {
        for (const QString& raw : text.split(QLatin1Char('\n'))) {
            const QString line = raw.trimmed();
            if (line.startsWith(QLatin1Char('{'))) {
                const QJsonObject record = QJsonDocument::fromJson(line.toUtf8()).object();
                if (record.value(QStringLiteral("level")) == QStringLiteral("error"))
                    result.details.append(record.value(QStringLiteral("msg")).toString());
                continue;
            }
            const QRegularExpressionMatch m = errorLine.match(line);
            if (m.hasMatch())
                result.details.append(m.captured(1));
        }
    }
    if (result.details.isEmpty() && status.success == std::optional(false) &&
        !status.error.value_or(QString()).isEmpty())
        result.details.append(*status.error);
    // A command that failed before it logged in JSON ("Failed to bisync: prior lock file found: ...").
    if (result.details.isEmpty() && command && command->failed)
        result.details = failureReasons(command->output, QStringLiteral("rclone bisync failed"));
    result.error = !result.details.isEmpty();
    return result;
}

QCoro::Task<> SyncJobRunner::secondPass(std::shared_ptr<RunRecord> r)
{
    // rclone's messages come from the finished job itself. Running the bisync again to read them would
    // change files a second time, outside the tracker and beyond Cancel.
    const qint64 jobId = r->job.id.valueOr(0);
    const qint64 historyId = *r->historyId;
    const RunResult result = r->finalStatus ? bisyncLogResult(*r->finalStatus) : RunResult{};
    if (result.error) {
        History row = *r->history;
        row.status = History::kStatusError;
        QCoro::Task<> write = History::update(row);
        globalAlertProvider().showAlert(alertMessage(result));
        try {
            co_await std::move(write);
        } catch (const std::exception& e) {
            appLogError(QStringLiteral("The failure of job %1 is not recorded: %2")
                            .arg(jobId)
                            .arg(QString::fromUtf8(e.what())));
            tellNotRecorded(*r, QString::fromUtf8(e.what()));
        }
    }
    Q_EMIT instance().secondPassEnded(jobId, historyId, result.error);
}

namespace {

bool reportsFinished(const JobStatusReply& reply)
{
    // rclone forgets a job a while after it ended (and on a restart); it then runs no more either. For
    // an id it does not hold it answers 500 "job not found" (1.60 and 1.75 alike); the reply's body is
    // not kept, and no other answer to a well-formed job/status has that code.
    return reply.status.finished.value_or(false) || reply.httpStatus == 500;
}

} // namespace

QCoro::Task<bool> SyncJobRunner::stopRuns(QList<int> rcJobIds, std::chrono::milliseconds bound)
{
    static constexpr auto kPollInterval = std::chrono::milliseconds(250);
    for (int id : std::as_const(rcJobIds))
        co_await API::cancelJob(id);
    const QDeadlineTimer deadline(bound);
    QList<int> pending = rcJobIds;
    while (!pending.isEmpty()) {
        QList<int> still;
        for (int id : std::as_const(pending)) {
            const JobStatusReply reply = co_await API::getJobStatusReply(id);
            if (!reportsFinished(reply))
                still.append(id);
        }
        pending = still;
        if (pending.isEmpty())
            break;
        if (deadline.hasExpired()) {
            appLogWarning(QStringLiteral("Stopped jobs still running: ") + QString::number(pending.size()));
            co_return false;
        }
        co_await QCoro::sleepFor(kPollInterval);
    }
    co_return true;
}
