#include "core/controller/jobs/sync_job_store.h"

#include "core/controller/connections/connection_controller.h"
#include "core/db/database_provider.h"
#include "core/db/sql_table.h"
#include "core/l10n/app_localizations.h"
#include "core/log/program_log.h"
#include "core/model/sync_job_document.h"

#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSqlQuery>
#include <QSqlRecord>

namespace {

const QString kTrue = QStringLiteral("true");
const QString kFalse = QStringLiteral("false");

// Without a selected connection the rows carry no connection name (NULL).
DbField<QString> connectionNameOf(const SyncJobSettings& s)
{
    return s.currentConnection ? DbField<QString>(s.currentConnection->displayName) : DbField<QString>::null();
}

// The fields every row of one job shares.
Job sharedRow(const SyncJobSettings& s, const QString& title, const QString& document, const QString& time)
{
    Job j;
    j.title = title;
    j.type = s.jobType();
    j.lastUpdated = time;
    j.created = time;
    j.srcRemote = s.sourceRemote;
    j.srcPath = s.sourcePath;
    j.configJson = document;
    return j;
}

Job childRow(Job shared, const ExtraDestination& destination)
{
    shared.dstRemote = destination.remote;
    shared.dstPath = destination.path;
    shared.isChildJob = kTrue;
    return shared;
}

Job mainRow(Job shared, const SyncJobSettings& s)
{
    shared.dstRemote = s.targetRemote;
    shared.dstPath = s.targetPath;
    shared.isChildJob = kFalse;
    return shared;
}

QString idList(const QList<qint64>& ids)
{
    QJsonArray array;
    for (qint64 id : ids)
        array.append(id);
    return QString::fromUtf8(QJsonDocument(array).toJson(QJsonDocument::Compact));
}

// The statements of one save, in their order, on the database thread inside one transaction.
struct SaveRequest {
    std::optional<qint64> editedId;
    QList<Job> children;
    QList<std::optional<qint64>> previousChildIds; // per child: the row it replaces, for its history
    Job main;

    qint64 operator()(QSqlDatabase& db) const
    {
        // IMMEDIATE takes the write lock at once: another process's save waits instead of interleaving.
        SqlTable::exec(db, QStringLiteral("BEGIN IMMEDIATE"));
        try {
            const qint64 mainId = write(db);
            SqlTable::exec(db, QStringLiteral("COMMIT"));
            return mainId;
        } catch (...) {
            // A failed statement may already have ended the transaction; then nothing is left to undo.
            QSqlQuery(db).exec(QStringLiteral("ROLLBACK"));
            throw;
        }
    }

    qint64 write(QSqlDatabase& db) const
    {
        // An edit changes a job, it does not create one: each row that stays keeps its creation time.
        QHash<qint64, QVariant> createdOf;
        if (editedId) {
            // A destination the user removed takes its runs with it: no row would ever show them again.
            const QList<QSqlRecord> old = SqlTable::select(
                db, QStringLiteral("SELECT id, created FROM job WHERE isChildJob = ? AND parentId = ?"),
                {kTrue, QString::number(*editedId)});
            for (const QSqlRecord& r : old) {
                const qint64 oldId = r.value(0).toLongLong();
                createdOf.insert(oldId, r.value(1));
                if (!previousChildIds.contains(std::optional<qint64>(oldId)))
                    SqlTable::exec(db, QStringLiteral("DELETE FROM history WHERE jobId = ?"), {oldId});
            }
            SqlTable::exec(db, QStringLiteral("DELETE FROM job WHERE isChildJob = ? AND parentId = ?"),
                           {kTrue, QString::number(*editedId)});
        }
        QList<qint64> childIds;
        for (qsizetype i = 0; i < children.size(); ++i) {
            Job child = children[i];
            if (previousChildIds[i] && createdOf.contains(*previousChildIds[i]))
                child.created.assign(createdOf.value(*previousChildIds[i]), QStringLiteral("created"));
            const qint64 id = SqlTable::insertOrReplace(db, QStringLiteral("job"), SqlTable::valuesOf(child));
            childIds.append(id);
            if (editedId && previousChildIds[i])
                SqlTable::exec(db, QStringLiteral("UPDATE history SET jobId = ? WHERE jobId = ?"),
                               {id, *previousChildIds[i]});
        }
        Job row = main;
        row.anotherAddTargetList = idList(childIds);
        qint64 mainId;
        if (editedId) {
            row.id = *editedId;
            row.created.clear(); // not written: the stored one stays
            mainId = *editedId;
            SqlTable::update(db, QStringLiteral("job"), SqlTable::valuesOf(row), QStringLiteral("id = ?"), {mainId});
        } else {
            mainId = SqlTable::insertOrReplace(db, QStringLiteral("job"), SqlTable::valuesOf(row));
        }
        for (qint64 childId : childIds)
            SqlTable::exec(db, QStringLiteral("UPDATE job SET parentId = ? WHERE id = ?"),
                           {QString::number(mainId), childId});
        return mainId;
    }
};

// "2024-05-01T09:30:00.123": local time, milliseconds, no zone. Qt keeps no microseconds, so the
// optional three further digits never appear.
QString isoLocal(const QDateTime& t)
{
    return t.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz"));
}

// The extra destinations of a stored main row, from the child rows its list names.
QCoro::Task<> loadExtraDestinations(const Job& job, SyncJobLoadResult& result)
{
    if (!job.anotherAddTargetList.hasValue())
        co_return;
    const QString text = *job.anotherAddTargetList.value();
    QJsonParseError parseError;
    const QJsonDocument doc = QJsonDocument::fromJson(text.toUtf8(), &parseError);
    if (!doc.isArray()) {
        result.problems.append(AppLocalizations::of().extraDestinationsUnreadable(text));
        co_return;
    }
    for (const QJsonValue& entry : doc.array()) {
        const qint64 id = entry.toInteger(-1);
        if (!entry.isDouble() || id < 0) {
            result.problems.append(AppLocalizations::of().extraDestinationsNotIds(text));
            co_return;
        }
        const Job child = co_await Job::get(id);
        // A row that is gone cannot be shown; the destinations after it still can. Dropping those
        // would delete their rows at the next save.
        if (child.isEmpty()) {
            result.problems.append(AppLocalizations::of().extraDestinationMissing(id));
            continue;
        }
        result.settings.extraDestinations.append(
            {child.dstRemote.valueOr(QString()), child.dstPath.valueOr(QString()), id});
    }
}

} // namespace

