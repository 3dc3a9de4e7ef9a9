// The rc operations that start jobs on files and folders, and the sync through core/command.
#include "core/rc/api.h"

#include "core/json/json_body.h"
#include "core/json/json_fields.h"
#include "core/json/json_util.h"
#include "core/log/program_log.h"
#include "core/model/connection_info.h"
#include "core/model/job_group_type.h"
#include "core/model/job_state_log.h"
#include "core/model/sync_options.h"
#include "core/paths/rclone_path.h"
#include "core/rc/api_reply.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>

#include <functional>
#include <stdexcept>

namespace {

const QString kInfo = QStringLiteral("INFO");
const QString kError = QStringLiteral("ERROR");
const QString kSync = QStringLiteral("Sync");
const QString kDelete = QStringLiteral("Delete");

// What differs between the job operations; runJob does the rest. The callers fill it by position
// in braces, so a new field belongs at the end with a default, or each of those lists has to
// change. An empty bodyLinePrefix logs the bare body.
struct JobCall {
    QString endpoint;
    QString jobType;
    QString refusalLine;         // followed by the status code
    QString failurePrefix;       // followed by the error's text
    QString bodyLinePrefix;      // before the encoded body in its debug line
    bool replyLineFirst = false; // log the reply whatever the status, as "responseString: ..."
};

// For "sync/copy" this gives "Failed to sync/copy. Status Code: ", to which runJob appends the
// number.
QString syncRefusalLine(const QString& endpoint)
{
    return QStringLiteral("Failed to ") + endpoint + QStringLiteral(". Status Code: ");
}

QString boolText(bool b)
{
    return b ? QStringLiteral("true") : QStringLiteral("false");
}

// The uniform job call: one POST, one job state log line, the job id or -1.
QCoro::Task<int> runJob(JobCall call, std::function<QByteArray()> makeBody)
{
    // Declared outside the try because two ways lead to the common ending below: a request without
    // a reply, and an exception. Both are logged as OperationStatus::exception, while an HTTP
    // error is logged as failed and returns earlier.
    QString error;
    try {
        // The body is built inside the try, so a throw from makeBody, such as maxDepthNumber's for
        // an unreadable depth, becomes a log line and -1 and no request goes out. Built by the
        // callers instead, it would throw past them.
        const QByteArray body = makeBody();
        appLogDebug(call.bodyLinePrefix + QString::fromUtf8(body));
        const API::RcResponse r = co_await API::post(call.endpoint, body);
        // With replyLineFirst the reply is logged before its status is looked at, so the text of a
        // refusal is in the debug log too; otherwise only a 200 reply is logged.
        if (call.replyLineFirst)
            appLogDebug(QStringLiteral("responseString: ") + QString::fromUtf8(r.body));
        if (r.status == 200) {
            if (!call.replyLineFirst)
                appLogDebug(QString::fromUtf8(r.body));
            const QJsonObject reply = apireply::decodeObject(r.body);
            const QJsonValue id = reply.value(QStringLiteral("jobid"));
            // {"jobid": 12} gives 12 and {} gives 0, the usual reply to a call that was not
            // asynchronous. An exception while reading the reply ends in the catch, so the caller
            // gets -1 although the status was 200.
            const int jobId = id.isUndefined() ? 0 : int(JsonFields::wholeInt(id, QStringLiteral("jobid")));
            API::reportJobState(kInfo, call.jobType, OperationStatus::success, apireply::compact(reply));
            co_return jobId;
        }
        if (r.status != 0) {
            appLogError(call.refusalLine + QString::number(r.status));
            API::reportJobState(kError, call.jobType, OperationStatus::failed, apireply::statusCodeDetails(r.status));
            co_return -1;
        }
        error = r.error;
    } catch (const std::exception& e) {
        error = QString::fromUtf8(e.what());
    }
    appLogError(call.failurePrefix + error);
    API::reportJobState(kError, call.jobType, OperationStatus::exception, error);
    co_return -1;
}

// rclone answers 400 to a text MaxDepth: it has to be a JSON integer.
qint64 maxDepthNumber(const QString& text)
{
    // " 3 " gives 3 and "-1" gives -1; an empty text or "2.5" throws. The syncConfig calls run
    // inside runJob's makeBody, which is where the exception is caught.
    bool ok = false;
    const qint64 depth = text.trimmed().toLongLong(&ok);
    if (!ok)
        throw std::invalid_argument("MaxDepth is not a whole number: " + text.toStdString());
    return depth;
}

// The "_config" object, which rclone applies to this one call. MaxDepth is left out when unset, so
// that rclone's own setting stands. May throw through maxDepthNumber, so call it only while a job
// body is being built.
JsonBody syncConfig(const SyncOptions& o)
{
    JsonBody config;
    config.add(QStringLiteral("Transfers"), o.Transfers)
        .add(QStringLiteral("Checkers"), o.Checkers)
        .add(QStringLiteral("MultiThreadStreams"), o.MultiThreadStreams)
        .add(QStringLiteral("Retries"), o.Retries)
        .add(QStringLiteral("CheckSum"), o.CheckSum);
    if (o.MaxDepth)
        config.add(QStringLiteral("MaxDepth"), maxDepthNumber(*o.MaxDepth));
    return config;
}

// The "_filter" object of the same call. MaxSize is a number of mebibytes as text: "100" is sent
// as "100M", the same suffix that coreCommandArguments adds. ExcludeRule is sent even when empty,
// as an empty array.
JsonBody syncFilter(const SyncOptions& o)
{
    JsonBody filter;
    if (o.MaxAge)
        filter.add(QStringLiteral("MaxAge"), *o.MaxAge);
    if (o.MaxSize)
        filter.add(QStringLiteral("MaxSize"), *o.MaxSize + QLatin1Char('M'));
    filter.add(QStringLiteral("ExcludeRule"), QJsonArray::fromStringList(o.ExcludeRule));
    return filter;
}

// The helpers below are plain functions handing back runJob's task: a braced temporary inside a
// co_await expression breaks the GCC 12 rule (ARCHITECTURE.md).
QCoro::Task<int> fileJob(QString endpoint, QString name, QString refusalLine, QString srcRemote, QString srcPath,
                         QString dstRemote, QString dstPath, JobGroupType type)
{
    appLogDebug(QStringLiteral(">>> API: ") + name + QStringLiteral(": srcRemote=") + srcRemote +
                QStringLiteral(", srcPath=") + srcPath + QStringLiteral(", dstRemote=") + dstRemote +
                QStringLiteral(", dstPath=") + dstPath);
    // The lambda copies what it uses: runJob keeps it in its own coroutine frame, which outlives
    // this function's parameters once the request is waiting.
    return runJob({endpoint, jobGroupTypeLabel(type), refusalLine, name + QStringLiteral(" - Error: "), {}}, [=] {
        // The selection is read and used within the building of the body, before the request
        // suspends, so the pointer is not held while the selection could change. Without a
        // selection the paths are split by the rules for other systems.
        const ConnectionInfo* selected = API::selectedConnection();
        const bool windows = selected && selected->os() == u"windows";
        // rclone's single-file operations take each side as a file system and a path relative to
        // it, so both locations are split in two: srcFs with srcRemote, dstFs with dstRemote.
        const auto [srcFs, srcRel] = getFsPath(srcRemote, srcPath, windows);
        const auto [dstFs, dstRel] = getFsPath(dstRemote, dstPath, windows);
        return JsonBody()
            .add(QStringLiteral("srcFs"), srcFs)
            .add(QStringLiteral("srcRemote"), srcRel)
            .add(QStringLiteral("dstFs"), dstFs)
            .add(QStringLiteral("dstRemote"), dstRel)
            .add(QStringLiteral("_async"), true)
            .toJson();
    });
}

// The common part of copying and moving a folder. Empty folders are created at the destination in
// both cases; this does not depend on any option, unlike in syncSyncJob.
QCoro::Task<int> folderJob(QString endpoint, QString name, QString srcFs, QString dstFs, JobGroupType type,
                           bool deleteEmptySrcDirs)
{
    appLogDebug(QStringLiteral(">>> API: ") + name + QStringLiteral(": src=") + srcFs + QStringLiteral(", dst=") +
                dstFs);
    return runJob(
        {endpoint, jobGroupTypeLabel(type), syncRefusalLine(endpoint), name + QStringLiteral(" - Error: "), {}}, [=] {
            JsonBody body;
            body.add(QStringLiteral("srcFs"), srcFs)
                .add(QStringLiteral("dstFs"), dstFs)
                .add(QStringLiteral("createEmptySrcDirs"), true);
            // Only the move sets this, so that the source's emptied folders go as well. A copy
            // leaves the key out altogether.
            if (deleteEmptySrcDirs)
                body.add(QStringLiteral("deleteEmptySrcDirs"), true);
            return body.add(QStringLiteral("_async"), true).toJson();
        });
}

// The common part of the operations on one path. `async` decides what the result means: with true
// rclone answers at once with a job id, with false it answers when the work is done and, having no
// jobid to give, leads runJob to 0.
QCoro::Task<int> fsRemoteJob(QString endpoint, QString name, QString jobType, QString refusalLine, QString fs,
                             QString remote, bool async, QString extraDebug = {}, bool replyLineFirst = false)
{
    appLogDebug(QStringLiteral(">>> API: ") + name + QStringLiteral(": fs=") + fs + QStringLiteral(", remote=") +
                remote + extraDebug);
    return runJob({endpoint, jobType, refusalLine, name + QStringLiteral(" - Error: "), {}, replyLineFirst}, [=] {
        return JsonBody()
            .add(QStringLiteral("fs"), fs)
            .add(QStringLiteral("remote"), remote)
            .add(QStringLiteral("_async"), async)
            .toJson();
    });
}

// (major, minor) of a version text such as "v1.60.1" or "v1.66.0-beta.7712"; nothing when unreadable.
std::optional<std::pair<int, int>> versionOf(const QString& text)
{
    // Anchored at the start only, so what follows the minor number does not matter:
    // "v1.66.0-beta.7712" gives (1, 66). "v1" has no minor number and gives nothing.
    static const QRegularExpression re(QStringLiteral("^v?(\\d+)\\.(\\d+)"));
    const auto m = re.match(text.trimmed());
    if (!m.hasMatch())
        return std::nullopt;
    return std::pair{m.captured(1).toInt(), m.captured(2).toInt()};
}

// bisync learnt --create-empty-src-dirs in rclone 1.64; older versions stop at the unknown flag.
bool bisyncKnowsCreateEmptySrcDirs(const QString& rcloneVersion)
{
    // The pair compares as numbers, major first: 1.9 is below 1.64, and 2.0 is above it. An
    // unreadable or empty version counts as too old, which leaves the flag out rather than risk a
    // run that stops at it.
    const auto v = versionOf(rcloneVersion);
    return v && *v >= std::pair{1, 64};
}

// The error of a core/command STREAM reply: rclone answers 200 even when the command failed, and then
// ends its output with an object holding "error" and "status". Empty when the command succeeded.
QString commandError(const QString& output)
{
    // The output is a run of JSON log records, and only the last object can be the closing one.
    // Output without any object counts as success.
    const QStringList objects = extractJsonStrings(output);
    if (objects.isEmpty())
        return {};
    const QJsonObject last = QJsonDocument::fromJson(objects.last().toUtf8()).object();
    const QJsonValue error = last.value(QStringLiteral("error"));
    const QJsonValue status = last.value(QStringLiteral("status"));
    // "path" or "input" marks rclone's closing object. The last object may just as well be an
    // ordinary log record, and without this test a field of such a record could be taken for the
    // outcome of the command.
    const bool isTrailer = last.contains(QStringLiteral("path")) || last.contains(QStringLiteral("input"));
    if (!isTrailer)
        return {};
    // The message goes before the status. With an empty "error" and a status of 500 the result is
    // "Status Code: 500"; with a status of 200, or none, it is empty and the command counts as
    // succeeded.
    if (error.isString() && !error.toString().isEmpty())
        return error.toString();
    if (status.isDouble() && status.toInt() != 200)
        return QStringLiteral("Status Code: ") + QString::number(status.toInt());
    return {};
}

} // namespace

