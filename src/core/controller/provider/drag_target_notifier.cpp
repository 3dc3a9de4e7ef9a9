#include "core/controller/provider/drag_target_notifier.h"

DragTargetNotifier& dragTargetProvider()
{
    static DragTargetNotifier notifier;
    return notifier;
}
