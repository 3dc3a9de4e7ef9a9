#include "ui/view/jobs/jobs_tab_view.h"

#include "core/controller/jobs/core_transferred_notifier.h"
#include "core/controller/jobs/job_group_registry.h"
#include "core/controller/jobs/job_stats_by_job_id_notifier.h"
#include "core/controller/jobs/job_status_notifier.h"
#include "core/controller/provider/job_state_log_notifier.h"
#include "core/l10n/app_localizations.h"
#include "core/l10n/locale_notifier.h"
#include "core/rc/api.h"
#include "ui/view/components/custom_dialog.h"
#include "ui/view/components/custom_filled_button.h"
#include "ui/view/components/dialogs/dialog_layer.h"
#include "ui/view/components/dialogs/message_dialog.h"
#include "ui/view/components/plain_label.h"
#include "ui/view/jobs/job_completed_model.h"
#include "ui/view/jobs/job_state_log_model.h"
#include "ui/view/jobs/job_transferring_model.h"
#include "ui/view/jobs/jobs_table_view.h"
#include "ui/view/theme_notifier.h"

#include <QStackedLayout>

#include <algorithm>

JobsTabView::JobsTabView(int index, JobDoubleTap onJobDoubleTap, QWidget* parent)
    : QWidget(parent), _index(index), _onJobDoubleTap(std::move(onJobDoubleTap)), _stack(new QStackedLayout(this)),
      _emptyLabel(new PlainLabel())
{
    _emptyLabel->setObjectName(QStringLiteral("jobsEmptyNotice"));
    _emptyLabel->setAlignment(Qt::AlignCenter);
    _stack->addWidget(_emptyLabel);

    const StateHolderBase* source = nullptr;
    if (_index == 0) {
        _transferringModel = new JobTransferringModel(this);
        _table = new JobsTableView(_transferringModel, JobTransferringModel::columnSpecs());
        source = &jobStatsByJobIdProvider();
    } else if (_index == 1) {
        _completedModel = new JobCompletedModel(this);
        _table = new JobsTableView(_completedModel, JobCompletedModel::columnSpecs());
        source = &coreTransferredJobProvider();
    } else {
        _logModel = new JobStateLogModel(this);
        _table = new JobsTableView(_logModel, JobStateLogModel::columnSpecs());
        source = &jobStateLogProvider();
    }
    _table->setObjectName(QStringLiteral("jobsTable"));
    _stack->addWidget(_table);
    connect(_table, &JobsTableView::buttonClicked, this, &JobsTabView::onButtonClicked);
    connect(_table, &JobsTableView::rowDoubleClicked, this, [this](const QModelIndex& index) {
        if (_index == 0 || _index == 1)
            onJobRowDoubleTap(index.data(JobsTableRole::isChild).toBool(),
                              index.data(JobsTableRole::jobId).toLongLong(),
                              _completedModel ? _completedModel->rowAt(index.row()).group : nullptr);
    });

    // A change that the throttle held back is shown once its 400 ms are over.
    _transferringCatchUp.setSingleShot(true);
    connect(&_transferringCatchUp, &QTimer::timeout, this, &JobsTabView::rebuildTransferringRows);
    _logCatchUp.setSingleShot(true);
    connect(&_logCatchUp, &QTimer::timeout, this, &JobsTabView::refreshLog);

    connect(source, &StateHolderBase::changed, this, &JobsTabView::build);
    connect(&LocaleNotifier::instance(), &LocaleNotifier::localeChanged, this, &JobsTabView::retranslate);
    watchTheme(this, [this](const AppTheme& t) { _emptyLabel->setLook(t.onSecondary, t.textTheme.bodyMedium); });
    build();
}

bool JobsTabView::isShowingTable() const
{
    return _stack->currentWidget() == _table;
}

void JobsTabView::build()
{
    if (_index == 0)
        buildTransferring();
    else if (_index == 1)
        buildCompleted();
    else
        buildLog();
}

void JobsTabView::showEmpty(const QString& text)
{
    _emptyLabel->setText(text);
    _stack->setCurrentWidget(_emptyLabel);
}

void JobsTabView::showTable()
{
    _stack->setCurrentWidget(_table);
}

void JobsTabView::buildTransferring()
{
    if (jobStatsByJobIdProvider().value().isEmpty()) {
        rebuildTransferringRows();
        return;
    }
    if (!isShowingTable()) {
        rebuildTransferringRows();
        return;
    }
    // The replies of one polling round come in over a few milliseconds: the first change waits that
    // long for the others, so that a round reaches the table as one rebuild and one repaint, not one
    // for its first reply and another for the rest.
    if (!_transferringCatchUp.isActive()) {
        const qint64 throttled =
            _lastTransferringBuild.isValid() ? kTransferringRebuildMs - _lastTransferringBuild.elapsed() : 0;
        _transferringCatchUp.start(int(std::max<qint64>(throttled, kTransferringSettleMs)));
    }
}

