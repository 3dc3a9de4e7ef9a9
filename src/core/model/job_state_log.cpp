#include "core/model/job_state_log.h"

#include "core/base/local_clock.h"
#include "core/text/ansi_parser.h"

QString operationStatusText(OperationStatus status)
{
    switch (status) {
    case OperationStatus::success:
        return QStringLiteral("OperationStatus.success");
    case OperationStatus::failed:
        return QStringLiteral("OperationStatus.failed");
    case OperationStatus::exception:
        return QStringLiteral("OperationStatus.exception");
    }
    return {};
}

JobStateLogItem JobStateLogItem::stamped(const QString& eventType, const QString& jobType,
                                         OperationStatus operationStatus, const QString& details)
{
    // rclone's colour codes would read as text, also in the escaped form they take in the JSON log
    // records of a command's output.
    return {currentLocalDateTime(), eventType, jobType, operationStatus,
            AnsiParser::withoutEscapedCodes(AnsiParser::plainText(details))};
}

JobStateLog JobStateLog::withLine(JobStateLogItem item) const
{
    JobStateLog next;
    if (_lines && qsizetype(_lines->size()) == _count) {
        next._lines = _lines;
    } else {
        next._lines = std::make_shared<std::deque<JobStateLogItem>>();
        if (_lines)
            next._lines->assign(_lines->begin(), _lines->begin() + _count);
    }
    next._lines->push_back(std::move(item));
    next._count = _count + 1;
    return next;
}

bool JobStateLog::extends(const JobStateLog& older) const
{
    if (older._count == 0)
        return true;
    return _lines == older._lines && _count >= older._count;
}

QList<JobStateLogItem> JobStateLog::toList() const
{
    QList<JobStateLogItem> out;
    out.reserve(_count);
    for (const JobStateLogItem& item : *this)
        out.append(item);
    return out;
}

bool JobStateLog::operator==(const JobStateLog& o) const
{
    if (_count != o._count)
        return false;
    if (_lines == o._lines)
        return true;
    for (qsizetype i = 0; i < _count; ++i) {
        if (!(atOrdinal(i) == o.atOrdinal(i)))
            return false;
    }
    return true;
}
