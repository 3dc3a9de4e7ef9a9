#pragma once

#include <QString>

// The default folder of rclone's log file: the user's documents folder.
QString getDefaultLogFolderPath();
