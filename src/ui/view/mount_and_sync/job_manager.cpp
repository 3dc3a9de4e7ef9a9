#include "ui/view/mount_and_sync/job_manager.h"

#include "core/controller/connections/connection_controller.h"
#include "core/controller/jobs/core_transferred_notifier.h"
#include "core/controller/jobs/job_group_registry.h"
#include "core/controller/jobs/job_stats_by_job_id_notifier.h"
#include "core/controller/jobs/job_status_notifier.h"
#include "core/controller/jobs/sync_job_family.h"
#include "core/controller/jobs/sync_job_runner.h"
#include "core/db/history.h"
#include "core/l10n/app_localizations.h"
#include "core/l10n/locale_notifier.h"
#include "core/log/program_log.h"
#include "ui/util/icons.h"
#include "ui/util/mnemonic.h"
#include "ui/view/components/custom_container_in_dlg.h"
#include "ui/view/components/custom_dialog.h"
#include "ui/view/components/custom_filled_button.h"
#include "ui/view/components/dialogs/alert_dlg.h"
#include "ui/view/components/dialogs/delete_confirm_dialog.h"
#include "ui/view/components/dialogs/dialog_layer.h"
#include "ui/view/components/dialogs/message_dialog.h"
#include "ui/view/components/dialogs/modal_dialog.h"
#include "ui/view/components/draggable_dialog.h"
#include "ui/view/components/plain_label.h"
#include "ui/view/components/progress_circle.h"
#include "ui/view/mount_and_sync/bisync_run_flow.h"
#include "ui/view/mount_and_sync/job_history_dlg.h"
#include "ui/view/mount_and_sync/job_list_model.h"
#include "ui/view/mount_and_sync/remote_icon_label.h"
#include "ui/view/mount_and_sync/sync_dry_run_dlg.h"
#include "ui/view/mount_and_sync/sync_job_dlg.h"
#include "ui/view/mount_and_sync/sync_job_run_dlg.h"
#include "ui/view/theme_notifier.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QStackedWidget>
#include <QTableView>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <memory>

namespace {

constexpr int kCellIconSize = 18;
constexpr int kRemoteIconSize = 20;
constexpr int kChildIconSize = 30;
// The "sync_alt" glyph: two arrows, one each way.
constexpr auto kTwoWayArrow = static_cast<MaterialIcon>(0xea18);

QFrame* verticalLine()
{
    auto* line = new QFrame;
    line->setFrameShape(QFrame::VLine);
    line->setFixedSize(1, 20);
    line->setStyleSheet(QStringLiteral("color: grey; background: grey;"));
    return line;
}

QToolButton* iconButton(MaterialIcon glyph, const QString& objectName)
{
    auto* button = new QToolButton;
    button->setObjectName(objectName);
    button->setAutoRaise(true);
    button->setCursor(Qt::PointingHandCursor);
    button->setIconSize(QSize(kCellIconSize, kCellIconSize));
    button->setIcon(materialIcon(glyph, Qt::darkGray));
    return button;
}

// A cell widget centred in its cell.
QWidget* centred(QWidget* child)
{
    auto* cell = new QWidget;
    auto* box = new QHBoxLayout(cell);
    box->setContentsMargins(0, 0, 0, 0);
    box->addWidget(child, 0, Qt::AlignCenter);
    return cell;
}

} // namespace

ModalDialog* JobManager::show(QWidget* context)
{
    return DraggableDialog::show(context, new JobManager, kWidth, kHeight);
}

