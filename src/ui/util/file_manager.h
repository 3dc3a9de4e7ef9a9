#pragma once

#include <QString>

class FileItem;

// Shows the location in the desktop's file manager, without a shell and without waiting.
void openInFileManager(const QString& remote, const QString& path);
// The same for a local entry of a listing: its Remote (a local root) and Path.
void openInFileManager(const FileItem& item);