QCoro::Task<int> API::copyFileJob(QString srcRemote, QString srcPath, QString dstRemote, QString dstPath,
                                  JobGroupType type)
{
    return fileJob(QStringLiteral("operations/copyfile"), QStringLiteral("copyFileJob"),
                   QStringLiteral("Failed to copy file. Status Code: "), srcRemote, srcPath, dstRemote, dstPath, type);
}

QCoro::Task<int> API::moveFileJob(QString srcRemote, QString srcPath, QString dstRemote, QString dstPath,
                                  JobGroupType type)
{
    return fileJob(QStringLiteral("operations/movefile"), QStringLiteral("moveFileJob"),
                   QStringLiteral("Failed to move file. Status Code: "), srcRemote, srcPath, dstRemote, dstPath, type);
}

QCoro::Task<int> API::syncCopyJob(QString srcFs, QString dstFs, JobGroupType type)
{
    return folderJob(QStringLiteral("sync/copy"), QStringLiteral("syncCopyJob"), srcFs, dstFs, type, false);
}

// The last argument is the one difference from syncCopyJob besides the endpoint: it has rclone
// remove the source folders that the move has emptied.
QCoro::Task<int> API::syncMoveJob(QString srcFs, QString dstFs, JobGroupType type)
{
    return folderJob(QStringLiteral("sync/move"), QStringLiteral("syncMoveJob"), srcFs, dstFs, type, true);
}

