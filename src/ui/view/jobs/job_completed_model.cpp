#include "ui/view/jobs/job_completed_model.h"

#include "core/l10n/app_localizations.h"
#include "ui/util/icons.h"

namespace {
constexpr Qt::Alignment kCentre = JobsTableColumn::kCentre;
constexpr Qt::Alignment kLeft = JobsTableColumn::kLeft;
constexpr Qt::Alignment kRight = JobsTableColumn::kRight;
constexpr JobRowColumns kShared{JobCompletedModel::expander, JobCompletedModel::job,
                                JobCompletedModel::source,   JobCompletedModel::destination,
                                JobCompletedModel::jobId,    JobCompletedModel::kExpanderSize};
} // namespace

const QList<JobsTableColumn>& JobCompletedModel::columnSpecs()
{
    static const QList<JobsTableColumn> columns{
        {50, kCentre},
        {110, kCentre, false, JobsTableColumn::kJobTypeNarrowest},
        {200, kLeft, false, JobsTableColumn::kPathNarrowest},
        {200, kLeft, false, JobsTableColumn::kPathNarrowest},
        {100, kCentre, false, 80},  // a long error is cut, and whole in its tooltip
        {165, kCentre, false, 155}, // "2026/12/17 17:36:46" whole
        {110, kCentre},
        {130, kRight},
        {90, kRight},
        {100, kRight},
        {75, kCentre},
        {70, kCentre},
    };
    return columns;
}

JobCompletedModel::JobCompletedModel(QObject* parent) : JobsTableModel(columnSpecs(), kShared, parent) {}

QVariant JobCompletedModel::cellData(const TransferredJobContent& row, int column, int role) const
{
    if (row.isReason) {
        // One text across the row, from below the Job column's title.
        if (column != expander)
            return {};
        switch (role) {
        case Qt::DisplayRole:
        case Qt::ToolTipRole:
            return AppLocalizations::of().completedReason(row.failure);
        case JobsTableRole::wholeRowText:
            return columnSpecs().at(expander).width;
        default:
            return {};
        }
    }
    switch (role) {
    case Qt::DisplayRole:
        switch (column) {
        case status:
            return row.displayStatus();
        case startedAt:
            return row.getFormattedStartTime();
        case timeSpent:
            return row.elapsedTime;
        case files:
            return row.getFiles();
        case size:
            return row.displaySize();
        case speed:
            return row.displaySpeed();
        default:
            return {};
        }
    case Qt::ToolTipRole:
        return column == status ? QVariant(row.statusTip()) : QVariant();
    case JobsTableRole::buttonGlyph:
        return column == delete_ && !row.isChild ? QVariant(int(MaterialIcon::delete_)) : QVariant();
    case JobsTableRole::buttonSize:
        return kDeleteSize;
    default:
        return {};
    }
}

QString JobCompletedModel::columnTitle(int column) const
{
    const AppLocalizations& l = AppLocalizations::of();
    switch (column) {
    case job:
        return l.job();
    case source:
        return l.source();
    case destination:
        return l.destination();
    case status:
        return l.status();
    case startedAt:
        return l.startedAt();
    case timeSpent:
        return l.timeSpent();
    case files:
        return l.files();
    case size:
        return l.size();
    case speed:
        return l.speed();
    case jobId:
        return l.jobId();
    case delete_:
        return l.delete_();
    default:
        return QString();
    }
}
