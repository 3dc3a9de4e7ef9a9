#include "core/compare/compact_fileitem.h"

CompactFileItem CompactFileItem::fromFileItem(const FileItem& item, const QString& listedPath)
{
    return CompactFileItem{item.id().value_or(item.path()),
                           item.name(),
                           item.isDir(),
                           item.size(),
                           item.modTime(),
                           item.path(),
                           listedPath};
}
