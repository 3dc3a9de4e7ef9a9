#include "ui/view/mount_and_sync/sync_job_dlg.h"

#include "core/controller/jobs/location_resolver.h"
#include "core/controller/jobs/sync_job_store.h"
#include "core/db/database_error.h"
#include "core/l10n/app_localizations.h"
#include "core/l10n/locale_notifier.h"
#include "core/log/program_log.h"
#include "core/model/sync_items_info.h"
#include "core/model/sync_job_document.h"
#include "core/paths/rclone_path.h"
#include "ui/view/components/custom_container_in_dlg.h"
#include "ui/view/components/custom_dialog.h"
#include "ui/view/components/custom_filled_button.h"
#include "ui/view/components/dialogs/alert_dlg.h"
#include "ui/view/components/dialogs/dialog_layer.h"
#include "ui/view/components/dialogs/modal_dialog.h"
#include "ui/view/components/draggable_dialog.h"
#include "ui/view/components/plain_label.h"
#include "ui/view/components/step_indicator.h"
#include "ui/view/explorer/remote_folder_dialog.h"
#include "ui/view/mount_and_sync/bisync_run_flow.h"
#include "ui/view/mount_and_sync/job_name_field.h"
#include "ui/view/mount_and_sync/sync_advanced_settings_page.h"
#include "ui/view/mount_and_sync/sync_dry_run_dlg.h"
#include "ui/view/mount_and_sync/sync_filter_settings_page.h"
#include "ui/view/mount_and_sync/sync_job_run_dlg.h"
#include "ui/view/mount_and_sync/sync_storage_page.h"
#include "ui/view/theme_notifier.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>

namespace {

constexpr int kVerticalMargin = 15;

QString titleOf(SyncJobDlgType type)
{
    const AppLocalizations& l = AppLocalizations::of();
    switch (type) {
    case SyncJobDlgType::add:
        return l.addJob();
    case SyncJobDlgType::edit:
        return l.editJob();
    case SyncJobDlgType::standalone:
        break;
    }
    return l.sync();
}

QFrame* divider(Qt::Orientation orientation)
{
    auto* line = new QFrame;
    line->setFrameShape(orientation == Qt::Horizontal ? QFrame::HLine : QFrame::VLine);
    line->setStyleSheet(QStringLiteral("color: grey;"));
    if (orientation == Qt::Vertical)
        line->setFixedHeight(20);
    return line;
}

void showError(QWidget* context, const QString& message)
{
    const AppLocalizations& l = AppLocalizations::of();
    showAlertDialog(context, l.error(), message, l.ok());
}

} // namespace

ModalDialog* SyncJobDlg::show(QWidget* context, SyncJobDlgType dlgType, std::optional<Job> job,
                              std::function<void()> refreshJobs, int tabIndex)
{
    auto* editor = new SyncJobDlg(dlgType, std::move(job), std::move(refreshJobs), tabIndex);
    // At least its given width: sized to short texts alone (Korean, Chinese) the editor came out near
    // 600 px, too narrow for the filter page's 400-px tree beside its margins, which then cut the
    // page's right edge off. Longer texts may still widen it.
    editor->setMinimumWidth(kWidth);
    ModalDialog* dialog = DraggableDialog::show(context, editor, kWidth, kHeight);
    if (dialog && dlgType == SyncJobDlgType::edit)
        QTimer::singleShot(0, editor, [editor] { editor->loadJob(); }); // once the first frame is up
    return dialog;
}

