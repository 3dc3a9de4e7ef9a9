#include "ui/view/settings/settings_categories.h"

#include "core/controller/engine/embedded_rclone_manager.h"
#include "core/controller/engine/quit_plan.h"
#include "core/controller/jobs/job_stats_by_job_id_notifier.h"
#include "core/controller/program/settings_controller.h"
#include "core/l10n/app_localizations.h"
#include "ui/view/components/custom_dialog.h"
#include "ui/view/components/custom_filled_button.h"
#include "ui/view/components/dialogs/alert_dlg.h"
#include "ui/view/components/dialogs/confirm_dialog.h"
#include "ui/view/components/dialogs/dialog_layer.h"
#include "ui/view/components/dialogs/modal_dialog.h"
#include "ui/view/components/plain_label.h"
#include "ui/view/settings/categories/settings_embedded_rclone.h"
#include "ui/view/settings/categories/settings_etc.h"
#include "ui/view/settings/categories/settings_general.h"
#include "ui/view/settings/categories/settings_interface.h"
#include "ui/view/settings/categories/settings_locations.h"
#include "ui/view/settings/categories/settings_network.h"
#include "ui/view/settings/rclone_restart_text.h"
#include "ui/view/settings/restore_all_settings.h"

#include <QDir>
#include <QPointer>
#include <QVBoxLayout>

SettingsCategories::SettingsCategories(QWidget* parent) : QWidget(parent)
{
    auto* box = new QVBoxLayout(this);
    box->setContentsMargins(0, 0, 12, 0);
    box->setSpacing(20);
    _general = new General(this);
    _locations = new Locations(this);
    _interface = new Interface(this);
    _embedded = new EmbeddedRclone(this);
    _network = new Network(this);
    _etc = new Etc(this);
    _restore = new RestoreAllSettings(this);
    for (QWidget* w :
         std::initializer_list<QWidget*>{_general, _locations, _interface, _embedded, _network, _etc, _restore})
        box->addWidget(w);
    box->addStretch(1);
}

ModalDialog* openRestartConfirmation(QWidget* context)
{
    const auto& l10n = AppLocalizations::of();
    auto* message = new PlainLabel(l10n.confirmRestartRclone());
    message->setWordWrap(true);
    auto* cancel = new CustomFilledButton(l10n.cancel());
    auto* proceed = new CustomFilledButton(l10n.proceed());
    auto* panel = new CustomDialog(CustomDialog::titleRow(l10n.warning(), false), message, {cancel, proceed});
    ModalDialog* dialog = DialogLayer::openIn(context, panel);
    if (!dialog)
        return nullptr;
    QPointer<ModalDialog> guard(dialog);
    cancel->setOnPressed([guard] {
        if (guard)
            guard->close(false);
    });
    proceed->setOnPressed([guard] {
        if (guard)
            guard->close(true);
    });
    return dialog;
}

// Restarts the embedded rclone with the stored settings and tells how that went.
static QCoro::Task<bool> restartEmbeddedRclone();

QCoro::Task<bool> confirmAndRestartRclone(QWidget* context)
{
    // A flags edit younger than the debounce must not be lost, nor restart rclone with older flags.
    if (EmbeddedRclone* section = EmbeddedRclone::current())
        section->flushGlobalFlags();
    ModalDialog* dialog = openRestartConfirmation(context);
    if (!dialog)
        co_return false;
    const QVariant answer = co_await awaitResult(dialog);
    if (!answer.toBool())
        co_return false;
    co_return co_await restartEmbeddedRclone();
}

QCoro::Task<bool> offerRestartToKeepRclone(QWidget* context)
{
    QPointer<QWidget> guard(context);
    EmbeddedRcloneManager& manager = EmbeddedRcloneManager::instance();
    const std::optional<QList<MountPoint>> mounts = co_await manager.mounts();
    const QList<MountPoint> listed = mounts.value_or(QList<MountPoint>());
    const QString question = restartToKeepRcloneQuestion(listed, jobsAreRunning());
    const AppLocalizations& l10n = AppLocalizations::of();
    ConfirmDialogOptions options;
    options.proceedButtonText = l10n.restartRclone();
    options.showCancelButton = true;
    options.context = guard;
    const bool yes = co_await showConfirmDialog(question, options);
    // Ticked again meanwhile, or rclone gone or restarted elsewhere: nothing to restart for.
    if (!yes || SettingsController::instance().value().killRcloneWithApp || !manager.endsWithProgram())
        co_return false;
    co_return co_await restartEmbeddedRclone();
}

static QCoro::Task<bool> restartEmbeddedRclone()
{
    const SettingsState s = SettingsController::instance().value();
    EmbeddedRcloneManager::StartSettings settings;
    settings.rclonePath = s.localRcloneLocation;
    settings.configPath = s.localRcloneConfigLocation;
    settings.globalFlags = s.rcloneGlobalFlags;
    settings.logEnabled = s.rcloneLogEnabled;
    settings.logFilePath = s.rcloneLogFolder + QDir::separator() + s.rcloneLogFileName;
    settings.logLevel = rcloneLogLevelTitle(s.rcloneLogLevel);
    const bool ok = co_await EmbeddedRcloneManager::instance().restart(settings);

    // A null context is the main window's page, whether or not the settings dialog is still open.
    const auto& l10n = AppLocalizations::of();
    if (ok)
        showAlertDialog(nullptr, l10n.success(), l10n.rcloneRestarted(), l10n.ok());
    else
        showAlertDialog(nullptr, l10n.error(), withRcloneReason(l10n.failedToRestartRclone()), l10n.ok());
    co_return ok;
}

void confirmRestartDialog(QWidget* context)
{
    [](QPointer<QWidget> ctx) -> QCoro::Task<> { co_await confirmAndRestartRclone(ctx); }(context);
}
