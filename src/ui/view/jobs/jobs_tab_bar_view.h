#pragma once

#include "ui/view/jobs/jobs_tab_view.h"

#include <QFrame>
#include <QList>
#include <QString>

class CustomTabItem;
class JobsTabViewContent;
class QHBoxLayout;
class QScrollArea;
class QStackedLayout;
class QToolButton;

// The jobs area below the explorer panes: a strip of tabs over the Transferring, Completed and Log pages.
// The Log tab and its page exist only while the setting showJobStateLog is on. A double click on a job's row calls
// `onJobDoubleTap` with the job's source and destination remotes.
class JobsTabBarView : public QFrame {
    Q_OBJECT
public:
    using JobDoubleTap = JobsTabView::JobDoubleTap;

    static constexpr int kStripHeight = 32;
    static constexpr int kTabWidth = 150;
    static constexpr int kStripReserve = 32; // kept free beside the tabs
    static constexpr int kClearButtonBox = 30;
    static constexpr int kClearIconSize = 20;

    explicit JobsTabBarView(JobDoubleTap onJobDoubleTap, QWidget* parent = nullptr);

    const JobDoubleTap& onJobDoubleTap() const { return _onJobDoubleTap; }

    int selectedIndex() const { return _selectedIndex; }
    // The pages there are now, in the strip's order: the Log page only while the setting
    // showJobStateLog is on.
    const QList<JobsTabViewContent*>& tabContents() const { return _tabContents; }
    // The pages that have a tab now (the same pages).
    QList<JobsTabViewContent*> visiblePages() const;
    QList<CustomTabItem*> tabItems() const { return _tabs; }
    JobsTabViewContent* currentPage() const;
    QToolButton* clearCompletedButton() const { return _clearCompleted; }
    QToolButton* clearLogsButton() const { return _clearLogs; }
    // The width each tab gets in an area this wide with this many tabs.
    static int tabWidthFor(int availableWidth, int tabCount);

    void selectTab(int index);
    // Empty the Completed list or the job state log, at once and without asking.
    void clearCompleted();
    void clearJobStateLogs();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void rebuild();
    // Makes or drops the Log page as the setting says.
    void followLogSetting();

    JobDoubleTap _onJobDoubleTap;
    int _selectedIndex = 0;
    QList<JobsTabViewContent*> _tabContents;
    QList<CustomTabItem*> _tabs;
    QScrollArea* _tabScroll;
    QWidget* _tabStrip;
    QHBoxLayout* _tabBox;
    QToolButton* _clearCompleted;
    QToolButton* _clearLogs;
    QWidget* _pageArea;
    QStackedLayout* _pages;
};