SyncJobSettings SyncJobStore::newJobSettings(const QDateTime& now)
{
    SyncJobSettings s = editorSettings();
    s.jobName = SyncJobSettings::defaultJobName(now);
    return s;
}

SyncJobSettings SyncJobStore::editorSettings()
{
    SyncJobSettings s;
    s.currentConnection = ConnectionController::instance().selectedConnection();
    return s;
}

QCoro::Task<qint64> SyncJobStore::save(SyncJobSettings settings, std::optional<Job> edited, QDateTime now)
{
    if (edited && !edited->id.hasValue())
        throw std::invalid_argument("The edited job has no id");
    const QString document = settings.buildConfigJson();
    const QString time = now.toString(kTimeFormat);
    const DbField<QString> connection = connectionNameOf(settings);

    SaveRequest request;
    if (edited)
        request.editedId = *edited->id.value();
    Job shared = sharedRow(settings, settings.jobName, document, time);
    shared.connectionName = connection;
    for (const ExtraDestination& d : settings.extraDestinations) {
        request.children.append(childRow(shared, d));
        request.previousChildIds.append(d.jobId);
    }
    request.main = mainRow(shared, settings);
    co_return co_await runOnDatabase(std::move(request));
}

QCoro::Task<SyncJobLoadResult> SyncJobStore::loadJobData(SyncJobSettings settings, std::optional<Job> job)
{
    SyncJobLoadResult result;
    result.settings = std::move(settings);
    if (!job) {
        appLogDebug(QStringLiteral("Job is null"));
        result.error = AppLocalizations::of().jobNotFound();
        co_return result;
    }
    try {
        SyncJobSettings& s = result.settings;
        s.loadConfigJson(job->configJson.value());
        for (const QString& rule : s.customRules)
            s.filterTree.addRule(rule);
        s.jobName = job->title.valueOr(QString());
        co_await loadExtraDestinations(*job, result);

        // A ticked pattern that no node carries (a document written elsewhere) would be lost at the next
        // save, and the files it kept out of the sync would then be synced, or deleted on the destination.
        for (const QString& pattern : s.tickedPatterns)
            if (!s.filterTree.containsPattern(pattern))
                s.filterTree.addRule(pattern);
        s.filterTree.checkEnabledExcludeRules(s.tickedPatterns);
        s.filterTree.updateIndeterminateState();
        result.loaded = true;
    } catch (const std::exception& e) {
        const QString error = QString::fromUtf8(e.what());
        appLogDebug(QStringLiteral("Error loading job data: ") + error);
        result.error = AppLocalizations::of().jobSettingsUnreadable();
    }
    co_return result;
}

SyncJobRows SyncJobStore::buildRunRows(SyncJobSettings settings, QDateTime now)
{
    const QString document = settings.buildConfigJson();
    const QString time = now.toString(kTimeFormat);
    SyncJobRows rows;
    for (const ExtraDestination& d : settings.extraDestinations) {
        Job child = childRow(sharedRow(settings, QStringLiteral("Job_") + time, document, time), d);
        child.id = -1;
        rows.children.append(child);
    }
    const QString iso = isoLocal(now);
    rows.main = mainRow(sharedRow(settings, QStringLiteral("Job_") + iso, document, iso), settings);
    rows.main.id = -1;
    return rows;
}

SyncJobRows SyncJobStore::buildDryRunRows(SyncJobSettings settings, QDateTime now)
{
    const QString document = settings.buildConfigJson();
    const QString time = now.toString(kTimeFormat);
    const Job shared = sharedRow(settings, settings.jobName, document, time);
    SyncJobRows rows;
    for (const ExtraDestination& d : settings.extraDestinations)
        rows.children.append(childRow(shared, d));
    rows.main = mainRow(shared, settings);
    return rows;
}
