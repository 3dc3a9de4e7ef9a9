#include "core/platform/termination_signal.h"

#include <QSocketNotifier>

#ifdef Q_OS_UNIX
#include <sys/socket.h>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>
#endif

namespace {
#ifdef Q_OS_UNIX
int signalPipe[2] = {-1, -1};

// Only what is safe in a signal handler: the number goes down the pipe, the event loop does the rest.
void onSignal(int signalNumber)
{
    const int saved = errno;
    const unsigned char byte = static_cast<unsigned char>(signalNumber);
    [[maybe_unused]] const ssize_t n = ::write(signalPipe[1], &byte, 1);
    errno = saved;
}
#endif
} // namespace

TerminationSignal& TerminationSignal::instance()
{
    static auto* signal = new TerminationSignal; // kept for the process's life: the handler may run at any time
    return *signal;
}

bool TerminationSignal::install()
{
#ifdef Q_OS_UNIX
    TerminationSignal& self = instance();
    if (self._notifier)
        return true;
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0, signalPipe) != 0)
        return false;
    self._notifier = new QSocketNotifier(signalPipe[0], QSocketNotifier::Read, &self);
    connect(self._notifier, &QSocketNotifier::activated, &self, &TerminationSignal::readPending);
    struct sigaction action = {};
    action.sa_handler = &onSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    return ::sigaction(SIGTERM, &action, nullptr) == 0 && ::sigaction(SIGHUP, &action, nullptr) == 0;
#else
    return false;
#endif
}

void TerminationSignal::readPending()
{
#ifdef Q_OS_UNIX
    unsigned char bytes[16];
    ssize_t n = 0;
    while ((n = ::read(signalPipe[0], bytes, sizeof bytes)) > 0) {
        for (ssize_t i = 0; i < n; ++i)
            Q_EMIT received(int(bytes[i]));
    }
#endif
}
