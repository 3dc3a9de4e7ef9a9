#pragma once

#include "core/db/job.h"
#include "core/model/connection_info.h"

#include <QCoroTask>
#include <QList>
#include <QWidget>

#include <optional>

class CustomFilledButton;
class JobListModel;
class ModalDialog;
class QLabel;
class QStackedWidget;
class QTableView;

// The saved sync jobs of the current connection: a table with each job's extra destinations folded
// under it, and Add Job, Edit Job, Duplicate, Delete, Dry run and Run, plus a history button per row.
// Run follows the job tracker: while an rclone job started for the selected job or one of its
// destinations is tracked it reads Running, and pressing it asks before the job is run again.
class JobManager : public QWidget {
    Q_OBJECT
public:
    static constexpr int kWidth = 1140;
    static constexpr int kHeight = 400;
    static constexpr int kRowHeight = 70;

    // Opens the manager over the window of `context` as a draggable dialog; a click outside closes it.
    static ModalDialog* show(QWidget* context);

    explicit JobManager(QWidget* parent = nullptr);

    bool isLoading() const { return _loading; }
    // The jobs file could not be read: the manager says so in place of the table and adds nothing.
    bool isUnavailable() const { return _unavailable; }
    QLabel* unavailableLabel() const { return _unavailableLabel; }
    const QList<Job>& allJobs() const { return _allJobs; }
    const QList<Job>& rows() const { return _rows; }
    qint64 selectedJobId() const { return _selectedId; }
    const std::optional<Job>& selectedJob() const { return _selected; }
    const QList<qint64>& expandedParents() const { return _expanded; }
    // The rclone jobs of the selected job's family that the tracker follows now.
    QList<int> runningRcJobs() const;

    QTableView* table() const { return _table; }
    JobListModel* model() const { return _model; }
    CustomFilledButton* addButton() const { return _add; }
    CustomFilledButton* editButton() const { return _edit; }
    CustomFilledButton* duplicateButton() const { return _duplicate; }
    CustomFilledButton* deleteButton() const { return _delete; }
    CustomFilledButton* dryRunButton() const { return _dryRun; }
    CustomFilledButton* runButton() const { return _run; }

    // A click on a row: selects a main row; child rows are not selectable.
    void selectRow(int row);
    void toggleExpanded(qint64 jobId);
    void openHistory(int row);

    // Whether reading the jobs again clears the selection (opening, a refresh, a duplication or a
    // deletion) or keeps the selected job while it is still there (a run ended, a transfer changed).
    enum class Selection { cleared, kept };
    // Reads every job again.
    QCoro::Task<> readJobs(Selection selection = Selection::cleared);

Q_SIGNALS:
    // The jobs were read (after opening, a refresh, a duplication or a deletion).
    void jobsRead();
    // The flows of the buttons reached their end (tests wait on them).
    void duplicated(qint64 newJobId);
    void deleted(qint64 jobId);

private:
    void redraw();
    void updateRunButton();
    void applyButtonLooks();
    void refreshJobs();
    // Every saved job; none when the jobs file cannot be read.
    static QCoro::Task<std::optional<QList<Job>>> readAll();
    void sortBy(int column);

    QCoro::Task<> onRun();
    QCoro::Task<> runBisync(Job job);
    QCoro::Task<> onDuplicate();
    void onDelete();
    QCoro::Task<> removeJob(qint64 jobId, QList<Job> all);
    // The end of a duplication or deletion: a failure is said (`failure`), and the jobs are read again
    // either way. False when the manager went away meanwhile.
    QCoro::Task<bool> afterChange(bool ok, QString failure);
    QCoro::Task<> onDryRun();
    void onEdit();
    QCoro::Task<> showHistory(Job clicked);

    QWidget* nameCell(const Job& job);
    QWidget* expanderCell(const Job& job);
    QWidget* historyCell(int row);

    std::optional<ConnectionInfo> _connection;
    QList<Job> _allJobs;
    bool _loading = true;
    bool _unavailable = false;
    qint64 _selectedId = -1;
    std::optional<Job> _selected;
    QList<qint64> _expanded;
    QList<Job> _rows;
    int _sortColumn = -1;
    Qt::SortOrder _sortOrder = Qt::AscendingOrder;
    bool _busy = false; // a Run, Duplicate or Delete flow is under way

    JobListModel* _model;
    QTableView* _table;
    QStackedWidget* _stack;
    QLabel* _unavailableLabel;
    CustomFilledButton* _add;
    CustomFilledButton* _edit;
    CustomFilledButton* _duplicate;
    CustomFilledButton* _delete;
    CustomFilledButton* _dryRun;
    CustomFilledButton* _run;
};
