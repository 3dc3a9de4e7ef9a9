#pragma once

#include "core/controller/provider/sync_job_settings_holder.h"
#include "core/db/job.h"

#include <QCoroTask>
#include <QList>
#include <QWidget>

#include <functional>
#include <optional>

class CustomFilledButton;
class ModalDialog;
class PlainLabel;
class QStackedWidget;
class StepIndicator;
class SyncAdvancedSettingsPage;
class SyncFilterSettingsPage;
class SyncSettingsPage;
class SyncStoragePage;

enum class SyncJobDlgType { add, edit, standalone };

// The job editor: a one-way or bidirectional sync job in three steps (storage, advanced options,
// filters). Modes add and edit save a job (edit in place of the stored one); standalone, opened from
// the explorer, runs the settings at once or saves them as a new job. Closing it any other way
// discards every change.
class SyncJobDlg : public QWidget {
    Q_OBJECT
public:
    static constexpr int kWidth = 800;
    static constexpr int kHeight = 610;
    static constexpr int kStepCount = 3;

    // Opens the editor over the window of `context` as a draggable dialog; a click outside closes it
    // like Cancel. `refreshJobs` is called after a save of modes add and edit.
    static ModalDialog* show(QWidget* context, SyncJobDlgType dlgType = SyncJobDlgType::add,
                             std::optional<Job> job = std::nullopt, std::function<void()> refreshJobs = {},
                             int tabIndex = 0);

    SyncJobDlg(SyncJobDlgType dlgType, std::optional<Job> job, std::function<void()> refreshJobs, int tabIndex,
               QWidget* parent = nullptr);

    SyncJobDlgType dlgType() const { return _dlgType; }
    int currentStep() const { return _step; }
    bool isVisited(int step) const { return _visited.at(step - 1); }
    const SyncJobSettingsHolder& settings() const { return _settings; }
    // False while an edited job is being loaded and for good when it could not be loaded: saving
    // then would replace the stored job's options and filters with defaults.
    bool canSave() const { return _canSave; }

    SyncStoragePage* storagePage() const { return _storage; }
    SyncAdvancedSettingsPage* advancedPage() const { return _advanced; }
    SyncFilterSettingsPage* filterPage() const { return _filter; }
    QList<StepIndicator*> stepIndicators() const { return _indicators; }
    CustomFilledButton* cancelButton() const { return _cancel; }
    CustomFilledButton* saveToJobsButton() const { return _saveToJobs; }
    CustomFilledButton* dryRunButton() const { return _dryRun; }
    CustomFilledButton* previousButton() const { return _previous; }
    CustomFilledButton* nextButton() const { return _next; }
    // Save (modes add and edit) or Run (standalone) on step 3.
    CustomFilledButton* finishButton() const { return _finish; }

    // The source and destination a new editor takes from the explorer panels' recorded locations.
    static void initializeTabInfo(SyncJobSettings& settings, int tabIndex);

Q_SIGNALS:
    // The stored job was read (or could not be) in mode edit.
    void jobLoaded(bool loaded);
    // A save went through; the editor is closing.
    void saved(qint64 jobId);

private:
    void goToStep(int step, bool markVisited);
    void onNext();
    void refreshSteps();
    QCoro::Task<> loadJob();
    QCoro::Task<> save(std::optional<Job> edited, bool callRefresh);
    void onSave();
    QCoro::Task<> onRun();
    QCoro::Task<> onDryRun();
    // Refuses, with the editor's message, locations whose folders lie inside one another under other
    // names (a local-type remote, an alias); answers whether it did. The settings may be edited while
    // rclone is asked, so the answer is for the settings it was given.
    QCoro::Task<bool> refusedAfterResolving(SyncJobSettings settings);
    void openSaveToJobs();
    QCoro::Task<> pickFolder(QString remote, QString path, std::function<void(const QString&, const QString&)> done);
    // Why these settings must not be saved or run (overlapping locations, a limit rclone would refuse);
    // none when they can.
    std::optional<QString> refusal() const;
    // Shows the refusal, if any, and answers whether there was one.
    bool refuseIfInvalid();

    SyncJobDlgType _dlgType;
    std::optional<Job> _job;
    std::function<void()> _refreshJobs;
    int _tabIndex;
    SyncJobSettingsHolder _settings;
    int _step = 1;
    QList<bool> _visited{true, false, false};
    bool _canSave = true;
    bool _saving = false;

    QList<StepIndicator*> _indicators;
    QStackedWidget* _pages;
    SyncStoragePage* _storage;
    SyncAdvancedSettingsPage* _advanced;
    SyncFilterSettingsPage* _filter;
    CustomFilledButton* _cancel;
    CustomFilledButton* _saveToJobs = nullptr;
    CustomFilledButton* _dryRun;
    CustomFilledButton* _previous;
    CustomFilledButton* _next;
    CustomFilledButton* _finish;
    PlainLabel* _title;
};
