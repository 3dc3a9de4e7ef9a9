#include "view/mount_and_sync/job_list_model.h"

#include "controller/sync_job_family.h"
#include "l10n/app_localizations.h"
#include "view/theme_notifier.h"

JobListModel::JobListModel(QObject* parent) : QAbstractTableModel(parent) {}

void JobListModel::setRows(QList<Job> rows)
{
    beginResetModel();
    _rows = std::move(rows);
    endResetModel();
}

void JobListModel::setSelectedId(qint64 id)
{
    if (_selectedId == id)
        return;
    _selectedId = id;
    if (!_rows.isEmpty())
        Q_EMIT dataChanged(index(0, 0), index(int(_rows.size()) - 1, columnCount_ - 1), {Qt::BackgroundRole});
}

int JobListModel::columnWidth(int column)
{
    switch (column) {
    case expander:
        return 50;
    case jobName:
        return 230;
    case src:
    case dst:
        return 220;
    case lastExecution:
    case created:
        return 170;
    default:
        return 70;
    }
}

QString JobListModel::cellText(const Job& job, int column)
{
    switch (column) {
    case jobName:
        return job.title.valueOr(QString());
    case src:
        // Child rows carry no list, so they show no source.
        if (job.srcRemote.hasValue() && job.anotherAddTargetList.hasValue())
            return *job.srcRemote.value() + QLatin1Char(':') + job.srcPath.valueOr(QString());
        return {};
    case dst:
        if (job.dstRemote.hasValue())
            return *job.dstRemote.value() + QLatin1Char(':') + job.dstPath.valueOr(QString());
        return {};
    case lastExecution:
        return job.lastExecution.valueOr(QString());
    case created:
        return job.created.valueOr(QString());
    default:
        return {};
    }
}

int JobListModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(_rows.size());
}

int JobListModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : columnCount_;
}

QVariant JobListModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= _rows.size())
        return {};
    const Job& job = _rows.at(index.row());
    const int column = index.column();
    switch (role) {
    case Qt::DisplayRole:
        if (column == src || column == dst || column == lastExecution || column == created)
            return cellText(job, column);
        return {};
    case Qt::ToolTipRole:
        if (column == src || column == dst)
            return cellText(job, column).isEmpty() ? QVariant() : QVariant(cellText(job, column));
        if (column == jobName && !SyncJobFamily::isChild(job))
            return cellText(job, column);
        return {};
    case Qt::TextAlignmentRole:
        if (column == created)
            return int(Qt::AlignCenter);
        return int(Qt::AlignLeft | Qt::AlignVCenter);
    case Qt::BackgroundRole:
        if (!SyncJobFamily::isChild(job) && job.id.valueOr(-2) == _selectedId) {
            QColor highlight = currentTheme().primary;
            highlight.setAlpha(0x40);
            return highlight;
        }
        return {};
    default:
        return {};
    }
}

QVariant JobListModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal)
        return {};
    const AppLocalizations& l = AppLocalizations::of();
    if (role == Qt::DisplayRole) {
        switch (section) {
        case jobName:
            return l.jobName();
        case src:
            return l.source();
        case dst:
            return l.destination();
        case lastExecution:
            return l.lastExecution();
        case created:
            return l.createdAt();
        case history:
            return l.history();
        default:
            return {};
        }
    }
    if (role == kIdentifierRole) {
        static const QStringList ids{QString(),
                                     QStringLiteral("jobName"),
                                     QStringLiteral("src"),
                                     QStringLiteral("dst"),
                                     QStringLiteral("lastExecution"),
                                     QStringLiteral("created"),
                                     QString()};
        return section >= 0 && section < ids.size() && !ids.at(section).isEmpty() ? QVariant(ids.at(section))
                                                                                  : QVariant();
    }
    if (role == Qt::FontRole) {
        QFont f;
        f.setBold(true);
        return f;
    }
    return {};
}
