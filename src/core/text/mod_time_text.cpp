#include "core/text/mod_time_text.h"

#include <QDateTime>

QString modTimeText(const QString& modTime, const QString& pattern)
{
    if (modTime.isEmpty())
        return QString();
    QDateTime time = QDateTime::fromString(modTime, Qt::ISODateWithMs);
    if (!time.isValid())
        return QString();
    if (time.timeSpec() != Qt::LocalTime)
        time = time.toUTC();
    return time.toString(pattern);
}
