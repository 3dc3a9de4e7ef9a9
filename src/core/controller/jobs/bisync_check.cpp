#include "core/controller/jobs/bisync_check.h"

#include "core/controller/jobs/sync_job_runner.h"
#include "core/controller/provider/job_state_log_notifier.h"
#include "core/db/history.h"
#include "core/json/json_body.h"
#include "core/l10n/app_localizations.h"
#include "core/log/program_log.h"
#include "core/rc/api.h"
#include "core/text/ansi_parser.h"

#include <QDir>
#include <QFile>
#include <QHostAddress>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QUrl>

#include <algorithm>

#ifdef Q_OS_UNIX
#include <cerrno>
#include <csignal>
#endif

using namespace Qt::StringLiterals;

namespace {

QStringList plain(const QStringList& messages)
{
    QStringList out;
    for (const QString& m : messages)
        out.append(AnsiParser::plainText(m).trimmed());
    return out;
}

bool anyContains(const QStringList& messages, QStringView text)
{
    for (const QString& m : messages) {
        if (m.contains(text))
            return true;
    }
    return false;
}

struct DryRunRead {
    bool delivered = false;
    SyncDryRun::Result result;
    QStringList errors; // rclone's error records, plain
    QString failure;    // why the request failed
};

QCoro::Task<DryRunRead> readDryRun(SyncDryRun::Setup setup)
{
    DryRunRead read;
    const API::SyncCommandReply reply = co_await SyncDryRun::dryRunOutput(setup);
    if (!reply.delivered) {
        read.failure = reply.error;
        co_return read;
    }
    read.delivered = true;
    read.result = SyncDryRun::collectDryRunResult(reply.output.trimmed(), false);
    read.errors = plain(SyncJobRunner::collectRunResult(reply.output).details);
    if (read.result.error) {
        for (const QString& reason : SyncDryRun::refusalReasons(reply.output)) {
            const bool told = std::any_of(read.errors.cbegin(), read.errors.cend(), [&reason](const QString& m) {
                return m.contains(reason, Qt::CaseInsensitive);
            });
            if (!told)
                read.errors.append(reason);
        }
    }
    co_return read;
}

// rclone is on this machine when its address is a loopback one: its process ids are ours to look at.
bool rcloneIsLocal()
{
    const QUrl url(API::serverURL());
    const QString host = url.host();
    if (host.compare(u"localhost"_s, Qt::CaseInsensitive) == 0)
        return true;
    const QHostAddress address(host);
    return !address.isNull() && address.isLoopback();
}

// Whether an rclone process of that id runs on this machine; none when that cannot be told here.
std::optional<bool> rcloneProcessRuns(qint64 pid)
{
#ifdef Q_OS_LINUX
    QFile comm(u"/proc/%1/comm"_s.arg(pid));
    if (!comm.open(QIODevice::ReadOnly))
        return QDir(u"/proc/%1"_s.arg(pid)).exists() ? std::optional(true) : std::optional(false);
    // A process id is used again after its process ended: another program under it is no lock holder.
    return QString::fromUtf8(comm.readAll()).contains(u"rclone"_s);
#elif defined(Q_OS_UNIX)
    if (::kill(pid_t(pid), 0) == 0 || errno == EPERM)
        return true;
    return false;
#else
    Q_UNUSED(pid);
    return std::nullopt;
#endif
}

QCoro::Task<std::optional<qint64>> daemonPid()
{
    const API::RcResponse r = co_await API::post(u"core/pid"_s, QByteArrayLiteral("{}"));
    if (r.status != 200)
        co_return std::nullopt;
    const QJsonValue pid = QJsonDocument::fromJson(r.body).object().value(u"pid"_s);
    if (!pid.isDouble())
        co_return std::nullopt;
    co_return pid.toInteger();
}

// The folder and name of a path of rclone's machine, for operations/stat and operations/deletefile.
std::pair<QString, QString> splitPath(const QString& path)
{
    const qsizetype slash = std::max(path.lastIndexOf(u'/'), path.lastIndexOf(u'\\'));
    if (slash < 0)
        return {QString(), path};
    return {path.left(slash + 1), path.mid(slash + 1)};
}

} // namespace

