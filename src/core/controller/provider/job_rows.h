#pragma once

#include <QList>

// The jobs area's lists hold one row per job and are replaced, never changed in place: the list again
// with each row of `jobId` replaced by `replace(row)`. `listed` tells whether any row was the job's.
template <typename Row, typename IdOf, typename Replace>
QList<Row> replaceJobRows(const QList<Row>& rows, qint64 jobId, IdOf idOf, Replace replace, bool* listed = nullptr)
{
    QList<Row> next;
    next.reserve(rows.size() + 1);
    bool found = false;
    for (const Row& row : rows) {
        if (idOf(row) == jobId) {
            next.append(replace(row));
            found = true;
        } else {
            next.append(row);
        }
    }
    if (listed)
        *listed = found;
    return next;
}

// The list again without the rows of `jobId`.
template <typename Row, typename IdOf> QList<Row> withoutJobRows(const QList<Row>& rows, qint64 jobId, IdOf idOf)
{
    QList<Row> next;
    for (const Row& row : rows) {
        if (idOf(row) != jobId)
            next.append(row);
    }
    return next;
}
