#pragma once

#include "core/controller/provider/state_holder.h"
#include "core/db/job.h"

#include <QList>
#include <QWidget>

class CustomTabItem;
class HistoryTabContent;
class ModalDialog;
class QStackedWidget;

// The history dialog of a job: one tab per destination (the job itself first, then each child job),
// each a table of that row's runs. "Delete all" deletes every run of the destination shown, after a
// question; every tab then reads its rows again.
class JobHistoryDlg : public QWidget {
    Q_OBJECT
public:
    static constexpr int kBodyWidth = 1100;
    static constexpr int kBodyHeight = 400;
    static constexpr int kTabWidth = 150;
    static constexpr int kTabStripHeight = 32;

    // Opens the dialog over the window of `context` (a click outside closes it), showing tab `index`
    // first. `jobs` holds at least the head job.
    static ModalDialog* show(QWidget* context, QList<Job> jobs, int index = 0);

    JobHistoryDlg(QList<Job> jobs, int index, QWidget* parent = nullptr);

    int selectedTab() const { return _selected; }
    void selectTab(int index);
    QList<HistoryTabContent*> tabContents() const { return _contents; }
    QList<CustomTabItem*> tabItems() const { return _tabs; }
    // "remote:path" of a job's destination.
    static QString destinationText(const Job& job);

    // Asks, then deletes every run of the selected tab's job and makes every tab read again.
    void confirmDeleteAll();

private:
    void applyTabs();

    QList<Job> _jobs;
    int _selected;
    StateHolder<bool> _reload{false};
    QList<CustomTabItem*> _tabs;
    QList<HistoryTabContent*> _contents;
    QStackedWidget* _stack;
};
