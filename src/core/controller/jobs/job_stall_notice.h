#pragma once

#include "core/controller/provider/state_holder.h"

#include <QList>
#include <QString>

// A running job that has moved nothing for a long while, as the person is told of it: which job, and
// what rclone last said.
struct JobStall {
    int jobId = 0;
    QString message;

    bool operator==(const JobStall&) const = default;
};

// The stalled jobs not yet shown, oldest first. The tracker adds each job at most once; the window
// that shows one takes it out and offers to stop the job.
class JobStallNotice : public StateHolder<QList<JobStall>> {
public:
    using StateHolder::StateHolder;

    void add(JobStall stall)
    {
        modify([&](QList<JobStall>& pending) { pending.append(std::move(stall)); });
    }
    // The stalls pending, and none left.
    QList<JobStall> take()
    {
        QList<JobStall> pending = value();
        if (!pending.isEmpty())
            set({});
        return pending;
    }
};

// The process's notice, made on first use.
JobStallNotice& jobStallNotice();
