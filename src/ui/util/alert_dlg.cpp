#include "util/alert_dlg.h"

#include "util/dialog_layer.h"
#include "util/message_dialog.h"
#include "view/components/custom_dialog.h"
#include "view/components/plain_label.h"

ModalDialog* showAlertDialog(QWidget* context, const QString& title, const QString& message, const QString& buttonText)
{
    auto* label = messageLabel(message);
    return DialogLayer::openIn(context, messageDialog(title, label, buttonText));
}