JobManager::JobManager(QWidget* parent)
    : QWidget(parent), _connection(ConnectionController::instance().selectedConnection()),
      _model(new JobListModel(this)), _table(new QTableView), _stack(new QStackedWidget)
{
    setObjectName(QStringLiteral("jobManager"));
    const AppLocalizations& l = AppLocalizations::of();

    _table->setObjectName(QStringLiteral("jobTable"));
    _table->setModel(_model);
    _table->setSelectionMode(QAbstractItemView::NoSelection);
    _table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    _table->setFocusPolicy(Qt::NoFocus);
    _table->setShowGrid(true);
    _table->setStyleSheet(QStringLiteral("QTableView { gridline-color: #9e9e9e; }"));
    _table->setWordWrap(false);
    _table->setTextElideMode(Qt::ElideRight);
    _table->verticalHeader()->hide();
    _table->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    _table->verticalHeader()->setDefaultSectionSize(kRowHeight);
    _table->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    _table->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    _table->viewport()->setCursor(Qt::PointingHandCursor);
    QHeaderView* header = _table->horizontalHeader();
    header->setSectionResizeMode(QHeaderView::Interactive);
    header->setStretchLastSection(false);
    header->setSectionsClickable(true);
    header->setSortIndicatorShown(false);
    for (int c = 0; c < JobListModel::columnCount_; ++c)
        header->resizeSection(c, JobListModel::columnWidth(c));
    connect(header, &QHeaderView::sectionClicked, this, [this](int column) { sortBy(column); });
    connect(_table, &QTableView::clicked, this, [this](const QModelIndex& index) { selectRow(index.row()); });

    auto* loading = new QWidget;
    auto* loadingBox = new QVBoxLayout(loading);
    loadingBox->addWidget(new ProgressCircle, 0, Qt::AlignCenter);
    _stack->addWidget(loading);
    _stack->addWidget(_table);
    // In place of the table when the jobs file cannot be used: said, not a spinner that never stops.
    _unavailableLabel = new QLabel(l.savedJobsUnavailable());
    _unavailableLabel->setObjectName(QStringLiteral("savedJobsUnavailable"));
    _unavailableLabel->setAlignment(Qt::AlignCenter);
    _unavailableLabel->setWordWrap(true);
    _stack->addWidget(_unavailableLabel);

    _add = new CustomFilledButton(l.addJob(), [this] {
        QPointer<JobManager> self(this);
        SyncJobDlg::show(this, SyncJobDlgType::add, std::nullopt, [self] {
            if (self)
                self->refreshJobs();
        });
    });
    _add->setObjectName(QStringLiteral("addJobButton"));
    _edit = new CustomFilledButton(l.editJob(), [this] { onEdit(); });
    _edit->setObjectName(QStringLiteral("editJobButton"));
    _duplicate = new CustomFilledButton(l.duplicate(), [this] { onDuplicate(); });
    _duplicate->setObjectName(QStringLiteral("duplicateButton"));
    _delete = new CustomFilledButton(l.delete_(), [this] { onDelete(); });
    _delete->setObjectName(QStringLiteral("deleteJobButton"));
    _dryRun = new CustomFilledButton(l.dryRun(), [this] { onDryRun(); });
    _dryRun->setObjectName(QStringLiteral("dryRunButton"));
    _run = new CustomFilledButton(l.run(), [this] { onRun(); });
    _run->setObjectName(QStringLiteral("runButton"));

    auto* buttons = new QWidget;
    auto* row = new QHBoxLayout(buttons);
    row->setContentsMargins(0, 0, 0, 0);
    const QList<QWidget*> spread{_add, _edit, _duplicate, _delete, verticalLine(), _dryRun, _run};
    row->addStretch(1);
    for (QWidget* w : spread) {
        row->addWidget(w, 0, Qt::AlignVCenter);
        row->addStretch(1);
    }

    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    column->addWidget(new CustomContainerInDlg(_stack, kWidth, kHeight), 1);
    column->addWidget(buttons);

    auto* titleRow = CustomDialog::titleRow(l.jobs());
    auto* frame = new CustomDialog(titleRow, content, {}, CustomDialog::kDefaultVerticalMargin, this);
    frame->setObjectName(QStringLiteral("jobManagerDialog"));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(frame);
    if (auto* title = titleRow->findChild<PlainLabel*>(QStringLiteral("dialogTitleText")))
        watchTheme(title, [title](const AppTheme& t) { title->setLook(t.onSecondary, t.textTheme.headlineSmall); });

    // The Run button follows the tracker: a run registers, reports statistics and ends.
    connect(&jobStatsByJobIdProvider(), &StateHolderBase::changed, this, [this] { updateRunButton(); });
    connect(&jobStatusNotifier(), &StateHolderBase::changed, this, [this] { updateRunButton(); });
    connect(&SyncJobRunner::instance(), &SyncJobRunner::runAccepted, this, [this] { updateRunButton(); });
    // A run's end sets its job's last execution.
    connect(&SyncJobRunner::instance(), &SyncJobRunner::runEnded, this, [this] { readJobs(Selection::kept); });
    connect(&coreTransferredJobProvider(), &StateHolderBase::changed, this, [this] { readJobs(Selection::kept); });
    connect(&LocaleNotifier::instance(), &LocaleNotifier::localeChanged, this, [this, titleRow] {
        const AppLocalizations& t = AppLocalizations::of();
        if (auto* title = titleRow->findChild<PlainLabel*>(QStringLiteral("dialogTitleText")))
            title->setText(t.jobs());
        _add->setText(t.addJob());
        _edit->setText(t.editJob());
        _duplicate->setText(t.duplicate());
        _delete->setText(t.delete_());
        _dryRun->setText(t.dryRun());
        _unavailableLabel->setText(t.savedJobsUnavailable());
        Q_EMIT _model->headerDataChanged(Qt::Horizontal, 0, JobListModel::columnCount_ - 1);
        updateRunButton();
    });

    redraw();
    readJobs();
}