QCoro::Task<int> API::syncSyncJob(QString srcFs, QString dstFs, SyncOptions options)
{
    appLogDebug(QStringLiteral(">>> API: syncSyncJob: src=") + srcFs + QStringLiteral(", dst=") + dstFs);
    const QString endpoint = QStringLiteral("sync/sync");
    // Both option objects are built inside the lambda, so a MaxDepth that is no number ends as a
    // logged failure and -1, with nothing sent.
    return runJob({endpoint, kSync, syncRefusalLine(endpoint), QStringLiteral("syncSyncJob - Error: "), {}}, [=] {
        return JsonBody()
            .add(QStringLiteral("srcFs"), srcFs)
            .add(QStringLiteral("dstFs"), dstFs)
            .add(QStringLiteral("createEmptySrcDirs"), options.createEmptySrcDirs)
            .add(QStringLiteral("_async"), true)
            .add(QStringLiteral("_config"), syncConfig(options))
            .add(QStringLiteral("_filter"), syncFilter(options))
            .toJson();
    });
}

bool API::bisyncOverRcKeepsMaxDelete(const QString& rcloneVersion)
{
    // An unreadable version answers false, so an unknown rclone is treated as one that would
    // misread the limit.
    const auto v = versionOf(rcloneVersion);
    return v && *v >= std::pair{1, 63};
}

