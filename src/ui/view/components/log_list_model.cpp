#include "ui/view/components/log_list_model.h"

#include "core/text/ansi_parser.h"

LogListModel::LogListModel(ProgramLog& log, QObject* parent) : QAbstractListModel(parent), _log(log)
{
    for (const LogEntry& e : log.history())
        _entries.push_back(Row{e, _next++});
    connect(&log, &ProgramLog::entryAdded, this, &LogListModel::append);
    connect(&log, &ProgramLog::cleared, this, &LogListModel::reload);
}

int LogListModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(_entries.size());
}

QString LogListModel::lineOf(const LogEntry& entry)
{
    return QStringLiteral("[%1] %2 %3")
        .arg(logLevelName(entry.level).toUpper(), entry.time.toString(QStringLiteral("HH:mm:ss")),
             AnsiParser::withoutEscapedCodes(AnsiParser::plainText(entry.message)));
}

QVariant LogListModel::data(const QModelIndex& index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const Row& row = _entries[static_cast<size_t>(index.row())];
    switch (role) {
    case Qt::DisplayRole:
        return AnsiParser::withoutEscapedCodes(AnsiParser::plainText(row.entry.message));
    case MessageRole:
        return AnsiParser::withoutEscapedCodes(row.entry.message);
    case LevelRole:
        return static_cast<int>(row.entry.level);
    case TimeRole:
        return row.entry.time;
    case SequenceRole:
        return row.sequence;
    case LineRole:
        return lineOf(row.entry);
    default:
        return {};
    }
}

void LogListModel::append(const LogEntry& entry)
{
    if (static_cast<int>(_entries.size()) >= ProgramLog::kCapacity) {
        beginRemoveRows(QModelIndex(), 0, 0);
        _entries.pop_front();
        endRemoveRows();
    }
    const int row = static_cast<int>(_entries.size());
    beginInsertRows(QModelIndex(), row, row);
    _entries.push_back(Row{entry, _next++});
    endInsertRows();
}

void LogListModel::reload()
{
    beginResetModel();
    _entries.clear();
    for (const LogEntry& e : _log.history())
        _entries.push_back(Row{e, _next++});
    endResetModel();
}
