#pragma once

#include <QString>

// What follows the last "." of a file name, or the whole name when it has none ("archive.tar.gz" gives
// "gz", "README" gives "README"). Case is kept: the type and icon tables compare it exactly.
QString fileExtension(const QString& name);

// The text of the file list's Type column: a fixed name for the common kinds ("Archive", "Image", ...),
// otherwise the first extension, in alphabetical order, that the system's MIME registry gives the
// file's MIME type, or the lower-cased MIME type itself when the registry has none.
QString getDisplayFileType(const QString& extension, const QString& mimeType);

// The extension part of that rule alone: "application/x-7z-compressed" gives "7z".
QString extensionOfMimeType(const QString& mimeType);
