#include "ui/view/jobs/jobs_tab_view_content.h"

#include "ui/view/theme_notifier.h"

#include <QPainter>
#include <QVBoxLayout>

JobsTabViewContent::JobsTabViewContent(QString title, int index, JobsTabView::JobDoubleTap onJobDoubleTap,
                                       QWidget* parent)
    : QFrame(parent), _title(std::move(title)), _index(index), _view(new JobsTabView(index, std::move(onJobDoubleTap)))
{
    setObjectName(QStringLiteral("jobsPage"));
    auto* box = new QVBoxLayout(this);
    box->setContentsMargins(1, 1, 1, 1);
    box->addWidget(_view);
    // Painted, not styled: a style sheet here would restyle the page's labels and table, which then
    // keep the colours they had when first styled and no longer follow a theme switch.
    watchTheme(this, [this](const AppTheme&) { update(); });
}

void JobsTabViewContent::paintEvent(QPaintEvent*)
{
    const AppTheme& t = currentTheme();
    QPainter p(this);
    p.fillRect(rect(), t.surface);
    p.setPen(QPen(t.divider, 1));
    p.drawRect(rect().adjusted(0, 0, -1, -1));
}
