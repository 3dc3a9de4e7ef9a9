#pragma once

#include "ui/view/jobs/jobs_tab_view.h"

#include <QFrame>
#include <QString>

// One page of the jobs area: a box with a thin border around the page's table. Pages live as long as the
// area and keep their table state while another tab is shown.
class JobsTabViewContent : public QFrame {
    Q_OBJECT
public:
    // `title` names the page inside the program ("Transferring", "Completed", "Log"); it is never shown.
    JobsTabViewContent(QString title, int index, JobsTabView::JobDoubleTap onJobDoubleTap, QWidget* parent = nullptr);

    const QString& title() const { return _title; }
    int index() const { return _index; }
    JobsTabView* tabView() const { return _view; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString _title;
    int _index;
    JobsTabView* _view;
};
