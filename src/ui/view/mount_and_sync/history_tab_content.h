#pragma once

#include "core/controller/provider/state_holder.h"
#include "core/db/job.h"

#include <QCoroTask>
#include <QWidget>

class JobHistoryModel;
class QSortFilterProxyModel;
class QTableView;

// One tab of the history dialog: the `history` rows of one job row in a sortable table, each with a
// button that deletes that run. It reads its rows when it is made and again whenever the dialog's
// shared reload signal flips.
class HistoryTabContent : public QWidget {
    Q_OBJECT
public:
    HistoryTabContent(Job job, StateHolder<bool>* reloadSignal, QWidget* parent = nullptr);

    const Job& job() const { return _job; }
    JobHistoryModel* model() const { return _model; }
    QTableView* table() const { return _table; }
    // How many readings have replaced the rows so far.
    int readCount() const { return _readCount; }

    // Reads the rows again (the selection stays on an unchanged row).
    QCoro::Task<> readHistory();
    void reloadHistory();
    // Deletes the run, then reads the rows again. No question asked.
    QCoro::Task<> deleteRun(qint64 historyId);

Q_SIGNALS:
    // The rows shown were replaced by a reading.
    void historyRead();

protected:
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void addDeleteButtons();
    void shareWidth();

    Job _job;
    JobHistoryModel* _model;
    QSortFilterProxyModel* _sorted;
    QTableView* _table;
    int _readCount = 0;
    bool _userSizedColumns = false;
    bool _headerPressed = false;
    bool _sizing = false;
};