void SyncJobDlg::initializeTabInfo(SyncJobSettings& settings, int tabIndex)
{
    const SyncItemsInfo& info = SyncItemsInfo::instance();
    const auto slot = [&info](int index) {
        return index >= 0 && index < SyncItemsInfo::kPanelCount ? info.panels[index] : SyncInfo();
    };
    const SyncInfo current = slot(tabIndex);
    const SyncInfo other = tabIndex >= 0 ? slot(info.otherPanelIndex(tabIndex)) : SyncInfo();
    appLogDebug(QStringLiteral("currentTab.remoteName = ") + current.remote);
    appLogDebug(QStringLiteral("currentTab.path = ") + current.path);
    appLogDebug(QStringLiteral("otherTab.remoteName = ") + other.remote);
    appLogDebug(QStringLiteral("otherTab.path = ") + other.path);
    // Each location as its pane lists it (locationPath): a slash put in front of a remote's path would
    // turn a folder relative to the remote's root into one at the top of its disk.
    if (!current.remote.isEmpty()) {
        settings.sourceRemote = deleteColonInString(current.remote);
        settings.sourcePath = locationPath(settings.sourceRemote, current.path);
    }
    // A destination that holds the source (the source's remote at its root, the source itself when one
    // pane is shown) is left for the user to choose: a one-way sync there deletes everything beside it.
    const bool otherPane = tabIndex >= 0 && info.otherPanelIndex(tabIndex) != tabIndex;
    if (otherPane && !other.remote.isEmpty() &&
        !SyncJobSettings::locationsOverlap(settings.sourceRemote, settings.sourcePath, other.remote, other.path)) {
        settings.targetRemote = deleteColonInString(other.remote);
        settings.targetPath = locationPath(settings.targetRemote, other.path);
    }
}

