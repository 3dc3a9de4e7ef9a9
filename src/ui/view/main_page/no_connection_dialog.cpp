#include "ui/view/main_page/no_connection_dialog.h"

#include "core/controller/connections/connection_controller.h"
#include "core/controller/engine/embedded_rclone_manager.h"
#include "core/controller/program/settings_controller.h"
#include "core/l10n/app_localizations.h"
#include "core/settings/settings_store.h"
#include "ui/util/file_picker.h"
#include "ui/view/components/custom_dialog.h"
#include "ui/view/components/custom_filled_button.h"
#include "ui/view/components/dialogs/alert_dlg.h"
#include "ui/view/components/dialogs/dialog_layer.h"
#include "ui/view/components/dialogs/log_dlg.h"
#include "ui/view/components/dialogs/message_dialog.h"
#include "ui/view/components/dialogs/modal_dialog.h"
#include "ui/view/components/loading_dialog.h"
#include "ui/view/components/plain_label.h"
#include "ui/view/settings/rclone_restart_text.h"
#include "ui/view/settings/settings_dialog.h"

#include <QDir>
#include <QPointer>

namespace {

// The embedded rclone is what is missing, not a connection: nothing else is selected, or the embedded
// rclone is, and the start found no rclone to run.
bool rcloneWasNotFound()
{
    if (!EmbeddedRcloneManager::instance().rcloneNotFound())
        return false;
    const std::optional<ConnectionInfo>& selected = ConnectionController::instance().selectedConnection();
    return !selected || selected->isInternal;
}

QString placesLookedAt()
{
    const QString set = EmbeddedRcloneManager::instance().startSettings().rclonePath;
    const QStringList places = set.isEmpty() ? EmbeddedRcloneManager::rcloneSearchPlaces() : QStringList{set};
    QString text;
    for (const QString& place : places)
        text += QStringLiteral("\u2022 ") + QDir::toNativeSeparators(place) + QLatin1Char('\n');
    text.chop(1);
    return text;
}

// The chosen file becomes the rclone location, and rclone is started from it at once. The dialog stays
// while it starts and after a failure, which says why, so that the person can choose again.
QCoro::Task<> startChosenRclone(QPointer<QWidget> over, QString executable)
{
    SettingsController::instance().updateLocalRcloneLocation(executable);
    QPointer<ModalDialog> loading = showLoadingDialog(over);
    const bool started = co_await EmbeddedRcloneManager::instance().restart(
        EmbeddedRcloneManager::startSettingsFrom(SettingsController::instance().store()));
    if (loading)
        loading->close();
    if (started)
        co_return;
    const AppLocalizations& l = AppLocalizations::of();
    showAlertDialog(over, l.error(), withRcloneReason(l.failedToRestartRclone()), l.ok());
}

ModalDialog* showRcloneNotFoundDialog(QWidget* context)
{
    const AppLocalizations& l = AppLocalizations::of();
    auto* choose = new CustomFilledButton(l.chooseRclone());
    choose->setObjectName(QStringLiteral("chooseRcloneButton"));
    auto* settings = new CustomFilledButton(l.settings());
    settings->setObjectName(QStringLiteral("settingsButton"));
    auto* log = new CustomFilledButton(l.applicationLog());
    log->setObjectName(QStringLiteral("applicationLogButton"));
    auto* close = new CustomFilledButton(l.close());
    close->setObjectName(QStringLiteral("closeButton"));

    auto* message = messageLabel(l.rcloneNotFoundLooked(placesLookedAt()));
    auto* dialog = new CustomDialog(CustomDialog::titleRow(l.rcloneNotFoundTitle(), false), message,
                                    {choose, settings, log, close});
    dialog->setObjectName(QStringLiteral("rcloneNotFoundDialog"));
    dialog->setMaximumWidth(kMessageDialogMaxWidth + 240);

    choose->setOnPressed([choose] {
        const QStringList files = FilePicker::pickFiles(choose->window(), AppLocalizations::of().localRcloneLocation());
        if (!files.isEmpty())
            startChosenRclone(QPointer<QWidget>(choose), QDir::fromNativeSeparators(files.first()));
    });
    // Over this dialog, which stays beneath: the settings name the location and restart rclone.
    settings->setOnPressed([settings] { SettingsDialog::show(settings); });
    log->setOnPressed([log] { openLogView(log); });
    close->setOnPressed([close] {
        if (ModalDialog* d = ModalDialog::containing(close))
            d->close(false);
    });
    ModalDialog* modal = DialogLayer::openIn(context, dialog);
    if (modal) {
        // Whichever way rclone came to run (chosen here or restarted from the settings), once a
        // connection is selected there is nothing left to tell.
        const QPointer<ModalDialog> guard(modal);
        QObject::connect(&ConnectionController::instance(), &StateHolderBase::changed, modal, [guard] {
            if (guard && EmbeddedRcloneManager::instance().port() != -1 &&
                ConnectionController::instance().selectedConnection())
                guard->close(true);
        });
    }
    return modal;
}

} // namespace

ModalDialog* showNoConnectionDialog(QWidget* context, std::function<void(QWidget*)> showConnectionManager)
{
    if (rcloneWasNotFound())
        return showRcloneNotFoundDialog(context);
    const AppLocalizations& l = AppLocalizations::of();
    auto* manager = new CustomFilledButton(l.connectionManager());
    manager->setObjectName(QStringLiteral("connectionManagerButton"));
    auto* log = new CustomFilledButton(l.applicationLog());
    log->setObjectName(QStringLiteral("applicationLogButton"));
    auto* close = new CustomFilledButton(l.close());
    close->setObjectName(QStringLiteral("closeButton"));

    auto* message = messageLabel(l.noValidConnection());
    auto* dialog = new CustomDialog(CustomDialog::titleRow(l.noConnection(), false), message, {manager, log, close});
    dialog->setObjectName(QStringLiteral("noConnectionDialog"));
    dialog->setMaximumWidth(kMessageDialogMaxWidth + 120);

    const QPointer<QWidget> where(context);
    if (showConnectionManager) {
        manager->setOnPressed([manager, where, open = std::move(showConnectionManager)] {
            // The dialog, this button and so this action go when it closes: keep what is needed.
            const auto openManager = open;
            const QPointer<QWidget> over = where;
            if (ModalDialog* d = ModalDialog::containing(manager))
                d->close(true);
            openManager(over);
        });
    }
    // The log opens over this dialog, which stays open beneath it.
    log->setOnPressed([log] { openLogView(log); });
    close->setOnPressed([close] {
        if (ModalDialog* d = ModalDialog::containing(close))
            d->close(false);
    });
    return DialogLayer::openIn(context, dialog);
}