QCoro::Task<int> API::syncBisyncJob(QString path1, QString path2, SyncOptions options)
{
    appLogDebug(QStringLiteral(">>> API: syncBisyncJob: src=") + path1 + QStringLiteral(", dst=") + path2);
    const QString endpoint = QStringLiteral("sync/bisync");
    const ConnectionInfo* selected = API::selectedConnection();
    // Settled here, and only the bool goes into the lambda: the connection pointer is not kept in
    // a coroutine that outlives this call. Without a selection the limit is not sent.
    const bool sendsMaxDelete = selected && bisyncOverRcKeepsMaxDelete(selected->rcloneVersion);
    return runJob({endpoint, kSync, syncRefusalLine(endpoint), QStringLiteral("syncBisyncJob - Error: "),
                   QStringLiteral("syncBiSyncJob: ")},
                  [=] {
                      JsonBody body;
                      body.add(QStringLiteral("path1"), path1)
                          .add(QStringLiteral("path2"), path2)
                          .add(QStringLiteral("resync"), options.resync)
                          .add(QStringLiteral("createEmptySrcDirs"), options.createEmptySrcDirs)
                          .add(QStringLiteral("force"), options.force);
                      // The key is left out rather than sent to an older rclone, which would take
                      // a limit of 50 percent for 50 deletions counted across the process.
                      if (sendsMaxDelete)
                          body.add(QStringLiteral("maxDelete"), options.maxDelete);
                      // rclone 1.60 refuses a bisync without a check-sync mode.
                      return body.add(QStringLiteral("checkSync"), QStringLiteral("true"))
                          .add(QStringLiteral("_async"), true)
                          .add(QStringLiteral("_config"), syncConfig(options))
                          .add(QStringLiteral("_filter"), syncFilter(options))
                          .toJson();
                  });
}