SyncJobDlg::SyncJobDlg(SyncJobDlgType dlgType, std::optional<Job> job, std::function<void()> refreshJobs, int tabIndex,
                       QWidget* parent)
    : QWidget(parent), _dlgType(dlgType), _job(std::move(job)), _refreshJobs(std::move(refreshJobs)),
      _tabIndex(tabIndex)
{
    setObjectName(QStringLiteral("syncJobDlg"));
    const AppLocalizations& l = AppLocalizations::of();
    if (_dlgType == SyncJobDlgType::edit) {
        _settings.set(SyncJobStore::editorSettings());
        _canSave = false; // until the stored job is read
    } else {
        SyncJobSettings s = SyncJobStore::newJobSettings();
        initializeTabInfo(s, _tabIndex);
        _settings.set(std::move(s));
    }

    QPointer<SyncJobDlg> self(this);
    _storage = new SyncStoragePage(
        _settings, _dlgType != SyncJobDlgType::standalone,
        [self](const QString& remote, const QString& path, std::function<void(const QString&, const QString&)> done) {
            if (self)
                self->pickFolder(remote, path, std::move(done));
        });
    _advanced = new SyncAdvancedSettingsPage(_settings);
    _filter = new SyncFilterSettingsPage(_settings);
    _pages = new QStackedWidget;
    _pages->setObjectName(QStringLiteral("syncJobPages"));
    _pages->addWidget(_storage);
    _pages->addWidget(_advanced);
    _pages->addWidget(_filter);

    auto* steps = new QWidget;
    auto* stepColumn = new QVBoxLayout(steps);
    stepColumn->setContentsMargins(0, 0, 0, 0);
    stepColumn->setSpacing(6);
    const QStringList labels{l.configureStorage(), l.advancedSettings(), l.filteringSettings()};
    for (int step = 1; step <= kStepCount; ++step) {
        auto* indicator = new StepIndicator(step, labels.at(step - 1), step == _step, _visited.at(step - 1),
                                            [this, step] { goToStep(step, true); });
        indicator->setObjectName(QStringLiteral("stepIndicator%1").arg(step));
        _indicators.append(indicator);
        stepColumn->addWidget(indicator);
        stepColumn->addWidget(divider(Qt::Horizontal));
    }
    stepColumn->addStretch(1);

    auto* note = new PlainLabel(QStringLiteral("* ") + l.changeConfirmedFields());
    note->setObjectName(QStringLiteral("changeConfirmedFields"));
    note->setWordWrap(true);

    auto* body = new QHBoxLayout;
    body->setSpacing(12);
    body->addWidget(steps, 1);
    auto* right = new QVBoxLayout;
    right->setSpacing(8);
    right->addWidget(note);
    right->addWidget(new CustomContainerInDlg(_pages, std::nullopt, std::nullopt, QMargins(6, 6, 6, 6)), 1);
    body->addLayout(right, 3);

    _cancel = new CustomFilledButton(l.cancel(), [this] { ModalDialog::closeContaining(this); });
    _cancel->setObjectName(QStringLiteral("cancelButton"));
    if (_dlgType == SyncJobDlgType::standalone) {
        _saveToJobs = new CustomFilledButton(l.saveToJobs(), [this] { openSaveToJobs(); });
        _saveToJobs->setObjectName(QStringLiteral("saveToJobsButton"));
    }
    _dryRun = new CustomFilledButton(l.dryRun(), [this] { onDryRun(); });
    _dryRun->setObjectName(QStringLiteral("dryRunButton"));
    _previous = new CustomFilledButton(l.previous(), [this] {
        if (_step > 1)
            goToStep(_step - 1, false);
    });
    _previous->setObjectName(QStringLiteral("previousButton"));
    _next = new CustomFilledButton(l.next(), [this] { onNext(); });
    _next->setObjectName(QStringLiteral("nextButton"));
    if (_dlgType == SyncJobDlgType::standalone) {
        _finish = new CustomFilledButton(l.run(), [this] { onRun(); });
        _finish->setObjectName(QStringLiteral("runButton"));
    } else {
        _finish = new CustomFilledButton(l.save(), [this] { onSave(); });
        _finish->setObjectName(QStringLiteral("saveButton"));
    }

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(_cancel);
    if (_saveToJobs)
        buttons->addWidget(_saveToJobs);
    buttons->addStretch(1);
    buttons->addWidget(_dryRun);
    buttons->addWidget(divider(Qt::Vertical));
    buttons->addWidget(_previous);
    buttons->addWidget(_next);
    buttons->addWidget(_finish);

    auto* content = new QWidget;
    auto* contentColumn = new QVBoxLayout(content);
    contentColumn->setContentsMargins(0, 0, 0, 0);
    contentColumn->setSpacing(10);
    contentColumn->addLayout(body, 1);
    contentColumn->addLayout(buttons);

    auto* titleRow = CustomDialog::titleRow(titleOf(_dlgType));
    _title = titleRow->findChild<PlainLabel*>();
    auto* frame = new CustomDialog(titleRow, content, {}, kVerticalMargin, this);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(frame);

    watchTheme(this, [note](const AppTheme& t) { note->setLook(t.onSecondary, t.textTheme.bodyMedium); });
    connect(&LocaleNotifier::instance(), &LocaleNotifier::localeChanged, this, [this, note, titleRow] {
        const AppLocalizations& t = AppLocalizations::of();
        if (auto* label = titleRow->findChild<QLabel*>())
            label->setText(titleOf(_dlgType));
        note->setText(QStringLiteral("* ") + t.changeConfirmedFields());
        const QStringList names{t.configureStorage(), t.advancedSettings(), t.filteringSettings()};
        for (int i = 0; i < _indicators.size(); ++i)
            _indicators.at(i)->label()->setText(names.at(i));
        _cancel->setText(t.cancel());
        if (_saveToJobs)
            _saveToJobs->setText(t.saveToJobs());
        _dryRun->setText(t.dryRun());
        _previous->setText(t.previous());
        _next->setText(t.next());
        _finish->setText(_dlgType == SyncJobDlgType::standalone ? t.run() : t.save());
    });
    refreshSteps();
}

void SyncJobDlg::goToStep(int step, bool markVisited)
{
    if (markVisited)
        _visited[step - 1] = true;
    _step = step;
    for (SyncSettingsPage* page : {static_cast<SyncSettingsPage*>(_storage), static_cast<SyncSettingsPage*>(_advanced),
                                   static_cast<SyncSettingsPage*>(_filter)})
        page->scrollToTop();
    refreshSteps();
}

void SyncJobDlg::onNext()
{
    if (_step >= kStepCount)
        return;
    _visited[_step - 1] = true;
    if (_step == 2)
        _visited[2] = true;
    goToStep(_step + 1, false);
}

void SyncJobDlg::refreshSteps()
{
    for (int i = 0; i < _indicators.size(); ++i)
        _indicators.at(i)->setState(i + 1 == _step, _visited.at(i));
    _pages->setCurrentIndex(_step - 1);
    _previous->setEnabled(_step > 1);
    _next->setVisible(_step < kStepCount);
    _finish->setVisible(_step == kStepCount);
    if (_dlgType != SyncJobDlgType::standalone)
        _finish->setEnabled(_canSave);
}