BisyncCheck::Verdict BisyncCheck::verdictOf(bool error, const QStringList& messages)
{
    if (!error)
        return Verdict::ready;
    const QStringList texts = plain(messages);
    if (anyContains(texts, u"Must run --resync"))
        return Verdict::needsResync;
    if (anyContains(texts, u"too many deletes"))
        return Verdict::tooManyDeletes;
    return Verdict::failed;
}

QCoro::Task<BisyncCheck::Start> BisyncCheck::beforeRun(Job job)
{
    Start start;
    const qint64 id = job.id.valueOr(-1);
    // A job row that was never saved has no runs of its own (rows of unsaved runs all carry -1).
    if (id < 0)
        co_return start;
    std::optional<History> latest;
    try {
        latest = co_await History::getLatestHistoryOfJob(id);
    } catch (const std::exception& e) {
        appLogError(u"The last run of job "_s + QString::number(id) + u" cannot be read: "_s +
                    QString::fromUtf8(e.what()));
        co_return start;
    }
    const QString status = latest->status.valueOr(QString());
    // A job without a row of its own may still have rclone's listings of its two paths (a duplicate of
    // a job that ran, a job whose history was deleted): only rclone can tell, and a resync there would
    // bring back what the person deleted on one side.
    if (!latest->id.hasValue() || status == History::kStatusError) {
        start.failedBefore = latest->id.hasValue();
        // A dry run does not look at lock files: the failed run itself said that one stopped it.
        if (const std::optional<QString> lock = SyncJobRunner::lockThatStopped(id)) {
            start.step = Step::lock;
            start.lockPath = *lock;
        }
        co_return start;
    }
    start.step = Step::run;
    co_return start;
}

QCoro::Task<BisyncCheck::Outcome> BisyncCheck::check(Job job)
{
    Outcome outcome;
    SyncDryRun::Setup setup;
    try {
        setup = SyncDryRun::prepareSyncSetup(job);
    } catch (const std::exception& e) {
        outcome.messages = {QString::fromUtf8(e.what())};
        co_return outcome;
    }
    try {
        const DryRunRead first = co_await readDryRun(setup);
        if (!first.delivered) {
            outcome.messages = {first.failure};
            co_return outcome;
        }
        outcome.verdict = verdictOf(first.result.error, first.errors);
        outcome.messages = first.errors;
        if (outcome.verdict == Verdict::failed && outcome.messages.isEmpty())
            outcome.messages = plain(first.result.logDetails);
        if (outcome.verdict != Verdict::tooManyDeletes)
            co_return outcome;
        // What going ahead would delete: rclone counts it only when it is allowed to.
        SyncDryRun::Setup forced = setup;
        forced.options.force = true;
        const DryRunRead counted = co_await readDryRun(forced);
        if (counted.delivered && !counted.result.error)
            outcome.deletes = counted.result.deletes;
        else
            outcome.deletes = -1;
    } catch (const std::exception& e) {
        outcome.verdict = Verdict::failed;
        outcome.messages = {QString::fromUtf8(e.what())};
    }
    co_return outcome;
}

std::optional<QString> BisyncCheck::lockFileIn(const QStringList& messages)
{
    static const QRegularExpression found(u"prior lock file found: (.+?\\.lck)"_s);
    for (const QString& m : plain(messages)) {
        const QRegularExpressionMatch match = found.match(m);
        if (match.hasMatch())
            return match.captured(1).trimmed();
    }
    return std::nullopt;
}

std::optional<qint64> BisyncCheck::lockPid(const QString& content)
{
    const QString text = content.trimmed();
    bool ok = false;
    const qint64 bare = text.toLongLong(&ok);
    if (ok)
        return bare > 0 ? std::optional(bare) : std::nullopt;
    const QJsonValue pid = QJsonDocument::fromJson(text.toUtf8()).object().value(u"PID"_s);
    qint64 n = 0;
    if (pid.isString()) {
        n = pid.toString().toLongLong(&ok);
    } else if (pid.isDouble()) {
        n = pid.toInteger();
        ok = true;
    }
    if (!ok || n <= 0)
        return std::nullopt;
    return n;
}

