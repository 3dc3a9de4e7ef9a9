#include "ui/view/components/log_filter_model.h"

#include "ui/view/components/log_list_model.h"

LogFilterModel::LogFilterModel(QObject* parent) : QSortFilterProxyModel(parent)
{
    _levels = {LogLevel::debug, LogLevel::info,     LogLevel::warning,
               LogLevel::error, LogLevel::critical, LogLevel::verbose};
    setDynamicSortFilter(true);
    sort(0, Qt::AscendingOrder);
}

void LogFilterModel::setLevelShown(LogLevel level, bool shown)
{
    if (shown == _levels.contains(level))
        return;
    if (shown)
        _levels.insert(level);
    else
        _levels.remove(level);
    invalidateFilter();
}

void LogFilterModel::setSearchText(const QString& text)
{
    if (text == _search)
        return;
    _search = text;
    invalidateFilter();
}

void LogFilterModel::setReversed(bool reversed)
{
    if (reversed == _reversed)
        return;
    _reversed = reversed;
    sort(0, reversed ? Qt::DescendingOrder : Qt::AscendingOrder);
}

bool LogFilterModel::filterAcceptsRow(int sourceRow, const QModelIndex& sourceParent) const
{
    const QModelIndex i = sourceModel()->index(sourceRow, 0, sourceParent);
    const auto level = static_cast<LogLevel>(i.data(LogListModel::LevelRole).toInt());
    if (!_levels.contains(level))
        return false;
    if (_search.isEmpty())
        return true;
    return i.data(Qt::DisplayRole).toString().contains(_search, Qt::CaseInsensitive) ||
           logLevelName(level).contains(_search, Qt::CaseInsensitive);
}

bool LogFilterModel::lessThan(const QModelIndex& left, const QModelIndex& right) const
{
    return left.data(LogListModel::SequenceRole).toLongLong() < right.data(LogListModel::SequenceRole).toLongLong();
}
