#include "ui/view/explorer/browse_folder_select_dialog.h"

#include "core/l10n/app_localizations.h"
#include "core/model/file_item.h"
#include "ui/view/components/custom_container_in_dlg.h"
#include "ui/view/components/dialogs/modal_dialog.h"
#include "ui/view/explorer/folder_picker_frame.h"
#include "ui/view/explorer/folder_tree_picker.h"

#include <QPointer>
#include <QVBoxLayout>

ModalDialog* BrowseFolderSelectDialog::show(QWidget* context, const QString& remoteName, const QString& startPath)
{
    auto* body = new BrowseFolderSelectDialog(remoteName, startPath);
    auto* box = new CustomContainerInDlg(body, kBodySize, kBodySize, QMargins(0, 4, 0, 4));
    return openFolderPicker(
        context, AppLocalizations::of().selectFolder(), box, QStringLiteral("browseFolderSelectDialog"),
        [body] { return QVariant(body->tree()->selectedFolder().path()); }, [body] { body->open(); });
}

QCoro::Task<std::optional<QString>> BrowseFolderSelectDialog::pick(QWidget* context, QString remoteName,
                                                                   QString startPath)
{
    return awaitPicked<QString>(show(context, remoteName, startPath));
}

BrowseFolderSelectDialog::BrowseFolderSelectDialog(const QString& remoteName, const QString& startPath, QWidget* parent)
    : QWidget(parent), _remoteName(remoteName), _startPath(startPath),
      _tree(new FolderTreePicker(remoteName, {kIndentation, kNameWidth, kRowHeight}, this))
{
    setObjectName(QStringLiteral("browseFolderSelectBody"));
    auto* box = new QVBoxLayout(this);
    box->setContentsMargins(0, 0, 0, 0);
    box->addWidget(_tree);
}

QCoro::Task<> BrowseFolderSelectDialog::open()
{
    QPointer<BrowseFolderSelectDialog> self(this);
    co_await _tree->loadPath(_startPath);
    if (self)
        Q_EMIT opened();
}
