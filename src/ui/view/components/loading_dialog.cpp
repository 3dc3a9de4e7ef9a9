#include "ui/view/components/loading_dialog.h"

#include "core/l10n/app_localizations.h"
#include "ui/view/components/custom_dialog.h"
#include "ui/view/components/dialogs/dialog_layer.h"
#include "ui/view/components/plain_label.h"
#include "ui/view/components/progress_circle.h"
#include "ui/view/theme_notifier.h"

#include <QHBoxLayout>

ModalDialog* showLoadingDialog(QWidget* context)
{
    auto* body = new QWidget;
    auto* row = new QHBoxLayout(body);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(16);
    row->addWidget(new ProgressCircle(36, body));
    auto* text = new PlainLabel(AppLocalizations::of().connecting(), body);
    text->setObjectName(QStringLiteral("loadingText"));
    watchTheme(text, [text](const AppTheme& t) { text->setLook(t.onSecondary, t.textTheme.bodyLarge); });
    row->addWidget(text);

    auto* title = new QWidget; // the loading dialog has no title
    title->hide();
    auto* frame = new CustomDialog(title, body);
    frame->setObjectName(QStringLiteral("loadingDialog"));
    ModalDialogOptions options;
    options.dismissOnBarrier = false;
    options.dismissOnEscape = false;
    return DialogLayer::openIn(context, frame, options);
}
