#pragma once

#include "core/db/job.h"
#include "core/model/sync_options.h"
#include "core/rc/api.h"
#include "core/text/ansi_span.h"

#include <QCoroTask>
#include <QList>
#include <QString>
#include <QStringList>

// The dry run of a sync job, one destination at a time: rclone runs the job's sync or bisync through
// core/command with --dry-run and JSON logging, and its log tells what would be transferred and
// deleted. Nothing here changes a file or a row; the dialogs are the interface's.
class SyncDryRun {
public:
    // What one destination is dry-run with.
    struct Setup {
        QString srcFs;
        QString dstFs;
        bool isBisync = false;
        SyncOptions options; // the dry run's defaults for keys the document lacks; resync only from it
        bool operator==(const Setup&) const = default;
    };

    // What rclone's log of one destination says.
    struct Result {
        bool error = false; // a record of level "error", a span that is not JSON, a failed command,
                            // no statistics record
        qint64 bytes = 0;   // of the last statistics record
        qint64 transfers = 0;
        qint64 totalFiles = 0;
        qint64 deletes = 0;
        qint64 deletedDirs = 0;
        double elapsedTime = 0.0;
        QStringList logDetails; // every message of a record with a level, in order, as plain text
        QList<AnsiSpan> spans;  // the same messages in rclone's colours, each followed by a line break
        bool operator==(const Result&) const = default;
    };

    // The setup of one job row. Throws SyncJobConfigError for a configuration that cannot be read
    // (also a missing one) and std::invalid_argument for a row without its source or destination.
    static Setup prepareSyncSetup(const Job& job);

    // Reads rclone's output. Throws JsonTypeError for a record field of an unexpected type.
    static Result collectDryRunResult(const QString& output, bool darkMode);

    // Why rclone refused or failed a run, where its JSON log does not say (rclone before 1.75 logs only
    // "Fatal error received"): its dated line outside the records ("Failed to sync: ..."), then the last
    // error of its statistics unless a line already holds it. Plain texts, in order.
    static QStringList refusalReasons(const QString& output);

    // Asks rclone for the dry run of one destination: its whole output, or why the request failed (not
    // delivered, with rclone's message where it gave one; the rc operation logs it too).
    static QCoro::Task<API::SyncCommandReply> dryRunOutput(Setup setup);

    // The lines of a destination's block in the result dialog, before its "See details" link.
    static QStringList blockLines(const Result& result, const Setup& setup);
    // transfers / totalFiles as a percentage with one decimal; 0.0 without files.
    static QString percentage(qint64 transfers, qint64 totalFiles);
};
