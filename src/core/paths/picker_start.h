#pragma once

#include <QString>

// Where the program's file and folder pickers open. A picker left to itself opens in the process's
// working folder, which is whatever folder the shell that started the program was in: it opens instead
// in the folder asked for when there is one, else where the person last chose, else in the home folder.
namespace PickerStart {

// The folder to open in for `requested` (a folder, or a file whose folder counts; may be empty): the
// requested folder when it exists, else the folder of the last choice when that still exists, else the
// home folder. A relative path names no place of its own here and counts as none.
QString folderFor(const QString& requested = {});

// The path a save picker suggests for `suggested`: a bare or relative name goes into folderFor(), an
// absolute path stays as it is when its folder exists.
QString savePathFor(const QString& suggested);

// Notes a choice of the person's: a folder itself, or a file's folder. An empty path (a cancelled
// picker) changes nothing.
void remember(const QString& chosen, bool isFolder);

// The folder of the last choice, or none; forgetLast() starts over (for tests).
QString last();
void forgetLast();

} // namespace PickerStart