QCoro::Task<int> API::bisyncCommandJob(QString path1, QString path2, SyncOptions options, QString configPath)
{
    appLogDebug(QStringLiteral(">>> API: bisyncCommandJob: src=") + path1 + QStringLiteral(", dst=") + path2);
    const ConnectionInfo* selected = API::selectedConnection();
    // Copied out of the connection, which need not stay selected. Without a selection the empty
    // text makes coreCommandArguments leave out the flag that needs a known version.
    const QString version = selected ? selected->rcloneVersion : QString();
    // The line added next has to stand before "--", since everything after it is read as a
    // location. coreCommandArguments puts that separator in every list, ahead of both locations,
    // so the first exact match is the separator even if a location is itself called "--".
    QStringList args = coreCommandArguments(path1, path2, options, configPath, true, false, version);
    // rclone writes its closing statistics at NOTICE only for a dry run; the run's history needs them.
    args.insert(args.indexOf(QStringLiteral("--")), QStringLiteral("--stats-log-level=NOTICE"));
    const QString endpoint = QStringLiteral("core/command");
    // The refusal line names sync/bisync although the request goes to core/command, so both ways
    // of running a bisync leave the same line in the log.
    return runJob({endpoint, kSync, syncRefusalLine(QStringLiteral("sync/bisync")),
                   QStringLiteral("bisyncCommandJob - Error: "), QStringLiteral("bisyncCommandJob: ")},
                  [=] {
                      // The whole output in the job's status: a streamed reply has no reader once the
                      // request that started the job has been answered.
                      return JsonBody()
                          .add(QStringLiteral("command"), QStringLiteral("bisync"))
                          .add(QStringLiteral("arg"), QJsonArray::fromStringList(args))
                          .add(QStringLiteral("returnType"), QStringLiteral("COMBINED_OUTPUT"))
                          .add(QStringLiteral("_async"), true)
                          .toJson();
                  });
}

QCoro::Task<int> API::deleteFileJob(QString fs, QString remote)
{
    return fsRemoteJob(QStringLiteral("operations/deletefile"), QStringLiteral("deleteFileJob"), kDelete,
                       QStringLiteral("Failed to delete file. Status Code: "), fs, remote, true);
}

// operations/purge removes the folder with all its contents and takes no account of filters;
// deleteEmptyDirectoryJob is the call that spares a folder with entries.
QCoro::Task<int> API::deleteDirectoryJob(QString fs, QString remote)
{
    return fsRemoteJob(QStringLiteral("operations/purge"), QStringLiteral("deleteDirectoryJob"), kDelete,
                       QStringLiteral("Failed to delete directory. Status Code: "), fs, remote, true);
}

// rmdir fails on a folder that holds anything. Because the call is not asynchronous, that failure
// comes back as an HTTP error and so as -1, where a job would have shown it only in its later
// status.
QCoro::Task<int> API::deleteEmptyDirectoryJob(QString fs, QString remote)
{
    return fsRemoteJob(QStringLiteral("operations/rmdir"), QStringLiteral("deleteEmptyDirectoryJob"), kDelete,
                       QStringLiteral("Failed to delete directory. Status Code: "), fs, remote, false);
}

// Gives a job id with `async` and 0 without it; -1 means failure in both cases. The closing `true`
// is replyLineFirst.
QCoro::Task<int> API::createDirectoryJob(QString fs, QString remote, JobGroupType type, bool async)
{
    return fsRemoteJob(QStringLiteral("operations/mkdir"), QStringLiteral("createDirectoryJob"),
                       jobGroupTypeLabel(type), QStringLiteral("Failed to create directory. Status Code: "), fs, remote,
                       async, QStringLiteral(", async=") + boolText(async), true);
}

