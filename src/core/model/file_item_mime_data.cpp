#include "core/model/file_item_mime_data.h"

const QString FileItemMimeData::kFormat = QStringLiteral("application/x-vantyx-file-items");

FileItemMimeData::FileItemMimeData(QList<FileItem> items) : _items(std::move(items))
{
    // The paths only, as a marker; the entries travel as handles.
    QStringList paths;
    for (const FileItem& item : _items)
        paths.append(item.path());
    setData(kFormat, paths.join(u'\n').toUtf8());
}

QList<FileItem> FileItemMimeData::itemsOf(const QMimeData* data)
{
    const auto* own = qobject_cast<const FileItemMimeData*>(data);
    return own ? own->items() : QList<FileItem>{};
}
