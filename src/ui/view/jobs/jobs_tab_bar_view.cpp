#include "view/jobs/jobs_tab_bar_view.h"

#include "view/theme_notifier.h"

JobsTabBarView::JobsTabBarView(JobDoubleTap onJobDoubleTap, QWidget* parent)
    : QFrame(parent), _onJobDoubleTap(std::move(onJobDoubleTap))
{
    setObjectName(QStringLiteral("jobsTabBar"));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    setAutoFillBackground(true);
    watchTheme(this, [this](const AppTheme& t) {
        QPalette p = palette();
        p.setColor(QPalette::Window, t.background);
        setPalette(p);
    });
}
