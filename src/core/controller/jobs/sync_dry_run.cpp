#include "core/controller/jobs/sync_dry_run.h"

#include "core/controller/jobs/command_config.h"
#include "core/controller/jobs/sync_job_runner.h"
#include "core/json/json_fields.h"
#include "core/l10n/app_localizations.h"
#include "core/rc/api.h"
#include "core/text/ansi_parser.h"
#include "core/text/file_size_formatter.h"

#include <QRegularExpression>

#include <algorithm>

namespace {
constexpr QLatin1StringView kRecord("log record");
constexpr QLatin1StringView kStats("stats");
} // namespace

SyncDryRun::Setup SyncDryRun::prepareSyncSetup(const Job& job)
{
    // A dry run never takes a resync request from its caller: the document's alone.
    const SyncJobRunner::JobTarget t = SyncJobRunner::readJob(job, SyncOptionsDefaults::dryRun);
    return Setup{t.src.fs, t.dst.fs, t.bisync, t.options};
}

SyncDryRun::Result SyncDryRun::collectDryRunResult(const QString& output, bool darkMode)
{
    Result r;
    AnsiParser parser(darkMode);
    std::optional<QString> failure;
    bool sawStats = false;
    for (const std::optional<QJsonObject>& read : SyncJobRunner::logRecords(output)) {
        if (!read) {
            r.error = true; // unlike a run's log, reading goes on
            continue;
        }
        const QJsonObject& record = *read;
        if (record.contains(QStringLiteral("level"))) {
            if (const std::optional<QString> msg = JsonFields::optString(record, QLatin1StringView("msg"), kRecord)) {
                // rclone's JSON log keeps the file a message is about apart from the message ("Skipped
                // copy as --dry-run is set" says nothing without it); its text log puts it in front.
                const std::optional<QString> object =
                    JsonFields::optString(record, QLatin1StringView("object"), kRecord);
                const QString line = object && !object->isEmpty() ? *object + QStringLiteral(": ") + *msg : *msg;
                parser.parse(line);
                parser.addText(QStringLiteral("\n"));
                r.logDetails.append(AnsiParser::plainText(line));
            }
            if (record.value(QStringLiteral("level")) == QStringLiteral("error"))
                r.error = true;
        } else if (!failure) {
            failure = SyncJobRunner::commandFailure(record);
        }
        if (const std::optional<QJsonObject> stats = JsonFields::optObject(record, kStats, kRecord)) {
            sawStats = true;
            r.bytes = JsonFields::optInt(*stats, QLatin1StringView("bytes"), kStats).value_or(0);
            r.transfers = JsonFields::optInt(*stats, QLatin1StringView("transfers"), kStats).value_or(0);
            r.totalFiles = JsonFields::optInt(*stats, QLatin1StringView("totalTransfers"), kStats).value_or(0);
            r.deletedDirs = JsonFields::optInt(*stats, QLatin1StringView("deletedDirs"), kStats).value_or(0);
            r.deletes = JsonFields::optInt(*stats, QLatin1StringView("deletes"), kStats).value_or(0);
            r.elapsedTime = JsonFields::optReal(*stats, QLatin1StringView("elapsedTime"), kStats).value_or(0.0);
        }
    }
    // A command that failed without an error record (an unknown flag, say) is not a clean dry run; its
    // reason is all there is to show.
    if (failure) {
        if (!r.error) {
            for (const QString& reason : SyncJobRunner::failureReasons(output, *failure)) {
                parser.parse(reason);
                parser.addText(QStringLiteral("\n"));
                r.logDetails.append(AnsiParser::plainText(reason));
            }
        }
        r.error = true;
    }
    // rclone before 1.75 logs a refused run as "Fatal error received - not attempting retries" and keeps
    // the reason out of its JSON log: in its statistics and in a dated line after them.
    if (r.error) {
        for (const QString& reason : refusalReasons(output)) {
            const bool told = std::any_of(r.logDetails.cbegin(), r.logDetails.cend(), [&reason](const QString& line) {
                return line.contains(reason, Qt::CaseInsensitive);
            });
            if (told)
                continue;
            parser.parse(reason);
            parser.addText(QStringLiteral("\n"));
            r.logDetails.append(reason);
        }
    }
    // rclone ends every dry run it carried out with its statistics; without them nothing tells what
    // would be transferred, and zeros would read as "nothing to do".
    if (!sawStats && !r.error) {
        const QString reason = AppLocalizations::of().dryRunNoStatistics();
        parser.parse(reason);
        parser.addText(QStringLiteral("\n"));
        r.logDetails.append(reason);
        r.error = true;
    }
    r.spans = parser.spans();
    return r;
}

QStringList SyncDryRun::refusalReasons(const QString& output)
{
    // rclone's last word on a command it gave up ("Failed to sync: ..."), a dated line of its own.
    static const QRegularExpression dated(
        QStringLiteral("^\\d{4}/\\d\\d/\\d\\d \\d\\d:\\d\\d:\\d\\d (Failed to \\w+: .+)$"));
    QStringList reasons;
    const auto add = [&reasons](const QString& text) {
        const QString plain = AnsiParser::plainText(text).trimmed();
        if (plain.isEmpty())
            return;
        for (const QString& known : std::as_const(reasons)) {
            if (known.contains(plain))
                return;
        }
        reasons.append(plain);
    };
    for (const QString& line : output.split(QLatin1Char('\n'))) {
        const QRegularExpressionMatch m = dated.match(line.trimmed());
        if (m.hasMatch())
            add(m.captured(1));
    }
    QString lastError;
    for (const std::optional<QJsonObject>& record : SyncJobRunner::logRecords(output)) {
        if (!record)
            continue;
        const QJsonObject stats = record->value(QStringLiteral("stats")).toObject();
        if (stats.value(QStringLiteral("lastError")).isString())
            lastError = stats.value(QStringLiteral("lastError")).toString();
    }
    // "Failed to sync: <reason>" already holds the statistics' reason.
    add(lastError);
    return reasons;
}

QCoro::Task<API::SyncCommandReply> SyncDryRun::dryRunOutput(Setup setup)
{
    const CommandConfig::Answer config = co_await CommandConfig::forSelectedConnection();
    if (!config.known) {
        // Run against another configuration, the job's remotes would be missing or, worse, other ones.
        API::SyncCommandReply refused;
        refused.error = config.reason;
        co_return refused;
    }
    const QString configPath = config.path;
    co_return co_await API::runSyncCommand(setup.srcFs, setup.dstFs, setup.options, configPath, setup.isBisync, true);
}

QString SyncDryRun::percentage(qint64 transfers, qint64 totalFiles)
{
    const double p = totalFiles == 0 ? 0.0 : double(transfers) / double(totalFiles) * 100.0;
    return QString::number(p, 'f', 1);
}

QStringList SyncDryRun::blockLines(const Result& r, const Setup& s)
{
    return {QStringLiteral("On the '") + s.dstFs,
            FileSizeFormatter::readableFileSize(r.bytes) + QStringLiteral(" will be transferred"),
            QString::number(r.deletes) + QStringLiteral(" files, ") + QString::number(r.deletedDirs) +
                QStringLiteral(" dirs will be deleted"),
            QString::number(r.transfers) + QLatin1Char('/') + QString::number(r.totalFiles) + QLatin1Char('(') +
                percentage(r.transfers, r.totalFiles) + QStringLiteral("%) files will be transferred"),
            QStringLiteral("Elapsed Time: ") + QString::number(r.elapsedTime, 'f', 2)};
}
