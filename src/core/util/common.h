#pragma once

#include <QString>

class FileItem;

// The process's own temporary folder ("vantyx" + unique characters), made on first use.
QString tempFolder();

// Removes the temporary folder (failures ignored) and ends the process with the code.
[[noreturn]] void exitApp(int code);

// The folder to show for a location of a local item: the folder itself, or the folder that holds a file.
QString fileManagerTarget(const QString& remote, const QString& path);
// Shows the location in the desktop's file manager, without a shell and without waiting.
void openInFileManager(const QString& remote, const QString& path);
// The same for a local entry of a listing: its Remote (a local root) and Path.
void openInFileManager(const FileItem& item);
