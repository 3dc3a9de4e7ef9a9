#include "view/explorer/key_down_notifier.h"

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
