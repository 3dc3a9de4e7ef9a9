#include "ui/view/explorer/explorer_list_menus.h"

#include "core/l10n/app_localizations.h"
#include "core/model/cut_copy_paste.h"
#include "core/model/menu_action.h"
#include "core/paths/rclone_path.h"
#include "ui/util/file_manager.h"
#include "ui/util/icons.h"
#include "ui/util/mnemonic.h"
#include "ui/view/components/menu_colors.h"
#include "ui/view/explorer/explorer_list_selection.h"
#include "ui/view/explorer/explorer_list_view.h"
#include "ui/view/explorer/local_file_transfer.h"

#include <QMenu>

using namespace Qt::StringLiterals;

ExplorerListMenus::ExplorerListMenus(ExplorerListView* list, ExplorerListSelection* selection)
    : QObject(list), _list(list), _selection(selection)
{
    _rightClickTimer.setSingleShot(true);
    _rightClickTimer.setInterval(kRightClickDelay);
    connect(&_rightClickTimer, &QTimer::timeout, this, [this] { showPopupMenu(_rightClickPos, std::nullopt); });
}

ExplorerListMenus::~ExplorerListMenus()
{
    if (_menu)
        _menu->close();
}

void ExplorerListMenus::handleRightClick(const QPoint& globalPos)
{
    _rightClickPos = globalPos;
    _rightClickTimer.start();
}

void ExplorerListMenus::onDataRowSecondaryTap(const QPoint& globalPos, int row)
{
    _rightClickTimer.stop();
    if (_list->model()->isPseudoRow(row))
        return;
    showPopupMenu(globalPos, row);
}

void ExplorerListMenus::showPopupMenu(const QPoint& globalPos, std::optional<int> rowIndex)
{
    if (_menu)
        _menu->close();
    std::optional<FileItem> row;
    if (rowIndex) {
        row = _list->model()->itemAt(*rowIndex);
        _selection->selectForAction(*rowIndex);
    }
    const AppLocalizations& l10n = AppLocalizations::of();
    const QList<FileItem> selection = _selection->items();
    const qsizetype n = selection.size();
    const FileItem folder = _list->selectedFolder();
    const bool local = isLocalFs(folder.remote());
    const bool embedded = LocalFileTransfer::isAvailable();
    const QList<FileItem> targets = _selection->itemsFor(row);
    const auto counted = [&](QString (AppLocalizations::*many)(const QString&) const,
                             QString (AppLocalizations::*one)() const, qsizetype count) {
        return count >= 2 ? (l10n.*many)(QString::number(count)) : (l10n.*one)();
    };

    auto* menu = new QMenu(_list);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->setToolTipsVisible(true);
    applyMenuLook(menu, u"14px 24px 14px 12px"_s);
    const QColor iconColor = menuColors().text;
    const auto add = [menu, iconColor](MenuAction action, MaterialIcon icon, const QString& label, auto&& run) {
        QAction* a = menu->addAction(materialIcon(icon, iconColor), asWritten(label));
        a->setObjectName(toString(action));
        QObject::connect(a, &QAction::triggered, menu, std::forward<decltype(run)>(run));
        return a;
    };
    QPointer<ExplorerListView> self(_list);
    const auto localOnly = [&](QAction* a) {
        if (!embedded) {
            a->setEnabled(false);
            a->setToolTip(l10n.localFilesOnlyOnEmbeddedRclone());
        }
    };

    if (!targets.isEmpty() && !local)
        localOnly(add(MenuAction::download, MaterialIcon::fileDownload, l10n.download(), [self, targets] {
            if (self)
                LocalFileTransfer::downloadFilesLocalRclone(self, targets);
        }));
    if (!local)
        localOnly(add(MenuAction::upload, MaterialIcon::fileUpload, l10n.upload(), [self, folder] {
            if (self)
                LocalFileTransfer::uploadFilesLocalRclone(self, folder);
        }));
    if (!targets.isEmpty()) {
        add(MenuAction::cut, MaterialIcon::contentCut,
            counted(&AppLocalizations::cutMultipleItems, &AppLocalizations::cut, n),
            [targets] { CutCopyPaste::setItems(targets, true); });
        add(MenuAction::copy, MaterialIcon::contentCopy,
            counted(&AppLocalizations::copyMultipleItems, &AppLocalizations::copy, n),
            [targets] { CutCopyPaste::setItems(targets, false); });
    }
    if (CutCopyPaste::hasItems()) {
        const FileItem target = row && row->isDir() ? *row : folder;
        add(MenuAction::paste, MaterialIcon::contentPaste,
            counted(&AppLocalizations::pasteMultipleItems, &AppLocalizations::paste, CutCopyPaste::items().size()),
            [self, selection = _selection, target] {
                if (!self)
                    return;
                CutCopyPaste::toStringItems();
                if (self->handlers().onPaste)
                    self->handlers().onPaste(self, target);
                selection->clear();
            });
    }
    if (!targets.isEmpty())
        add(MenuAction::delete_, MaterialIcon::delete_,
            counted(&AppLocalizations::deleteMultipleItems, &AppLocalizations::delete_, n), [self, targets] {
                if (self && self->handlers().onDelete)
                    self->handlers().onDelete(self, targets);
            });
    if (row || n == 1) {
        const FileItem renamed = row ? *row : selection.first();
        add(MenuAction::rename, MaterialIcon::edit, l10n.rename(), [self, renamed] {
            if (self && self->handlers().onRename)
                self->handlers().onRename(self, renamed);
        });
    }
    add(MenuAction::newFolder, MaterialIcon::createNewFolder, l10n.newFolder(), [self, folder] {
        if (self && self->handlers().onCreateDirectory)
            self->handlers().onCreateDirectory(self, folder);
    });
    if (local && row) {
        const FileItem opened = *row;
        add(MenuAction::openInExplorer, MaterialIcon::openInNew, l10n.openInExplorer(),
            [opened] { openInFileManager(opened); });
    }
    add(MenuAction::reload, MaterialIcon::refresh, l10n.reload(), [self, folder] {
        if (self && self->handlers().onReload)
            self->handlers().onReload(self, folder);
    });
    _menu = menu;
    menu->popup(globalPos);
}