QCoro::Task<std::optional<QList<Job>>> JobManager::readAll()
{
    try {
        co_return co_await Job::getAll();
    } catch (const std::exception& e) {
        appLogError(QStringLiteral("The saved jobs cannot be read: ") + QString::fromUtf8(e.what()));
    }
    co_return std::nullopt;
}

QCoro::Task<> JobManager::readJobs(Selection selection)
{
    QPointer<JobManager> self(this);
    const std::optional<QList<Job>> read = co_await readAll();
    if (!self)
        co_return;
    _unavailable = !read;
    _allJobs = read.value_or(QList<Job>());
    if (selection == Selection::cleared) {
        _selected.reset();
        _loading = false;
    } else if (_selected) {
        _selected = SyncJobFamily::find(_allJobs, _selectedId);
    }
    if (!_selected)
        _selectedId = -1;
    redraw();
    if (selection == Selection::cleared)
        Q_EMIT jobsRead();
}

void JobManager::refreshJobs()
{
    _loading = true;
    redraw();
    readJobs();
}

void JobManager::sortBy(int column)
{
    // Only the two time columns have texts to compare.
    if (column != JobListModel::lastExecution && column != JobListModel::created)
        return;
    _sortOrder = _sortColumn == column && _sortOrder == Qt::AscendingOrder ? Qt::DescendingOrder : Qt::AscendingOrder;
    _sortColumn = column;
    redraw();
}

