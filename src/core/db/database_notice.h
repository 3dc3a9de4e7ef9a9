#pragma once

#include <QCoroTask>
#include <QString>

#include <optional>

// What the user is told at start about a jobs file that cannot be used (unreadable, or of a later
// version): what is wrong and the file's path. None when the file opens.
QCoro::Task<std::optional<QString>> unusableDatabaseNotice();
