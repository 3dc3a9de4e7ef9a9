#include "core/controller/provider/copy_cut_paste_state_notifier.h"

CopyCutPasteStateNotifier& copyCutPasteStateProvider()
{
    static CopyCutPasteStateNotifier notifier;
    return notifier;
}
