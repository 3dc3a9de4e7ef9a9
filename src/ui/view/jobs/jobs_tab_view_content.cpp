#include "view/jobs/jobs_tab_view_content.h"

#include "view/theme_notifier.h"

#include <QVBoxLayout>

JobsTabViewContent::JobsTabViewContent(QString title, int index, JobsTabView::JobDoubleTap onJobDoubleTap,
                                       QWidget* parent)
    : QFrame(parent), _title(std::move(title)), _index(index), _view(new JobsTabView(index, std::move(onJobDoubleTap)))
{
    setObjectName(QStringLiteral("jobsPage"));
    auto* box = new QVBoxLayout(this);
    box->setContentsMargins(1, 1, 1, 1);
    box->addWidget(_view);
    watchTheme(this, [this](const AppTheme& t) {
        setStyleSheet(QStringLiteral("QFrame#jobsPage { border: 1px solid %1; background: %2; }")
                          .arg(t.divider.name(QColor::HexArgb), t.surface.name()));
    });
}