QCoro::Task<BisyncCheck::Lock> BisyncCheck::inspectLock(QString path)
{
    Lock lock;
    const auto [folder, name] = splitPath(path);
    const API::StatReply stat = co_await API::statItem(folder, name);
    if (stat.answered && !stat.name) {
        lock.state = LockState::gone;
        co_return lock;
    }
    // rclone reads the file: it lies on rclone's machine, which need not be this one.
    const QByteArray body = JsonBody()
                                .add(u"command"_s, u"cat"_s)
                                .add(u"arg"_s, QJsonArray{u"--"_s, path})
                                .add(u"returnType"_s, u"COMBINED_OUTPUT"_s)
                                .toJson();
    const API::RcResponse r = co_await API::post(u"core/command"_s, body);
    const QJsonObject reply = QJsonDocument::fromJson(r.body).object();
    if (r.status != 200 || reply.value(u"error"_s).toBool()) {
        appLogWarning(u"The lock file "_s + path + u" could not be read"_s);
        co_return lock;
    }
    lock.pid = lockPid(reply.value(u"result"_s).toString());
    if (!lock.pid)
        co_return lock;
    // A bisync over rc runs inside rclone itself: its lock is held for as long as rclone runs.
    if (co_await daemonPid() == lock.pid) {
        lock.state = LockState::held;
        co_return lock;
    }
    if (!rcloneIsLocal())
        co_return lock;
    const std::optional<bool> runs = rcloneProcessRuns(*lock.pid);
    if (runs)
        lock.state = *runs ? LockState::held : LockState::stale;
    co_return lock;
}

QCoro::Task<std::optional<QString>> BisyncCheck::removeLock(QString path)
{
    const auto [folder, name] = splitPath(path);
    const QByteArray body = JsonBody().add(u"fs"_s, folder).add(u"remote"_s, name).toJson();
    const API::RcResponse r = co_await API::post(u"operations/deletefile"_s, body);
    if (r.status == 200) {
        appLogInfo(u"Removed the stale bisync lock file "_s + path);
        addJobStateLog(u"INFO"_s, u"Sync"_s, OperationStatus::success, AppLocalizations::of().bisyncLockRemoved(path));
        co_return std::nullopt;
    }
    const QString said = QJsonDocument::fromJson(r.body).object().value(u"error"_s).toString();
    co_return said.isEmpty() ? (r.error.isEmpty() ? u"Status Code: "_s + QString::number(r.status) : r.error) : said;
}

QCoro::Task<BisyncCheck::Decision> BisyncCheck::decide(Job job, std::function<bool(bool failedBefore)> checking)
{
    Decision decision;
    const Start start = co_await beforeRun(job);
    if (start.step == Step::run) {
        decision.ask = Ask::run;
        co_return decision;
    }
    if (start.step == Step::lock) {
        decision.lockPath = start.lockPath;
        const Lock lock = co_await inspectLock(start.lockPath);
        decision.pid = lock.pid.value_or(0);
        switch (lock.state) {
        case LockState::gone:
            decision.ask = Ask::run;
            break;
        case LockState::stale:
            decision.ask = Ask::staleLock;
            break;
        case LockState::held:
            decision.ask = Ask::lockHeld;
            break;
        case LockState::unknown:
            decision.ask = Ask::lockUnknown;
            break;
        }
        co_return decision;
    }
    // A resync in the wrong place brings back deleted files and overwrites one side's edits: rclone is
    // asked, by a dry run, what it would do now.
    if (checking && !checking(start.failedBefore)) {
        decision.ask = Ask::abandoned;
        co_return decision;
    }
    const Outcome outcome = co_await check(job);
    decision.messages = outcome.messages;
    switch (outcome.verdict) {
    case Verdict::ready:
        decision.ask = Ask::run;
        break;
    case Verdict::needsResync:
        decision.ask = Ask::resync;
        break;
    case Verdict::tooManyDeletes:
        decision.ask = Ask::force;
        decision.deletes = outcome.deletes;
        break;
    case Verdict::failed:
        decision.ask = Ask::failed;
        break;
    }
    co_return decision;
}

QCoro::Task<std::optional<QString>> BisyncCheck::removeStaleLock(Job job, QString lockPath)
{
    const std::optional<QString> error = co_await removeLock(lockPath);
    if (!error)
        SyncJobRunner::forgetLock(job.id.valueOr(-1));
    co_return error;
}
