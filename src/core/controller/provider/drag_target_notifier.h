#pragma once

#include "core/controller/provider/state_holder.h"
#include "core/model/file_item.h"

#include <optional>

// The folder that would take the items being dragged right now, or none while the pointer is over no
// folder that accepts them. The drop targets of the file list and the folder tree write it as the
// pointer moves; the drag feedback follows it.
class DragTargetNotifier : public StateHolder<std::optional<FileItem>> {
public:
    using StateHolder::StateHolder;
};

// The process's holder, made on first use; none at start.
DragTargetNotifier& dragTargetProvider();