QCoro::Task<> SyncJobDlg::loadJob()
{
    QPointer<SyncJobDlg> self(this);
    const SyncJobLoadResult r = co_await SyncJobStore::loadJobData(_settings.value(), _job);
    if (!self)
        co_return;
    if (r.loaded) {
        _settings.set(r.settings);
        _canSave = true;
    } else {
        appLogWarning(QStringLiteral("The job could not be loaded: ") + r.error);
    }
    refreshSteps();
    // Saving would drop what could not be read, so the user hears of it first.
    QStringList messages;
    if (!r.loaded)
        messages.append(r.error);
    messages.append(r.problems);
    if (!messages.isEmpty())
        showError(this, messages.join(QLatin1Char('\n')));
    Q_EMIT jobLoaded(r.loaded);
}

std::optional<QString> SyncJobDlg::refusal() const
{
    const SyncJobSettings& s = _settings.value();
    const AppLocalizations& l = AppLocalizations::of();
    if (s.sourceRemote.isEmpty() || s.targetRemote.isEmpty())
        return l.chooseSyncLocations();
    if (const std::optional<QString> overlap = s.overlappingDestination())
        return l.sourceAndDestinationOverlap(*overlap);
    if (SyncFilterSettingsPage::maxSizeRefused(s))
        return l.dontSyncFilesOver() + QLatin1Char(' ') + l.invalidMaxSize();
    if (SyncFilterSettingsPage::maxAgeRefused(s))
        return l.dontSyncFilesOlderThanThis() + QLatin1Char(' ') + l.invalidMaxAge();
    return std::nullopt;
}

bool SyncJobDlg::refuseIfInvalid()
{
    const std::optional<QString> problem = refusal();
    if (!problem)
        return false;
    const SyncJobSettings& s = _settings.value();
    // Show the page of the field at fault behind the message.
    const bool locations = s.sourceRemote.isEmpty() || s.targetRemote.isEmpty() || s.overlappingDestination();
    if (!locations)
        goToStep(kStepCount, true);
    else if (_step != 1)
        goToStep(1, true);
    showError(this, *problem);
    return true;
}

QCoro::Task<> SyncJobDlg::pickFolder(QString remote, QString path,
                                     std::function<void(const QString&, const QString&)> done)
{
    QPointer<SyncJobDlg> self(this);
    while (path.startsWith(QLatin1Char('/')))
        path.remove(0, 1);
    const std::optional<FileItem> chosen = co_await RemoteFolderDialog::pick(this, remote, path);
    if (!self || !chosen)
        co_return;
    done(chosen->remote().value_or(QString()), chosen->path());
}

QCoro::Task<bool> SyncJobDlg::refusedAfterResolving(SyncJobSettings settings)
{
    QPointer<SyncJobDlg> self(this);
    const std::optional<QString> overlap = co_await LocationResolver::overlappingDestination(settings);
    if (!self)
        co_return true;
    if (!overlap)
        co_return false;
    if (_step != 1)
        goToStep(1, true);
    showError(this, AppLocalizations::of().sourceAndDestinationOverlap(*overlap));
    co_return true;
}

QCoro::Task<> SyncJobDlg::onRun()
{
    if (_saving || refuseIfInvalid())
        co_return;
    QPointer<SyncJobDlg> self(this);
    // Held like a save while rclone is asked: a second press starts nothing.
    _saving = true;
    const bool refused = co_await refusedAfterResolving(_settings.value());
    if (!self)
        co_return;
    _saving = false;
    if (refused)
        co_return;
    SyncJobRows rows;
    try {
        rows = SyncJobStore::buildRunRows(_settings.value());
    } catch (const SyncJobConfigError& e) {
        appLogError(QStringLiteral("The job cannot be run: ") + QString::fromUtf8(e.what()));
        showError(this, AppLocalizations::of().jobSettingsUnreadable());
        co_return;
    }
    QWidget* window = this->window();
    ModalDialog::closeContaining(this);
    // The editor is gone by the time rclone answers: the start message goes over its window.
    if (rows.main.type.valueOr(Job::kTypeSync) == Job::kTypeBisync && rows.children.isEmpty()) {
        // As from the job manager: rclone says whether these two paths need a resync first.
        runBisyncAsking(window, rows.main);
        co_return;
    }
    runSyncAndShowDialog(window, rows.main, rows.children);
}

