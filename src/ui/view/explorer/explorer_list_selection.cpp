#include "ui/view/explorer/explorer_list_selection.h"

#include "core/log/program_log.h"
#include "ui/view/explorer/explorer_list_model.h"
#include "ui/view/explorer/key_down_notifier.h"

using namespace Qt::StringLiterals;

void ExplorerListSelection::tap(int row, Qt::KeyboardModifiers modifiers)
{
    if (_model->isPseudoRow(row))
        return;
    if (ctrlHeld(modifiers)) {
        _model->toggle(row);
    } else if (shiftHeld(modifiers)) {
        if (_anchor)
            _model->selectRange(*_anchor, row);
    } else {
        _model->setSelection({_model->itemAt(row)});
        _anchor = row;
    }
}

void ExplorerListSelection::tapCheckBox(int row)
{
    if (_model->isPseudoRow(row)) {
        const bool tick = _model->selectAllState() == Qt::Unchecked;
        if (tick)
            _model->selectAll();
        else
            _model->clearSelection();
        appLogDebug(u"onChanged: "_s + (tick ? u"true"_s : u"false"_s));
        return;
    }
    _model->toggle(row);
}

void ExplorerListSelection::selectForAction(int row)
{
    const FileItem item = _model->itemAt(row);
    if (_model->isSelected(item))
        return;
    _model->setSelection({item});
    _anchor = row;
}

void ExplorerListSelection::clear()
{
    _model->clearSelection();
}

QList<FileItem> ExplorerListSelection::items() const
{
    return _model->selection();
}

QList<FileItem> ExplorerListSelection::itemsFor(const std::optional<FileItem>& row) const
{
    if (!_model->selection().isEmpty())
        return _model->selection();
    return row ? QList<FileItem>{*row} : QList<FileItem>();
}

FileItem ExplorerListSelection::pasteTarget(const FileItem& folder) const
{
    const QList<FileItem>& selection = _model->selection();
    return !selection.isEmpty() && selection.first().isDir() ? selection.first() : folder;
}