void JobManager::redraw()
{
    QList<Job> rows =
        SyncJobFamily::rows(_allJobs, _connection ? std::optional(_connection->displayName) : std::nullopt, _expanded);
    if (_sortColumn >= 0) {
        // Whole families move, so child rows stay under their job.
        QList<QList<Job>> families;
        for (const Job& j : std::as_const(rows)) {
            if (!SyncJobFamily::isChild(j) || families.isEmpty())
                families.append({j});
            else
                families.last().append(j);
        }
        const int column = _sortColumn;
        const bool ascending = _sortOrder == Qt::AscendingOrder;
        std::stable_sort(families.begin(), families.end(), [column, ascending](const auto& a, const auto& b) {
            const int c = JobListModel::cellText(a.first(), column).compare(JobListModel::cellText(b.first(), column));
            return ascending ? c < 0 : c > 0;
        });
        rows.clear();
        for (const QList<Job>& f : std::as_const(families))
            rows.append(f);
    }
    _rows = rows;
    _model->setRows(_rows);
    _model->setSelectedId(_selectedId);
    for (int r = 0; r < _rows.size(); ++r) {
        if (QWidget* e = expanderCell(_rows[r]))
            _table->setIndexWidget(_model->index(r, JobListModel::expander), e);
        if (QWidget* n = nameCell(_rows[r]))
            _table->setIndexWidget(_model->index(r, JobListModel::jobName), n);
        _table->setIndexWidget(_model->index(r, JobListModel::history), historyCell(r));
    }
    _stack->setCurrentIndex(_loading ? 0 : _unavailable ? 2 : 1);
    updateRunButton();
}

QWidget* JobManager::nameCell(const Job& job)
{
    // Child rows show no name: their title is the job's.
    if (!job.title.hasValue() || !job.anotherAddTargetList.hasValue())
        return nullptr;
    auto* cell = new QWidget;
    cell->setObjectName(QStringLiteral("jobNameCell"));
    // Clicks go through to the row.
    cell->setAttribute(Qt::WA_TransparentForMouseEvents);
    auto* column = new QVBoxLayout(cell);
    column->setContentsMargins(8, 8, 8, 8);
    column->setSpacing(4);
    auto* title = new QLabel(*job.title.value());
    title->setObjectName(QStringLiteral("jobTitle"));
    // The colour of the row's other cells, which the theme gives: a fixed black vanished in the dark one.
    title->setForegroundRole(QPalette::Text);
    title->setMinimumWidth(0);
    title->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    column->addWidget(title);
    auto* icons = new QHBoxLayout;
    icons->setSpacing(4);
    icons->addWidget(remoteIconLabel(job.srcRemote.valueOr(QString()), kRemoteIconSize));
    auto* arrow = new QLabel;
    arrow->setObjectName(QStringLiteral("directionArrow"));
    const bool bisync = job.type.valueOr(Job::kTypeSync) == Job::kTypeBisync;
    arrow->setProperty("bidirectional", bisync);
    arrow->setPixmap(materialPixmap(bisync ? kTwoWayArrow : MaterialIcon::arrowForward, kRemoteIconSize, Qt::gray,
                                    devicePixelRatioF()));
    icons->addWidget(arrow);
    icons->addWidget(remoteIconLabel(job.dstRemote.valueOr(QString()), kRemoteIconSize));
    for (const Job& child : SyncJobFamily::children(job, _allJobs)) {
        QLabel* icon = remoteIconLabel(child.dstRemote.valueOr(QString()), kChildIconSize);
        icon->setObjectName(QStringLiteral("childRemoteIcon"));
        icons->addWidget(icon);
    }
    icons->addStretch(1);
    column->addLayout(icons);
    return cell;
}

QWidget* JobManager::expanderCell(const Job& job)
{
    if (SyncJobFamily::isChild(job) || SyncJobFamily::childIds(job).isEmpty())
        return nullptr;
    const qint64 id = job.id.valueOr(-1);
    const bool expanded = _expanded.contains(id);
    QToolButton* button =
        iconButton(expanded ? MaterialIcon::expandLess : MaterialIcon::expandMore, QStringLiteral("expandButton"));
    button->setProperty("expanded", expanded);
    QPointer<JobManager> self(this);
    connect(button, &QToolButton::clicked, this, [self, id] {
        // Queued: the button is replaced by the redraw it causes.
        QTimer::singleShot(0, self, [self, id] {
            if (self)
                self->toggleExpanded(id);
        });
    });
    return centred(button);
}

