#include "view/explorer/explorer_drop_handler.h"

#include "controller/drop_decision.h"
#include "controller/file_operation.h"
#include "controller/settings_controller.h"
#include "model/cut_copy_paste.h"
#include "util/dprint.h"
#include "view/explorer/drag_and_drop_confirm_dialog.h"

#include <algorithm>

namespace {

// Whether any item would actually go anywhere; an item already in the folder, or the folder itself or
// one holding it, would not (the file operations log why).
bool anyItemCanGo(const QList<FileItem>& items, const FileItem& folder)
{
    return std::any_of(items.begin(), items.end(), [&folder](const FileItem& item) {
        const DropDecision::Placement p = DropDecision::placement(item, folder);
        return p == DropDecision::Placement::otherRemote || p == DropDecision::Placement::elsewhere;
    });
}

QCoro::Task<> putInto(QList<FileItem> items, FileItem folder, DropDecision::Operation operation)
{
    if (operation == DropDecision::Operation::copy)
        co_await FileOperation::copyFileItems(std::move(items), std::move(folder));
    else
        co_await FileOperation::moveFileItems(std::move(items), std::move(folder));
}

} // namespace

QCoro::Task<> ExplorerDropHandler::onDrop(QWidget* context, QList<FileItem> items, FileItem target, bool ctrlHeld,
                                          bool isKeyPaste, bool isCut)
{
    const std::optional<FileItem> folder = DropDecision::targetFolder(target);
    if (!folder || items.isEmpty())
        co_return;
    const DropDecision::Operation operation = DropDecision::decide(items, *folder, ctrlHeld, isKeyPaste, isCut);
    // A cut pasted where it already lies, say, is no question worth asking.
    const bool ask = SettingsController::instance().value().confirmDragAndDrop && anyItemCanGo(items, *folder);
    if (ask) {
        const bool ok = co_await DragAndDropConfirmDialog::ask(context, items, *folder, operation);
        if (!ok)
            co_return;
    }
    co_await putInto(std::move(items), *folder, operation);
}

QCoro::Task<> ExplorerDropHandler::onPaste(FileItem target)
{
    QList<FileItem> items = CutCopyPaste::items();
    const auto operation = CutCopyPaste::isCut ? DropDecision::Operation::move : DropDecision::Operation::copy;
    co_await putInto(std::move(items), std::move(target), operation);
}