// Does not go through runJob, which reduces every failure to -1; the dialog needs the reason. The
// job state log still gets its one line on each way out.
QCoro::Task<API::MakeFolderReply> API::makeFolder(QString fs, QString remote)
{
    appLogDebug(QStringLiteral(">>> API: makeFolder: fs=") + fs + QStringLiteral(", remote=") + remote);
    const QString jobType = jobGroupTypeLabel(JobGroupType::newFolder);
    const QByteArray body = JsonBody().add(QStringLiteral("fs"), fs).add(QStringLiteral("remote"), remote).toJson();
    const QString endpoint = QStringLiteral("operations/mkdir");
    const RcResponse r = co_await API::post(endpoint, body);
    // The body has no "_async", so a 200 means that the folder has been made, not that a job has
    // begun.
    if (r.status == 200) {
        API::reportJobState(kInfo, jobType, OperationStatus::success, QString());
        co_return MakeFolderReply{true, QString()};
    }
    QString why = r.error;
    if (r.status != 0) {
        appLogError(QStringLiteral("Failed to create directory. Status Code: ") + QString::number(r.status));
        API::reportJobState(kError, jobType, OperationStatus::failed, apireply::statusCodeDetails(r.status));
        // The raw body is the fallback and rclone's "error" replaces it: {"error": "permission
        // denied"} gives "permission denied", while a body that is not JSON is passed on as it is.
        why = QString::fromUtf8(r.body).trimmed();
        try {
            const QJsonValue error = apireply::decodeObject(r.body).value(QStringLiteral("error"));
            if (error.isString() && !error.toString().isEmpty())
                why = error.toString();
        } catch (const std::exception&) {
        }
        co_return MakeFolderReply{false, why};
    }
    appLogError(QStringLiteral("makeFolder - Error: ") + why);
    API::reportJobState(kError, jobType, OperationStatus::exception, why);
    co_return MakeFolderReply{false, why};
}

// Builds the list for a plain sync and for a bisync, for real and dry runs alike, so that a
// preview is made with the same options as its run. It reads no connection: the version comes in
// as a parameter.
QStringList API::coreCommandArguments(const QString& source, const QString& destination, const SyncOptions& o,
                                      const QString& configPath, bool bidirectional, bool dryRun,
                                      const QString& rcloneVersion)
{
    // Each option and its value form one argument joined by "=", so a value with spaces or a
    // leading "-" needs no quoting and cannot be read as another flag.
    QStringList args{QStringLiteral("--transfers=") + QString::number(o.Transfers),
                     QStringLiteral("--multi-thread-streams=") + QString::number(o.MultiThreadStreams),
                     QStringLiteral("--checkers=") + QString::number(o.Checkers),
                     QStringLiteral("--retries=") + QString::number(o.Retries),
                     QStringLiteral("--use-json-log=true"),
                     QStringLiteral("--log-level=NOTICE")};
    // The command runs as a process of its own; without this flag it would look for its config
    // file by itself and might not know the same remotes.
    if (!configPath.isEmpty())
        args << QStringLiteral("--config=") + configPath;
    if (dryRun)
        args << QStringLiteral("--dry-run");
    // --resync and --force belong to bisync; a plain sync would stop at them as unknown flags, so
    // those options are ignored there.
    if (bidirectional && o.resync)
        args << QStringLiteral("--resync");
    if (o.CheckSum)
        args << QStringLiteral("--checksum");
    if (bidirectional && o.force)
        args << QStringLiteral("--force");
    // Spelt out, so that a dry run and the run it stands for stop at the same number of deletions.
    if (bidirectional)
        args << QStringLiteral("--max-delete=") + QString::number(o.maxDelete);
    // A plain sync gets the flag whenever the option is set. A bisync gets it with "v1.64.0" but
    // not with "v1.63.1" or an empty version.
    if (o.createEmptySrcDirs && (!bidirectional || bisyncKnowsCreateEmptySrcDirs(rcloneVersion)))
        args << QStringLiteral("--create-empty-src-dirs");
    if (o.MaxAge)
        args << QStringLiteral("--max-age=") + *o.MaxAge;
    // Passed as the text it is, without maxDepthNumber: on a command line rclone parses the number
    // itself, and a bad one shows up as a failed command.
    if (o.MaxDepth)
        args << QStringLiteral("--max-depth=") + *o.MaxDepth;
    if (o.MaxSize)
        args << QStringLiteral("--max-size=") + *o.MaxSize + QLatin1Char('M');
    // One flag for each pattern, in the order of the list.
    for (const QString& pattern : o.ExcludeRule)
        args << QStringLiteral("--exclude=") + pattern;
    // The locations come last, after "--": a folder whose name begins with "-" is a location, never a
    // flag.
    args << QStringLiteral("--") << source << destination;
    return args;
}