void JobsTabView::rebuildTransferringRows()
{
    _transferringCatchUp.stop();
    const QList<JobStatsItemJobId>& stats = jobStatsByJobIdProvider().value();
    if (stats.isEmpty()) {
        _transferringModel->setRows({});
        showEmpty(AppLocalizations::of().noJobs());
        return;
    }
    _lastTransferringBuild.start();
    _transferringModel->setRows(transferringRows(stats, JobGroupRegistry::instance()));
    showTable();
}

void JobsTabView::buildCompleted()
{
    const CoreTransferredNotifier& transferred = coreTransferredJobProvider();
    if (transferred.value().isEmpty()) {
        _completedModel->setRows({});
        showEmpty(AppLocalizations::of().noJobsCompleted());
        return;
    }
    _completedModel->setRows(completedRows(transferred.value(), JobGroupRegistry::instance()));
    showTable();
}

void JobsTabView::buildLog()
{
    // Every rc job request writes a line: taking each in on its own would repaint the table per line,
    // which costs more than the line. Lines that follow within 100 ms wait and come in together; a
    // cleared or replaced log shows at once.
    const JobStateLog& log = jobStateLogProvider().value();
    const bool grew = !_logModel->log().isEmpty() && log.extends(_logModel->log());
    if (grew && _lastLogRefresh.isValid() && _lastLogRefresh.elapsed() < kLogRefreshMs) {
        if (!_logCatchUp.isActive())
            _logCatchUp.start(int(kLogRefreshMs - _lastLogRefresh.elapsed()));
        return;
    }
    refreshLog();
}

void JobsTabView::refreshLog()
{
    _logCatchUp.stop();
    _lastLogRefresh.start();
    const JobStateLog& log = jobStateLogProvider().value();
    _logModel->setRows(log);
    if (log.isEmpty())
        showEmpty(AppLocalizations::of().noLogs());
    else
        showTable();
}

void JobsTabView::retranslate()
{
    if (_transferringModel)
        _transferringModel->retranslate();
    if (_completedModel)
        _completedModel->retranslate();
    if (_logModel)
        _logModel->retranslate();
    if (!isShowingTable()) {
        const AppLocalizations& l = AppLocalizations::of();
        _emptyLabel->setText(_index == 0 ? l.noJobs() : _index == 1 ? l.noJobsCompleted() : l.noLogs());
    }
}

void JobsTabView::onButtonClicked(const QModelIndex& index)
{
    const qint64 jobId = index.data(JobsTableRole::jobId).toLongLong();
    if (_transferringModel) {
        if (index.column() == JobTransferringModel::expander)
            jobStatsByJobIdProvider().toggleExpand(int(jobId));
        else if (index.column() == JobTransferringModel::cancel && jobId != 0)
            showCancellationDialog(jobId);
    } else if (_completedModel) {
        const JobGroupInfo* group = _completedModel->rowAt(index.row()).group;
        if (index.column() == JobCompletedModel::expander)
            coreTransferredJobProvider().toggleExpand(int(jobId), group);
        else if (index.column() == JobCompletedModel::delete_)
            coreTransferredJobProvider().removeTransferredItem(int(jobId), group);
    }
}

void JobsTabView::onJobRowDoubleTap(bool isChild, qint64 jobId, const JobGroupInfo* entry)
{
    if (isChild || !_onJobDoubleTap)
        return;
    // A Completed row's own job: after a restart of rclone its id may name a later job as well.
    JobGroupInfoPtr found;
    if (!entry)
        found = JobGroupRegistry::instance().getJobGroupInfo(API::jobGroup(int(jobId)));
    const JobGroupInfo* info = entry ? entry : found.get();
    if (!info) {
        _onJobDoubleTap(QString(), QString(), QString(), QString());
        return;
    }
    // A sync job's folders are its own two locations; the paths of the other jobs name the files they
    // moved, and their remotes open at the top.
    const bool sync = info->type == JobGroupType::sync;
    _onJobDoubleTap(info->srcRemote, sync ? info->srcPath : QString(), info->dstRemote,
                    sync ? info->dstPath : QString());
}

ModalDialog* JobsTabView::showCancellationDialog(qint64 jobId)
{
    const AppLocalizations& l = AppLocalizations::of();
    auto* cancel = new CustomFilledButton(l.cancel());
    cancel->setObjectName(QStringLiteral("cancelButton"));
    cancel->setOnPressed([cancel] { ModalDialog::closeContaining(cancel, false); });
    auto* proceed = new CustomFilledButton(l.proceed());
    proceed->setObjectName(QStringLiteral("proceedButton"));
    proceed->setOnPressed([proceed, jobId] {
        // Not waited for: the job leaves the table when polling sees it end; a failure is logged there.
        jobStatusNotifier().stopJob(int(jobId));
        ModalDialog::closeContaining(proceed, true);
    });
    auto* dialog = new CustomDialog(CustomDialog::titleRow(l.warning(), false), messageLabel(l.cancellingJobMsg()),
                                    {cancel, proceed});
    dialog->setObjectName(QStringLiteral("cancelJobDialog"));
    dialog->setMaximumWidth(kMessageDialogMaxWidth);
    return DialogLayer::openIn(this, dialog);
}
