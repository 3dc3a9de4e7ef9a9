#include "core/base/local_clock.h"

#include <limits>

QDateTime currentLocalDateTime()
{
    thread_local qint64 lastMs = std::numeric_limits<qint64>::min();
    thread_local QDateTime last;
    const qint64 ms = QDateTime::currentMSecsSinceEpoch();
    if (ms != lastMs) {
        last = QDateTime::fromMSecsSinceEpoch(ms, Qt::LocalTime);
        lastMs = ms;
    }
    return last;
}
