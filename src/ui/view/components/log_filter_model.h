#pragma once

#include "core/log/program_log.h"

#include <QSet>
#include <QSortFilterProxyModel>

// The log lines that pass the level filters and the search text (both must match), oldest or newest first.
class LogFilterModel : public QSortFilterProxyModel {
    Q_OBJECT
public:
    explicit LogFilterModel(QObject* parent = nullptr);

    void setLevelShown(LogLevel level, bool shown);
    bool isLevelShown(LogLevel level) const { return _levels.contains(level); }
    // Case-insensitive; matches the message or the level name.
    void setSearchText(const QString& text);
    QString searchText() const { return _search; }
    void setReversed(bool reversed);
    bool isReversed() const { return _reversed; }

protected:
    bool filterAcceptsRow(int sourceRow, const QModelIndex& sourceParent) const override;
    bool lessThan(const QModelIndex& left, const QModelIndex& right) const override;

private:
    QSet<LogLevel> _levels;
    QString _search;
    bool _reversed = false;
};
