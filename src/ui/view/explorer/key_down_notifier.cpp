#include "ui/view/explorer/key_down_notifier.h"

#include "ui/view/main_page/main_key_handler.h"

CtrlKeyDownNotifier& ctrlKeyDownProvider()
{
    static CtrlKeyDownNotifier notifier;
    return notifier;
}

ShiftKeyDownNotifier& shiftKeyDownProvider()
{
    static ShiftKeyDownNotifier notifier;
    return notifier;
}

CmdKeyDownNotifier& cmdKeyDownProvider()
{
    static CmdKeyDownNotifier notifier;
    return notifier;
}

bool ctrlHeld(Qt::KeyboardModifiers modifiers)
{
    return ctrlKeyPressed || ctrlKeyDownProvider().value() || cmdKeyDownProvider().value() ||
           modifiers.testFlag(Qt::ControlModifier);
}

bool shiftHeld(Qt::KeyboardModifiers modifiers)
{
    return shiftKeyPressed || shiftKeyDownProvider().value() || modifiers.testFlag(Qt::ShiftModifier);
}
