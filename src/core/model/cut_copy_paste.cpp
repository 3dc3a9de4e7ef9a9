#include "core/model/cut_copy_paste.h"

#include "core/log/program_log.h"

void CutCopyPaste::setItems(QList<FileItem> items, bool cut)
{
    _items = std::move(items);
    isCut = cut;
}

void CutCopyPaste::dropMovedItem(const FileItem& item)
{
    if (!isCut || !_items.contains(item))
        return;
    QList<FileItem> left = _items;
    left.removeAll(item);
    _items = std::move(left);
}

void CutCopyPaste::toStringItems()
{
    for (const FileItem& item : _items)
        appLogDebug(item.path());
}
