#include "ui/view/components/dialogs/alert_dlg.h"

#include "ui/view/components/custom_dialog.h"
#include "ui/view/components/dialogs/dialog_layer.h"
#include "ui/view/components/dialogs/message_dialog.h"
#include "ui/view/components/plain_label.h"

ModalDialog* showAlertDialog(QWidget* context, const QString& title, const QString& message, const QString& buttonText)
{
    auto* label = messageLabel(message);
    return DialogLayer::openIn(context, messageDialog(title, label, buttonText));
}
