#pragma once

#include "core/model/file_item.h"

#include <QList>

// The program's own clipboard of cut or copied explorer items; process-wide, no instances. The list is
// only ever replaced whole, so a paste that took it keeps its own copy.
class CutCopyPaste {
public:
    CutCopyPaste() = delete;

    static const QList<FileItem>& items() { return _items; }
    // Replaces the items and whether a paste moves them (cut) or copies them.
    static void setItems(QList<FileItem> items, bool cut);
    // Empties the clipboard; the cut flag stays as it was.
    static void clearItems() { _items = {}; }
    static void copyItem(const FileItem& item) { setItems({item}, false); }
    static void cutItem(const FileItem& item) { setItems({item}, true); }
    static bool hasItems() { return !_items.isEmpty(); }
    // A cut item that has been moved away: pasting it again could only fail. The clipboard is left as
    // it is when it no longer holds that cut (a later cut or copy replaced it).
    static void dropMovedItem(const FileItem& item);
    // Writes the path of each item, in order, to the program log at debug level.
    static void toStringItems();

    // Meaningful only while there are items.
    static inline bool isCut = false;

private:
    static inline QList<FileItem> _items;
};
