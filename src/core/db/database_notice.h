#pragma once

#include <QCoroTask>
#include <QString>

#include <optional>

// What the user is told at start about a jobs file that cannot be used (unreadable, of a later version,
// or one that cannot be written): what is wrong and the file's path. None when the file opens and
// takes writes.
QCoro::Task<std::optional<QString>> unusableDatabaseNotice();
