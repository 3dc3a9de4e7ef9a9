#pragma once

#include "core/model/file_item.h"

#include <QString>

// The few facts of one listed entry that a folder comparison keeps. Plain and mutable: the comparator
// rewrites a folder row's Name, and the comparison dialog builds new entries after a copy.
struct CompactFileItem {
    QString ID;   // the listing's ID (the entry's path when rclone gives none)
    QString Name; // for a folder row: its path relative to the comparison root
    bool IsDir = false;
    qint64 Size = 0;
    QString ModTime; // rclone's text, possibly empty; never compared
    QString Path;    // the entry's path within its remote
    QString Remote;  // the path of the folder whose listing produced the entry, not a remote name

    // The entry of a listing of the folder at `listedPath`.
    static CompactFileItem fromFileItem(const FileItem& item, const QString& listedPath);

    bool operator==(const CompactFileItem&) const = default;
};
