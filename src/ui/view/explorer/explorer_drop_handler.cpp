#include "ui/view/explorer/explorer_drop_handler.h"

#include "core/controller/files/drop_decision.h"
#include "core/controller/files/file_operation.h"
#include "core/controller/program/settings_controller.h"
#include "core/l10n/app_localizations.h"
#include "core/log/program_log.h"
#include "core/model/cut_copy_paste.h"
#include "ui/view/components/dialogs/alert_dlg.h"
#include "ui/view/explorer/drag_and_drop_confirm_dialog.h"
#include "ui/view/explorer/replace_question.h"

#include <algorithm>

using namespace Qt::StringLiterals;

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

// Why each item that cannot go will not, in the person's words, over the pane they acted in. Items
// that already lie in the folder are no refusal: there is nothing to do for them.
void tellRefusals(QWidget* context, const QList<FileItem>& items, const FileItem& folder,
                  DropDecision::Operation operation)
{
    const AppLocalizations& l = AppLocalizations::of();
    QStringList reasons;
    for (const FileItem& item : items) {
        const QString name = DropDecision::targetLabel(item);
        switch (FileOperation::putRefusal(item, folder, operation == DropDecision::Operation::move)) {
        case FileOperation::PutRefusal::none:
        case FileOperation::PutRefusal::alreadyThere:
        case FileOperation::PutRefusal::noRemote: // no item the explorer lists; logged
            break;
        case FileOperation::PutRefusal::movedRoot:
            reasons.append(l.rootCannotBeMoved(name));
            break;
        case FileOperation::PutRefusal::intoItself:
            reasons.append(l.cannotPutIntoItself(name));
            break;
        case FileOperation::PutRefusal::badName: {
            const QString landing = FileOperation::landingName(item);
            reasons.append((landing == u"." || landing == u"..") ? l.nameNotDots() : l.nameNoSeparator());
            break;
        }
        }
    }
    reasons.removeDuplicates();
    if (!reasons.isEmpty())
        showAlertDialog(context, l.warning(), reasons.join(u'\n'), l.ok());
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
    tellRefusals(context, items, *folder, operation);
    // A cut pasted where it already lies, say, is no question worth asking.
    const bool ask = SettingsController::instance().value().confirmDragAndDrop && anyItemCanGo(items, *folder);
    if (ask) {
        const bool ok = co_await DragAndDropConfirmDialog::ask(context, items, *folder, operation);
        if (!ok)
            co_return;
    }
    QList<FileItem> going = co_await ReplaceQuestion::keepWanted(context, std::move(items), *folder,
                                                                 operation == DropDecision::Operation::move);
    if (!going.isEmpty())
        co_await putInto(std::move(going), *folder, operation);
}

QCoro::Task<> ExplorerDropHandler::onPaste(QWidget* context, FileItem target)
{
    QList<FileItem> items = CutCopyPaste::items();
    const auto operation = CutCopyPaste::isCut ? DropDecision::Operation::move : DropDecision::Operation::copy;
    tellRefusals(context, items, target, operation);
    QList<FileItem> going = co_await ReplaceQuestion::keepWanted(context, std::move(items), target,
                                                                 operation == DropDecision::Operation::move);
    if (going.isEmpty())
        co_return;
    if (operation == DropDecision::Operation::copy) {
        co_await FileOperation::copyFileItems(std::move(going), std::move(target));
        co_return;
    }
    // What has been moved is no longer where the clipboard says; what failed stays for another try.
    FileOperation::ItemOutcome moved = [](const FileItem& item, bool done, const QString&) {
        if (done)
            CutCopyPaste::dropMovedItem(item);
    };
    co_await FileOperation::moveFileItems(std::move(going), std::move(target), std::move(moved));
}
