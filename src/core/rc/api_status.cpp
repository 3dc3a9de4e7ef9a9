// The rc queries about jobs, transfers and disk space, and cancelling a job. None of them writes the
// job state log: transfer monitoring polls them every second.
#include "core/rc/api.h"

#include "core/json/json_body.h"
#include "core/log/program_log.h"
#include "core/model/disk_usage.h"
#include "core/model/job_status.h"
#include "core/model/stats_item.h"
#include "core/model/transferred_item.h"
#include "core/rc/api_reply.h"

#include <QHash>
#include <QJsonArray>

#include <algorithm>
#include <charconv>
#include <stdexcept>
#include <string_view>

namespace {

// Written out in one buffer: these go to rclone a few hundred times a second while jobs run, and hold
// only digits.
QByteArray withNumber(std::string_view head, int number, std::string_view tail)
{
    char text[64];
    char* end = std::copy(head.begin(), head.end(), text);
    end = std::to_chars(end, text + sizeof text - tail.size(), number).ptr;
    end = std::copy(tail.begin(), tail.end(), end);
    return QByteArray(text, end - text);
}

QByteArray groupBody(int jobId)
{
    return withNumber("{\"group\":\"job/", jobId, "\"}");
}

QByteArray jobIdBody(int jobId)
{
    return withNumber("{\"jobid\":", jobId, "}");
}

JobStatus failedStatus(int jobId, const QString& error)
{
    JobStatus status;
    status.id = jobId;
    status.finished = false;
    status.success = false;
    status.error = error;
    return status;
}

// The fast read of a plain reply, else what the general decoder makes of it.
JobStatus jobStatusOf(const QByteArray& body)
{
    std::optional<JobStatus> status = JobStatus::scan(body);
    return status ? std::move(*status) : JobStatus::fromJson(apireply::decodeObject(body));
}

// rclone 1.60 ends a copy stopped before its first transfer began as a success, having copied
// nothing; later versions end it with "context canceled", as any stopped job. The jobs this program
// stopped while they ran are kept by server and id with the start time rclone gave them, so that a
// later job of the same id (after a restart of rclone) is not taken for them.
QHash<QString, QString>& stoppedJobs()
{
    static QHash<QString, QString> jobs;
    return jobs;
}

QString stoppedJobKey(const QString& server, int jobId)
{
    return server + u'#' + QString::number(jobId);
}

void readStoppedJob(const QString& server, int jobId, JobStatus& status)
{
    if (!status.finished.value_or(false) || !status.success.value_or(false) || !status.startTime)
        return;
    const auto it = stoppedJobs().constFind(stoppedJobKey(server, jobId));
    if (it == stoppedJobs().cend() || *it != *status.startTime)
        return;
    appLogWarning(QStringLiteral("rclone reports job %1 a success after it was stopped; it ended stopped").arg(jobId));
    status.success = false;
    status.error = QStringLiteral("context canceled");
}

} // namespace

QString API::jobGroup(int jobId)
{
    return QStringLiteral("job/") + QString::number(jobId);
}

QCoro::Task<JobStatus> API::getJobStatus(int jobId)
{
    const QString server = serverURL();
    // Named, not a temporary in the co_await below: the GCC 12 rule (ARCHITECTURE.md).
    QCoro::Task<JobStatus> query = apireply::query<JobStatus>(
        QStringLiteral("job/status"), jobIdBody(jobId), QStringLiteral("Failed to get job status. Status Code: "),
        QStringLiteral("getJobStatus - Error: "), [](const QByteArray& body) { return jobStatusOf(body); },
        [jobId](const QString& error) { return failedStatus(jobId, error); });
    JobStatus status = co_await std::move(query);
    readStoppedJob(server, jobId, status);
    co_return status;
}

QCoro::Task<JobStatusReply> API::getJobStatusReply(int jobId)
{
    JobStatusReply reply;
    QString error;
    try {
        const QString server = serverURL();
        const RcResponse r = co_await post(QStringLiteral("job/status"), jobIdBody(jobId));
        reply.httpStatus = r.status;
        if (r.status == 200) {
            reply.status = jobStatusOf(r.body);
            readStoppedJob(server, jobId, reply.status);
            co_return reply;
        }
        if (r.status != 0) {
            const QString line = QStringLiteral("Failed to get job status. Status Code: ") + QString::number(r.status);
            appLogError(line);
            reply.status = failedStatus(jobId, line);
            co_return reply;
        }
        error = r.error;
    } catch (const std::exception& e) {
        // A reply that does not read as a job's status is an answer all the same.
        error = QString::fromUtf8(e.what());
    }
    appLogError(QStringLiteral("getJobStatus - Error: ") + error);
    reply.status = failedStatus(jobId, error);
    co_return reply;
}

