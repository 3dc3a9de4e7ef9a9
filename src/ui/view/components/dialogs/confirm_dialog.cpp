#include "ui/view/components/dialogs/confirm_dialog.h"

#include "core/l10n/app_localizations.h"
#include "ui/view/components/custom_dialog.h"
#include "ui/view/components/custom_filled_button.h"
#include "ui/view/components/dialogs/dialog_layer.h"
#include "ui/view/components/dialogs/message_dialog.h"
#include "ui/view/components/plain_label.h"

ModalDialog* openConfirmDialog(const QString& message, const ConfirmDialogOptions& options)
{
    const AppLocalizations& l = AppLocalizations::of();
    auto* proceed = new CustomFilledButton(options.proceedButtonText.value_or(l.proceed()));
    proceed->setObjectName(QStringLiteral("proceedButton"));
    proceed->setOnPressed([proceed] { ModalDialog::closeContaining(proceed, true); });
    QList<QWidget*> buttons;
    if (options.showCancelButton) {
        auto* cancel = new CustomFilledButton(l.cancel());
        cancel->setObjectName(QStringLiteral("cancelButton"));
        cancel->setOnPressed([cancel] { ModalDialog::closeContaining(cancel, false); });
        buttons.append(cancel);
    }
    buttons.append(proceed);
    auto* dialog =
        new CustomDialog(CustomDialog::titleRow(options.title.value_or(l.warning()), options.showCloseButton),
                         messageLabel(message), buttons);
    dialog->setMaximumWidth(kMessageDialogMaxWidth);
    return DialogLayer::openIn(options.context, dialog);
}

QCoro::Task<bool> showConfirmDialog(QString message, ConfirmDialogOptions options)
{
    const QVariant answer = co_await awaitResult(openConfirmDialog(message, options));
    co_return answer.isValid() && answer.toBool();
}
