#pragma once

#include <QtGlobal>

#include <signal.h>

namespace vantyx::test {

// Sends `sig` to one process. kill(2) reads a pid of 0 or less as a process group, 0 as the caller's own:
// under ctest that is the whole run, every test and ctest itself, which a SIGSTOP would hold for good.
// A process that has ended answers 0 to processId(), so such a pid fails here instead.
inline bool signalProcess(qint64 pid, int sig)
{
    return pid > 0 && ::kill(pid_t(pid), sig) == 0;
}

} // namespace vantyx::test
