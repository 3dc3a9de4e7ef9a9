#include "view/explorer/browse_folder_select_dialog.h"

#include "l10n/app_localizations.h"
#include "model/file_item.h"
#include "util/dialog_layer.h"
#include "util/modal_dialog.h"
#include "view/components/custom_container_in_dlg.h"
#include "view/components/custom_dialog.h"
#include "view/components/custom_filled_button.h"
#include "view/explorer/folder_tree_picker.h"

#include <QPointer>
#include <QTimer>
#include <QVBoxLayout>

ModalDialog* BrowseFolderSelectDialog::show(QWidget* context, const QString& remoteName, const QString& startPath)
{
    const AppLocalizations& l = AppLocalizations::of();
    auto* body = new BrowseFolderSelectDialog(remoteName, startPath);
    auto* cancel = new CustomFilledButton(l.cancel());
    cancel->setObjectName(QStringLiteral("cancelButton"));
    cancel->setOnPressed([cancel] { ModalDialog::closeContaining(cancel); });
    auto* ok = new CustomFilledButton(l.ok());
    ok->setObjectName(QStringLiteral("okButton"));
    ok->setOnPressed([ok, body] { ModalDialog::closeContaining(ok, body->tree()->selectedFolder().path()); });
    auto* box = new CustomContainerInDlg(body, kBodySize, kBodySize, QMargins(0, 4, 0, 4));
    auto* frame = new CustomDialog(CustomDialog::titleRow(l.selectFolder()), box, {cancel, ok});
    frame->setObjectName(QStringLiteral("browseFolderSelectDialog"));
    ModalDialogOptions options;
    options.dismissOnBarrier = false;
    return DialogLayer::openIn(context, frame, options);
}

QCoro::Task<std::optional<QString>> BrowseFolderSelectDialog::pick(QWidget* context, QString remoteName,
                                                                   QString startPath)
{
    const QVariant result = co_await awaitResult(show(context, remoteName, startPath));
    if (!result.isValid())
        co_return std::nullopt;
    co_return result.toString();
}

BrowseFolderSelectDialog::BrowseFolderSelectDialog(const QString& remoteName, const QString& startPath,
                                                   QWidget* parent)
    : QWidget(parent), _remoteName(remoteName), _startPath(startPath),
      _tree(new FolderTreePicker(remoteName, {kIndentation, kNameWidth, kRowHeight}, this))
{
    setObjectName(QStringLiteral("browseFolderSelectBody"));
    auto* box = new QVBoxLayout(this);
    box->setContentsMargins(0, 0, 0, 0);
    box->addWidget(_tree);
}

void BrowseFolderSelectDialog::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (std::exchange(_started, true))
        return;
    // Once the first frame is drawn.
    QTimer::singleShot(0, this, [this] { open(); });
}

QCoro::Task<> BrowseFolderSelectDialog::open()
{
    QPointer<BrowseFolderSelectDialog> self(this);
    co_await _tree->loadPath(_startPath);
    if (self)
        Q_EMIT opened();
}
