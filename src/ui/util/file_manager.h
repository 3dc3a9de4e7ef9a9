#pragma once

#include <QString>

class FileItem;

// Shows the location in the desktop's file manager, without a shell and without waiting. False when
// the desktop found nothing to start (no file manager or opener installed, or none could be started);
// the caller tells the person.
bool openInFileManager(const QString& remote, const QString& path);
// The same for a local entry of a listing: its Remote (a local root) and Path.
bool openInFileManager(const FileItem& item);
