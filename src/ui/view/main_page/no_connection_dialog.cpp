#include "view/main_page/no_connection_dialog.h"

#include "l10n/app_localizations.h"
#include "view/components/custom_dialog.h"
#include "view/components/custom_filled_button.h"
#include "view/components/dialogs/dialog_layer.h"
#include "view/components/dialogs/log_dlg.h"
#include "view/components/dialogs/message_dialog.h"
#include "view/components/dialogs/modal_dialog.h"
#include "view/components/plain_label.h"

#include <QPointer>

ModalDialog* showNoConnectionDialog(QWidget* context, std::function<void(QWidget*)> showConnectionManager)
{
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
