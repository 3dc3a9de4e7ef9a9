#pragma once

#include <QElapsedTimer>
#include <QTimer>
#include <QWidget>

#include <functional>

class JobCompletedModel;
struct JobGroupInfo;
class JobStateLogModel;
class JobTransferringModel;
class JobsTableView;
class ModalDialog;
class PlainLabel;
class QStackedLayout;

// The table on one page of the jobs area, chosen by the page index: 0 the running jobs (Transferring),
// 1 the finished transfers per job (Completed), any other the job state log (Log). An empty list shows a
// centred notice instead. The Transferring table follows the statistics at most every 400 ms and the Log
// table takes new lines in at most every 100 ms; both always end on the latest state.
class JobsTabView : public QWidget {
    Q_OBJECT
public:
    // Source and destination of a job whose row was double-clicked: the remote names, and for a sync
    // job its two folders (empty otherwise).
    using JobDoubleTap = std::function<void(const QString& srcRemote, const QString& srcPath, const QString& dstRemote,
                                            const QString& dstPath)>;

    static constexpr int kTransferringRebuildMs = 400;
    static constexpr int kTransferringSettleMs = 50;
    static constexpr int kLogRefreshMs = 100;

    JobsTabView(int index, JobDoubleTap onJobDoubleTap, QWidget* parent = nullptr);

    int index() const { return _index; }
    JobsTableView* table() const { return _table; }
    PlainLabel* emptyLabel() const { return _emptyLabel; }
    bool isShowingTable() const;
    // The model of this page's table (the others are null).
    JobTransferringModel* transferringModel() const { return _transferringModel; }
    JobCompletedModel* completedModel() const { return _completedModel; }
    JobStateLogModel* logModel() const { return _logModel; }

    // Asks whether to stop the job; Proceed sends the stop request without waiting for it. The job ends
    // through the normal polling.
    ModalDialog* showCancellationDialog(qint64 jobId);

private:
    void build();
    void buildTransferring();
    void rebuildTransferringRows();
    void buildCompleted();
    void buildLog();
    void refreshLog();
    void showEmpty(const QString& text);
    void showTable();
    void onButtonClicked(const QModelIndex& index);
    // `entry` is a Completed row's own job group entry.
    void onJobRowDoubleTap(bool isChild, qint64 jobId, const JobGroupInfo* entry);
    void retranslate();

    int _index;
    JobDoubleTap _onJobDoubleTap;
    QStackedLayout* _stack;
    PlainLabel* _emptyLabel;
    JobsTableView* _table = nullptr;
    JobTransferringModel* _transferringModel = nullptr;
    JobCompletedModel* _completedModel = nullptr;
    JobStateLogModel* _logModel = nullptr;
    QElapsedTimer _lastTransferringBuild;
    QTimer _transferringCatchUp;
    QElapsedTimer _lastLogRefresh;
    QTimer _logCatchUp;
};
