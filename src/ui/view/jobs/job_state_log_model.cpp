#include "view/jobs/job_state_log_model.h"

#include "l10n/app_localizations.h"

#include <algorithm>

const QList<JobsTableColumn>& JobStateLogModel::columnSpecs()
{
    static const QList<JobsTableColumn> columns{
        {220, JobsTableColumn::kLeft, true},
        {JobsTableColumn::kDefaultWidth, JobsTableColumn::kCentre},
        {120, JobsTableColumn::kCentre},
        {350, JobsTableColumn::kCentre},
        {JobsTableColumn::kStretch, JobsTableColumn::kLeft},
    };
    return columns;
}

JobStateLogModel::JobStateLogModel(QObject* parent) : JobsTableModel(columnSpecs(), parent) {}

void JobStateLogModel::setRows(const QList<JobStateLogItem>& log)
{
    _log = log;
    replaceRows(ordered(log));
}

QList<JobStateLogItem> JobStateLogModel::ordered(const QList<JobStateLogItem>& log) const
{
    QList<JobStateLogItem> rows = log;
    // The log is newest first, so lines of the same moment keep the order they were written in.
    if (_order == Qt::AscendingOrder) {
        std::reverse(rows.begin(), rows.end());
        std::stable_sort(rows.begin(), rows.end(),
                         [](const JobStateLogItem& a, const JobStateLogItem& b) { return a.timestamp < b.timestamp; });
    } else {
        std::stable_sort(rows.begin(), rows.end(),
                         [](const JobStateLogItem& a, const JobStateLogItem& b) { return a.timestamp > b.timestamp; });
    }
    return rows;
}

void JobStateLogModel::sort(int column, Qt::SortOrder order)
{
    if (column != time || order == _order)
        return;
    _order = order;
    reorderRows(ordered(_log));
}

void JobStateLogModel::retranslate()
{
    JobsTableModel::retranslate();
    // The Message column is a sentence of the catalogue.
    if (rowCount() > 0)
        Q_EMIT dataChanged(index(0, message), index(rowCount() - 1, message));
}

QString JobStateLogModel::rowKey(const JobStateLogItem& row) const
{
    return row.timestamp.toString(Qt::ISODateWithMs) + QLatin1Char('|') + row.eventType + QLatin1Char('|') +
           row.jobType + QLatin1Char('|') + QString::number(int(row.operationStatus)) + QLatin1Char('|') + row.details;
}

QString JobStateLogModel::formatTimestamp(const QDateTime& timestamp)
{
    // QDateTime keeps milliseconds only, so the microsecond digits would always be zero and are left out.
    return timestamp.toLocalTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz"));
}

QString JobStateLogModel::messageFor(const JobStateLogItem& item)
{
    const AppLocalizations& l = AppLocalizations::of();
    switch (item.operationStatus) {
    case OperationStatus::success:
        return l.operationSuccess(item.jobType);
    case OperationStatus::failed:
        return l.operationFailed(item.jobType);
    case OperationStatus::exception:
        return l.operationException(item.jobType);
    }
    return QString();
}

QVariant JobStateLogModel::cellData(const JobStateLogItem& item, int column, int role) const
{
    if (role == Qt::ToolTipRole) {
        if (column == message)
            return messageFor(item);
        if (column == details)
            return item.details;
        return {};
    }
    if (role != Qt::DisplayRole)
        return {};
    switch (column) {
    case time:
        return formatTimestamp(item.timestamp);
    case eventType:
        return item.eventType;
    case jobType:
        return item.jobType;
    case message:
        return messageFor(item);
    case details:
        return item.details;
    default:
        return {};
    }
}

QString JobStateLogModel::columnTitle(int column) const
{
    const AppLocalizations& l = AppLocalizations::of();
    switch (column) {
    case time:
        return l.time();
    case eventType:
        return l.eventType();
    case jobType:
        return l.jobType();
    case message:
        return l.message();
    case details:
        return l.details();
    default:
        return QString();
    }
}
