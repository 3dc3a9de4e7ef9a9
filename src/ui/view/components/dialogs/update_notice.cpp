#include "ui/view/components/dialogs/update_notice.h"

#include "core/controller/program/update_checker.h"
#include "core/l10n/app_localizations.h"
#include "ui/view/components/dialogs/alert_dlg.h"
#include "ui/view/components/dialogs/confirm_dialog.h"

#include <QDesktopServices>

namespace {
QCoro::Task<> offerReleasePage(QString message, QUrl page, QWidget* context)
{
    ConfirmDialogOptions options;
    options.title = AppLocalizations::of().checkForUpdates();
    options.proceedButtonText = AppLocalizations::of().openReleasePage();
    options.context = context;
    const bool open = co_await showConfirmDialog(message, options);
    if (open)
        QDesktopServices::openUrl(page);
}
} // namespace

void showUpdateCheckResult(const UpdateCheckResult& result, bool foreground, QWidget* context)
{
    using Outcome = UpdateCheckResult::Outcome;
    if (!foreground && result.outcome != Outcome::updateAvailable)
        return;
    const QString title = AppLocalizations::of().checkForUpdates();
    const QString ok = AppLocalizations::of().ok();
    switch (result.outcome) {
    case Outcome::updateAvailable: {
        const QString message = AppLocalizations::of().updateAvailable(result.latest->version, result.currentVersion);
        if (result.latest->releasePage.isValid() && !result.latest->releasePage.isEmpty())
            offerReleasePage(message, result.latest->releasePage, context);
        else
            showAlertDialog(context, title, message, ok);
        break;
    }
    case Outcome::upToDate:
        showAlertDialog(context, title, AppLocalizations::of().upToDate(result.currentVersion), ok);
        break;
    case Outcome::failed:
        showAlertDialog(context, title, AppLocalizations::of().updateCheckFailed(result.error), ok);
        break;
    case Outcome::noFeed:
        showAlertDialog(context, title, AppLocalizations::of().noUpdateFeed(), ok);
        break;
    }
}

void installUpdateNotice()
{
    static bool installed = false;
    if (installed)
        return;
    installed = true;
    QObject::connect(
        &UpdateChecker::instance(), &UpdateChecker::checkFinished, &UpdateChecker::instance(),
        [](const UpdateCheckResult& result, bool foreground) { showUpdateCheckResult(result, foreground); });
}
