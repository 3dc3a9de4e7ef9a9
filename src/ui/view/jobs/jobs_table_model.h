#pragma once

#include "ui/view/jobs/job_row_columns.h"
#include "ui/view/jobs/jobs_table_column.h"

#include <QAbstractTableModel>
#include <QHash>
#include <QList>
#include <QStringList>

#include <algorithm>
#include <iterator>
#include <optional>
#include <utility>

// A flat table model of the jobs area with a fixed set of columns: job rows and, under an expanded job,
// its file rows. Its rows are replaced as a whole list but announced to the view as the rows that left,
// came and changed, matched by a key per row (the job, and the file within it), so that selection and
// scroll position stay with their rows when the list is rebuilt, as they would not after a model reset.
// The cells both tables show alike (jobRowCell) come from here, at the columns `shared` names; the
// table's own cells from cellData().
template <typename Row> class JobsTableModel : public QAbstractTableModel {
public:
    JobsTableModel(QList<JobsTableColumn> columns, JobRowColumns shared, QObject* parent = nullptr)
        : QAbstractTableModel(parent), _columns(std::move(columns)), _shared(shared)
    {
        Q_ASSERT(_columns.size() <= 64); // a column mask is one quint64
    }

    const QList<JobsTableColumn>& columns() const { return _columns; }
    const QList<Row>& rows() const { return _rows; }
    const Row& rowAt(int row) const { return _rows.at(row); }

    // The column titles (and texts of the catalogue in cells) follow the interface language.
    virtual void retranslate() { Q_EMIT headerDataChanged(Qt::Horizontal, 0, int(_columns.size()) - 1); }

    int rowCount(const QModelIndex& parent = QModelIndex()) const override
    {
        return parent.isValid() ? 0 : int(_rows.size());
    }
    int columnCount(const QModelIndex& parent = QModelIndex()) const override
    {
        return parent.isValid() ? 0 : int(_columns.size());
    }
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const final
    {
        if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
            return {};
        if (role == Qt::TextAlignmentRole)
            return QVariant::fromValue(_columns.at(index.column()).alignment);
        return cell(_rows.at(index.row()), index.column(), role);
    }
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override
    {
        if (orientation != Qt::Horizontal || section < 0 || section >= _columns.size())
            return QAbstractTableModel::headerData(section, orientation, role);
        if (role == Qt::TextAlignmentRole)
            return QVariant::fromValue(_columns.at(section).alignment);
        if (role == JobsTableRole::wholeWords)
            return columnWords(section);
        return role == Qt::DisplayRole ? QVariant(columnTitle(section)) : QVariant();
    }

protected:
    virtual QString columnTitle(int column) const = 0;
    // The catalogue's texts a column's cells may show that must read whole (JobsTableRole::wholeWords).
    virtual QStringList columnWords(int column) const
    {
        Q_UNUSED(column);
        return {};
    }
    // The cells of the table's own columns, and of the shared ones in roles jobRowCell leaves out.
    virtual QVariant cellData(const Row& row, int column, int role) const = 0;
    // The columns (bit c for column c) whose cells may show something else after the row changed; a
    // column is left out only when what its cells are made of stayed the same. The changed-cell check
    // makes no cell of the others.
    virtual quint64 columnsMayDiffer(const Row& before, const Row& after) const
    {
        Q_UNUSED(before);
        Q_UNUSED(after);
        return ~quint64(0);
    }

    void replaceRows(const QList<Row>& next)
    {
        QList<std::pair<int, int>> changedCells; // (row, column)
        if (next.size() == _rows.size() && std::equal(next.cbegin(), next.cend(), _rows.cbegin(),
                                                      [](const Row& a, const Row& b) { return sameJobRowKey(a, b); })) {
            // The same rows in the same order, the usual rebuild of a running job's figures: their keys
            // stay as they are.
            for (qsizetype i = 0; i < next.size(); ++i) {
                if (!(_rows.at(i) == next.at(i))) {
                    noteChangedCells(int(i), next.at(i), changedCells);
                    _rows[i] = next.at(i);
                }
            }
            announce(changedCells);
            return;
        }
        const QStringList nextKeys = keysOf(next);
        int i = 0;
        for (qsizetype n = 0; n < next.size(); ++n) {
            if (i < _rows.size() && _keys.at(i) != nextKeys.at(n)) {
                const qsizetype later = _keys.indexOf(nextKeys.at(n), i + 1);
                if (later >= 0) {
                    // The rows before the match have left.
                    beginRemoveRows(QModelIndex(), i, int(later) - 1);
                    _rows.remove(i, later - i);
                    _keys.remove(i, later - i);
                    _texts.remove(i, later - i);
                    endRemoveRows();
                } else {
                    beginInsertRows(QModelIndex(), i, i);
                    _rows.insert(i, next.at(n));
                    _keys.insert(i, nextKeys.at(n));
                    _texts.insert(i, QList<QVariant>());
                    endInsertRows();
                    ++i;
                    continue;
                }
            }
            if (i < _rows.size()) {
                if (!(_rows.at(i) == next.at(n))) {
                    noteChangedCells(i, next.at(n), changedCells);
                    _rows[i] = next.at(n);
                }
            } else {
                beginInsertRows(QModelIndex(), i, i);
                _rows.append(next.at(n));
                _keys.append(nextKeys.at(n));
                _texts.append(QList<QVariant>());
                endInsertRows();
            }
            ++i;
        }
        if (i < _rows.size()) {
            beginRemoveRows(QModelIndex(), i, int(_rows.size()) - 1);
            _rows.remove(i, _rows.size() - i);
            _keys.remove(i, _keys.size() - i);
            _texts.remove(i, _texts.size() - i);
            endRemoveRows();
        }
        announce(changedCells);
    }

    // The same rows in another order (a sort): persistent indexes, and so the selection, move with them.
    void reorderRows(const QList<Row>& next)
    {
        const QStringList nextKeys = keysOf(next);
        Q_EMIT layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
        QHash<QString, int> newRowOf;
        for (int r = 0; r < nextKeys.size(); ++r)
            newRowOf.insert(nextKeys.at(r), r);
        const QModelIndexList before = persistentIndexList();
        QModelIndexList after;
        after.reserve(before.size());
        for (const QModelIndex& index : before) {
            const int row = newRowOf.value(_keys.value(index.row()), -1);
            after.append(row >= 0 ? createIndex(row, index.column()) : QModelIndex());
        }
        _rows = next;
        _keys = nextKeys;
        _texts = QList<QList<QVariant>>(_rows.size());
        changePersistentIndexList(before, after);
        Q_EMIT layoutChanged({}, QAbstractItemModel::VerticalSortHint);
    }

private:
    QVariant cell(const Row& row, int column, int role) const
    {
        if (std::optional<QVariant> shared = jobRowCell(row, _shared, column, role))
            return *std::move(shared);
        return cellData(row, column, role);
    }

    void announce(const QList<std::pair<int, int>>& changedCells)
    {
        // Cell by cell: a view repaints just those cells, where a range would repaint all rows between
        // its ends, and the Transferring table changes a few cells of most rows twice a second.
        for (const auto& [row, column] : changedCells)
            Q_EMIT dataChanged(index(row, column), index(row, column));
    }

    // The cells of a row that show something else after the change. A cell shows its text and a few
    // other roles (the kind's picture goes with the kind's name, so texts stand for pictures). What each
    // cell showed is kept from the row's last change: making it is most of the cost, and the
    // Transferring table changes most of its rows every second.
    void noteChangedCells(int row, const Row& after, QList<std::pair<int, int>>& cells)
    {
        const Row& before = _rows.at(row);
        QList<QVariant>& shown = _texts[row];
        const int columns = int(_columns.size());
        if (shown.isEmpty()) {
            shown.reserve(columns * kShownRoles);
            for (int column = 0; column < columns; ++column) {
                for (const int role : kShownRoleList)
                    shown.append(cell(before, column, role));
            }
        }
        const quint64 mayDiffer = columnsMayDiffer(before, after);
        for (int column = 0; column < columns; ++column) {
            if (!(mayDiffer & (quint64(1) << column)))
                continue;
            bool changed = false;
            for (int r = 0; r < kShownRoles; ++r) {
                QVariant value = cell(after, column, kShownRoleList[r]);
                QVariant& was = shown[column * kShownRoles + r];
                if (value != was) {
                    changed = true;
                    was = std::move(value);
                }
            }
            if (changed)
                cells.append({row, column});
        }
    }

    // Each row's identity within the list; rows with equal keys are told apart by their order.
    static QStringList keysOf(const QList<Row>& rows)
    {
        QStringList keys;
        keys.reserve(rows.size());
        QHash<QString, int> seen;
        for (const Row& row : rows) {
            const QString key = jobRowKey(row);
            keys.append(key + QLatin1Char('#') + QString::number(seen[key]++));
        }
        return keys;
    }

    static constexpr int kShownRoleList[] = {Qt::DisplayRole,           JobsTableRole::buttonGlyph,
                                             JobsTableRole::buttonSize, JobsTableRole::progress,
                                             JobsTableRole::isChild,    JobsTableRole::jobId};
    static constexpr int kShownRoles = int(std::size(kShownRoleList));

    QList<JobsTableColumn> _columns;
    JobRowColumns _shared;
    QList<Row> _rows;
    QStringList _keys;
    QList<QList<QVariant>> _texts; // per row, what its cells showed at its last change; empty until then
};
