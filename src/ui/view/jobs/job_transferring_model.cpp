#include "ui/view/jobs/job_transferring_model.h"

#include "core/l10n/app_localizations.h"
#include "ui/util/icons.h"

namespace {
constexpr Qt::Alignment kCentre = JobsTableColumn::kCentre;
constexpr Qt::Alignment kLeft = JobsTableColumn::kLeft;
constexpr Qt::Alignment kRight = JobsTableColumn::kRight;
constexpr JobRowColumns kShared{JobTransferringModel::expander, JobTransferringModel::job,
                                JobTransferringModel::source,   JobTransferringModel::destination,
                                JobTransferringModel::jobId,    JobTransferringModel::kButtonSize};
} // namespace

const QList<JobsTableColumn>& JobTransferringModel::columnSpecs()
{
    static const QList<JobsTableColumn> columns{
        {50, kCentre},
        {110, kCentre, false, JobsTableColumn::kJobTypeNarrowest},
        {190, kLeft, false, JobsTableColumn::kPathNarrowest},
        {190, kLeft, false, JobsTableColumn::kPathNarrowest},
        {140, kRight},
        {90, kRight},
        {130, kLeft, false, 90}, // a progress bar reads as well a little shorter
        {100, kCentre},
        {80, kCentre},
        {70, kCentre},
        {70, kCentre},
    };
    return columns;
}

JobTransferringModel::JobTransferringModel(QObject* parent) : JobsTableModel(columnSpecs(), kShared, parent) {}

QVariant JobTransferringModel::cellData(const JobStatsItemContent& row, int column, int role) const
{
    switch (role) {
    case Qt::DisplayRole:
        switch (column) {
        case receivedSize:
            return row.receivedSize() + QStringLiteral("/ ") + row.displaySize();
        case speed:
            return row.displaySpeed();
        case percentage:
            return row.displayPercentage();
        case timeLeft:
            return row.getRemainingTime();
        default:
            return {};
        }
    case Qt::ToolTipRole:
        if (column == speed || column == timeLeft) {
            if (const QString tip = row.conditionTip(); !tip.isEmpty())
                return tip;
        }
        return {};
    case JobsTableRole::buttonGlyph:
        return column == cancel && !row.isChild ? QVariant(int(MaterialIcon::cancel)) : QVariant();
    case JobsTableRole::buttonSize:
        return kButtonSize;
    case JobsTableRole::progress:
        return column == progress ? QVariant(row.getProgress()) : QVariant();
    default:
        return {};
    }
}

quint64 JobTransferringModel::columnsMayDiffer(const JobStatsItemContent& before,
                                               const JobStatsItemContent& after) const
{
    // A running job's rows change only their figures, and only the figures' columns show them; any
    // other change may show in every cell (each carries the row's identity).
    JobStatsItemContent figuresAside = before;
    figuresAside.bytes = after.bytes;
    figuresAside.size = after.size;
    figuresAside.speed = after.speed;
    if (!(figuresAside == after))
        return ~quint64(0);
    const auto bit = [](Column c) { return quint64(1) << c; };
    quint64 columns = 0;
    if (before.bytes != after.bytes || before.size != after.size)
        columns |= bit(receivedSize) | bit(progress) | bit(percentage) | bit(timeLeft);
    if (before.speed != after.speed)
        columns |= bit(speed) | bit(timeLeft);
    return columns;
}

QStringList JobTransferringModel::columnWords(int column) const
{
    // What a row shows in place of a speed while no byte moves: cut to "Waiting fo…" it says nothing.
    if (column != speed)
        return {};
    const AppLocalizations& l10n = AppLocalizations::of();
    return {l10n.jobRetrying(), l10n.jobWaitingForRclone(), l10n.jobWaitingForServer()};
}

QString JobTransferringModel::columnTitle(int column) const
{
    const AppLocalizations& l = AppLocalizations::of();
    switch (column) {
    case job:
        return l.job();
    case source:
        return l.source();
    case destination:
        return l.destination();
    case receivedSize:
        return l.receivedSize();
    case speed:
        return l.speed();
    case progress:
        return l.progress();
    case percentage:
        return l.percentage();
    case timeLeft:
        return l.timeLeft();
    case jobId:
        return l.jobId();
    case cancel:
        return l.cancel();
    default:
        return QString();
    }
}