QWidget* JobManager::historyCell(int row)
{
    QToolButton* button = iconButton(MaterialIcon::history, QStringLiteral("historyButton"));
    connect(button, &QToolButton::clicked, this, [this, row] { openHistory(row); });
    return centred(button);
}

void JobManager::toggleExpanded(qint64 jobId)
{
    if (_expanded.contains(jobId))
        _expanded.removeAll(jobId);
    else
        _expanded.append(jobId);
    redraw();
}

void JobManager::selectRow(int row)
{
    if (row < 0 || row >= _rows.size())
        return;
    const Job& job = _rows[row];
    if (SyncJobFamily::isChild(job))
        return;
    _selectedId = job.id.valueOr(-1);
    _selected = job;
    appLogDebug(QStringLiteral("Selected job id: ") + QString::number(_selectedId));
    _model->setSelectedId(_selectedId);
    updateRunButton();
}

QList<int> JobManager::runningRcJobs() const
{
    if (!_selected)
        return {};
    QList<qint64> family{_selectedId};
    for (const Job& child : SyncJobFamily::children(*_selected, _allJobs))
        family.append(child.id.valueOr(-1));
    // A run counts from its registration with the tracker until its statistics are dropped.
    QList<int> rcJobIds = jobStatusNotifier().trackedJobIds();
    for (const JobStatsItemJobId& item : jobStatsByJobIdProvider().value()) {
        if (!rcJobIds.contains(int(item.jobId())))
            rcJobIds.append(int(item.jobId()));
    }
    return SyncJobFamily::runningRcJobs(family, rcJobIds, JobGroupRegistry::instance());
}

void JobManager::applyButtonLooks()
{
    const bool selected = _selected.has_value();
    _add->setEnabled(!_unavailable);
    for (CustomFilledButton* b : {_add, _edit, _duplicate, _delete, _dryRun, _run}) {
        b->setButtonStyle(std::nullopt);
        if (b == _add ? _unavailable : !selected) {
            CustomFilledButton::Style grey = b->effectiveStyle();
            grey.text = grey.hoverText = Qt::gray;
            b->setButtonStyle(grey);
        }
    }
}

void JobManager::updateRunButton()
{
    const AppLocalizations& l = AppLocalizations::of();
    const bool running = !runningRcJobs().isEmpty();
    _run->setText(running ? l.running() : l.run());
    _run->setProperty("running", running);
    applyButtonLooks();
}

void JobManager::onEdit()
{
    if (!_selected)
        return;
    QPointer<JobManager> self(this);
    SyncJobDlg::show(this, SyncJobDlgType::edit, _selected, [self] {
        if (self)
            self->refreshJobs();
    });
}

QCoro::Task<> JobManager::onRun()
{
    if (!_selected || _busy)
        co_return;
    QPointer<JobManager> self(this);
    const Job job = *_selected;
    _busy = true;
    QList<Job> children;
    for (qint64 id : SyncJobFamily::childIds(job)) {
        const Job child = co_await Job::get(id);
        if (!self)
            co_return;
        children.append(child);
    }
    const bool bisync = job.type.valueOr(Job::kTypeSync) == Job::kTypeBisync;
    const QList<int> running = runningRcJobs();
    if (!running.isEmpty()) {
        const AppLocalizations& l = AppLocalizations::of();
        ModalDialog* warning = openChoiceDialog(
            this, l.warning(), messageLabel(l.jobAlreadyProgress()),
            {{l.cancel(), QStringLiteral("cancelButton")}, {l.proceed(), QStringLiteral("proceedButton")}},
            QStringLiteral("jobRunningWarning"));
        const QVariant answer = co_await awaitResult(warning);
        if (!self)
            co_return;
        if (answer.toString() != QStringLiteral("proceedButton")) {
            _busy = false;
            co_return;
        }
        // Two runs on one destination at once would fight over its files: the new one starts only
        // once rclone has ended the old ones.
        const bool stopped = co_await SyncJobRunner::stopRuns(running);
        if (!self)
            co_return;
        if (!stopped) {
            _busy = false;
            showAlertDialog(this, l.error(), l.jobDidNotStop(), l.ok());
            co_return;
        }
    }
    _busy = false;
    if (bisync)
        co_await runBisync(job);
    else
        runSyncAndShowDialog(this, job, children);
}

