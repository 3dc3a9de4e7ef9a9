#include "ui/view/mount_and_sync/job_history_model.h"

#include "core/controller/jobs/job_group_registry.h"
#include "core/db/job.h"
#include "core/l10n/app_localizations.h"
#include "core/l10n/locale_notifier.h"
#include "core/text/file_size_formatter.h"
#include "core/text/mod_time_text.h"
#include "ui/view/theme_notifier.h"

#include <QFont>

JobHistoryModel::JobHistoryModel(qint64 jobType, QObject* parent)
    : HighlightedRowsModel(columnCount_, parent), _jobType(jobType)
{
    connect(&LocaleNotifier::instance(), &LocaleNotifier::localeChanged, this,
            [this] { Q_EMIT headerDataChanged(Qt::Horizontal, 0, columnCount_ - 1); });
    watchTheme(this, [this](const AppTheme&) { repaintBackgrounds(); });
}

void JobHistoryModel::setSelected(std::optional<History> selected)
{
    _selected = std::move(selected);
    repaintBackgrounds();
}

QString JobHistoryModel::formatDuration(qint64 seconds)
{
    return JobGroupRegistry::formatTransferTime(double(seconds));
}

QString JobHistoryModel::cellText(const History& row, int column, qint64 type)
{
    const QString zero = QStringLiteral("0");
    switch (column) {
    case startTime: {
        if (!row.startTime.hasValue())
            return QStringLiteral("N/A");
        // Written as the file list writes its times; a text that is no time is shown as stored.
        const QString stored = row.startTime.valueOr(QString());
        const QString shown = modTimeText(stored);
        return shown.isEmpty() ? stored : shown;
    }
    case elapsedTime:
        return row.elapsedTime.hasValue() ? formatDuration(*row.elapsedTime.value()) : zero;
    case status:
        return row.status.valueOr(QString());
    case numBytes:
        return FileSizeFormatter::readableFileSize(row.numBytes.valueOr(0));
    case speed: {
        const qint64 elapsed = row.elapsedTime.valueOr(0);
        const qint64 bytes = row.numBytes.valueOr(0);
        const QString perSecond = QStringLiteral("/s");
        if (elapsed > 0)
            return FileSizeFormatter::readableFileSize(double(bytes) / double(elapsed)) + perSecond;
        // Whole seconds are kept: a run that moved data in under one was faster than its size per second.
        if (bytes > 0)
            return QStringLiteral("> ") + FileSizeFormatter::readableFileSize(bytes) + perSecond;
        return FileSizeFormatter::readableFileSize(qint64(0)) + perSecond;
    }
    case numFiles:
        return row.numFiles.hasValue() ? QString::number(*row.numFiles.value()) : zero;
    case jobType:
        // Not translated.
        return type == Job::kTypeSync ? QStringLiteral("Sync") : QStringLiteral("Bisync");
    default:
        return QString();
    }
}

int JobHistoryModel::growFactor(int column)
{
    return column == startTime ? 2 : column == deleteRun ? 0 : 1;
}

QVariant JobHistoryModel::data(const QModelIndex& index, int role) const
{
    const History* at = rowAt(index);
    if (!at)
        return {};
    const History& row = *at;
    switch (role) {
    case Qt::DisplayRole:
    case Qt::ToolTipRole:
        return index.column() == deleteRun ? QVariant() : QVariant(cellText(row, index.column(), _jobType));
    case kSortRole:
        // The shown start ("06/05/2024 07:08") would sort by day of the month; the stored text sorts by time.
        if (index.column() == startTime)
            return row.startTime.valueOr(QString());
        return index.column() == deleteRun ? QVariant() : QVariant(cellText(row, index.column(), _jobType));
    case Qt::TextAlignmentRole:
        return index.column() == startTime ? int(Qt::AlignLeft | Qt::AlignVCenter) : int(Qt::AlignCenter);
    case Qt::BackgroundRole:
        return _selected && *_selected == row ? QVariant(highlight()) : QVariant();
    default:
        return {};
    }
}

QVariant JobHistoryModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal)
        return {};
    static const char* const kIds[] = {"startTime", "elapsedTime", "status", "numBytes",
                                       "Speed",     "numFiles",    "jobType"};
    if (role == kIdentifierRole)
        return section < deleteRun ? QVariant(QString::fromLatin1(kIds[section])) : QVariant();
    if (role == Qt::FontRole) {
        QFont f;
        f.setBold(true);
        return f;
    }
    if (role != Qt::DisplayRole)
        return {};
    const AppLocalizations& l = AppLocalizations::of();
    switch (section) {
    case startTime:
        return l.startTime();
    case elapsedTime:
        return l.timeSpent();
    case status:
        return l.status();
    case numBytes:
        return l.totalSize();
    case speed:
        return l.speed();
    case numFiles:
        return l.files();
    case jobType:
        return l.jobType();
    case deleteRun:
        return l.delete_();
    default:
        return {};
    }
}
