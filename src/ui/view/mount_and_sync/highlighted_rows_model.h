#pragma once

#include "ui/view/theme_notifier.h"

#include <QAbstractTableModel>
#include <QColor>
#include <QList>

// A table of value rows that are replaced whole (a model reset), one of them shown highlighted: what the
// job manager's list and the run history share.
template <typename Row> class HighlightedRowsModel : public QAbstractTableModel {
public:
    void setRows(QList<Row> rows)
    {
        beginResetModel();
        _rows = std::move(rows);
        endResetModel();
    }
    const QList<Row>& rows() const { return _rows; }

    int rowCount(const QModelIndex& parent = QModelIndex()) const override
    {
        return parent.isValid() ? 0 : int(_rows.size());
    }
    int columnCount(const QModelIndex& parent = QModelIndex()) const override
    {
        return parent.isValid() ? 0 : _columns;
    }

protected:
    HighlightedRowsModel(int columns, QObject* parent) : QAbstractTableModel(parent), _columns(columns) {}

    // The row of a valid index, or nullptr.
    const Row* rowAt(const QModelIndex& index) const
    {
        return index.isValid() && index.row() < _rows.size() ? &_rows.at(index.row()) : nullptr;
    }
    // Every row's background is asked for again, after the highlighted row or the theme changed.
    void repaintBackgrounds()
    {
        if (!_rows.isEmpty())
            Q_EMIT dataChanged(index(0, 0), index(int(_rows.size()) - 1, _columns - 1), {Qt::BackgroundRole});
    }
    static QColor highlight()
    {
        QColor colour = currentTheme().primary;
        colour.setAlpha(0x40);
        return colour;
    }

private:
    QList<Row> _rows;
    int _columns;
};
