#pragma once

#include "core/model/file_item.h"

#include <QList>
#include <QMimeData>

// What an explorer drag carries inside the program: the dragged entries themselves (handles, not
// copies), under a format of its own so that other programs take nothing from it.
class FileItemMimeData : public QMimeData {
    Q_OBJECT
public:
    static const QString kFormat; // "application/x-vantyx-file-items"

    explicit FileItemMimeData(QList<FileItem> items);

    const QList<FileItem>& items() const { return _items; }

    // The entries of a drag that started in this program; empty for any other data.
    static QList<FileItem> itemsOf(const QMimeData* data);

private:
    QList<FileItem> _items;
};
