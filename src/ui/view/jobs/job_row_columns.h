#pragma once

#include "ui/view/jobs/job_type_icon.h"
#include "ui/view/jobs/jobs_table_column.h"

#include <QVariant>

#include <optional>

// Where the Transferring and Completed tables put the cells they share.
struct JobRowColumns {
    int expander;
    int job;
    int source;
    int destination;
    int jobId;
    int expanderSize;
};

// A table's row under a job or a file that tells why it failed, for the tables that have them.
template <typename Row> bool isReasonRow(const Row& row)
{
    if constexpr (requires { row.isReason; })
        return row.isReason;
    else
        return false;
}

// A job row, or one of its files, within its table.
template <typename Row> QString jobRowKey(const Row& row)
{
    if (isReasonRow(row))
        return QString::number(row.jobId) + QStringLiteral("!") + row.fileName;
    return QString::number(row.jobId) + (row.isChild ? QStringLiteral("/") + row.fileName : QString());
}

// Whether two rows have the same jobRowKey, without making either.
template <typename Row> bool sameJobRowKey(const Row& a, const Row& b)
{
    return a.jobId == b.jobId && a.isChild == b.isChild && isReasonRow(a) == isReasonRow(b) &&
           (!a.isChild || a.fileName == b.fileName);
}

// The cells that job rows and their file rows show alike in both tables: the expander, the kind with its
// picture, the two locations, the job id, and the row's identity in every column. None for the others.
template <typename Row>
std::optional<QVariant> jobRowCell(const Row& row, const JobRowColumns& columns, int column, int role)
{
    // A reason row is one text of the table's own; it shares only its identity.
    if (isReasonRow(row) && role != JobsTableRole::isChild && role != JobsTableRole::jobId)
        return std::nullopt;
    switch (role) {
    case JobsTableRole::isChild:
        return QVariant(row.isChild);
    case JobsTableRole::jobId:
        return QVariant(row.jobId);
    case Qt::DisplayRole:
        if (column == columns.job || column == columns.jobId) {
            if (row.isChild)
                return QVariant();
            return QVariant(column == columns.job ? row.jobTypeName : QString::number(row.jobId));
        }
        if (column == columns.source)
            return QVariant(row.getSrcRemotePath());
        if (column == columns.destination)
            return QVariant(row.getDstRemotePath());
        return std::nullopt;
    // A location's whole text, also where the cell cuts it.
    case Qt::ToolTipRole:
        if (column == columns.source)
            return QVariant(row.getSrcRemotePath());
        if (column == columns.destination)
            return QVariant(row.getDstRemotePath());
        return std::nullopt;
    case JobsTableRole::elideMiddle:
        if (column == columns.source || column == columns.destination)
            return QVariant(true);
        return std::nullopt;
    case Qt::DecorationRole:
        if (column == columns.job)
            return row.isChild ? QVariant() : QVariant(getImageForJobType(row.jobTypeName));
        return std::nullopt;
    case JobsTableRole::buttonGlyph:
        if (column == columns.expander)
            return row.isChild
                       ? QVariant()
                       : QVariant(int(row.expanded ? JobsGlyph::removeCircleOutline : JobsGlyph::addCircleOutline));
        return std::nullopt;
    case JobsTableRole::buttonSize:
        if (column == columns.expander)
            return QVariant(columns.expanderSize);
        return std::nullopt;
    default:
        return std::nullopt;
    }
}
