#include "core/db/database_notice.h"

#include "core/db/database_error.h"
#include "core/db/database_provider.h"
#include "core/l10n/app_localizations.h"
#include "core/log/program_log.h"

#include <exception>

QCoro::Task<std::optional<QString>> unusableDatabaseNotice()
{
    QString path;
    try {
        path = databaseFilePath();
        const std::shared_ptr<Database> db = co_await database();
        const std::optional<QString> writeError = co_await db->run(writeFailure);
        if (!writeError)
            co_return std::nullopt;
        appLogError(QStringLiteral("The database cannot be written: ") + *writeError);
        co_return AppLocalizations::of().databaseReadOnly(path, *writeError);
    } catch (const NewerDatabaseError& e) {
        appLogError(QStringLiteral("Cannot use the database: ") + e.message());
        co_return AppLocalizations::of().databaseTooNew(path);
    } catch (const std::exception& e) {
        const QString error = QString::fromUtf8(e.what());
        appLogError(QStringLiteral("Cannot open the database: ") + error);
        co_return AppLocalizations::of().databaseUnreadable(path, error);
    }
}
