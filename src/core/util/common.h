#pragma once

#include <QString>

// The process's own temporary folder ("vantyx" + unique characters), made on first use.
QString tempFolder();

// Removes the temporary folder (failures ignored) and ends the program with the code. While the event loop
// runs it is left instead, so that main() returns and everything is torn down in order: ending the process
// from here would run the static destructors while the network and database threads still work.
void exitApp(int code);

// The folder to show for a location of a local item: the folder itself, or the folder that holds a file.
QString fileManagerTarget(const QString& remote, const QString& path);
