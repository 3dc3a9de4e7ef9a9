#pragma once

#include <QString>

#include <optional>

// A process of this machine that holds something under a mount point (an open file, its working or
// root folder, a mapped file), as "name (pid)": a mount in use cannot be unmounted, and asking rclone
// to try leaves some versions' mount unable to read files. Processes this user may not inspect are
// not seen (nor can they reach a mount made without allow_other).
std::optional<QString> firstMountUser(const QString& mountPoint);
