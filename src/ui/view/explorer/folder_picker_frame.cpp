#include "ui/view/explorer/folder_picker_frame.h"

#include "core/l10n/app_localizations.h"
#include "ui/view/components/custom_dialog.h"
#include "ui/view/components/custom_filled_button.h"
#include "ui/view/components/dialogs/dialog_layer.h"
#include "ui/view/components/dialogs/modal_dialog.h"

#include <QTimer>

ModalDialog* openFolderPicker(QWidget* context, const QString& title, QWidget* content, const QString& objectName,
                              std::function<QVariant()> result, std::function<void()> start)
{
    const AppLocalizations& l = AppLocalizations::of();
    auto* cancel = new CustomFilledButton(l.cancel());
    cancel->setObjectName(QStringLiteral("cancelButton"));
    cancel->setOnPressed([cancel] { ModalDialog::closeContaining(cancel); });
    auto* ok = new CustomFilledButton(l.ok());
    ok->setObjectName(QStringLiteral("okButton"));
    ok->setOnPressed([ok, result = std::move(result)] { ModalDialog::closeContaining(ok, result()); });
    auto* frame = new CustomDialog(CustomDialog::titleRow(title), content, {cancel, ok});
    frame->setObjectName(objectName);
    ModalDialogOptions options;
    options.dismissOnBarrier = false;
    ModalDialog* dialog = DialogLayer::openIn(context, frame, options);
    if (dialog)
        QTimer::singleShot(0, content, std::move(start)); // after the first frame is drawn
    return dialog;
}
