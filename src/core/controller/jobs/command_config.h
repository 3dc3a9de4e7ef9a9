#pragma once

#include <QCoroTask>
#include <QString>

// The configuration file that a command rclone runs for the program (core/command: a dry run, a
// bidirectional sync on the command line) is to be given. Such a command is a process of its own and
// does not get the daemon's --config: without the daemon's own file it would look for the remotes in
// another one, or in none.
class CommandConfig {
public:
    struct Answer {
        bool known = false; // false: no command may run, `reason` says why
        QString path;       // empty with `known`: rclone's default, the same for the daemon and its commands
        QString reason;
    };

    // For the selected connection: the file the program started its own rclone with (as the settings
    // name it); otherwise what rclone says (config/paths); for an rclone that cannot say (before 1.61),
    // the file a command of it reads by default, when that holds what the daemon holds. Never throws.
    static QCoro::Task<Answer> forSelectedConnection();
};
