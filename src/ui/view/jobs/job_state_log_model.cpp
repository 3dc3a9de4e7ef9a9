#include "ui/view/jobs/job_state_log_model.h"

#include "core/l10n/app_localizations.h"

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

JobStateLogModel::JobStateLogModel(QObject* parent) : QAbstractTableModel(parent) {}

void JobStateLogModel::setRows(const JobStateLog& log)
{
    if (!log.extends(_log)) {
        // Cleared, or another log altogether.
        beginResetModel();
        _log = log;
        _byTime.clear();
        _byTime.reserve(std::size_t(log.size()));
        for (qsizetype n = 0; n < log.size(); ++n)
            _byTime.insert(_byTime.begin() + qsizetype(timePosition(n)), n);
        endResetModel();
        return;
    }
    const qsizetype from = _log.size();
    _log = log;
    // Lines come in time order unless the clock was set back: those go after every row there is, and
    // arrive as one block (one insertion for the view, however many lines came since the last time).
    qsizetype inOrder = from;
    const QDateTime* latest = _byTime.empty() ? nullptr : &_log.atOrdinal(_byTime.back()).timestamp;
    for (; inOrder < log.size(); ++inOrder) {
        const QDateTime& at = _log.atOrdinal(inOrder).timestamp;
        if (latest && at < *latest)
            break;
        latest = &at;
    }
    if (inOrder > from) {
        const int count = int(inOrder - from);
        const int first = _order == Qt::AscendingOrder ? int(_byTime.size()) : 0;
        beginInsertRows(QModelIndex(), first, first + count - 1);
        for (qsizetype n = from; n < inOrder; ++n)
            _byTime.push_back(n);
        endInsertRows();
    }
    for (qsizetype n = inOrder; n < log.size(); ++n)
        addLine(n);
}

std::size_t JobStateLogModel::timePosition(qsizetype ordinal) const
{
    const QDateTime& at = _log.atOrdinal(ordinal).timestamp;
    if (_byTime.empty() || _log.atOrdinal(_byTime.back()).timestamp <= at)
        return _byTime.size();
    // After every line of the same moment or earlier.
    const auto it = std::upper_bound(_byTime.begin(), _byTime.end(), at, [this](const QDateTime& t, qsizetype n) {
        return t < _log.atOrdinal(n).timestamp;
    });
    return std::size_t(it - _byTime.begin());
}

int JobStateLogModel::rowOfPosition(std::size_t position) const
{
    // `position` counts within `_byTime` as it will be once the line is in.
    return _order == Qt::AscendingOrder ? int(position) : int(_byTime.size() - position);
}

void JobStateLogModel::addLine(qsizetype ordinal)
{
    const std::size_t position = timePosition(ordinal);
    const int row = rowOfPosition(position);
    beginInsertRows(QModelIndex(), row, row);
    _byTime.insert(_byTime.begin() + qsizetype(position), ordinal);
    endInsertRows();
}

const JobStateLogItem& JobStateLogModel::rowAt(int row) const
{
    const std::size_t position =
        _order == Qt::AscendingOrder ? std::size_t(row) : _byTime.size() - 1 - std::size_t(row);
    return _log.atOrdinal(_byTime[position]);
}

int JobStateLogModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(_byTime.size());
}

int JobStateLogModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(columnSpecs().size());
}

void JobStateLogModel::sort(int column, Qt::SortOrder order)
{
    if (column != time || order == _order)
        return;
    // The same rows turned round: persistent indexes, and so the selection, move with their lines.
    Q_EMIT layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    const int last = rowCount() - 1;
    const QModelIndexList before = persistentIndexList();
    QModelIndexList after;
    after.reserve(before.size());
    for (const QModelIndex& index : before)
        after.append(index.isValid() ? createIndex(last - index.row(), index.column()) : QModelIndex());
    _order = order;
    changePersistentIndexList(before, after);
    Q_EMIT layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}

void JobStateLogModel::retranslate()
{
    Q_EMIT headerDataChanged(Qt::Horizontal, 0, columnCount() - 1);
    if (rowCount() > 0)
        Q_EMIT dataChanged(index(0, message), index(rowCount() - 1, message));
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

QVariant JobStateLogModel::data(const QModelIndex& index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const int column = index.column();
    if (role == Qt::TextAlignmentRole)
        return QVariant::fromValue(columnSpecs().at(column).alignment);
    if (role != Qt::DisplayRole && role != Qt::ToolTipRole)
        return {};
    const JobStateLogItem& item = rowAt(index.row());
    if (role == Qt::ToolTipRole) {
        if (column == message)
            return messageFor(item);
        if (column == details)
            return item.details;
        return {};
    }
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

QVariant JobStateLogModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || section < 0 || section >= columnCount())
        return QAbstractTableModel::headerData(section, orientation, role);
    if (role == Qt::TextAlignmentRole)
        return QVariant::fromValue(columnSpecs().at(section).alignment);
    if (role != Qt::DisplayRole)
        return {};
    const AppLocalizations& l = AppLocalizations::of();
    switch (section) {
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
