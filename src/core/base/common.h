#pragma once

#include <QString>

// The process's own temporary folder ("vantyx" + unique characters), made on first use.
QString tempFolder();

// Removes the temporary folder, failures ignored; a later tempFolder() makes a new one. The program calls
// it as it ends: core never ends the process itself.
void removeTempFolder();

// The folder to show for a location of a local item: the folder itself, or the folder that holds a file.
QString fileManagerTarget(const QString& remote, const QString& path);
