#include "ui/view/jobs/jobs_tab_bar_view.h"

#include "core/controller/jobs/core_transferred_notifier.h"
#include "core/controller/program/settings_controller.h"
#include "core/controller/provider/job_state_log_notifier.h"
#include "core/l10n/app_localizations.h"
#include "core/l10n/locale_notifier.h"
#include "ui/util/icons.h"
#include "ui/view/components/custom_tab_item.h"
#include "ui/view/jobs/jobs_tab_view_content.h"
#include "ui/view/theme_notifier.h"

#include <QHBoxLayout>
#include <QScrollArea>
#include <QStackedLayout>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace {
const QString kLogTitle = QStringLiteral("Log");

QToolButton* clearButton(const QString& objectName, QWidget* parent)
{
    auto* b = new QToolButton(parent);
    b->setObjectName(objectName);
    b->setAutoRaise(true);
    b->setFixedSize(JobsTabBarView::kClearButtonBox, JobsTabBarView::kClearButtonBox);
    b->setIconSize(QSize(JobsTabBarView::kClearIconSize, JobsTabBarView::kClearIconSize));
    b->setIcon(materialIcon(MaterialIcon::delete_));
    b->setCursor(Qt::PointingHandCursor);
    return b;
}
} // namespace

JobsTabBarView::JobsTabBarView(JobDoubleTap onJobDoubleTap, QWidget* parent)
    : QFrame(parent), _onJobDoubleTap(std::move(onJobDoubleTap))
{
    setObjectName(QStringLiteral("jobsTabBar"));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    setAutoFillBackground(true);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto* row = new QWidget(this);
    row->setFixedHeight(kStripHeight);
    auto* rowBox = new QHBoxLayout(row);
    rowBox->setContentsMargins(0, 0, 0, 0);
    rowBox->setSpacing(0);
    _tabScroll = new QScrollArea(row);
    _tabScroll->setObjectName(QStringLiteral("jobsTabStrip"));
    _tabScroll->setFrameShape(QFrame::NoFrame);
    _tabScroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    _tabScroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    _tabScroll->setWidgetResizable(true);
    _tabStrip = new QWidget();
    _tabBox = new QHBoxLayout(_tabStrip);
    _tabBox->setContentsMargins(0, 0, 0, 0);
    _tabBox->setSpacing(0);
    _tabBox->addStretch(1);
    _tabScroll->setWidget(_tabStrip);
    rowBox->addWidget(_tabScroll, 1);
    _clearCompleted = clearButton(QStringLiteral("clearCompletedJobs"), row);
    connect(_clearCompleted, &QToolButton::clicked, this, &JobsTabBarView::clearCompleted);
    rowBox->addWidget(_clearCompleted);
    _clearLogs = clearButton(QStringLiteral("clearAllLogs"), row);
    connect(_clearLogs, &QToolButton::clicked, this, &JobsTabBarView::clearJobStateLogs);
    rowBox->addWidget(_clearLogs);
    column->addWidget(row);

    _pageArea = new QWidget(this);
    _pages = new QStackedLayout(_pageArea);
    // Switching tabs only changes which page is on view. The Log page follows every line of the job
    // state log, so it exists only while its tab is on (see rebuild).
    const QStringList titles{QStringLiteral("Transferring"), QStringLiteral("Completed")};
    for (int i = 0; i < titles.size(); ++i) {
        auto* page = new JobsTabViewContent(titles.at(i), i, _onJobDoubleTap, _pageArea);
        _tabContents.append(page);
        _pages->addWidget(page);
    }
    column->addWidget(_pageArea, 1);

    connect(&SettingsController::instance(), &StateHolderBase::changed, this, &JobsTabBarView::rebuild);
    connect(&LocaleNotifier::instance(), &LocaleNotifier::localeChanged, this, &JobsTabBarView::rebuild);
    watchTheme(this, [this](const AppTheme& t) {
        QPalette p = palette();
        p.setColor(QPalette::Window, t.background);
        setPalette(p);
        _tabScroll->setStyleSheet(QStringLiteral("QScrollArea, QScrollArea > QWidget > QWidget { background: %1; }")
                                      .arg(t.background.name()));
        _clearCompleted->setIcon(materialIcon(MaterialIcon::delete_, t.onSecondary));
        _clearLogs->setIcon(materialIcon(MaterialIcon::delete_, t.onSecondary));
    });
    rebuild();
}

QList<JobsTabViewContent*> JobsTabBarView::visiblePages() const
{
    return _tabContents;
}

void JobsTabBarView::followLogSetting()
{
    const bool wanted = SettingsController::instance().value().showJobStateLog;
    const auto log = std::find_if(_tabContents.begin(), _tabContents.end(),
                                  [](const JobsTabViewContent* page) { return page->title() == kLogTitle; });
    const bool present = log != _tabContents.end();
    if (wanted && !present) {
        auto* page = new JobsTabViewContent(kLogTitle, 2, _onJobDoubleTap, _pageArea);
        _tabContents.append(page);
        _pages->addWidget(page);
    } else if (!wanted && present) {
        JobsTabViewContent* page = *log;
        _tabContents.erase(log);
        _pages->removeWidget(page);
        delete page;
    }
}

JobsTabViewContent* JobsTabBarView::currentPage() const
{
    return qobject_cast<JobsTabViewContent*>(_pages->currentWidget());
}

int JobsTabBarView::tabWidthFor(int availableWidth, int tabCount)
{
    if (tabCount <= 0 || kTabWidth * tabCount + kStripReserve <= availableWidth)
        return kTabWidth;
    return (availableWidth - kStripReserve) / tabCount;
}

void JobsTabBarView::selectTab(int index)
{
    _selectedIndex = index;
    rebuild();
}

void JobsTabBarView::clearCompleted()
{
    coreTransferredJobProvider().clear();
}

void JobsTabBarView::clearJobStateLogs()
{
    jobStateLogProvider().clear();
}

void JobsTabBarView::resizeEvent(QResizeEvent* event)
{
    QFrame::resizeEvent(event);
    rebuild();
}

void JobsTabBarView::rebuild()
{
    followLogSetting();
    const QList<JobsTabViewContent*> visible = visiblePages();
    // A tab that has gone (the Log tab, when the setting is turned off) hands over to the first one.
    if (_selectedIndex >= visible.size())
        _selectedIndex = 0;

    const AppLocalizations& l = AppLocalizations::of();
    const int width = tabWidthFor(this->width(), int(visible.size()));
    while (_tabs.size() > visible.size())
        delete _tabs.takeLast();
    for (int p = 0; p < visible.size(); ++p) {
        CustomTabItem::Props props;
        props.title = p == 0 ? l.transfer() : p == 1 ? l.completed() : l.log();
        props.index = p;
        props.selectedIndex = _selectedIndex;
        props.selected = p == _selectedIndex;
        props.closable = false;
        props.width = width;
        if (p < _tabs.size()) {
            _tabs.at(p)->setProps(props);
            continue;
        }
        auto* tab = new CustomTabItem(
            props, [this, p] { selectTab(p); }, {}, _tabStrip);
        tab->setObjectName(QStringLiteral("jobsTab%1").arg(p));
        tab->setFixedHeight(kStripHeight);
        _tabBox->insertWidget(p, tab);
        _tabs.append(tab);
    }

    _clearCompleted->setToolTip(l.clearCompletedJobs());
    _clearLogs->setToolTip(l.clearAllLogs());
    _clearCompleted->setVisible(_selectedIndex == 1);
    _clearLogs->setVisible(_selectedIndex == 2);

    _pages->setCurrentWidget(visible.at(_selectedIndex));
}
