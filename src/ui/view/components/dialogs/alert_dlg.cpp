#include "view/components/dialogs/alert_dlg.h"

#include "view/components/custom_dialog.h"
#include "view/components/dialogs/dialog_layer.h"
#include "view/components/dialogs/message_dialog.h"
#include "view/components/plain_label.h"

ModalDialog* showAlertDialog(QWidget* context, const QString& title, const QString& message, const QString& buttonText)
{
    auto* label = messageLabel(message);
    return DialogLayer::openIn(context, messageDialog(title, label, buttonText));
}
