#include "core/controller/jobs/job_stall_notice.h"

JobStallNotice& jobStallNotice()
{
    static JobStallNotice* notice = new JobStallNotice(QList<JobStall>{}); // kept for the process's life
    return *notice;
}
