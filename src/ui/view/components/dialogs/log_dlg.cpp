#include "ui/view/components/dialogs/log_dlg.h"

#include "core/l10n/app_localizations.h"
#include "ui/view/components/custom_container_in_dlg.h"
#include "ui/view/components/custom_dialog.h"
#include "ui/view/components/custom_filled_button.h"
#include "ui/view/components/dialogs/dialog_layer.h"
#include "ui/view/components/dialogs/modal_dialog.h"
#include "ui/view/components/log_screen.h"

namespace {
constexpr int kLogBoxSize = 800;
}

ModalDialog* openLogView(QWidget* context)
{
    const AppLocalizations& l = AppLocalizations::of();
    auto* close = new CustomFilledButton(l.close());
    close->setObjectName(QStringLiteral("dialogButton"));
    close->setOnPressed([close] { ModalDialog::closeContaining(close, true); });
    auto* body = new CustomContainerInDlg(new LogScreen, kLogBoxSize, kLogBoxSize);
    auto* dialog = new CustomDialog(CustomDialog::titleRow(l.applicationLog(), false), body, {close});
    return DialogLayer::openIn(context, dialog);
}
