#include "ui/view/components/dialogs/message_dialog.h"

#include "core/text/ansi_parser.h"
#include "ui/view/components/custom_dialog.h"
#include "ui/view/components/custom_filled_button.h"
#include "ui/view/components/dialogs/modal_dialog.h"
#include "ui/view/components/plain_label.h"
#include "ui/view/theme_notifier.h"

CustomDialog* messageDialog(const QString& title, QWidget* content, const QString& buttonText)
{
    auto* button = new CustomFilledButton(buttonText);
    button->setObjectName(QStringLiteral("dialogButton"));
    auto* dialog = new CustomDialog(CustomDialog::titleRow(title, false), content, {button});
    button->setOnPressed([button] { ModalDialog::closeContaining(button, true); });
    dialog->setMaximumWidth(kMessageDialogMaxWidth);
    return dialog;
}

PlainLabel* messageLabel(const QString& message)
{
    // Messages often carry rclone's own error text, which may come coloured; this label shows plain text.
    auto* label = new PlainLabel(AnsiParser::plainText(message));
    label->setObjectName(QStringLiteral("dialogMessage"));
    label->setWordWrap(true);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    label->setMinimumWidth(280);
    label->setMaximumWidth(kMessageDialogMaxWidth - 2 * 28);
    watchTheme(label, [label](const AppTheme& t) { label->setLook(t.onSecondary, t.textTheme.bodyMedium); });
    return label;
}