// Drops the reason of a failure: an empty text can be a failed request or a command that printed
// nothing. Callers that must tell these apart use runSyncCommand.
QCoro::Task<QString> API::runSyncJobWithCoreCommand(QString source, QString destination, SyncOptions options,
                                                    QString configPath, bool bidirectional, bool dryRun)
{
    const SyncCommandReply reply =
        co_await runSyncCommand(source, destination, options, configPath, bidirectional, dryRun);
    co_return reply.output;
}

// Waits until the command has ended. Read `delivered` and `error` together: both are set when the
// command ran and failed, and only `error` when the request itself did.
QCoro::Task<API::SyncCommandReply> API::runSyncCommand(QString source, QString destination, SyncOptions options,
                                                       QString configPath, bool bidirectional, bool dryRun)
{
    const ConnectionInfo* selected = API::selectedConnection();
    // Taken before the co_await; the connection pointer is not touched once the request is
    // waiting, as the selection may change meanwhile.
    const QString version = selected ? selected->rcloneVersion : QString();
    const QStringList args =
        coreCommandArguments(source, destination, options, configPath, bidirectional, dryRun, version);
    const QByteArray body =
        JsonBody()
            .add(QStringLiteral("command"), bidirectional ? QStringLiteral("bisync") : QStringLiteral("sync"))
            .add(QStringLiteral("arg"), QJsonArray::fromStringList(args))
            .add(QStringLiteral("_async"), false)
            .add(QStringLiteral("returnType"), QStringLiteral("STREAM"))
            .toJson();
    const RcResponse r = co_await post(QStringLiteral("core/command"), body);
    SyncCommandReply reply;
    if (r.status == 200) {
        reply.output = QString::fromUtf8(r.body);
        reply.delivered = true;
        // The status cannot tell a failed command from a good one here, so the verdict comes from
        // the end of the output.
        const QString failure = commandError(reply.output);
        if (failure.isEmpty()) {
            API::reportJobState(kInfo, kSync, OperationStatus::success, reply.output);
            co_return reply;
        }
        // The command ran and failed: its output says why. It goes to the caller as well, which reads
        // rclone's error records out of it; an empty text would pass the failure off as a run that did
        // nothing.
        reply.error = failure;
        appLogError(QStringLiteral("runSyncJobWithCoreCommand - Error: ") + failure);
        API::reportJobState(kError, kSync, OperationStatus::failed, reply.output);
        co_return reply;
    }
    if (r.status != 0) {
        // rclone's own words when it gave any ({"error": "..."}), else the status.
        const QJsonObject refusal = QJsonDocument::fromJson(r.body).object();
        // Needs no try: QJsonDocument::fromJson gives a null document for a body that is not JSON,
        // which leads to an empty object and an empty text. Only the caller gets rclone's words;
        // the log line keeps to the status.
        const QString said = refusal.value(QStringLiteral("error")).toString();
        reply.error = said.isEmpty() ? apireply::statusCodeDetails(r.status)
                                     : apireply::statusCodeDetails(r.status) + QStringLiteral(": ") + said;
        appLogError(QStringLiteral("Failed to dry run. Status Code: ") + QString::number(r.status));
        API::reportJobState(kError, kSync, OperationStatus::failed, apireply::statusCodeDetails(r.status));
        co_return reply;
    }
    // The fallback text keeps `error` non-empty for every failed request, so that a caller can
    // test it alone.
    reply.error = r.error.isEmpty() ? QStringLiteral("no reply from rclone") : r.error;
    appLogError(QStringLiteral("runSyncJobWithCoreCommand - Error: ") + r.error);
    API::reportJobState(kError, kSync, OperationStatus::exception, r.error);
    co_return reply;
}