QCoro::Task<> JobManager::runBisync(Job job)
{
    co_await runBisyncAsking(this, job);
}

QCoro::Task<> JobManager::onDuplicate()
{
    if (!_selected || _busy)
        co_return;
    QPointer<JobManager> self(this);
    _busy = true;
    const Job job = *_selected;
    const QList<Job> all = _allJobs;
    const std::optional<QString> connection = _connection ? std::optional(_connection->displayName) : std::nullopt;
    const std::optional<qint64> newId = co_await SyncJobFamily::duplicateFamily(job, all, connection);
    if (!self)
        co_return;
    _busy = false;
    const QString failure = AppLocalizations::of().jobDuplicateFailed();
    const bool ok = newId.has_value();
    const bool open = co_await afterChange(ok, failure);
    if (open && ok)
        Q_EMIT duplicated(*newId);
}

void JobManager::onDelete()
{
    if (!_selected || _busy)
        return;
    const qint64 id = _selectedId;
    const QList<Job> all = _allJobs;
    ModalDialog* question =
        openDeleteConfirmation(this, AppLocalizations::of().confirmDeleteThisJob(_selected->title.valueOr(QString())),
                               QStringLiteral("deleteJobConfirmation"));
    if (!question)
        return;
    connect(question, &ModalDialog::finished, this, [this, id, all](const QVariant& answer) {
        if (answer.toBool())
            removeJob(id, all);
    });
}

QCoro::Task<> JobManager::removeJob(qint64 jobId, QList<Job> all)
{
    QPointer<JobManager> self(this);
    const bool ok = co_await SyncJobFamily::removeFamily(jobId, all);
    if (!self)
        co_return;
    const QString failure = AppLocalizations::of().jobDeleteFailed();
    const bool open = co_await afterChange(ok, failure);
    if (open)
        Q_EMIT deleted(jobId);
}

QCoro::Task<bool> JobManager::afterChange(bool ok, QString failure)
{
    QPointer<JobManager> self(this);
    if (!ok) {
        const AppLocalizations& l = AppLocalizations::of();
        showAlertDialog(this, l.error(), failure, l.ok());
    }
    co_await readJobs();
    co_return !self.isNull();
}

QCoro::Task<> JobManager::onDryRun()
{
    if (!_selected)
        co_return;
    QPointer<JobManager> self(this);
    const Job job = *_selected;
    QList<Job> children;
    for (qint64 id : SyncJobFamily::childIds(job)) {
        const Job child = co_await Job::get(id);
        if (!self)
            co_return;
        children.append(child);
    }
    dryRunSync(this, job, children);
}

void JobManager::openHistory(int row)
{
    if (row >= 0 && row < _rows.size())
        showHistory(_rows[row]);
}

QCoro::Task<> JobManager::showHistory(Job clicked)
{
    QPointer<JobManager> self(this);
    const bool child = SyncJobFamily::isChild(clicked);
    Job head = clicked;
    if (child) {
        head = co_await Job::get(clicked.parentId.valueOr(QString()).toLongLong());
        if (!self)
            co_return;
        if (head.isEmpty())
            head = clicked; // an orphan still has its own runs to show
    }
    QList<Job> list{head};
    for (qint64 id : SyncJobFamily::childIds(head)) {
        const Job c = co_await Job::get(id);
        if (!self)
            co_return;
        if (!c.isEmpty() && c.title.hasValue())
            list.append(c);
    }
    JobHistoryDlg::show(this, list, child ? SyncJobFamily::historyTabIndex(list, clicked) : 0);
}