QCoro::Task<bool> API::cancelJob(int jobId)
{
    appLogDebug(QStringLiteral(">>> API: cancelJob: jobId=") + QString::number(jobId));
    const QString server = serverURL();
    // Whether it still runs, and since when: a job that had ended before the stop keeps its outcome.
    std::optional<JobStatus> before;
    try {
        const RcResponse asked = co_await post(QStringLiteral("job/status"), jobIdBody(jobId));
        if (asked.status == 200)
            before = jobStatusOf(asked.body);
    } catch (const std::exception& e) {
        appLogDebug(QStringLiteral("cancelJob: no status before the stop: ") + QString::fromUtf8(e.what()));
    }
    const RcResponse r = co_await post(QStringLiteral("job/stop"), jobIdBody(jobId));
    if (r.status == 200) {
        if (before && !before->finished.value_or(true) && before->startTime)
            stoppedJobs().insert(stoppedJobKey(server, jobId), *before->startTime);
        appLogDebug(QStringLiteral("Job ") + QString::number(jobId) + QStringLiteral(" cancelled"));
        co_return true;
    }
    if (r.status != 0)
        appLogError(QStringLiteral("Failed to cancel job. Status Code: ") + QString::number(r.status));
    else
        appLogError(QStringLiteral("cancelJob - Error: ") + r.error);
    co_return false;
}

QCoro::Task<StatsItem> API::coreStatsJob(int jobId)
{
    return apireply::query<StatsItem>(
        QStringLiteral("core/stats"), groupBody(jobId), QStringLiteral("Failed to fetch stats. Status Code: "),
        QStringLiteral("coreStatsJob - Error: "),
        [](const QByteArray& body) {
            std::optional<StatsItem> stats = StatsItem::scan(body);
            return stats ? std::move(*stats) : StatsItem::fromJson(apireply::decodeObject(body));
        },
        [](const QString&) { return StatsItem(); });
}

QCoro::Task<QList<TransferredItem>> API::fetchTransferredJob(int jobId)
{
    return apireply::query<QList<TransferredItem>>(
        QStringLiteral("core/transferred"), groupBody(jobId),
        QStringLiteral("Failed to fetch transferred. Status Code: "), QStringLiteral("fetchTransferredJob - Error: "),
        [jobId](const QByteArray& body) {
            appLogDebug(QStringLiteral("fetchTransferredJob() job = ") + QString::number(jobId));
            std::optional<QList<TransferredItem>> items = TransferredItem::scanList(body);
            return items ? std::move(*items)
                         : apireply::readObjectList(body, QStringLiteral("transferred"), &TransferredItem::fromJson);
        },
        [](const QString&) { return QList<TransferredItem>(); });
}

// rclone before 1.64 has no core/du; operations/about of the folder as a local fs gives the same figures.
static QCoro::Task<API::RcResponse> diskUsageFromAbout(QString dir)
{
    API::RcResponse r =
        co_await API::post(QStringLiteral("operations/about"), JsonBody().add(QStringLiteral("fs"), dir).toJson());
    if (r.status == 200) {
        const QJsonObject about = apireply::decodeObject(r.body);
        QJsonObject info;
        if (about.contains(QStringLiteral("free"))) {
            info.insert(QStringLiteral("Available"), about.value(QStringLiteral("free")));
            info.insert(QStringLiteral("Free"), about.value(QStringLiteral("free")));
        }
        if (about.contains(QStringLiteral("total")))
            info.insert(QStringLiteral("Total"), about.value(QStringLiteral("total")));
        r.body = apireply::compact(QJsonObject{{QStringLiteral("dir"), dir}, {QStringLiteral("info"), info}}).toUtf8();
    }
    co_return r;
}

QCoro::Task<std::optional<DiskUsage>> API::getDiskUsage(QString dir)
{
    QString error;
    try {
        RcResponse r = co_await post(QStringLiteral("core/du"), JsonBody().add(QStringLiteral("dir"), dir).toJson());
        if (r.status == 404)
            r = co_await diskUsageFromAbout(dir);
        if (r.status == 200)
            co_return DiskUsage::fromJson(apireply::decodeObject(r.body));
        if (r.status != 0) {
            appLogError(QStringLiteral("Failed to fetch stats. Status Code: ") + QString::number(r.status));
            co_return std::nullopt;
        }
        error = r.error;
    } catch (const std::exception& e) {
        error = QString::fromUtf8(e.what());
    }
    appLogError(QStringLiteral("getDiskUsage - Error: ") + error);
    co_return std::nullopt;
}
