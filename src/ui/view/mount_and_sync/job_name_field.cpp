#include "ui/view/mount_and_sync/job_name_field.h"

#include "core/l10n/app_localizations.h"
#include "core/l10n/locale_notifier.h"
#include "core/model/sync_job_settings.h"

JobNameField::JobNameField(QWidget* parent) : FilteredLineEdit(&SyncJobSettings::filterJobName, parent)
{
    setObjectName(QStringLiteral("jobName"));
    connect(&LocaleNotifier::instance(), &LocaleNotifier::localeChanged, this, &JobNameField::retranslate);
    retranslate();
}

void JobNameField::retranslate()
{
    setPlaceholderText(AppLocalizations::of().allowedCharacters());
}
