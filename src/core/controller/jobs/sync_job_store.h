#pragma once

#include "core/db/job.h"
#include "core/db/sync_job_rows.h"
#include "core/model/sync_job_load_result.h"
#include "core/model/sync_job_settings.h"

#include <QCoroTask>
#include <QDateTime>

#include <optional>

// How the job editor's settings become `job` rows and back: saving a job with its extra destinations,
// loading a stored one into the editor, and the unsaved rows of an immediate run or a dry run.
class SyncJobStore {
public:
    static inline const QString kTimeFormat = QStringLiteral("yyyy-MM-dd HH:mm:ss");

    // The settings of a new editor (modes add and standalone): the initial values, the default name
    // for `now`, and the selected connection of ConnectionController.
    static SyncJobSettings newJobSettings(const QDateTime& now = QDateTime::currentDateTime());
    // The same for an editor that will load a stored job: no default name.
    static SyncJobSettings editorSettings();

    // Stores the settings as a job: a new one, or in place of `edited` (which keeps its id,
    // lastExecution and parentId). Child rows are written anew for every extra destination; the run
    // history of a destination loaded from a child row follows it to its new row. All of it happens in
    // one transaction, so a failure leaves the stored job exactly as it was. Answers the main row's id.
    // Throws SyncJobConfigError (a number field that is not a whole number; nothing written) and
    // DatabaseError; neither is caught here.
    static QCoro::Task<qint64> save(SyncJobSettings settings, std::optional<Job> edited = std::nullopt,
                                    QDateTime now = QDateTime::currentDateTime());

    // Loads a stored job (edit mode) over `settings`: its document, its user rules and ticked
    // patterns in the tree, its name, and its extra destinations from their child rows. The locations
    // come from the document, not the row's columns. Never throws; see SyncJobLoadResult.
    static QCoro::Task<SyncJobLoadResult> loadJobData(SyncJobSettings settings, std::optional<Job> job);

    // The rows of the editor's immediate Run (nothing stored): id -1, the main row titled "Job_" and
    // the local time in ISO 8601 with milliseconds, the children titled "Job_" and the time as
    // "yyyy-MM-dd HH:mm:ss". Throws SyncJobConfigError as save() does.
    static SyncJobRows buildRunRows(SyncJobSettings settings, QDateTime now = QDateTime::currentDateTime());
    // The rows of a Dry run (nothing stored): as save() would write them, titled with the job name,
    // without id, connectionName and anotherAddTargetList. Throws SyncJobConfigError as save() does.
    static SyncJobRows buildDryRunRows(SyncJobSettings settings, QDateTime now = QDateTime::currentDateTime());
};
