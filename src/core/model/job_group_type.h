#pragma once

#include <QString>

#include <array>

// The kind of operation behind a tracked rclone job. `delete` is a keyword in C++, hence `delete_`;
// its label and printed name are still "Delete" and "JobGroupType.delete".
enum class JobGroupType { copy, move, download, delete_, sync, newFolder, rename, upload };

// Every value in declaration order.
const std::array<JobGroupType, 8>& jobGroupTypes();

// The display label: also the operation text of job state log lines and the jobs area's job type.
QString jobGroupTypeLabel(JobGroupType type);

// "JobGroupType." followed by the value's name.
QString jobGroupTypeText(JobGroupType type);
