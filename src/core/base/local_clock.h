#pragma once

#include <QDateTime>

// The local date and time now, the same value as QDateTime::currentDateTime(). Readings within one
// millisecond share one conversion to local time, which costs a few thousand instructions and, with no
// TZ set, a look at /etc/localtime in the kernel: a burst of log lines and registrations (a drop that
// starts thousands of jobs) takes many readings in each millisecond.
QDateTime currentLocalDateTime();