QCoro::Task<> SyncJobDlg::onDryRun()
{
    if (refuseIfInvalid())
        co_return;
    QPointer<SyncJobDlg> self(this);
    const bool refused = co_await refusedAfterResolving(_settings.value());
    if (!self || refused)
        co_return;
    SyncJobRows rows;
    try {
        rows = SyncJobStore::buildDryRunRows(_settings.value());
    } catch (const SyncJobConfigError& e) {
        appLogError(QStringLiteral("The job cannot be tried: ") + QString::fromUtf8(e.what()));
        showError(this, AppLocalizations::of().jobSettingsUnreadable());
        co_return;
    }
    dryRunSync(this, rows.main, rows.children);
}

void SyncJobDlg::onSave()
{
    if (!_canSave || _saving)
        return;
    if (_settings.value().jobName.isEmpty()) {
        showError(this, AppLocalizations::of().jobNameCannotBeEmpty());
        return;
    }
    if (refuseIfInvalid())
        return;
    save(_dlgType == SyncJobDlgType::edit ? _job : std::nullopt, true);
}

QCoro::Task<> SyncJobDlg::save(std::optional<Job> edited, bool callRefresh)
{
    QPointer<SyncJobDlg> self(this);
    _saving = true;
    const bool refused = co_await refusedAfterResolving(_settings.value());
    if (!self)
        co_return;
    if (refused) {
        _saving = false;
        co_return;
    }
    qint64 id = -1;
    QString failure;
    try {
        id = co_await SyncJobStore::save(_settings.value(), std::move(edited));
    } catch (const SyncJobConfigError& e) {
        failure = QString::fromUtf8(e.what());
    } catch (const DatabaseError& e) {
        failure = QString::fromUtf8(e.what());
    }
    if (!self)
        co_return;
    _saving = false;
    if (!failure.isEmpty()) {
        // Nothing was written: the editor stays open with the user's input.
        appLogError(QStringLiteral("Saving the job failed: ") + failure);
        showError(this, AppLocalizations::of().jobSaveFailed());
        co_return;
    }
    if (callRefresh && _refreshJobs)
        _refreshJobs();
    Q_EMIT saved(id);
    ModalDialog::closeContaining(this);
}

void SyncJobDlg::openSaveToJobs()
{
    const AppLocalizations& l = AppLocalizations::of();
    auto* field = new JobNameField;
    field->setObjectName(QStringLiteral("saveToJobsNameField"));
    field->setText(_settings.value().jobName);
    field->setMinimumWidth(320);
    auto* cancel = new CustomFilledButton(l.cancel());
    cancel->setObjectName(QStringLiteral("saveToJobsCancelButton"));
    cancel->setOnPressed([cancel] { ModalDialog::closeContaining(cancel); });
    auto* save = new CustomFilledButton(l.save());
    save->setObjectName(QStringLiteral("saveToJobsSaveButton"));
    QPointer<SyncJobDlg> self(this);
    save->setOnPressed([self, save, field] {
        if (!self || self->_saving)
            return;
        const QString name = field->text();
        if (name.isEmpty()) {
            showError(field, AppLocalizations::of().jobNameCannotBeEmpty());
            return;
        }
        if (const std::optional<QString> problem = self->refusal()) {
            showError(field, *problem);
            return;
        }
        ModalDialog::closeContaining(save);
        editSyncJobSettings(self->_settings, [&](SyncJobSettings& s) { s.jobName = name; });
        self->save(std::nullopt, false);
    });
    auto* frame = new CustomDialog(CustomDialog::titleRow(l.jobName()), field, {cancel, save});
    frame->setObjectName(QStringLiteral("saveToJobsDialog"));
    DialogLayer::openIn(this, frame);
}
