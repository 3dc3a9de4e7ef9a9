#pragma once

#include <QFrame>
#include <QString>

#include <functional>

// The jobs area below the explorer panes: the frame its transferring, completed and log tabs live in.
// A double click on a job row will call `onJobDoubleTap` with the job's source and destination remotes.
class JobsTabBarView : public QFrame {
    Q_OBJECT
public:
    using JobDoubleTap = std::function<void(const QString& srcRemote, const QString& dstRemote)>;

    explicit JobsTabBarView(JobDoubleTap onJobDoubleTap, QWidget* parent = nullptr);

    const JobDoubleTap& onJobDoubleTap() const { return _onJobDoubleTap; }

private:
    JobDoubleTap _onJobDoubleTap;
};
