#pragma once

#include <QString>

// What follows the last "." of a file name, or the whole name when it has none ("archive.tar.gz" gives
// "gz", "README" gives "README"). Case is kept: the type and icon tables compare it exactly.
QString fileExtension(const QString& name);

// The text of the file list's Type column: a fixed name for the common kinds ("Archive", "Image", ...),
// otherwise the first extension, in alphabetical order, that the MIME table shipped with the program
// (data/mime.types) gives the file's lower-cased MIME type, or that lower-cased type itself when the
// table has none. The host's MIME database is never asked, so every machine shows the same names.
QString getDisplayFileType(const QString& extension, const QString& mimeType);

// The extension part of that rule alone: "application/x-7z-compressed" gives "7z".
QString extensionOfMimeType(const QString& mimeType);
