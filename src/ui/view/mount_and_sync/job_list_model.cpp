#include "ui/view/mount_and_sync/job_list_model.h"

#include "core/controller/jobs/sync_job_family.h"
#include "core/l10n/app_localizations.h"
#include "core/paths/rclone_path.h"
#include "ui/view/theme_notifier.h"

JobListModel::JobListModel(QObject* parent) : HighlightedRowsModel(columnCount_, parent) {}

void JobListModel::setSelectedId(qint64 id)
{
    if (_selectedId == id)
        return;
    _selectedId = id;
    repaintBackgrounds();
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
            return locationText(*job.srcRemote.value(), job.srcPath.valueOr(QString()));
        return {};
    case dst:
        if (job.dstRemote.hasValue())
            return locationText(*job.dstRemote.value(), job.dstPath.valueOr(QString()));
        return {};
    case lastExecution:
        return job.lastExecution.valueOr(QString());
    case created:
        return job.created.valueOr(QString());
    default:
        return {};
    }
}

QVariant JobListModel::data(const QModelIndex& index, int role) const
{
    const Job* at = rowAt(index);
    if (!at)
        return {};
    const Job& job = *at;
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
        return !SyncJobFamily::isChild(job) && job.id.valueOr(-2) == _selectedId ? QVariant(highlight()) : QVariant();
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
