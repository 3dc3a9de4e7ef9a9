#include "ui/view/components/dialogs/delete_confirm_dialog.h"

#include "core/l10n/app_localizations.h"
#include "ui/view/components/custom_dialog.h"
#include "ui/view/components/custom_filled_button.h"
#include "ui/view/components/dialogs/dialog_layer.h"
#include "ui/view/components/dialogs/message_dialog.h"
#include "ui/view/components/plain_label.h"

namespace {
const QColor kDeleteRed(0xE5, 0x39, 0x35);
} // namespace

ModalDialog* openDeleteConfirmation(QWidget* context, const QString& message, const QString& objectName)
{
    const AppLocalizations& l = AppLocalizations::of();
    auto* cancel = new CustomFilledButton(l.cancel());
    cancel->setObjectName(QStringLiteral("cancelButton"));
    cancel->setOnPressed([cancel] { ModalDialog::closeContaining(cancel, false); });
    auto* remove = new CustomFilledButton(l.delete_());
    remove->setObjectName(QStringLiteral("deleteButton"));
    remove->setOnPressed([remove] { ModalDialog::closeContaining(remove, true); });
    CustomFilledButton::Style red = remove->effectiveStyle();
    red.text = red.hoverText = kDeleteRed;
    remove->setButtonStyle(red);
    auto* dialog =
        new CustomDialog(CustomDialog::titleRow(l.confirmDelete(), false), messageLabel(message), {cancel, remove});
    dialog->setObjectName(objectName);
    dialog->setMaximumWidth(kMessageDialogMaxWidth);
    return DialogLayer::openIn(context, dialog);
}
